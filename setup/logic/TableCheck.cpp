/*
 * Compares the columns of the KORU tables with their definitions and gives one line of text per
 * difference. Differences has the server build the definitions as temporary tables, ReadColumns
 * fetches both sides with one catalog query, and the comparison then runs in memory. An empty list
 * speaks only for column names, types and NOT NULL, not for missing tables, indexes or defaults.
 */
#include "TableCheck.h"
#include "KoruQuery.h"
#include "Schema.h"
#include "TransactionGuard.h"

#include <QHash>
#include <QList>

namespace {
struct Column {
    QString name;
    // The server's spelling with its length, such as "character varying(24)", so a different
    // length counts as a different type.
    QString type;
    bool notNull = false;
};
using Columns = QList<Column>;

const Column* find(const Columns& columns, const QString& name)
{
    for (const Column& c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

QString nullText(bool notNull) { return notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL可"); }

// The columns of every table in KORU and of the definitions made as
// temporary tables, each in its column order; `defined` is the temporary side.
void ReadColumns(QHash<QString, Columns>& actual, QHash<QString, Columns>& defined)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT C.RELNAME AS TNAME, A.ATTNAME AS CNAME, FORMAT_TYPE(A.ATTTYPID, A.ATTTYPMOD) AS CTYPE,"));
    q.Add(QStringLiteral(" CAST(A.ATTNOTNULL AS INTEGER) AS NOTNULL, CAST(N.OID = PG_MY_TEMP_SCHEMA() AS INTEGER) AS DEF"));
    q.Add(QStringLiteral("FROM PG_CATALOG.PG_ATTRIBUTE A JOIN PG_CATALOG.PG_CLASS C ON C.OID = A.ATTRELID"));
    q.Add(QStringLiteral(" JOIN PG_CATALOG.PG_NAMESPACE N ON N.OID = C.RELNAMESPACE"));
    q.Add(QStringLiteral("WHERE A.ATTNUM > 0 AND NOT A.ATTISDROPPED AND C.RELKIND = 'r'"));
    q.Add(QStringLiteral(" AND (N.NSPNAME = :SCHEMA OR N.OID = PG_MY_TEMP_SCHEMA())"));
    q.Add(QStringLiteral("ORDER BY C.RELNAME, A.ATTNUM"));
    q.ParamStr(QStringLiteral("SCHEMA"), QStringLiteral("KORU"), 63);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        auto& side = q.AsInteger(QStringLiteral("DEF")) == 1 ? defined : actual;
        side[q.AsString(QStringLiteral("TNAME"))].append({q.AsString(QStringLiteral("CNAME")),
            q.AsString(QStringLiteral("CTYPE")), q.AsInteger(QStringLiteral("NOTNULL")) == 1});
    }
}
}

QStringList TableCheck::Differences()
{
    // The definitions are made as temporary tables inside a transaction that
    // is rolled back: the server itself says what each definition means, and
    // nothing of them stays behind.
    TransactionGuard scratch;
    // Turns "KORU"."M_KA" into pg_temp."M_KA", so the real tables are not touched. The loop takes
    // each statement by value because replace changes it in place.
    for (const QString& t : Schema::TableNames())
        for (QString s : Schema::CreateStatements(t))
            Schema::ExecDdl(s.replace(QStringLiteral("\"KORU\"."), QStringLiteral("pg_temp.")));
    QHash<QString, Columns> actual, defined;
    ReadColumns(actual, defined);
    // Only after ReadColumns: the rollback removes the temporary tables it reads.
    scratch.rollback();

    QStringList differences;
    for (const QString& t : Schema::TableNames()) {
        // A table not yet created is no difference; Run creates missing tables before it calls
        // this.
        if (!actual.contains(t))
            continue;
        const Columns& have = actual.value(t);
        for (const Column& d : defined.value(t)) {
            // At most one line per column: with both type and NULL rule differing, only the type
            // is named.
            const Column* a = find(have, d.name);
            const QString where = t + QLatin1Char('.') + d.name + QStringLiteral(": ");
            if (!a)
                differences << where + QStringLiteral("列がありません（定義: %1）").arg(d.type);
            else if (a->type != d.type)
                differences << where + QStringLiteral("%1（定義: %2）").arg(a->type, d.type);
            else if (a->notNull != d.notNull)
                differences << where + QStringLiteral("%1（定義: %2）").arg(nullText(a->notNull), nullText(d.notNull));
        }
        // The opposite direction finds columns that only the database has. The pointer is just
        // tested, as the list it points into is a temporary.
        for (const Column& a : have)
            if (!find(defined.value(t), a.name))
                differences << t + QLatin1Char('.') + a.name + QStringLiteral(": 定義にない列です（%1）").arg(a.type);
    }
    return differences;
}
