/*
 * Builds and runs the SQL that sets up and limits one database role. Catalog questions go through
 * TKoruQuery on the named connection, while changes are collected as text and handed to
 * Schema::ExecDdl. The functions that change something check the role name first, because it
 * becomes part of the statement text, where no parameter can stand. CreateOrUpdate makes the role
 * but gives it no rights on tables; GrantRights names the role in its statements, so the role has
 * to exist by then. No state is kept between calls.
 */
#include "AppRole.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "Schema.h"
#include "ScramSecret.h"

#include <QMap>
#include <QPair>
#include <QRegularExpression>

namespace {
// Puts the name in double quotes but doubles none inside it, so callers pass only names that went
// through IsValidName.
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// True when the catalog has a row whose name column holds `name`.
bool InCatalog(const QString& catalog, const QString& column, const QString& name, const QString& connection)
{
    // The catalog and column become part of the SQL text, so they must be fixed names from the
    // code; only the name sought is bound. The comparison is exact, including case, and ParamStr
    // throws for a name of more than 63 characters.
    TKoruQuery q(connection);
    q.Add(QStringLiteral("SELECT COUNT(*) AS CNT FROM PG_CATALOG.%1 WHERE %2 = :NAME").arg(catalog, column));
    q.ParamStr(QStringLiteral("NAME"), name, 63);
    q.Open();
    return !q.Eof() && q.AsInteger(QStringLiteral("CNT")) > 0;
}

bool AccessLogExists(const QString& connection)
{
    // TO_REGCLASS gives NULL for a missing table instead of an error, so the check also works
    // before the table is created. A SELECT without FROM returns one row, which is why Eof is not
    // asked.
    TKoruQuery q(connection);
    q.Add(QStringLiteral("SELECT CASE WHEN TO_REGCLASS('\"KORU\".\"D_ACCESSLOG\"') IS NULL THEN 0 ELSE 1 END AS N"));
    q.Open();
    return q.AsInteger(QStringLiteral("N")) == 1;
}
}

bool AppRole::IsValidName(const QString& name)
{
    // One leading character plus up to 62 more gives the limit of 63. "koru_app" passes, "Koru"
    // fails on its capital, and "pg_app" matches the pattern but is turned down by the prefix
    // test.
    static const QRegularExpression re(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return re.match(name).hasMatch() && !name.startsWith(QStringLiteral("pg_"));
}

bool AppRole::IsValidPassword(const QString& password)
{
    return password.size() <= kPasswordMaxLength && ScramSecret::IsUsablePassword(password);
}

bool AppRole::Exists(const QString& name, const QString& connection)
{
    return InCatalog(QStringLiteral("PG_ROLES"), QStringLiteral("ROLNAME"), name, connection);
}

QStringList AppRole::Unsuitable(const QString& name, const QString& connection)
{
    // One row answers all four questions. The booleans are cast to integers for AsInteger, and
    // STRING_AGG over no memberships gives NULL, which AsString returns as an empty text.
    // PG_SHDEPEND is shared by the whole server, so objects owned in other databases count too.
    TKoruQuery q(connection);
    q.Add(QStringLiteral("SELECT CAST(R.ROLNAME = SESSION_USER AS INTEGER) AS SELF, CAST(R.ROLSUPER AS INTEGER) AS SUPER,"));
    q.Add(QStringLiteral(" (SELECT STRING_AGG(G.ROLNAME, ',' ORDER BY G.ROLNAME) FROM PG_CATALOG.PG_AUTH_MEMBERS M"));
    q.Add(QStringLiteral("   JOIN PG_CATALOG.PG_ROLES G ON G.OID = M.ROLEID WHERE M.MEMBER = R.OID) AS MEMBEROF,"));
    q.Add(QStringLiteral(" (SELECT COUNT(*) FROM PG_CATALOG.PG_SHDEPEND D WHERE D.REFCLASSID = CAST('pg_authid' AS REGCLASS)"));
    q.Add(QStringLiteral("   AND D.REFOBJID = R.OID AND D.DEPTYPE = 'o'"));
    // Default privileges are kept as entries the role owns, yet they are no
    // object: any role may set its own (RemoveDefaultPrivileges takes them).
    q.Add(QStringLiteral("   AND D.CLASSID <> CAST('pg_default_acl' AS REGCLASS)) AS OWNS"));
    q.Add(QStringLiteral("FROM PG_CATALOG.PG_ROLES R WHERE R.ROLNAME = :ROLE"));
    q.ParamStr(QStringLiteral("ROLE"), name, 63);
    q.Open();
    QStringList reasons;
    // A role that does not exist gives the same empty list as a suitable one; Exists tells the two
    // apart.
    if (q.Eof())
        return reasons;
    if (q.AsInteger(QStringLiteral("SELF")) == 1)
        reasons << QStringLiteral("%1 はセットアップが接続しているユーザーです。").arg(name);
    if (q.AsInteger(QStringLiteral("SUPER")) == 1)
        reasons << QStringLiteral("%1 はスーパーユーザーです。").arg(name);
    if (!q.AsString(QStringLiteral("MEMBEROF")).isEmpty())
        reasons << QStringLiteral("%1 は他のロール（%2）のメンバーです。").arg(name, q.AsString(QStringLiteral("MEMBEROF")));
    if (q.AsInteger(QStringLiteral("OWNS")) > 0)
        reasons << QStringLiteral("%1 はデータベースのオブジェクトを所有しています。").arg(name);
    return reasons;
}

// Reads the role's entries, builds statements that bring each back to the built-in default, runs
// them together and reads the entries again to confirm that none is left.
QStringList AppRole::RemoveDefaultPrivileges(const QString& name, const QString& connection)
{
    if (!IsValidName(name))
        throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("ロール名 %1 は使用できません。").arg(name));
    // Names are quoted by the server; the role's own name needs no quoting.
    const auto entries = [&] {
        TKoruQuery q(connection);
        q.Add(QStringLiteral("SELECT COALESCE(QUOTE_IDENT(N.NSPNAME), '') AS NSP, CAST(D.DEFACLOBJTYPE AS TEXT) AS KIND,"));
        // ACLEXPLODE yields a row for each grantee and privilege, so DISTINCT reduces them to one
        // name per grantee. Grantee 0 is PUBLIC, which has no row in PG_ROLES, hence the LEFT
        // JOIN.
        q.Add(QStringLiteral(
            " (SELECT STRING_AGG(DISTINCT CASE WHEN A.GRANTEE = 0 THEN 'PUBLIC' ELSE QUOTE_IDENT(G.ROLNAME) END, ', ')"));
        q.Add(QStringLiteral(
            "   FROM ACLEXPLODE(D.DEFACLACL) A LEFT JOIN PG_CATALOG.PG_ROLES G ON G.OID = A.GRANTEE) AS GRANTEES"));
        q.Add(QStringLiteral("FROM PG_CATALOG.PG_DEFAULT_ACL D"));
        q.Add(QStringLiteral("LEFT JOIN PG_CATALOG.PG_NAMESPACE N ON N.OID = D.DEFACLNAMESPACE"));
        q.Add(QStringLiteral("WHERE D.DEFACLROLE = (SELECT R.OID FROM PG_CATALOG.PG_ROLES R WHERE R.ROLNAME = :ROLE)"));
        q.Add(QStringLiteral("ORDER BY 1, 2"));
        q.ParamStr(QStringLiteral("ROLE"), name, 63);
        q.Open();
        return q.FetchAll();
    };
    const TRowSet rows = entries();
    QStringList statements;
    QStringList removed;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString schema = rows.value(r, QStringLiteral("NSP")).toString();
        const QString kind = rows.value(r, QStringLiteral("KIND")).toString();
        const QString grantees = rows.value(r, QStringLiteral("GRANTEES")).toString();
        // For each object type code, the keyword for the statement and the word for the returned
        // line.
        static const QMap<QString, QPair<QString, QString>> kinds = {
            {QStringLiteral("r"), {QStringLiteral("TABLES"), QStringLiteral("テーブル")}},
            {QStringLiteral("S"), {QStringLiteral("SEQUENCES"), QStringLiteral("シーケンス")}},
            {QStringLiteral("f"), {QStringLiteral("FUNCTIONS"), QStringLiteral("関数")}},
            {QStringLiteral("T"), {QStringLiteral("TYPES"), QStringLiteral("型")}},
            {QStringLiteral("n"), {QStringLiteral("SCHEMAS"), QStringLiteral("スキーマ")}},
        };
        const auto known = kinds.find(kind);
        // Statements run only after the loop, so an unknown kind stops everything before any entry
        // is changed.
        if (known == kinds.end())
            throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("既定の権限の種類 %1 を削除できません。").arg(kind));
        // The schema was already quoted by QUOTE_IDENT and must not be quoted again: KORU arrives
        // as "KORU" with its quotes, giving IN SCHEMA "KORU".
        const QString prefix = QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1").arg(quoted(name))
            + (schema.isEmpty() ? QString() : QStringLiteral(" IN SCHEMA ") + schema);
        const QString objects = known->first;
        // An entry of one schema only adds rights: it goes once they are all
        // taken back. An entry for all schemas goes once it equals the
        // built-in default: the owner holds every right, and PUBLIC may run
        // functions and use types.
        if (!grantees.isEmpty())
            statements << QStringLiteral("%1 REVOKE ALL ON %2 FROM %3").arg(prefix, objects, grantees);
        // For example, kind f without a schema and with PUBLIC as grantee gives three statements:
        // REVOKE from PUBLIC, GRANT to the role, GRANT to PUBLIC. The same entry within a schema
        // gives only the REVOKE.
        if (schema.isEmpty()) {
            statements << QStringLiteral("%1 GRANT ALL ON %2 TO %3").arg(prefix, objects, quoted(name));
            if (kind == QLatin1String("f") || kind == QLatin1String("T"))
                statements << QStringLiteral("%1 GRANT ALL ON %2 TO PUBLIC").arg(prefix, objects);
        }
        removed << QStringLiteral("%1の%2: %3")
                       .arg(schema.isEmpty() ? QStringLiteral("全スキーマ") : QStringLiteral("スキーマ %1 ").arg(schema),
                           known->second, grantees.isEmpty() ? QStringLiteral("（なし）") : grantees);
    }
    if (statements.isEmpty())
        return removed;
    Schema::ExecDdl(statements.join(QStringLiteral(";\n")), connection);
    if (entries().rowCount() > 0)
        throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("%1 の既定の権限を削除できません。").arg(name));
    return removed;
}

void AppRole::CreateOrUpdate(const QString& name, const QString& password, const QString& connection)
{
    if (!IsValidName(name))
        throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("ロール名 %1 は使用できません。").arg(name));
    // The verifier holds only base64 characters, "$" and ":", so it can stand
    // in the statement as a literal; the password itself never does.
    QString secret;
    // An empty password adds no PASSWORD clause: an existing role keeps the one it has, and a new
    // role is created without one.
    if (!password.isEmpty()) {
        const QString verifier = ScramSecret::Verifier(password);
        if (verifier.isEmpty() || !IsValidPassword(password))
            throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("パスワードに使用できない文字が含まれています。"));
        secret = QStringLiteral(" PASSWORD '%1'").arg(verifier);
    }
    // Each unwanted attribute is denied by name because ALTER ROLE leaves unmentioned attributes
    // as they were.
    const QString attributes = QStringLiteral(" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS");
    Schema::ExecDdl((Exists(name, connection) ? QStringLiteral("ALTER ROLE ") : QStringLiteral("CREATE ROLE ")) + quoted(name)
            + attributes + secret,
        connection);
}

void AppRole::GrantRights(const QString& name, const QString& connection)
{
    if (!IsValidName(name))
        throw DbError(QStringLiteral("EDatabaseError"), QStringLiteral("ロール名 %1 は使用できません。").arg(name));
    // The order of the statements matters: the access log's REVOKE must follow the GRANT on all
    // tables, which would otherwise give UPDATE and DELETE back. The default privileges name no
    // FOR ROLE, so they cover tables and sequences later created by the role that runs this.
    const QString role = quoted(name);
    // Whatever the role was given before is taken back first, so that it holds
    // these rights and no others.
    QStringList statements = {
        QStringLiteral("REVOKE CREATE ON SCHEMA \"KORU\" FROM PUBLIC"),
        QStringLiteral("REVOKE ALL ON SCHEMA \"KORU\" FROM %1").arg(role),
        QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA \"KORU\" FROM %1").arg(role),
        QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA \"KORU\" FROM %1").arg(role),
        QStringLiteral("GRANT USAGE ON SCHEMA \"KORU\" TO %1").arg(role),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA \"KORU\" TO %1").arg(role),
        QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA \"KORU\" TO %1").arg(role),
        QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA \"KORU\" GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO %1")
            .arg(role),
        QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA \"KORU\" GRANT USAGE, SELECT ON SEQUENCES TO %1").arg(role),
    };
    // The access log takes new rows and is read, never changed: the clients
    // keep no right that could rewrite what was recorded.
    if (AccessLogExists(connection))
        statements << QStringLiteral("REVOKE UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER ON \"KORU\".\"D_ACCESSLOG\" FROM %1")
                          .arg(role);
    // GRANT on a missing schema would fail and undo the whole batch, so PAVO is looked up first.
    // Its tables are granted as they exist now; ones added later need another run.
    if (InCatalog(QStringLiteral("PG_NAMESPACE"), QStringLiteral("NSPNAME"), QStringLiteral("PAVO"), connection))
        statements << QStringLiteral("GRANT USAGE ON SCHEMA \"PAVO\" TO %1").arg(role)
                   << QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA \"PAVO\" TO %1").arg(role);
    // One text: the server runs it as one transaction, so a client never
    // finds the rights taken back and not yet given again.
    Schema::ExecDdl(statements.join(QStringLiteral(";\n")), connection);
}
