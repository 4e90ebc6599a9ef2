#pragma once
// Watches the progress window of long work as a user does: notes each count
// it shows and whether the wait cursor is up meanwhile, and presses 中止 once
// a count other than the first shows, when asked to.
#include <QApplication>
#include <QCursor>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>

class ProgressWatch {
public:
    explicit ProgressWatch(bool pressStop) : m_pressStop(pressStop)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }

    // The counts shown, in order, each once ("1,000件").
    QStringList counts;
    // The wait cursor was up each time the window was looked at.
    bool waitCursor = true;
    bool pressed = false;

private:
    void Look()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(top);
            if (!progress || !progress->isVisible())
                continue;
            const QString count = progress->labelText().section(u'\n', 1);
            if (counts.isEmpty() || counts.last() != count)
                counts << count;
            const QCursor* cursor = QApplication::overrideCursor();
            waitCursor = waitCursor && cursor && cursor->shape() == Qt::WaitCursor;
            if (m_pressStop && !pressed && counts.size() > 1) {
                pressed = true;
                QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("btnStop")), Qt::LeftButton);
            }
        }
    }

    bool m_pressStop;
    QTimer m_timer;
};
