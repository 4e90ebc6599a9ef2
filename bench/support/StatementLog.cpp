#include "StatementLog.h"
#include "KoruQuery.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

StatementLog::StatementLog(QString logFile) : m_file(std::move(logFile)) {}

void StatementLog::Start()
{
    m_offset = QFileInfo(m_file).size();
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT SET_CONFIG('log_min_duration_statement', '0', FALSE) AS X"));
    q.Open();
}

QStringList StatementLog::Stop()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT SET_CONFIG('log_min_duration_statement', '-1', FALSE) AS X"));
    q.Open();
    q.Close();
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    f.seek(m_offset);
    return Parse(QString::fromUtf8(f.readAll()));
}

namespace {
// "$1 = 'a''b', $2 = NULL" -> the values as SQL literals, by number.
QStringList ParameterLiterals(const QString& detail)
{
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
        values << detail.mid(j, k - j + 1);
        i = k + 1;
    }
    return values;
}

QString WithParameters(const QString& sql, const QStringList& values)
{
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

// The query psql should run for a logged statement, or nothing for the
// cursor and transaction commands around it.
QString Replayable(QString sql)
{
    sql = sql.trimmed();
    static const QRegularExpression skip(
        QStringLiteral("^(BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|FETCH|CLOSE|SET|DEALLOCATE|SELECT SET_CONFIG)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (skip.match(sql).hasMatch())
        return {};
    static const QRegularExpression cursor(QStringLiteral("^DECLARE\\s+\"?[^\"\\s]+\"?\\s+.*?CURSOR\\s+(WITH HOLD\\s+)?FOR\\s+"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = cursor.match(sql);
    if (m.hasMatch())
        sql = sql.mid(m.capturedEnd());
    return sql;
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
        const QString sql = Replayable(WithParameters(s.sql, s.values));
        if (!sql.isEmpty())
            out << sql;
    }
    return out;
}
