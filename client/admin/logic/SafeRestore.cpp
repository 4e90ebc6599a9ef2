#include "SafeRestore.h"
#include "DbError.h"
#include "PgCommand.h"
#include "TarCheck.h"
#include "UntDM.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString kConnection = QStringLiteral("KORU_RESTORE");
const QStringList kSchemas{QStringLiteral("KORU"), QStringLiteral("PAVO")};

// The owner's connection for the schema statements, closed at the end of the
// restore whatever happens.
class OwnerConnection {
public:
    OwnerConnection(const BackupSettings& s, const QString& dataSource)
    {
        // The driver reads these values as they stand: none may hold a
        // character that would end or open an attribute. The password
        // travels in braces.
        for (const QString& v : {dataSource, s.server.trimmed(), s.db.trimmed(), s.user.trimmed()})
            if (!TdmMAIN::IsValidDataSourceName(v))
                throw DbError(QStringLiteral("EOleException"), QStringLiteral("使用できない文字が含まれています: ") + v);
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), kConnection);
            db.setDatabaseName(QStringLiteral("DSN=%1;SERVER=%2;PORT=%3;DATABASE=%4")
                                   .arg(dataSource, s.server.trimmed(), s.port.trimmed(), s.db.trimmed()));
            db.setUserName(s.user.trimmed());
            db.setPassword(TdmMAIN::QuoteOdbcValue(s.pass.trimmed()));
            if (!db.open())
                error = db.lastError().text();
        }
        if (!error.isEmpty()) {
            QSqlDatabase::removeDatabase(kConnection);
            throw DbError(QStringLiteral("EOleException"), error);
        }
    }
    ~OwnerConnection() { QSqlDatabase::removeDatabase(kConnection); }
    OwnerConnection(const OwnerConnection&) = delete;
    OwnerConnection& operator=(const OwnerConnection&) = delete;

    // Runs one statement as it stands (the texts below hold only fixed names).
    QSqlQuery Exec(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(kConnection, false));
        if (!q.exec(sql))
            throw DbError(QStringLiteral("EOleException"), q.lastError().text());
        return q;
    }
    bool SchemaExists(const QString& name) const
    {
        QSqlQuery q = Exec(QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname = '%1'").arg(name));
        return q.next() && q.value(0).toInt() > 0;
    }
    QString ServerStamp() const
    {
        QSqlQuery q = Exec(QStringLiteral("SELECT TO_CHAR(CLOCK_TIMESTAMP(), 'YYYYMMDDHH24MISS')"));
        return q.next() ? q.value(0).toString() : QString();
    }
    // A DO block runs as one statement: all of it happens or none of it.
    void Atomically(const QStringList& statements) const
    {
        if (!statements.isEmpty())
            Exec(QStringLiteral("DO $body$ BEGIN\n%1;\nEND $body$").arg(statements.join(QStringLiteral(";\n"))));
    }
};

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString renameStatement(const QString& from, const QString& to)
{
    return QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(quoted(from), quoted(to));
}

QString dropStatement(const QString& name)
{
    return QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(quoted(name));
}

SafeRestore::Outcome failed(const QString& detail)
{
    return {SafeRestore::Result::Failed, detail};
}
}

SafeRestore::Outcome SafeRestore::Run(const BackupSettings& s, const QString& file, const QString& dataSource,
                                      const QString& passFile, const OutputSink& onOutput)
{
    const QString program = s.pgRestore.trimmed();
    const QProcessEnvironment env = PgCommand::Environment(passFile);
    const ChildResult listing = RunChild(program, PgCommand::ListArguments(file), env);
    if (!listing.started)
        return {Result::CannotStart, listing.output};
    if (!listing.succeeded)
        return {Result::NotAnArchive, listing.output};
    if (TarCheck::IsTar(file) && !TarCheck::IsComplete(file))
        return {Result::NotAnArchive, QStringLiteral("バックアップファイルが途中で切れています。")};

    // The older servers' command line cleans the objects itself; it is kept
    // as it stands, and its exit status decides.
    if (s.postVer) {
        const ChildResult r = RunChild(program, PgCommand::RestoreArguments(s, file), env, onOutput);
        if (!r.started)
            return {Result::CannotStart, r.output};
        return r.succeeded ? Outcome{Result::Restored, {}} : failed(r.output);
    }

    QStringList asideNames;
    bool putBack = true;
    bool restored = false;
    try {
        OwnerConnection owner(s, dataSource);
        const QString stamp = owner.ServerStamp();
        QStringList aside, back, dropAside, dropNew;
        for (const QString& schema : kSchemas) {
            dropNew << dropStatement(schema);
            if (!owner.SchemaExists(schema))
                continue;
            const QString oldName = schema + QStringLiteral("_BEFORE_RESTORE_") + stamp;
            aside << renameStatement(schema, oldName);
            back << renameStatement(oldName, schema);
            dropAside << dropStatement(oldName);
            asideNames << oldName;
        }
        owner.Atomically(aside);
        putBack = false;

        const ChildResult r = RunChild(program, PgCommand::RestoreArguments(s, file), env, onOutput);
        // An archive without KORU would leave the system without its tables.
        restored = r.succeeded && owner.SchemaExists(QStringLiteral("KORU"));
        if (restored) {
            owner.Atomically(dropAside);
            return {Result::Restored, {}};
        }
        owner.Atomically(dropNew + back);
        putBack = true;
        if (!r.started)
            return {Result::CannotStart, r.output};
        return failed(r.succeeded ? QStringLiteral("バックアップファイルにKORUのデータがありません。") : r.output);
    } catch (const DbError& e) {
        // Should the old schemas not have taken their names again, say where
        // the data are, so that nobody drops them as left-overs.
        QString detail = e.displayText();
        if (!putBack)
            detail += QStringLiteral("\r\n元のデータ: ") + asideNames.join(QStringLiteral(", "));
        return {restored ? Result::Restored : Result::Failed, detail};
    }
}
