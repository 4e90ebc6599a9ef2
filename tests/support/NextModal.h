#pragma once
// Acting on a window that a click opens modally: the click does not return
// until the window closes, so the test's part runs from the event loop the
// window's exec() spins.
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <functional>
#include <memory>

// Runs `act` on the next modal window of type W once it shows; gives up
// after `waitMs`. Returns a flag that turns true when `act` ran.
template <typename W>
std::shared_ptr<bool> OnNextModal(std::function<void(W*)> act, int waitMs = 5000)
{
    auto ran = std::make_shared<bool>(false);
    auto* poll = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(waitMs);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, ran, act] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w && !deadline->hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (w) {
            *ran = true;
            act(w);
        }
    });
    poll->start(10);
    return ran;
}
