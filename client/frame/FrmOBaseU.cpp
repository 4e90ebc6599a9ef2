#include "FrmOBaseU.h"
#include "AccessLog.h"
#include "ScreenRoom.h"
#include "Session.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char* kEnterMode = "koruEnterMode";
// Long enough to be read after a modal box closes; the clock comes back after.
constexpr int kAccessLogNoticeMs = 30000;
const char* kEnterPresses = "koruEnterPresses";

// The next control in tab order that takes the focus by Tab.
void FocusNext(QWidget* from)
{
    QWidget* win = from->window();
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->window() == win && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

class KeyRouter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (w != QApplication::focusWidget())
            return false;
        QWidget* win = w->window();
        const auto mode = EnterMode(win->property(kEnterMode).toInt());
        if (mode == EnterMode::None)
            return false;
        // Enter presses a push button; a check box or radio button is left as
        // it is and the focus moves on, so that walking through a form with
        // Enter never changes a choice.
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->click();
            return true;
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w->property(kEnterPresses).value<QObject*>())) {
            b->click();
            return true;
        }
        const bool memo = qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w);
        if (memo && mode == EnterMode::NextExceptMemo)
            return false;
        FocusNext(w);
        return true;
    }
};
}

void SetEnterMode(QWidget* window, EnterMode mode) { window->setProperty(kEnterMode, int(mode)); }

void SetEnterPresses(QWidget* field, QAbstractButton* button)
{
    field->setProperty(kEnterPresses, QVariant::fromValue<QObject*>(button));
}

void InstallKeyRouting()
{
    static KeyRouter* router = nullptr;
    if (!router) {
        router = new KeyRouter(qApp);
        qApp->installEventFilter(router);
    }
}

TFrmOBase::TFrmOBase(QWidget* parent) : QDialog(parent)
{
    InstallKeyRouting();
    SetEnterMode(this, EnterMode::NextExceptMemo);
    setWindowTitle(QStringLiteral("退院サマリー作成支援"));
    setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(6, 6, 6, 6);
    // Set here, since a nested layout takes its spacing from its parent and
    // the outer one has none: without it every caption would touch its box.
    m_body->setSpacing(6);
    outer->addLayout(m_body, 1);
    m_stb = new QStatusBar(this);
    m_stb->setObjectName(QStringLiteral("stb"));
    m_stb->setSizeGripEnabled(false);
    const int widths[4] = {80, 50, 110, 200};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(m_stb);
        m_panels[i]->setObjectName(QStringLiteral("stbPanel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        if (i < 3) {
            m_panels[i]->setFixedWidth(widths[i]);
            m_panels[i]->setAlignment(Qt::AlignCenter);
            m_stb->addWidget(m_panels[i]);
        } else {
            m_panels[i]->setMinimumWidth(widths[i]);
            m_stb->addWidget(m_panels[i], 1);
        }
    }
    outer->addWidget(m_stb);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TFrmOBase::RefreshStatus);
    m_timer->start();
    RefreshStatus();
    qApp->installEventFilter(this);
}

void TFrmOBase::RefreshStatus()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_panels[0]->setText(now.toString(QStringLiteral("yyyy/MM/dd")));
    m_panels[1]->setText(now.toString(QStringLiteral("HH:mm")));
    m_panels[2]->setText(G().login.userName);
}

void TFrmOBase::ShowHint(const QString& hint) { m_panels[3]->setText(hint); }

namespace {
// The hint of a control is its own, else the nearest one of the controls
// around it; empty when none of them has one.
QString HintOf(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (!w->toolTip().isEmpty())
            return w->toolTip();
        if (w->isWindow())
            break;
    }
    return QString();
}
}

bool TFrmOBase::eventFilter(QObject* o, QEvent* e)
{
    // The status bar shows the hint of the control under the mouse, and
    // nothing once the mouse is over a control without one: entering a
    // control shows its hint, leaving it shows the hint of the control
    // around it (none when the mouse leaves the window).
    if ((e->type() == QEvent::Enter || e->type() == QEvent::Leave) && o->isWidgetType()) {
        auto* w = static_cast<QWidget*>(o);
        if (w->window() == this) {
            const QWidget* under = w;
            if (e->type() == QEvent::Leave)
                under = w->isWindow() ? nullptr : w->parentWidget();
            ShowHint(HintOf(under));
        }
    }
    return false;
}

void TFrmOBase::reject()
{
    if (m_closing || CanClose()) {
        m_closing = true;
        QDialog::reject();
        m_closing = false;
    }
}

void TFrmOBase::closeEvent(QCloseEvent* e)
{
    if (!m_closing && !CanClose()) {
        e->ignore();
        return;
    }
    m_closing = true;
    QDialog::closeEvent(e);
    m_closing = false;
}

namespace {
// A window is remembered under its name, else its class; a window with
// neither of its own is not remembered.
QString PlacementKey(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return cls == QLatin1String(TFrmOBase::staticMetaObject.className()) ? QString() : cls;
}
}

void TFrmOBase::showEvent(QShowEvent* e)
{
    if (!m_placed && !e->spontaneous()) {
        m_placed = true;
        if (const auto saved = ReadWindowPlacement(PlacementKey(this))) {
            // Restored while normal, so that it returns to that size and
            // place when the user un-maximises it.
            const Qt::WindowStates state = windowState() & ~Qt::WindowMaximized;
            setWindowState(state);
            setGeometry(saved->geometry);
            FitIntoRoom(this);
            if (saved->maximised)
                setWindowState(state | Qt::WindowMaximized);
        } else {
            PlaceOnScreen(this);
        }
    }
    QDialog::showEvent(e);
}

void TFrmOBase::hideEvent(QHideEvent* e)
{
    if (m_placed && !e->spontaneous()) {
        const bool maximised = windowState() & Qt::WindowMaximized;
        WriteWindowPlacement(PlacementKey(this), {maximised ? normalGeometry() : geometry(), maximised});
    }
    QDialog::hideEvent(e);
}

void InstallAccessLogNotice()
{
    AccessLog::SetNotice([](const QString& text) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFrmOBase*>(w); f && f->isVisible())
                f->stb()->showMessage(text, kAccessLogNoticeMs);
    });
}
