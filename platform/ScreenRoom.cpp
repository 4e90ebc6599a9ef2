#include "ScreenRoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {
// A desktop's task bar at 96 dots per inch, kept free where the platform
// names no work area (no window manager, or one that does not say).
const int kTaskBarHeight = 40;
// A title bar with its frame at 96 dots per inch: what a window needs above
// its contents before the window manager has framed it and says so.
const int kTitleBarHeight = 31;

QScreen* ScreenOf(const QWidget* window)
{
    QScreen* screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

QMargins FrameOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    QMargins m(
        inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(), frame.bottom() - inner.bottom());
    m.setTop(qMax(m.top(), qMax(kTitleBarHeight, window->style()->pixelMetric(QStyle::PM_TitleBarHeight))));
    return m;
}
}

QRect ScreenRoom(const QWidget* window)
{
    const QScreen* screen = ScreenOf(window);
    QRect room = screen->availableGeometry();
    if (room == screen->geometry())
        room.setBottom(room.bottom() - kTaskBarHeight);
    return room;
}

QRect ContentRoom(const QWidget* window) { return ScreenRoom(window).marginsRemoved(FrameOf(window)); }

// Puts the window's contents at `contents`; move() places the frame, which
// lies the frame's margins above and left of the contents.
static void PlaceContents(QWidget* window, const QPoint& contents)
{
    const QMargins frame = FrameOf(window);
    window->move(contents - QPoint(frame.left(), frame.top()));
}

void FitIntoRoom(QWidget* window)
{
    const QRect room = ContentRoom(window);
    const QSize size = window->size();
    if (size.width() > room.width() || size.height() > room.height()) {
        const qreal ratio = qMin(qreal(room.width()) / size.width(), qreal(room.height()) / size.height());
        window->resize(QSize(int(size.width() * ratio), int(size.height() * ratio)).boundedTo(room.size()));
    }
    const QRect contents = window->geometry();
    if (!room.contains(contents)) {
        const int left = qBound(room.left(), contents.left(), qMax(room.left(), room.right() + 1 - contents.width()));
        const int top = qBound(room.top(), contents.top(), qMax(room.top(), room.bottom() + 1 - contents.height()));
        PlaceContents(window, QPoint(left, top));
    }
}

void FillRoom(QWidget* window)
{
    const QRect room = ContentRoom(window);
    window->resize(room.size().expandedTo(window->minimumSizeHint()));
    PlaceContents(window, room.topLeft());
}

void PlaceOnScreen(QWidget* window)
{
    const Qt::WindowStates state = window->windowState();
    if (!(state & Qt::WindowMaximized)) {
        FitIntoRoom(window);
        return;
    }
    // The size a maximised window returns to is the one it had when it was
    // maximised: sized while normal, maximised again.
    window->setWindowState(state & ~Qt::WindowMaximized);
    FillRoom(window);
    window->setWindowState(state);
}
