/*
 * Drops, builds and describes PostgreSQL schemas for tests. DropAll clears the ground, MakePavo
 * and CreateReference build, and Catalog, Digest and Count turn structure, contents and row
 * numbers into plain values that a test can compare. The only state the methods share is the
 * database itself, so the order of calls matters.
 */
#include "SetupFixtures.h"
#include "Schema.h"
#include "TestDb.h"

#include <QSqlDatabase>
#include <QSqlQuery>

// IF EXISTS lets this run on a database that has neither schema, and CASCADE takes the tables
// along.
void SetupFixture::DropAll()
{
    TestDb::Exec(QStringLiteral("DROP SCHEMA IF EXISTS \"KORU\" CASCADE"));
    TestDb::Exec(QStringLiteral("DROP SCHEMA IF EXISTS \"PAVO\" CASCADE"));
}

// PAVO must not exist yet, as CREATE SCHEMA has no IF NOT EXISTS. Each department is four fields
// parted by "|", in column order: "1|内科|内|1" becomes VALUES (1, '内科', '内', 1).
void SetupFixture::MakePavo(const QStringList& departments)
{
    TestDb::Exec(QStringLiteral("CREATE SCHEMA \"PAVO\""));
    TestDb::Exec(QStringLiteral("CREATE TABLE \"PAVO\".\"M_KA\" (\"KACD\" integer PRIMARY KEY, \"KANM\" character varying(40),"
                                " \"KARNM\" character varying(4), \"DSPKBN\" integer)"));
    for (const QString& d : departments) {
        const QStringList f = d.split(QLatin1Char('|'));
        TestDb::Exec(QStringLiteral("INSERT INTO \"PAVO\".\"M_KA\" VALUES (%1, '%2', '%3', %4)").arg(f[0], f[1], f[2], f[3]));
    }
}

QStringList SetupFixture::Catalog(const QString& schema)
{
    // Gives sorted lines without a schema column, so two schemas can be compared as lists. LPAD
    // keeps column 10 after column 2, and COALESCE is needed because joining a NULL would turn the
    // whole line into NULL.
    const QString sql = QStringLiteral(
        "SELECT line FROM ("
        " SELECT c.relname || ' table owner=' || pg_get_userbyid(c.relowner) || ' comment=' ||"
        "  COALESCE(obj_description(c.oid, 'pg_class'), '') AS line"
        "  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
        "  WHERE n.nspname = '%1' AND c.relkind = 'r'"
        " UNION ALL"
        " SELECT c.relname || ' column ' || LPAD(a.attnum::text, 3, '0') || ' ' || a.attname || ' ' ||"
        "  format_type(a.atttypid, a.atttypmod) || ' notnull=' || a.attnotnull || ' default=' ||"
        "  COALESCE(pg_get_expr(d.adbin, d.adrelid), '') || ' comment=' || COALESCE(col_description(c.oid, a.attnum), '')"
        "  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
        "  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped"
        "  LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum"
        "  WHERE n.nspname = '%1' AND c.relkind = 'r'"
        " UNION ALL"
        " SELECT c.relname || ' constraint ' || k.conname || ' ' || pg_get_constraintdef(k.oid)"
        "  FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace"
        "  WHERE n.nspname = '%1'"
        " UNION ALL"
        " SELECT 'schema owner=' || pg_get_userbyid(n.nspowner) FROM pg_namespace n WHERE n.nspname = '%1'"
        ") s ORDER BY line")
                            .arg(schema);
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("ADOCPOST")));
    QStringList lines;
    // A failed query gives an empty list, just as a schema that does not exist does.
    if (q.exec(sql))
        while (q.next())
            lines << q.value(0).toString();
    return lines;
}

void SetupFixture::CreateReference(const QString& schema)
{
    TestDb::Exec(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(schema));
    TestDb::Exec(QStringLiteral("CREATE SCHEMA \"%1\" AUTHORIZATION postgres").arg(schema));
    for (const QString& t : Schema::TableNames())
        for (QString s : Schema::CreateStatements(t))
            TestDb::Exec(s.replace(QStringLiteral("\"KORU\"."), QStringLiteral("\"%1\".").arg(schema)));
}

QString SetupFixture::Digest(const QString& table)
{
    // Sorting by the row's text makes the digest independent of storage order. An empty table
    // gives the MD5 of an empty string, not NULL.
    return TestDb::Scalar(QStringLiteral("SELECT MD5(COALESCE(STRING_AGG(t::text, '|' ORDER BY t::text), ''))"
                                         " FROM \"KORU\".\"%1\" t")
                              .arg(table))
        .toString();
}

// `where` is the bare condition; left empty, it counts all rows.
int SetupFixture::Count(const QString& table, const QString& where)
{
    return TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"%1\" %2")
                              .arg(table, where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where))
        .toInt();
}
