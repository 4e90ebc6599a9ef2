#include "KoruEdits.h"
#include "DbError.h"
#include "KoruColours.h"
#include "MsgU.h"
#include "StoredText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QValidator>
#include <algorithm>

TShadowLabel::TShadowLabel(const QString& text, const QColor& top, const QColor& bottom, QWidget* parent)
    : QLabel(text, parent), m_top(top), m_bottom(bottom)
{
    setAlignment(Qt::AlignCenter);
    setMinimumHeight(22);
    // The caption keeps clear of its box's edges, which the gradient makes
    // plain to see.
    setMargin(3);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
}

void TShadowLabel::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, m_top);
    g.setColorAt(1, m_bottom);
    p.fillRect(rect(), g);
    p.end();
    QLabel::paintEvent(e);
}

TShadowLabel* CaptionLabel(const QString& text, QWidget* parent)
{
    return new TShadowLabel(text, KoruColor::Blue(), KoruColor::Navy(), parent);
}

namespace {
class FocusColour : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
            auto* w = static_cast<QWidget*>(o);
            QPalette p = w->palette();
            p.setColor(QPalette::Base, e->type() == QEvent::FocusIn ? KoruColor::FocusCyan() : QApplicationPaletteBase());
            w->setPalette(p);
        }
        return false;
    }
    static QColor QApplicationPaletteBase() { return QPalette().color(QPalette::Base); }
};
}

void UseFocusColour(QWidget* edit) { edit->installEventFilter(new FocusColour(edit)); }

void UsePasswordEcho(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // The styles draw a bullet of their own choosing; the style sheet
    // property is the one switch Qt offers for the character.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

QPushButton* CommandButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    // Enter moves on or presses the focused button; no button is a default.
    b->setAutoDefault(false);
    b->setMinimumHeight(30);
    return b;
}

QLabel* ValueLabel(QWidget* parent, const char* name, int minWidth)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAutoFillBackground(true);
    if (minWidth > 0)
        l->setMinimumWidth(minWidth);
    // A value stays readable where its window is read-only: the disabled
    // text colour is the normal one.
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, p.color(QPalette::Active, QPalette::WindowText));
    l->setPalette(p);
    return l;
}

namespace {
// Refuses an input that would hold more characters than the column; the
// edit's own limit counts UTF-16 units and would cut a pair in two.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(int maximum, QObject* parent) : QValidator(parent), m_maximum(maximum) { }
    State validate(QString& input, int&) const override { return CharacterCount(input) <= m_maximum ? Acceptable : Invalid; }

private:
    int m_maximum;
};
}

void LimitCharacters(QLineEdit* edit, int maxLength)
{
    edit->setMaxLength(2 * maxLength);
    edit->setValidator(new CharacterLimit(maxLength, edit));
}

QLineEdit* TextEdit(QWidget* parent, const char* name, int maxLength, const QString& hint)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    LimitCharacters(e, maxLength);
    e->setToolTip(hint);
    UseFocusColour(e);
    return e;
}

namespace {
// Digits whose value does not exceed a maximum; a keystroke that would pass
// it is refused rather than the number being cut later.
class BoundedDigits : public QValidator {
public:
    BoundedDigits(qint64 maximum, QObject* parent) : QValidator(parent), m_maximum(maximum) { }
    State validate(QString& input, int&) const override
    {
        if (input.isEmpty())
            return Acceptable;
        for (const QChar c : input)
            if (c.unicode() < '0' || c.unicode() > '9')
                return Invalid;
        bool ok = false;
        const qint64 v = input.toLongLong(&ok);
        return ok && v <= m_maximum ? Acceptable : Invalid;
    }

private:
    qint64 m_maximum;
};
}

TNumberEdit::TNumberEdit(QWidget* parent) : QLineEdit(parent)
{
    SetMaximum(kMaxInteger);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void TNumberEdit::SetMaximum(qint64 maximum)
{
    delete validator();
    setValidator(new BoundedDigits(maximum, this));
}

qint64 TNumberEdit::Value() const { return text().trimmed().toLongLong(); }

void TNumberEdit::SetValue(qint64 v) { setText(v == 0 ? QString() : QString::number(v)); }
