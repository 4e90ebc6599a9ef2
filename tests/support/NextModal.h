#pragma once
// Acting on a window that a click opens modally: the click does not return
// until the window closes, so the test's part runs from the event loop the
// window's exec() spins.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

// What becomes of the window once `act` ran: a failed check inside `act`
// returns early, and a window left waiting for an answer would hold the
// test's click for ever.
enum class AfterAct { LeaveOpen, Reject };

// Runs `act` on the next modal window of type W once it shows. Returns a flag
// that turns true when `act` ran; a window that never shows within `waitMs`
// is said in the test's log, so a test waiting for it does not pass silently.
template <typename W>
std::shared_ptr<bool> OnNextModal(std::function<void(W*)> act, int waitMs = 5000, AfterAct after = AfterAct::LeaveOpen)
{
    auto ran = std::make_shared<bool>(false);
    auto* poll = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(waitMs);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, ran, act, after, waitMs] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (w && !w->isVisible())
            w = nullptr;
        if (!w && !deadline->hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (!w) {
            qWarning("OnNextModal: no modal %s showed within %d ms", W::staticMetaObject.className(), waitMs);
            return;
        }
        *ran = true;
        act(w);
        if (after == AfterAct::Reject && w->isVisible()) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }
    });
    poll->start(10);
    return ran;
}
