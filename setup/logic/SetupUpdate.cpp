/*
 * Builds or updates the KORU database on PostgreSQL in steps that can be run again. Connect opens
 * the connection held by dmMAIN and must succeed before the other functions are called. Run takes
 * the steps in a fixed order, as later ones need the tables and columns that earlier ones leave.
 * Inside it, Attempt reports a step's DbError to the observer and throws StepFailed, which Run
 * turns into its outcome. No transaction spans the whole run: after a failure the work of the
 * earlier steps stays, and the next run finds it in place.
 */
#include "SetupUpdate.h"
#include "AppRole.h"
#include "ConnectFailure.h"
#include "DbError.h"
#include "KanaReading.h"
#include "KoruQuery.h"
#include "MasterLoad.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "SetupObserver.h"
#include "TableCheck.h"
#include "TransactionGuard.h"
#include "UntDM.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace {
const QString kAdmin = QStringLiteral("admin");
const QString kKoru = QStringLiteral("KORU");
// Serves both as the limit for a normalised reading and as the bound size of KNJKANA, so the two
// cannot drift apart.
constexpr int kKanaColumnWidth = 50;

// DDL runs unprepared: the driver's placeholder rewriting must not see it.
void ExecDdl(const QString& sql)
{
    QSqlQuery q(dmMAIN->ADOCPOST());
    if (!q.exec(sql)) {
        const QSqlError e = q.lastError();
        throw DbError(
            QStringLiteral("EOleException"), e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText().trimmed());
    }
}

// A table's statements run together: a table is created with its owner and
// comments or not at all, so that a later run never skips a half-made table.
void CreateTable(const QString& table)
{
    const QStringList statements = Schema::CreateStatements(table);
    // An unknown table name gives no statements; without this check the loop would run nothing and
    // commit as if the table had been made.
    if (statements.isEmpty())
        throw DbError(QStringLiteral("EResNotFound"), QStringLiteral("テーブル定義 %1 がありません。").arg(table));
    TransactionGuard tx;
    for (const QString& s : statements)
        ExecDdl(s);
    tx.commit();
}

// The width of M_USER.PASSW as the table definition gives it.
int DefinedPasswordWidth()
{
    // Takes the width from the CREATE text itself: a column written as "PASSW" character
    // varying(200) yields 200. The name must be quoted and the type in lower case, or the search
    // ends in the DbError below.
    static const QRegularExpression re(QStringLiteral("\"PASSW\"\\s+character varying\\((\\d+)\\)"));
    for (const QString& s : Schema::CreateStatements(QStringLiteral("M_USER"))) {
        const QRegularExpressionMatch m = re.match(s);
        if (m.hasMatch())
            return m.captured(1).toInt();
    }
    throw DbError(QStringLiteral("EResNotFound"), QStringLiteral("M_USER.PASSW の定義がありません。"));
}

// Tells whether a counting query finds anything. The SQL must name its count CNT; `bind` sets the
// parameters once the text is added and before the query opens.
bool HasRows(const QString& sql, const std::function<void(TKoruQuery&)>& bind = {})
{
    TKoruQuery q;
    q.Add(sql);
    if (bind)
        bind(q);
    q.Open();
    return !q.Eof() && q.AsInteger(QStringLiteral("CNT")) > 0;
}

// Thrown by Attempt to leave Run. It is not a DbError, so a handler for DbError lets it pass, and
// its catcher need not report anything again.
struct StepFailed {
    SetupUpdate::Outcome outcome;
};

// The database's or the converter's words for a message: each line cut, as a
// value quoted in them (a whole master line, a batch of rows) can be very long.
QString Detail(const QString& text)
{
    // Splitting first gives each line its own 200-character limit, so one long value does not push
    // out the lines after it, such as further column differences.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString& line : lines)
        line = MasterCsv::cutForMessage(line, 200);
    return lines.join(QStringLiteral("\r\n"));
}

// Runs one step; a DbError becomes the step's own message and stops the update.
template <typename F> void Attempt(SetupObserver& ui, const QString& message, F&& step)
{
    try {
        step();
    } catch (const DbError& e) {
        ui.Failure(message, Detail(e.displayText()));
        throw StepFailed{SetupUpdate::Outcome::Failed};
    }
}
}

// The name is checked even when a connection is already open, so a blank one yields NoDataSource
// either way. The password is passed on untrimmed.
SetupUpdate::Outcome SetupUpdate::Connect(const QString& dataSource, const QString& password, SetupObserver& ui)
{
    const QString name = dataSource.trimmed();
    if (name.isEmpty()) {
        ui.Failure(Text::NoDataSource, QString());
        return Outcome::NoDataSource;
    }
    try {
        if (!dmMAIN->Connected())
            dmMAIN->Connect(name, QStringLiteral("postgres"), password);
    } catch (const DbError& e) {
        ui.Failure(Text::CannotConnect, ConnectFailureReason(name, e.message()));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

void SetupUpdate::CreateSchema()
{
    // No right on the schema for PUBLIC: the client's role gets its own.
    ExecDdl(QStringLiteral("CREATE SCHEMA \"KORU\" AUTHORIZATION postgres;"
                           " GRANT ALL ON SCHEMA \"KORU\" TO postgres"));
}

bool SetupUpdate::PavoExists() { return Schema::TableExists(QStringLiteral("PAVO"), QStringLiteral("M_KA")); }

// Only ever makes the column wider. With a defined width of 200, a column of 64 is altered, while
// one of 200 or 255 is left alone, so no stored hash can be cut. The step returns quietly when the
// column is missing or has no length limit (LEN is NULL), and leaves such cases to the column
// check.
void SetupUpdate::WidenPasswordColumn()
{
    const int width = DefinedPasswordWidth();
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH AS LEN FROM INFORMATION_SCHEMA.COLUMNS"));
    q.Add(QStringLiteral("WHERE TABLE_SCHEMA = :SCHEMA AND TABLE_NAME = :TNAME AND COLUMN_NAME = :CNAME"));
    q.ParamStr(QStringLiteral("SCHEMA"), kKoru, 63);
    q.ParamStr(QStringLiteral("TNAME"), QStringLiteral("M_USER"), 63);
    q.ParamStr(QStringLiteral("CNAME"), QStringLiteral("PASSW"), 63);
    q.Open();
    if (q.Eof() || q.IsNull(QStringLiteral("LEN")) || q.AsInteger(QStringLiteral("LEN")) >= width)
        return;
    q.Close();
    ExecDdl(QStringLiteral("ALTER TABLE \"KORU\".\"M_USER\" ALTER COLUMN \"PASSW\" TYPE character varying(%1)").arg(width));
}

namespace {
// Checks the client's role as given, then creates or updates it. With
// `passwordOnly` the role must exist already and only its password is set.
SetupUpdate::Outcome updateClientRole(const SetupUpdate::ClientRole& client, bool passwordOnly, SetupObserver& ui)
{
    using SetupUpdate::Outcome;
    namespace Text = SetupUpdate::Text;
    const QString name = client.name.trimmed();
    if (!AppRole::IsValidName(name)) {
        ui.Failure(Text::BadClientRole, name);
        return Outcome::BadClientRole;
    }
    // The password is taken as typed: the data-source dialog stores it untrimmed.
    if (!client.password.isEmpty() && !AppRole::IsValidPassword(client.password)) {
        ui.Failure(Text::ClientPasswordUnusable, QString());
        return Outcome::NoClientPassword;
    }
    QStringList removed;
    try {
        const bool exists = AppRole::Exists(name);
        // An empty password is accepted in one case only: the role exists and this is the full
        // update, which then keeps the role's password. Creating a role or resetting a password
        // needs one.
        if ((!exists || passwordOnly) && client.password.isEmpty()) {
            ui.Failure(Text::NoClientPassword, QString());
            return Outcome::NoClientPassword;
        }
        if (!exists && passwordOnly) {
            ui.Failure(Text::NoClientRole.arg(name), QString());
            return Outcome::BadClientRole;
        }
        // Never the password of the owner or of any role that could not be
        // the client's.
        const QStringList unsuitable = exists ? AppRole::Unsuitable(name) : QStringList();
        // This is the last refusal and has to stay ahead of the calls below, which change the
        // role.
        if (!unsuitable.isEmpty()) {
            ui.Failure(Text::BadClientRole, unsuitable.join(QStringLiteral("\r\n")));
            return Outcome::BadClientRole;
        }
        if (!passwordOnly)
            removed = AppRole::RemoveDefaultPrivileges(name);
        // The role has to exist before GrantRights can name it. A reset stops after this call,
        // leaving rights and default privileges as they were.
        AppRole::CreateOrUpdate(name, client.password);
        if (!passwordOnly)
            AppRole::GrantRights(name);
    } catch (const DbError& e) {
        ui.Failure(Text::ClientRoleFailed, Detail(e.displayText()));
        return Outcome::Failed;
    }
    if (!removed.isEmpty())
        ui.Notice(Text::DefaultPrivilegesRemoved.arg(name) + QStringLiteral("\r\n") + removed.join(QStringLiteral("\r\n")));
    return Outcome::Done;
}
}

SetupUpdate::Outcome SetupUpdate::SetUpClientRole(const ClientRole& client, SetupObserver& ui)
{
    ui.Step(QStringLiteral("クライアント用DBユーザー更新中"));
    return updateClientRole(client, false, ui);
}

SetupUpdate::Outcome SetupUpdate::ResetClientPassword(const ClientRole& client, SetupObserver& ui)
{
    ui.Step(QStringLiteral("クライアント用DBパスワード再設定中"));
    return updateClientRole(client, true, ui);
}

bool SetupUpdate::MaintenanceUserExists()
{
    return HasRows(QStringLiteral("SELECT COUNT(*) AS CNT FROM \"KORU\".\"M_USER\" WHERE \"MNTFLG\" = 1"));
}

void SetupUpdate::CreateFirstAdministrator(const QString& password)
{
    // Hash and width are obtained before the transaction opens, so a failure in either leaves an
    // existing "admin" row in place.
    const QString hashed = PasswordHash::hash(password);
    if (hashed.isEmpty())
        throw DbError(QStringLiteral("EOleException"), QStringLiteral("パスワードを保護できません。"));
    const int width = DefinedPasswordWidth();
    TransactionGuard tx;
    // An "admin" row may exist without being a maintenance user, and the new row is to take its
    // place. Deleting it in the same transaction as the insert means that a failed insert does not
    // cost the old row.
    TKoruQuery del;
    del.Add(QStringLiteral("DELETE FROM \"KORU\".\"M_USER\" WHERE \"USERID\" = :USERID"));
    del.ParamStr(QStringLiteral("USERID"), kAdmin, 24);
    del.ExecSQL();

    TKoruQuery ins;
    ins.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" (\"USERID\", \"PASSW\", \"PASSCDTE\", \"USERKANA\","));
    ins.Add(QStringLiteral(" \"USERNM\", \"JTYP\", \"WOK\", \"SOK\", \"KOK\", \"MNTFLG\", \"COMM\", \"YSTRDTE\","));
    ins.Add(QStringLiteral(" \"YENDDTE\", \"INSDTM\", \"INSUSERID\", \"UPDDTM\", \"UPDUSERID\")"));
    ins.Add(QStringLiteral("VALUES (:USERID, :PASSW, TO_TIMESTAMP(:PASSCDTE,'YYYYMMDD'), :USERKANA,"));
    ins.Add(QStringLiteral(" :USERNM, :JTYP, :WOK, :SOK, :KOK, :MNTFLG, :COMM, TO_TIMESTAMP(:YSTRDTE,'YYYYMMDD'),"));
    ins.Add(QStringLiteral(" TO_TIMESTAMP(:YENDDTE,'YYYYMMDD'), DATE_TRUNC('second',NOW()), :INSUSERID, NULL, NULL)"));
    ins.ParamStr(QStringLiteral("USERID"), kAdmin, 24);
    ins.ParamStr(QStringLiteral("PASSW"), hashed, width);
    ins.ParamDate(QStringLiteral("PASSCDTE"), QDate::currentDate());
    ins.ParamStr(QStringLiteral("USERKANA"), QStringLiteral("しょきかんりしゃ"), 64);
    ins.ParamStr(QStringLiteral("USERNM"), QStringLiteral("初期管理者"), 64);
    ins.ParamInt(QStringLiteral("JTYP"), 9);
    ins.ParamInt(QStringLiteral("WOK"), 1);
    ins.ParamInt(QStringLiteral("SOK"), 1);
    ins.ParamInt(QStringLiteral("KOK"), 1);
    // MaintenanceUserExists looks for this flag; without it every run would ask for a password and
    // replace the row again.
    ins.ParamInt(QStringLiteral("MNTFLG"), 1);
    ins.ParamStr(QStringLiteral("COMM"), QStringLiteral("自動作成初期管理利用者"), 100);
    ins.ParamStr(QStringLiteral("YSTRDTE"), QStringLiteral("20000101"), 8);
    ins.ParamStr(QStringLiteral("YENDDTE"), QStringLiteral("20991231"), 8);
    ins.ParamStr(QStringLiteral("INSUSERID"), kAdmin, 24);
    ins.ExecSQL();
    tx.commit();
}

bool SetupUpdate::DepartmentsEmpty() { return !HasRows(QStringLiteral("SELECT COUNT(*) AS CNT FROM \"KORU\".\"M_KA\"")); }

void SetupUpdate::CopyDepartments()
{
    TKoruQuery src;
    src.Add(QStringLiteral("SELECT \"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\" FROM \"PAVO\".\"M_KA\" ORDER BY \"KACD\""));
    src.Open();
    const TRowSet rows = src.FetchAll();
    if (rows.rowCount() == 0)
        return;
    TransactionGuard tx;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const int kacd = rows.value(r, QStringLiteral("KACD")).toInt();
        const QString kanm = rows.value(r, QStringLiteral("KANM")).toString().trimmed();
        const QString karnm = rows.value(r, QStringLiteral("KARNM")).toString().trimmed();
        const int dspkbn = rows.value(r, QStringLiteral("DSPKBN")).toInt();
        // Run calls this only for an empty M_KA, but the step can also be used alone, so a KACD
        // already there is updated instead of inserted twice. A department missing from PAVO is
        // not deleted.
        const bool exists = HasRows(QStringLiteral("SELECT COUNT(*) AS CNT FROM \"KORU\".\"M_KA\" WHERE \"KACD\" = :KACD"),
            [kacd](TKoruQuery& q) { q.ParamInt(QStringLiteral("KACD"), kacd); });
        TKoruQuery q;
        if (!exists) {
            q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_KA\" (\"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\","));
            q.Add(QStringLiteral(" \"INSDTM\", \"INSUSERID\", \"UPDDTM\", \"UPDUSERID\")"));
            q.Add(QStringLiteral("VALUES (:KACD, :KANM, :KARNM, :DSPKBN, NOW(), :INSUSERID, NULL, NULL)"));
            q.ParamStr(QStringLiteral("INSUSERID"), kAdmin, 24);
        } else {
            q.Add(QStringLiteral("UPDATE \"KORU\".\"M_KA\" SET \"KANM\" = :KANM, \"KARNM\" = :KARNM,"));
            q.Add(QStringLiteral(" \"DSPKBN\" = :DSPKBN, \"UPDDTM\" = DATE_TRUNC('second',NOW()), \"UPDUSERID\" = :UPDUSERID"));
            q.Add(QStringLiteral("WHERE \"KACD\" = :KACD"));
            q.ParamStr(QStringLiteral("UPDUSERID"), kAdmin, 24);
        }
        q.ParamInt(QStringLiteral("KACD"), kacd);
        q.ParamStr(QStringLiteral("KANM"), kanm, 24);
        q.ParamStr(QStringLiteral("KARNM"), karnm, 1);
        q.ParamInt(QStringLiteral("DSPKBN"), dspkbn);
        q.ExecSQL();
    }
    tx.commit();
}

int SetupUpdate::NormalisePatientKana()
{
    // Every version, history included: the search and the lists read the
    // stored form, and a reading written another way is the same reading.
    TKoruQuery src;
    src.Add(QStringLiteral("SELECT \"ID\", \"RNO\", \"KNJKANA\" FROM \"KORU\".\"M_KANJA\""));
    src.Add(QStringLiteral("WHERE \"KNJKANA\" IS NOT NULL ORDER BY \"ID\", \"RNO\""));
    src.Open();
    const TRowSet rows = src.FetchAll();
    TransactionGuard tx;
    int changed = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString kana = rows.value(r, QStringLiteral("KNJKANA")).toString();
        // The comparison with the stored text keeps a second run from writing anything. Length is
        // measured on the normal form, because half-width katakana can be longer than the
        // original: full-width ガ becomes the two characters ｶﾞ. A result of 50 characters is
        // stored, one of 51 is skipped.
        const QString normal = NormalKana(kana);
        // A reading whose normal form outgrows the column stays as it is.
        if (normal == kana || normal.size() > kKanaColumnWidth)
            continue;
        TKoruQuery q;
        q.Add(QStringLiteral("UPDATE \"KORU\".\"M_KANJA\" SET \"KNJKANA\" = :KNJKANA"));
        q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"RNO\" = :RNO"));
        // A reading whose normal form is empty is stored as NULL, and the query's IS NOT NULL then
        // leaves it out of later runs.
        if (normal.isEmpty())
            q.ParamNull(QStringLiteral("KNJKANA"));
        else
            q.ParamStr(QStringLiteral("KNJKANA"), normal, kKanaColumnWidth);
        q.ParamInt64(QStringLiteral("ID"), rows.value(r, QStringLiteral("ID")).toLongLong());
        q.ParamInt(QStringLiteral("RNO"), rows.value(r, QStringLiteral("RNO")).toInt());
        q.ExecSQL();
        ++changed;
    }
    tx.commit();
    return changed;
}

void SetupUpdate::RecordPatientLink()
{
    const bool exists = HasRows(QStringLiteral("SELECT COUNT(*) AS CNT FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = :CODE"),
        [](TKoruQuery& q) { q.ParamInt(QStringLiteral("CODE"), 10); });
    // An existing row is left as it is, whatever its NUM1, so a setting changed after the first
    // run survives later ones.
    if (exists)
        return;
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_SYSTEM\" (\"CODE\", \"NUM1\", \"STR1\") VALUES (:CODE, :NUM1, :STR1)"));
    q.ParamInt(QStringLiteral("CODE"), 10);
    q.ParamInt(QStringLiteral("NUM1"), 1);
    q.ParamStr(QStringLiteral("STR1"), QStringLiteral("PAVO患者属性連携フラグ"), 255);
    q.ExecSQL();
}

QString SetupUpdate::StandbyState()
{
    // The aggregate returns exactly one row even when no standby is connected, with '' in place of
    // NULL, so the columns can be read without testing for the end. Each standby arrives as
    // name:state:sync, joined by commas.
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COALESCE(STRING_AGG(\"application_name\" || ':' || \"state\" || ':' || \"sync_state\", ','"));
    q.Add(QStringLiteral(
        "  ORDER BY \"application_name\"), '') AS \"STANDBYS\", CURRENT_SETTING('synchronous_standby_names') AS \"SYNC\""));
    q.Add(QStringLiteral("FROM PG_STAT_REPLICATION"));
    q.Open();
    const QStringList standbys = q.AsString(QStringLiteral("STANDBYS")).split(u',', Qt::SkipEmptyParts);
    // With synchronous standbys configured and none connected, commits wait until one comes; that
    // case gets a wording of its own instead of a plain "none".
    const bool waitsForOne = !q.AsString(QStringLiteral("SYNC")).trimmed().isEmpty();
    if (standbys.isEmpty())
        return Text::StandbyPrefix
            + (waitsForOne ? QStringLiteral("未接続（同期スタンバイの設定があるため、接続するまで更新は完了しません）")
                           : QStringLiteral("なし"));
    QStringList states;
    for (const QString& s : standbys) {
        // For example "s1:streaming:quorum" becomes "s1（接続中、同期）" and "s1:catchup:async" becomes
        // "s1（catchup、非同期）". A standby in the state "potential" is shown as 非同期 too, because
        // commits do not wait for it.
        const QStringList f = s.split(u':');
        const QString sync = f.value(2);
        states << QStringLiteral("%1（%2、%3）")
                      .arg(f.value(0), f.value(1) == QLatin1String("streaming") ? QStringLiteral("接続中") : f.value(1),
                          sync == QLatin1String("sync") || sync == QLatin1String("quorum") ? QStringLiteral("同期")
                                                                                           : QStringLiteral("非同期"));
    }
    return Text::StandbyPrefix + states.join(QStringLiteral("、"));
}

SetupUpdate::Outcome SetupUpdate::Run(const QString& adminPassword, const ClientRole& client, SetupObserver& ui)
{
    try {
        ui.Step(QStringLiteral("スキーマ存在チェック中"));
        ui.Step(QStringLiteral("スキーマ作成中"));
        // The schema usually exists already; that error is expected and a
        // real fault shows at the first table.
        try {
            CreateSchema();
        } catch (const DbError&) {
        }

        bool pavo = false;
        Attempt(ui, Text::TableFailed, [&] {
            pavo = PavoExists();
            for (const QString& t : Schema::TableNames()) {
                ui.Step(t + QStringLiteral("存在チェック中"));
                if (Schema::TableExists(kKoru, t))
                    continue;
                ui.Step(t + QStringLiteral("テーブル作成中"));
                CreateTable(t);
            }
            // Must come before the column check, which compares lengths too and would report a
            // narrower PASSW as a mismatch and stop the run.
            WidenPasswordColumn();
        });
        ui.Step(QStringLiteral("テーブル定義照合中"));
        QStringList differences;
        Attempt(ui, Text::TableFailed, [&] { differences = TableCheck::Differences(); });
        if (!differences.isEmpty()) {
            ui.Failure(Text::TableMismatch, Detail(differences.join(QStringLiteral("\r\n"))));
            return Outcome::Failed;
        }
        // Indexes come after the column check: an index over a column that
        // differs from its definition would fail with a less useful error.
        ui.Step(QStringLiteral("索引作成中"));
        Attempt(ui, Text::TableFailed, [] { Schema::CreateMissingIndexes(); });
        // Every run: an access log whose triggers were dropped gets them back.
        ui.Step(QStringLiteral("アクセスログ保護設定中"));
        Attempt(ui, Text::TableFailed, [] { Schema::ProtectAccessLog(); });

        // Placed after the table steps so that the rights are granted once every table exists. The
        // outcome is handed on unchanged, as SetUpClientRole has already told the observer about a
        // failure.
        const Outcome role = SetUpClientRole(client, ui);
        if (role != Outcome::Done)
            return role;

        ui.Step(QStringLiteral("利用者マスタ更新中"));
        bool needAdmin = false;
        Attempt(ui, Text::UserFailed, [&] { needAdmin = !MaintenanceUserExists(); });
        if (needAdmin) {
            // The login trims what is typed, so the stored hash is of the trimmed text.
            const QString password = adminPassword.trimmed();
            // Reached only when an administrator has to be created. Ten characters pass and eleven
            // do not; a text of spaces alone is empty after trimming. Both refusals share one
            // outcome and differ in their message.
            if (password.isEmpty() || password.size() > kAdminPasswordMaxLength) {
                ui.Failure(password.isEmpty() ? Text::NoAdminPassword : Text::AdminPasswordTooLong, QString());
                return Outcome::NoAdminPassword;
            }
            Attempt(ui, Text::UserFailed, [&] { CreateFirstAdministrator(password); });
        }

        ui.Step(QStringLiteral("患者マスタ更新中"));
        Attempt(ui, Text::PatientKanaFailed, [] { NormalisePatientKana(); });

        ui.Step(QStringLiteral("病名マスタ更新中"));
        // Both lists are replaced on every run, each in a transaction of its own: if the procedure
        // list fails, the disease list just loaded stays.
        Attempt(ui, Text::DiseaseFailed, [&] {
            MasterLoad::Load(MasterCsv::diseaseMaster(), MasterLoad::EmbeddedLines(QStringLiteral("rcM_NMAIN_CSV")), ui);
        });
        ui.Step(QStringLiteral("手術・処置名称マスタ更新中"));
        Attempt(ui, Text::ProcedureFailed, [&] {
            MasterLoad::Load(MasterCsv::procedureMaster(), MasterLoad::EmbeddedLines(QStringLiteral("rcM_KCODE_CSV")), ui);
        });

        if (pavo) {
            bool copy = false;
            // The question is put only while M_KA has no rows, so departments edited in KORU are
            // not overwritten by a later run. An answer of No leaves the table empty, and the next
            // run asks again.
            Attempt(ui, Text::DepartmentsFailed, [&] { copy = DepartmentsEmpty(); });
            if (copy && ui.Confirm(Text::AskDepartments))
                Attempt(ui, Text::DepartmentsFailed, [&] { CopyDepartments(); });
            // Not a step with a message of its own: the database's words say what failed.
            try {
                RecordPatientLink();
            } catch (const DbError& e) {
                ui.Failure(e.displayText(), QString());
                return Outcome::Failed;
            }
        }
        // Whether the saves of the wards are safe on a second server too.
        try {
            // The state is information only: when it cannot be read, the reason is shown as a step
            // and the run still ends as Done.
            ui.Step(StandbyState());
        } catch (const DbError& e) {
            ui.Step(Text::StandbyPrefix + QStringLiteral("状態を読めません（%1）").arg(e.displayText()));
        }
        ui.Step(QStringLiteral("正常終了"));
        return Outcome::Done;
    } catch (const StepFailed& f) {
        return f.outcome;
    }
}
