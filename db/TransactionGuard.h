#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

// The only way code begins, commits or rolls back a transaction on the shared
// connection. The constructor begins one, `commit()` commits it and the
// destructor rolls back whatever was not committed, so every early return and
// every exception leaves the connection clean.
//
//   Plain  begins a transaction (the caller knows none is open).
//   Busy   refuses with TransactionBusy while one is already open: a window
//          that saves several statements must not mix them into another's.
//   Join   the join rule of the maintenance windows: begins only when none is
//          open; commit() and the rollback then apply to the open one as well.
//
// Show no message box while a guard is alive: a modal box runs the event loop
// with the transaction open, and the autosave or message poll would run inside
// it. Leave the guard's scope (commit or let it roll back) first.
class TransactionGuard {
public:
    enum class Mode { Plain, Busy, Join };

    explicit TransactionGuard(Mode mode = Mode::Plain);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    // Commits; throws DbError when the server refuses (the transaction is then
    // gone either way).
    void commit();
    // Rolls back now instead of at the end of the scope.
    void rollback();

private:
    bool m_open = false;
};

// The join rule of the maintenance windows, the patient import and the
// patient link: runs `work` under a Join guard and commits. When `work`
// throws, everything is rolled back (an open transaction it joined as well)
// and the exception passes on to the window, which shows its own failure
// message once the transaction is gone.
void RunJoined(const std::function<void()>& work);

// Thrown by a Busy guard when another transaction is open on the connection.
class TransactionBusy : public std::runtime_error {
public:
    TransactionBusy();
    // "データ使用中のため登録できません。"
    static QString Text();
};
