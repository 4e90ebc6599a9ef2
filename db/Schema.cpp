#include "Schema.h"
#include "DbError.h"
#include "KoruQuery.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

const QStringList& Schema::TableNames()
{
    static const QStringList names = {
        QStringLiteral("M_ALLERGY"), QStringLiteral("M_DEVICE"), QStringLiteral("M_DRKA"),
        QStringLiteral("M_HOSP"),    QStringLiteral("M_KA"),     QStringLiteral("M_KANJA"),
        QStringLiteral("M_USER"),    QStringLiteral("D_KANBYO"), QStringLiteral("D_KANOPE"),
        QStringLiteral("D_MESS"),    QStringLiteral("D_TAIBYO"), QStringLiteral("D_TAIOPE"),
        QStringLiteral("D_TAIYOU"),  QStringLiteral("M_NMAIN"),  QStringLiteral("M_KCODE"),
        QStringLiteral("M_MYTEMPLE"), QStringLiteral("M_SYSTEM")};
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
    // Statements end with ";" at the end of a line; comments hold no such line.
    for (const QString& part : QString::fromUtf8(f.readAll()).split(QStringLiteral(";\n"))) {
        const QString s = part.trimmed();
        if (!s.isEmpty())
            out << (s.endsWith(QLatin1Char(';')) ? s.chopped(1) : s);
    }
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
        throw DbError(QStringLiteral("EOleException"), q.lastError().databaseText().trimmed().isEmpty()
                                                           ? q.lastError().text()
                                                           : q.lastError().databaseText().trimmed());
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
    return created;
}
