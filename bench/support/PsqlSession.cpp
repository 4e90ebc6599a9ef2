/*
 * Drives one psql child process over its standard input and output. RunOne writes a statement and
 * blocks until a "Time:" line comes back, so one statement is finished before the next is sent.
 * Bytes read past a line end wait in m_pending for the next pass or call.
 */
#include "PsqlSession.h"

#include <QRegularExpression>
#include <stdexcept>

PsqlSession::PsqlSession(const QString& psql, const QString& timeZone)
{
    m_psql.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t")});
    if (!m_psql.waitForStarted(10000))
        throw std::runtime_error("psql did not start");
    m_psql.write("\\timing on\n\\o /dev/null\n");
    // Every statement prints its own time: each is read here, so no time is
    // left over to be taken for the next statement's.
    RunOne(QStringLiteral("SET TIME ZONE '%1'").arg(timeZone));
    RunOne(QStringLiteral("SELECT 1"));
}

PsqlSession::~PsqlSession()
{
    m_psql.write("\\q\n");
    m_psql.closeWriteChannel();
    if (!m_psql.waitForFinished(5000))
        m_psql.kill();
}

double PsqlSession::RunOne(const QString& statement)
{
    m_psql.write(statement.toUtf8() + ";\n");
    // The pattern is open at the end because psql adds a readable form to longer times: "Time:
    // 1500.000 ms (00:01.500)" still gives 1500.
    static const QRegularExpression timing(QStringLiteral("^Time: ([0-9.]+) ms"));
    for (;;) {
        const int nl = m_pending.indexOf('\n');
        if (nl >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(nl));
            m_pending.remove(0, nl + 1);
            const QRegularExpressionMatch m = timing.match(line);
            if (m.hasMatch())
                return m.captured(1).toDouble();
            continue;
        }
        if (!m_psql.waitForReadyRead(120000))
            throw std::runtime_error("psql gave no time: " + m_psql.readAllStandardError().toStdString());
        // Any text on standard error counts as a failure, even a mere notice, and ends the call by
        // an exception that quotes the statement.
        const QByteArray err = m_psql.readAllStandardError();
        if (!err.isEmpty())
            throw std::runtime_error("psql: " + err.toStdString() + "\n" + statement.toStdString());
        m_pending += m_psql.readAllStandardOutput();
    }
}

double PsqlSession::Time(const QStringList& statements)
{
    double ms = 0;
    for (const QString& s : statements)
        ms += RunOne(s);
    return ms;
}
