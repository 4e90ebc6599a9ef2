#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// One psql session kept open for the whole run: statements are timed inside
// it with \timing (the server's work and the transfer of every row to psql,
// without psql's start-up), their output thrown away.
class PsqlSession {
public:
    // psql finds the server through the PG* variables; the session runs in
    // the given time zone, as the client's connection does.
    PsqlSession(const QString& psql, const QString& timeZone);
    ~PsqlSession();
    // Runs the statements one after the other; their times summed, in ms.
    double Time(const QStringList& statements);

private:
    double RunOne(const QString& statement);
    QProcess m_psql;
    QByteArray m_pending;
};
