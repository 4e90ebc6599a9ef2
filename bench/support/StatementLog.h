#pragma once
#include <QString>
#include <QStringList>

// The statements the client's own connection runs, as the server logs them:
// switched on for the connection, the log file's new lines are read back and
// each statement is given with its parameter values written in, ready for
// psql. Cursor and transaction commands are left out; a cursor's query is
// given as the plain query.
class StatementLog {
public:
    explicit StatementLog(QString logFile);
    // Starts logging every statement of the client's connection.
    void Start();
    // Stops logging and returns what ran since Start().
    QStringList Stop();

    // Parses log text (the server's default line prefix) into statements.
    static QStringList Parse(const QString& text);

private:
    QString m_file;
    qint64 m_offset = 0;
    int m_serial = 0;
};
