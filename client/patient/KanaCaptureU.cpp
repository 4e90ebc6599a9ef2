#include "KanaCaptureU.h"

#include <QInputMethodEvent>
#include <QLineEdit>

TKanaCapture::TKanaCapture(QLineEdit* nameEdit, QLineEdit* kanaEdit) : QObject(nameEdit), m_name(nameEdit), m_kana(kanaEdit)
{
    m_name->installEventFilter(this);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            m_kana->clear();
            m_tracker.Reset();
        }
    });
}

bool TKanaCapture::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_name && e->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(e);
        // A commit closes the composition that came before it; its preedit
        // (if any) starts the next one.
        if (!im->commitString().isEmpty())
            m_kana->setText(m_kana->text() + m_tracker.Commit());
        m_tracker.Preedit(im->preeditString());
    }
    return false; // the edit handles every event as usual
}
