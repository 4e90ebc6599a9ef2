#include "SummaryMemoU.h"
#include "KoruWidgets.h"

#include <QEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {
// Lays a memo's text out only while the memo is on screen, and once for a
// new text. A summary's texts run to thousands of characters a paragraph,
// which the memo lays out whole each time it is given a text and again when
// it selects the text to set its format; the memos of the tab not shown wait
// until it is. Their text is in the document all the time.
class OnScreenLayout : public QPlainTextDocumentLayout {
public:
    OnScreenLayout(QTextDocument* doc, QPlainTextEdit* memo) : QPlainTextDocumentLayout(doc), m_memo(memo)
    {
        memo->installEventFilter(this);
    }

    // Lays nothing out until the text is in.
    void SetText(const QString& text)
    {
        m_settingText = true;
        m_memo->setPlainText(text);
        m_settingText = false;
        if (!OffScreen())
            CatchUp();
    }

    QRectF blockBoundingRect(const QTextBlock& block) const override
    {
        return OffScreen() ? QRectF() : QPlainTextDocumentLayout::blockBoundingRect(block);
    }

protected:
    void documentChanged(int from, int removed, int added) override
    {
        if (OffScreen()) {
            m_changed = true;
            return;
        }
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show && watched == m_memo)
            CatchUp();
        return false;
    }

private:
    bool OffScreen() const { return m_settingText || !m_memo->isVisible(); }

    // The changes held back, as one change of the whole text.
    void CatchUp()
    {
        if (!m_changed)
            return;
        m_changed = false;
        QPlainTextDocumentLayout::documentChanged(0, 0, document()->characterCount());
    }

    QPlainTextEdit* m_memo;
    bool m_changed = false;
    bool m_settingText = false;
};

}

QPlainTextEdit* NewSummaryMemo(QWidget* parent, const char* name)
{
    auto* m = new QPlainTextEdit(parent);
    auto* doc = new QTextDocument(m);
    doc->setDocumentLayout(new OnScreenLayout(doc, m));
    m->setDocument(doc);
    m->setObjectName(QLatin1String(name));
    // A paragraph runs to two thousand characters: it is read wrapped at the
    // memo's width, breaking anywhere a run without a break opportunity (a
    // long code or address) would otherwise reach past the edge. The stored
    // text keeps its own line breaks only.
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    UseFocusColour(m);
    return m;
}

QString MemoText(const QPlainTextEdit* memo)
{
    QString t = memo->toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void setMemoText(QPlainTextEdit* memo, QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (auto* layout = dynamic_cast<OnScreenLayout*>(memo->document()->documentLayout()))
        layout->SetText(text);
    else
        memo->setPlainText(text);
}
