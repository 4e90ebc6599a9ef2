#pragma once
#include <QSqlError>

// What a statement needs of the one connection every window of the process
// shares: its name, whether an error means the server is gone, and its
// transaction and reconnect state. The data module (TdmMAIN) is the one
// implementation; the query layer sees only this, so the two do not include
// each other.
class SharedConnection {
public:
    static constexpr const char* kConnectionName = "ADOCPOST";
    // Whether a statement's error means the server connection is gone
    // (a server restart, a network break): SQLSTATE class 08, a session
    // ended by the server, or the driver's own words for it.
    static bool IsConnectionLost(const QSqlError& e);
    // The process's data module; nullptr while there is none. Defined with
    // the data module.
    static SharedConnection* Current();

    virtual bool Connected() const = 0;
    virtual bool inTransaction() const = 0;
    // A statement found the connection gone. Outside a transaction it is
    // reopened at once (true: run the statement again); inside one nothing is
    // retried silently, the error goes to the window and the next statement or
    // transaction after it reopens the connection first.
    virtual bool ConnectionLost() = 0;
    // True from a lost connection until it has been reopened: a statement
    // that finds the connection closed then tries once more to reopen it, so
    // the first action after the server is back works again.
    virtual bool WasLost() const = 0;
    // Reopens the connection with the credentials it was opened with. Throws
    // DbError (DbError::ConnectionLost while the server cannot be reached).
    virtual void Reconnect() = 0;
    // A statement on the shared connection reached the server.
    virtual void NoteServerReached() = 0;

protected:
    SharedConnection() = default;
    ~SharedConnection() = default;
    SharedConnection(const SharedConnection&) = delete;
    SharedConnection& operator=(const SharedConnection&) = delete;

    // A long result read through a cursor of its own needs a transaction for
    // as long as the cursor lives.
    friend class TKoruQuery;
    virtual void begin() = 0;
    virtual void rollback() = 0;
};
