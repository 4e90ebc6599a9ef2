#include "Schema.h"
#include "DbError.h"
#include "KoruQuery.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

const QStringList& Schema::TableNames()
{
    static const QStringList names = {QStringLiteral("M_ALLERGY"), QStringLiteral("M_DEVICE"), QStringLiteral("M_DRKA"),
        QStringLiteral("M_HOSP"), QStringLiteral("M_KA"), QStringLiteral("M_KANJA"), QStringLiteral("M_USER"),
        QStringLiteral("D_KANBYO"), QStringLiteral("D_KANOPE"), QStringLiteral("D_MESS"), QStringLiteral("D_TAIBYO"),
        QStringLiteral("D_TAIOPE"), QStringLiteral("D_TAIYOU"), QStringLiteral("M_NMAIN"), QStringLiteral("M_KCODE"),
        QStringLiteral("M_MYTEMPLE"), QStringLiteral("M_SYSTEM"), QStringLiteral("D_ACCESSLOG")};
    return names;
}

static void initSchemaResources()
{
    // The definitions are compiled into this static library; its resources
    // must be registered by hand.
    static const bool done = [] {
        Q_INIT_RESOURCE(koru_schema);
        return true;
    }();
    (void)done;
}

QStringList Schema::CreateStatements(const QString& table)
{
    initSchemaResources();
    QFile f(QStringLiteral(":/schema/%1.sql").arg(table));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // Statements end with ";" at the end of a line; comments hold no such
    // line. A function's body between "$$" lines is one piece with its
    // statement, whatever its own lines end with.
    QString statement;
    bool inBody = false;
    const auto finish = [&] {
        const QString s = statement.trimmed();
        if (!s.isEmpty())
            out << (s.endsWith(QLatin1Char(';')) ? s.chopped(1) : s);
        statement.clear();
    };
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        statement += line + QLatin1Char('\n');
        if (line.count(QStringLiteral("$$")) % 2 == 1)
            inBody = !inBody;
        if (!inBody && line.endsWith(QLatin1Char(';')))
            finish();
    }
    finish();
    return out;
}

bool Schema::TableExists(const QString& schema, const QString& table)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COUNT(*) AS CNT FROM INFORMATION_SCHEMA.TABLES"));
    q.Add(QStringLiteral("WHERE TABLE_SCHEMA = :SCHEMA AND TABLE_NAME = :TNAME"));
    q.ParamStr(QStringLiteral("SCHEMA"), schema, 63);
    q.ParamStr(QStringLiteral("TNAME"), table, 63);
    q.Open();
    return !q.Eof() && q.AsInteger(QStringLiteral("CNT")) > 0;
}

void Schema::ExecDdl(const QString& sql, const QString& connection)
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    if (!q.exec(sql))
        throw DbError(QStringLiteral("EOleException"),
            q.lastError().databaseText().trimmed().isEmpty() ? q.lastError().text() : q.lastError().databaseText().trimmed());
}

QStringList Schema::CreateMissing()
{
    ExecDdl(QStringLiteral("CREATE SCHEMA IF NOT EXISTS \"KORU\""));
    QStringList created;
    for (const QString& t : TableNames()) {
        if (TableExists(QStringLiteral("KORU"), t))
            continue;
        const QStringList statements = CreateStatements(t);
        if (statements.isEmpty())
            throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("テーブル定義 %1 がありません。").arg(t));
        for (const QString& s : statements)
            ExecDdl(s);
        created << t;
    }
    CreateMissingIndexes();
    ProtectAccessLog();
    return created;
}

void Schema::ProtectAccessLog(const QString& connection)
{
    // One text, one transaction on the server: the log is never without its
    // triggers while they are replaced.
    ExecDdl(CreateStatements(QStringLiteral("D_ACCESSLOG_GUARD")).join(QStringLiteral(";\n")), connection);
}

namespace {
bool IndexExists(const QString& name)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COUNT(*) AS CNT FROM PG_INDEXES WHERE SCHEMANAME = 'KORU' AND INDEXNAME = :NAME"));
    q.ParamStr(QStringLiteral("NAME"), name, 63);
    q.Open();
    return q.AsInteger(QStringLiteral("CNT")) > 0;
}

// The groups of rows that share the key of a unique index, one line each:
// the key's columns with their values and the number of rows.
QStringList KeyDuplicates(const QString& table, const QStringList& columns, const QString& condition)
{
    QStringList values;
    for (const QString& c : columns)
        values << QStringLiteral("'%1=' || COALESCE(CAST(%1 AS TEXT), 'NULL')").arg(c);
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT %1 || ' (' || COUNT(*) || ')' AS \"ROWKEY\"").arg(values.join(QStringLiteral(" || ', ' || "))));
    q.Add(QStringLiteral("FROM \"KORU\".\"%1\"").arg(table));
    if (!condition.isEmpty())
        q.Add(QStringLiteral("WHERE ") + condition);
    q.Add(QStringLiteral("GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY 1").arg(columns.join(QStringLiteral(", "))));
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.AsString(QStringLiteral("ROWKEY"));
    return out;
}
}

void Schema::CreateMissingIndexes()
{
    // CREATE [UNIQUE] INDEX IF NOT EXISTS "name" ON "KORU"."table" ("a", "b") [WHERE condition]
    static const QRegularExpression re(
        QStringLiteral(
            "^CREATE (UNIQUE )?INDEX IF NOT EXISTS \"(\\w+)\" ON \"KORU\"\\.\"(\\w+)\" \\(([^)]*)\\)(?: WHERE (.*))?$"),
        QRegularExpression::DotMatchesEverythingOption);
    for (const QString& t : TableNames()) {
        for (const QString& s : CreateStatements(t)) {
            const QRegularExpressionMatch m = re.match(s);
            if (!m.hasMatch() || IndexExists(m.captured(2)))
                continue;
            if (!m.captured(1).isEmpty()) {
                const QStringList columns = m.captured(4).split(QStringLiteral(", "));
                const QStringList duplicates = KeyDuplicates(m.captured(3), columns, m.captured(5));
                if (!duplicates.isEmpty())
                    throw DbError(QStringLiteral("EDatabaseError"),
                        QStringLiteral("%1 に同じキーの行が複数あるため索引 %2 を作成できません。\r\n%3")
                            .arg(m.captured(3), m.captured(2), duplicates.join(QStringLiteral("\r\n"))));
            }
            ExecDdl(s);
        }
    }
    CreateTrigramIndexes();
}

void Schema::CreateTrigramIndexes()
{
    // pg_trgm ships with the server's contrib modules and is a trusted
    // extension; a server without it, or a user without the right to add
    // it, keeps the searches without these indexes (they only speed up).
    try {
        ExecDdl(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
    } catch (const DbError&) {
    }
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT N.NSPNAME FROM PG_OPCLASS C JOIN PG_NAMESPACE N ON N.OID = C.OPCNAMESPACE"));
    q.Add(QStringLiteral("JOIN PG_AM A ON A.OID = C.OPCMETHOD WHERE C.OPCNAME = 'gin_trgm_ops' AND A.AMNAME = 'gin'"));
    q.Open();
    if (q.Eof())
        return;
    // The operator class is named with the schema the extension lives in,
    // whatever the search path.
    const QString opclass = QStringLiteral("\"%1\".gin_trgm_ops").arg(q.AsString(QStringLiteral("NSPNAME")));
    q.Close();
    static const QRegularExpression name(QStringLiteral("^CREATE INDEX IF NOT EXISTS \"(\\w+)\""));
    for (QString s : CreateStatements(QStringLiteral("TRIGRAM_INDEXES"))) {
        if (!IndexExists(name.match(s).captured(1)))
            ExecDdl(s.replace(QStringLiteral("gin_trgm_ops"), opclass));
    }
}
