#include "KoruDateEdit.h"
#include "DbError.h"
#include "KoruEdits.h"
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

TDateEdit::TDateEdit(bool withCheckBox, QWidget* parent) : QWidget(parent)
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    if (withCheckBox) {
        m_check = new QCheckBox(this);
        lay->addWidget(m_check);
        connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
            m_edit->setEnabled(on);
            emit changed();
        });
    }
    m_edit = new QDateEdit(this);
    m_edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    m_edit->setCalendarPopup(true);
    m_edit->setMinimumDate(QDate(1900, 1, 1));
    m_edit->setMaximumDate(QDate(9999, 12, 31));
    m_edit->setDate(QDate::currentDate());
    lay->addWidget(m_edit, 1);
    setFocusProxy(m_edit);
    connect(m_edit, &QDateEdit::dateChanged, this, &TDateEdit::changed);
    if (m_check)
        m_edit->setEnabled(false);
    if (auto* text = m_edit->findChild<QLineEdit*>())
        text->installEventFilter(this);
}

bool TDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // A click leaves the cursor inside a full section, where a typed digit
    // would make it one digit too long and is dropped. The clicked section is
    // selected instead, so that typing replaces it, as after Tab. A drag or a
    // double click keeps the selection it made.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* text = static_cast<QLineEdit*>(watched);
        if (!text->hasSelectedText())
            m_edit->setSelectedSection(m_edit->currentSection());
    }
    return QWidget::eventFilter(watched, event);
}

QDate TDateEdit::Date() const { return m_edit->date(); }
void TDateEdit::SetDate(const QDate& d)
{
    if (d.isValid() && d.year() >= 1900)
        m_edit->setDate(d);
}
bool TDateEdit::Checked() const { return m_check ? m_check->isChecked() : true; }
void TDateEdit::SetChecked(bool on)
{
    if (m_check)
        m_check->setChecked(on);
}

TDateEdit* LongDateEdit(QWidget* parent, const char* name, const QString& hint, bool withCheckBox)
{
    auto* e = new TDateEdit(withCheckBox, parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    e->Editor()->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    return e;
}
