#pragma once
#include <QString>
#include <functional>

#include <QtGlobal>

class QProgressDialog;
class QWidget;

// Long work shown as it goes: while it lives, the wait cursor and a window
// with what is being done, the count done so far and "中止". The work calls
// Step as it goes and stops when Step says the user pressed 中止; it leaves
// nothing half-written behind and ends by saying how much it did.
class TWorkProgress {
public:
    // `doing` names the work, e.g. "退院サマリを出力しています". Work that
    // cannot be stopped part way without harm shows no 中止. `total` is the
    // count the work will reach when that is known beforehand: the bar then
    // fills and the label reads "120 / 480件".
    enum class Stop { Offered, NotOffered };
    TWorkProgress(QWidget* parent, const QString& doing, Stop stop = Stop::Offered, qint64 total = 0);
    ~TWorkProgress();
    TWorkProgress(const TWorkProgress&) = delete;
    TWorkProgress& operator=(const TWorkProgress&) = delete;

    // `done` items are done; lets the window redraw and take 中止. False
    // once 中止 was pressed.
    bool Step(qint64 done);
    // Called at once when 中止 is pressed, for work that runs elsewhere
    // (another process, another thread) and does not call Step in time.
    void OnStop(std::function<void()> onStop);
    bool Stopped() const;
    // Takes the window and the wait cursor away, before the work says how it
    // ended; the destructor does it too.
    void Finish();

private:
    QProgressDialog* m_dialog;
    QString m_doing;
    qint64 m_total;
    bool m_stopped = false;
    bool m_finished = false;
};

// Work item by item looks at 中止 after this many items: often enough to stop
// at once, seldom enough to cost nothing.
inline constexpr qint64 kProgressStep = 1000;

// What an export says when it ends: the count written, "2,500件出力しました。".
QString WrittenText(qint64 count);
// What it says when 中止 stopped it: nothing was written.
QString StoppedText();
