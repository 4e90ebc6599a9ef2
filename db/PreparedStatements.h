#pragma once
#include <QHash>
#include <QSqlQuery>
#include <QString>

// Statements of the shared connection kept prepared on the server once run,
// by SQL text. Running one again skips the server's parse and description
// round trips and the DEALLOCATE when it is freed, which for the short
// statements of searches and windows is about half their time. At most one
// idle statement is kept per text, and the least recently used ones go
// first when there are too many.
class PreparedStatements {
public:
    static PreparedStatements& Instance();
    // None is freed at exit: the connection and its driver may be gone by
    // then, and the server drops them with the session.
    ~PreparedStatements() = default;

    // Each opening of the connection is a new generation: a statement
    // prepared in an earlier one is never taken back.
    quint64 Generation() const { return m_generation; }

    // The idle statement of this text, taken out of the cache; nullptr when
    // there is none.
    QSqlQuery* Take(const QString& sql);
    // A statement run and done with: kept idle for its text, or freed when it
    // is of an earlier generation or its text has one already.
    void Give(const QString& sql, QSqlQuery* q, quint64 generation);
    // Frees every idle statement and starts a new generation (the
    // connection closed or was reopened).
    void Forget();

private:
    static constexpr int kCapacity = 200;
    struct Idle {
        QSqlQuery* query;
        quint64 lastUse;
    };
    QHash<QString, Idle> m_idle;
    quint64 m_clock = 0;
    quint64 m_generation = 1;
};
