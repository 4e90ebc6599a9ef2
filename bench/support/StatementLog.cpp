/*
 * Brackets a stretch of the client's work between two marker queries and turns what the server
 * logged there into statements for psql. Start notes the log file's size and a new marker number;
 * Stop reads from that offset until the end marker shows up and hands the text between to Parse.
 * Parse rebuilds whole log entries, joins parameters to their execute entries, then splits and
 * filters the result. Start must come before Stop, on the same database connection, because the
 * logging setting belongs to the session.
 */
#include "StatementLog.h"
#include "KoruQuery.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

StatementLog::StatementLog(QString logFile) : m_file(std::move(logFile)) { }

namespace {
void Run(const QString& sql)
{
    TKoruQuery q;
    q.Add(sql);
    q.Open();
}

QString Marker(const char* what, int n)
{
    return QStringLiteral("SELECT 'KORU_BENCH_%1_%2' AS X").arg(QLatin1String(what)).arg(n);
}
}

void StatementLog::Start()
{
    ++m_serial;
    // Taken before logging goes on, so the begin mark lies past this offset and older log text is
    // not read again.
    m_offset = QFileInfo(m_file).size();
    // FALSE makes the setting last for the session, not just for the current transaction. Whatever
    // this call logs of itself comes before the begin mark.
    Run(QStringLiteral("SELECT SET_CONFIG('log_min_duration_statement', '0', FALSE) AS X"));
    Run(Marker("BEGIN", m_serial));
}

QStringList StatementLog::Stop()
{
    // The end mark has to run while logging is still on, or it would not reach the log and Stop
    // would wait in vain.
    Run(Marker("END", m_serial));
    Run(QStringLiteral("SELECT SET_CONFIG('log_min_duration_statement', '-1', FALSE) AS X"));
    // The server writes its log on its own time: wait for the end mark.
    const QString begin = QStringLiteral("KORU_BENCH_BEGIN_%1'").arg(m_serial);
    // The closing quote belongs to both marks: without it the mark of run 1 would also be found
    // inside that of run 12.
    const QString end = QStringLiteral("KORU_BENCH_END_%1'").arg(m_serial);
    QElapsedTimer waited;
    waited.start();
    QString text;
    do {
        QFile f(m_file);
        if (f.open(QIODevice::ReadOnly)) {
            f.seek(m_offset);
            text = QString::fromUtf8(f.readAll());
        }
        if (text.contains(end))
            break;
        QThread::msleep(20);
    } while (waited.elapsed() < 5000);
    const int from = text.indexOf(begin);
    const int to = text.indexOf(end);
    // A mark that did not arrive within the five seconds gives an empty list, not an error.
    if (from < 0 || to < 0)
        return {};
    // Whole lines after the begin mark's entry, up to the end mark's.
    const int first = text.indexOf(QLatin1Char('\n'), from) + 1;
    const int last = text.lastIndexOf(QLatin1Char('\n'), to);
    return Parse(text.mid(first, last - first));
}

namespace {
// "$1 = 'a''b', $2 = NULL" -> the values as SQL literals, by number.
QStringList ParameterLiterals(const QString& detail)
{
    // The numbers after the dollar signs are not read; the order in the text stands for them.
    QStringList values;
    int i = 0;
    while ((i = detail.indexOf(QLatin1Char('$'), i)) >= 0) {
        const int eq = detail.indexOf(QStringLiteral(" = "), i);
        if (eq < 0)
            break;
        int j = eq + 3;
        if (detail.mid(j, 4) == QLatin1String("NULL")) {
            values << QStringLiteral("NULL");
            i = j + 4;
            continue;
        }
        // A quoted value ends at a quote that is not doubled.
        int k = j + 1;
        while (k < detail.size()) {
            if (detail[k] == QLatin1Char('\'')) {
                if (k + 1 < detail.size() && detail[k + 1] == QLatin1Char('\'')) {
                    k += 2;
                    continue;
                }
                break;
            }
            ++k;
        }
        // Both outer quotes are kept. In the example above the value opens at 5, the doubled quote
        // at 7 and 8 is stepped over and k stops at 10, which gives the six characters 'a''b'.
        values << detail.mid(j, k - j + 1);
        // Going on behind the closing quote keeps a dollar sign inside a value from being taken
        // for a parameter.
        i = k + 1;
    }
    return values;
}

QString WithParameters(const QString& sql, const QStringList& values)
{
    // One pass over the original text: a "$2" that comes in with a value is not replaced in its
    // turn. A number without a value stays as it was.
    static const QRegularExpression placeholder(QStringLiteral("\\$(\\d+)"));
    QString out;
    int last = 0;
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int n = m.captured(1).toInt();
        out += sql.mid(last, m.capturedStart() - last);
        out += n >= 1 && n <= values.size() ? values[n - 1] : m.captured(0);
        last = m.capturedEnd();
    }
    return out + sql.mid(last);
}

// The statements of one logged text, split at semicolons outside quotes
// (the driver sends a cursor's BEGIN, DECLARE and first FETCH as one text).
QStringList SplitStatements(const QString& sql)
{
    QStringList parts;
    QString cur;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            // A doubled quote closes and reopens at once, so 'a'';b' stays in one piece.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    return parts << cur;
}

// The query psql should run for a logged statement, or nothing for the
// cursor and transaction commands around it.
QString Replayable(QString sql)
{
    sql = sql.trimmed();
    // The match is cut off the front: DECLARE "C1" CURSOR WITH HOLD FOR SELECT 1 becomes SELECT 1.
    // The skip test below therefore sees the cursor's query, not the DECLARE.
    static const QRegularExpression cursor(QStringLiteral("^DECLARE\\s+\"?[^\"\\s]+\"?\\s+.*?CURSOR\\s+(WITH HOLD\\s+)?FOR\\s+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = cursor.match(sql);
    if (m.hasMatch())
        sql = sql.mid(m.capturedEnd());
    // The driver's own look-ups of column details are its cost, not the
    // statement's.
    static const QRegularExpression skip(QStringLiteral("^(BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|FETCH|CLOSE|SET|DEALLOCATE)\\b"
                                                        "|^select n\\.nspname, c\\.relname, a\\.attname"),
        QRegularExpression::CaseInsensitiveOption);
    return skip.match(sql).hasMatch() ? QString() : sql;
}
}

QStringList StatementLog::Parse(const QString& text)
{
    static const QRegularExpression entryStart(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    static const QRegularExpression logged(
        QStringLiteral("(LOG|DETAIL):  (?:duration: [0-9.]+ ms  (execute [^:]*|statement|parse [^:]*|bind [^:]*): )?(.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    // Whole entries: a line with the prefix and the lines that continue it.
    QStringList entries;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The first line opens an entry even without a prefix, so last() below has something to
        // add to. The server indents continuation lines with a tab, and just that one tab is
        // removed.
        if (entryStart.match(line).hasMatch() || entries.isEmpty())
            entries << line;
        else
            entries.last() += QLatin1Char('\n') + line.mid(line.startsWith(QLatin1Char('\t')) ? 1 : 0);
    }
    struct Statement {
        QString sql;
        QStringList values;
    };
    QVector<Statement> statements;
    bool lastWasExecute = false;
    for (const QString& e : entries) {
        const QRegularExpressionMatch m = logged.match(e);
        if (!m.hasMatch())
            continue;
        const QString kind = m.captured(2);
        if (m.captured(1) == QLatin1String("DETAIL")) {
            // A DETAIL belongs to the entry before it. Bind entries can carry parameters too, but
            // they clear the flag, so theirs are not put on an earlier statement.
            if (lastWasExecute && m.captured(3).startsWith(QLatin1String("parameters: ")))
                statements.last().values = ParameterLiterals(m.captured(3).mid(12));
            lastWasExecute = false;
            continue;
        }
        lastWasExecute = kind.startsWith(QLatin1String("execute"));
        if (lastWasExecute || kind == QLatin1String("statement"))
            statements.append({m.captured(3), {}});
    }
    QStringList out;
    for (const Statement& s : statements) {
        // The values go in as quoted literals, so a semicolon inside one does not split the text.
        // Empty parts, such as the one after a final semicolon, are dropped below.
        for (const QString& part : SplitStatements(WithParameters(s.sql, s.values))) {
            const QString sql = Replayable(part);
            if (!sql.isEmpty())
                out << sql;
        }
    }
    return out;
}
