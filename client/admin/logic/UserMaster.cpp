/*
 * Checks, reads and writes the rows of KORU.M_USER and exports them as CSV. The check and
 * conversion functions work on the values they are handed; those in UserStore run the queries.
 * LoadList gives each row a checksum, ROWSUM, which Update and Delete take back, so that a row
 * changed since it was listed is not overwritten. That one maintenance user must remain is tested
 * by CheckUserInput and CheckUserDelete from a flag they are given, and again by Update and Delete
 * under row locks, which last only if the caller has a transaction open.
 */
#include "UserMaster.h"
#include "CommonU.h"
#include "TextTrim.h"

namespace {
QDate dateOf(const QVariant& v) { return v.isNull() ? TKoruQuery::ZeroDate() : v.toDateTime().date(); }

struct MaintenanceFlags {
    bool user = false; // the user itself holds the flag
    bool others = false; // some other user holds it
};

// Locks the rows of the maintenance users and of the user itself until the
// end of the transaction, always in the order of their IDs. A second
// administrator taking a flag meanwhile waits here and then counts what the
// first one left, instead of both leaving none.
MaintenanceFlags LockMaintenanceUsers(const QString& id)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"USERID\", \"MNTFLG\" FROM \"KORU\".\"M_USER\""));
    // The fixed order keeps two administrators from deadlocking, each holding a row the other
    // wants. The user's own row is included even without the flag, so it too is locked before the
    // write that follows.
    q.Add(QStringLiteral("WHERE \"MNTFLG\" = 1 OR \"USERID\" = :USERID ORDER BY \"USERID\" FOR UPDATE"));
    q.ParamStr(QStringLiteral("USERID"), id, 24);
    q.Open();
    MaintenanceFlags flags;
    // With A and B flagged, asking for A gives user and others both true; with A alone, others
    // stays false and the callers refuse to take the flag away.
    for (; !q.Eof(); q.Next()) {
        const bool mnt = q.AsInteger(QStringLiteral("MNTFLG")) == 1;
        if (q.AsString(QStringLiteral("USERID")) == id)
            flags.user = mnt;
        else
            flags.others = flags.others || mnt;
    }
    return flags;
}

// Shared by Insert and Update, whose statements must both contain every name bound here. PASSW and
// ROWSUM are bound by the callers, since not every statement has them.
void bindValues(TKoruQuery& q, const UserValues& v, const QString& loginUserId)
{
    q.ParamStr(QStringLiteral("USERID"), v.id, 24);
    q.ParamStr(QStringLiteral("USERKANA"), v.kana, 64);
    q.ParamStr(QStringLiteral("USERNM"), v.name, 64);
    q.ParamInt(QStringLiteral("JTYP"), v.jtyp);
    q.ParamInt(QStringLiteral("WOK"), v.wok ? 1 : 0);
    q.ParamInt(QStringLiteral("SOK"), v.sok ? 1 : 0);
    q.ParamInt(QStringLiteral("KOK"), v.kok ? 1 : 0);
    q.ParamInt(QStringLiteral("MNTFLG"), v.mnt ? 1 : 0);
    q.ParamStr(QStringLiteral("COMM"), v.comm, 100);
    q.ParamDate(QStringLiteral("YSTRDTE"), v.validFrom);
    q.ParamDate(QStringLiteral("YENDDTE"), v.validTo);
    q.ParamStr(QStringLiteral("LOGINID"), loginUserId, 24);
}
}

UserValues NewUserDefaults(const QString& id)
{
    UserValues v;
    v.id = id;
    return v;
}

QString UserIdKey(const QString& typed) { return typed.trimmed(); }

bool PasswordTyped(const QString& typed) { return !typed.trimmed().isEmpty(); }

QString PasswordToStore(const QString& typed) { return typed.trimmed(); }

// The first rule broken decides the message and the field named with it; a default-made refusal
// means that the input passes.
UserRefusal CheckUserInput(const UserValues& v, const QString& typedPassword, bool stored, bool otherMaintenanceUser)
{
    if (IsBlank(v.id))
        return {QStringLiteral("ユーザーＩＤが未入力です。"), UserField::Id};
    // A stored user may leave the password blank: given an empty hash, Update keeps the old one.
    if (!stored && IsBlank(typedPassword))
        return {QStringLiteral("パスワードが未入力です。"), UserField::Password};
    if (IsBlank(v.name))
        return {QStringLiteral("ユーザー名が未入力です。"), UserField::Name};
    if (!v.mnt && !otherMaintenanceUser)
        return {
            QStringLiteral("メンテナンス可能ユーザーは最低一人は必要です。メンテナンス可能にしてください。"), UserField::None};
    return {};
}

bool IsUserChanged(const UserValues& t, bool passwordTyped, const UserValues& s)
{
    // A typed password counts as a change by itself, since there is no stored password here to
    // compare it with. The ID is not compared: Update finds the row by it and does not alter it.
    return passwordTyped || t.name != s.name || t.kana != s.kana || t.jtyp != s.jtyp || t.wok != s.wok || t.sok != s.sok
        || t.kok != s.kok || t.mnt != s.mnt || t.comm != s.comm || t.validFrom != s.validFrom || t.validTo != s.validTo;
}

QString CheckUserDelete(
    bool listEmpty, bool namedBySummary, bool isLoggedInUser, bool isMaintenanceUser, bool otherMaintenanceUser)
{
    // The order of the tests picks the message when several apply: a logged-in user who is also
    // named in a summary gets the one about being in use.
    if (listEmpty)
        return QStringLiteral("ユーザーが存在しません。");
    if (namedBySummary)
        return QStringLiteral("既に使用されているユーザーは削除できません。");
    if (isLoggedInUser)
        return QStringLiteral("自分自身（ログイン中）は削除できません。");
    if (isMaintenanceUser && !otherMaintenanceUser)
        return QStringLiteral("メンテナンス可能ユーザーは最低一人は必要です。削除できません。");
    return QString();
}

// The indexes 0, 1 and 2 stand for the stored types 0, 1 and 9; any other index, such as -1, gives
// 0.
int JobTypeOfIndex(int index) { return index == 1 ? 1 : index == 2 ? 9 : 0; }

// The way back: 9 becomes 2, as does any value other than 0 and 1.
int IndexOfJobType(int jtyp) { return jtyp == 0 ? 0 : jtyp == 1 ? 1 : 2; }

namespace UserStore {

TRowSet LoadList()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"USERID\", \"PASSCDTE\", \"USERKANA\", \"USERNM\", \"JTYP\", \"WOK\", \"SOK\","));
    q.Add(QStringLiteral(" \"KOK\", \"MNTFLG\", \"COMM\", \"YSTRDTE\", \"YENDDTE\", \"INSDTM\", \"INSUSERID\","));
    q.Add(QStringLiteral(" \"UPDDTM\", \"UPDUSERID\","));
    q.Add(QStringLiteral(" CASE \"JTYP\" WHEN 0 THEN '医師' WHEN 1 THEN 'ＤＣ' WHEN 9 THEN 'その他' ELSE '' END AS \"JTYPNM\","));
    q.Add(QStringLiteral(" CASE WHEN \"WOK\" = 1 THEN '可能' ELSE '' END AS \"WOKNM\","));
    q.Add(QStringLiteral(" CASE WHEN \"SOK\" = 1 THEN '可能' ELSE '' END AS \"SOKNM\","));
    q.Add(QStringLiteral(" CASE WHEN \"KOK\" = 1 THEN '可能' ELSE '' END AS \"KOKNM\","));
    q.Add(QStringLiteral(" CASE WHEN \"MNTFLG\" = 1 THEN '〇' ELSE '' END AS \"MNTMK\","));
    // Taken over the whole row as text, including columns not selected here such as PASSW, so a
    // new password alters it too. That text follows session settings such as DateStyle, so this
    // query and the writes must run under the same ones.
    q.Add(QStringLiteral(" MD5(CAST(\"U\" AS TEXT)) AS \"ROWSUM\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_USER\" \"U\""));
    q.Add(QStringLiteral("ORDER BY \"USERID\""));
    q.Open();
    return q.FetchAll();
}

std::optional<UserValues> Read(const QString& id)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"USERID\", \"USERKANA\", \"USERNM\", \"JTYP\", \"WOK\", \"SOK\", \"KOK\", \"MNTFLG\","));
    q.Add(QStringLiteral(" \"COMM\", \"YSTRDTE\", \"YENDDTE\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_USER\" WHERE \"USERID\" = :USERID"));
    q.ParamStr(QStringLiteral("USERID"), id, 24);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    UserValues v;
    v.id = q.AsString(QStringLiteral("USERID"));
    v.kana = q.AsString(QStringLiteral("USERKANA"));
    v.name = q.AsString(QStringLiteral("USERNM"));
    v.jtyp = q.AsInteger(QStringLiteral("JTYP"));
    v.wok = q.AsInteger(QStringLiteral("WOK")) == 1;
    v.sok = q.AsInteger(QStringLiteral("SOK")) == 1;
    v.kok = q.AsInteger(QStringLiteral("KOK")) == 1;
    v.mnt = q.AsInteger(QStringLiteral("MNTFLG")) == 1;
    v.comm = q.AsString(QStringLiteral("COMM"));
    v.validFrom = q.AsDate(QStringLiteral("YSTRDTE"));
    v.validTo = q.AsDate(QStringLiteral("YENDDTE"));
    return v;
}

// Takes no locks, so the answer can be outdated at once; Update and Delete count again for
// themselves. An ID not stored yet excludes nobody.
bool OtherMaintenanceUser(const QString& id)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COUNT(*) AS \"CNT\" FROM \"KORU\".\"M_USER\""));
    q.Add(QStringLiteral("WHERE \"MNTFLG\" = 1 AND \"USERID\" <> :USERID"));
    q.ParamStr(QStringLiteral("USERID"), id, 24);
    q.Open();
    return !q.Eof() && q.AsInteger(QStringLiteral("CNT")) > 0;
}

bool NamedBySummary(const QString& id)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COUNT(*) AS \"CNT\" FROM \"KORU\".\"D_TAIYOU\""));
    // One match among the nine columns is enough. Null columns do no harm: without a match the
    // condition is null rather than true, and the row is not counted.
    q.Add(QStringLiteral("WHERE :USERID IN (\"SYUDR\", \"TANDR1\", \"TANDR2\", \"TANDR3\", \"WUSERID\","));
    q.Add(QStringLiteral(" \"SUSERID\", \"KUSERID\", \"INSUSERID\", \"UPDUSERID\")"));
    q.ParamStr(QStringLiteral("USERID"), id, 24);
    q.Open();
    return !q.Eof() && q.AsInteger(QStringLiteral("CNT")) > 0;
}

void Insert(const UserValues& v, const QString& passwordHash, const QString& loginUserId)
{
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" (\"USERID\", \"PASSW\", \"PASSCDTE\", \"USERKANA\", \"USERNM\","));
    q.Add(QStringLiteral(" \"JTYP\", \"WOK\", \"SOK\", \"KOK\", \"MNTFLG\", \"COMM\", \"YSTRDTE\", \"YENDDTE\","));
    q.Add(QStringLiteral(" \"INSDTM\", \"INSUSERID\", \"UPDDTM\", \"UPDUSERID\")"));
    q.Add(QStringLiteral("VALUES (:USERID, :PASSW, DATE_TRUNC('day', NOW()), :USERKANA, :USERNM,"));
    q.Add(QStringLiteral(" :JTYP, :WOK, :SOK, :KOK, :MNTFLG, :COMM,"));
    q.Add(QStringLiteral(" TO_TIMESTAMP(:YSTRDTE, 'YYYYMMDD'), TO_TIMESTAMP(:YENDDTE, 'YYYYMMDD'),"));
    // UPDDTM and UPDUSERID stay null until the first Update; UserCsvFile then writes two empty
    // fields for them.
    q.Add(QStringLiteral(" DATE_TRUNC('second', NOW()), :LOGINID, NULL, NULL)"));
    bindValues(q, v, loginUserId);
    q.ParamStr(QStringLiteral("PASSW"), passwordHash, 128);
    q.ExecSQL();
}

UserWrite Update(const UserValues& v, const QString& passwordHash, const QString& loginUserId, const QString& rowSum)
{
    // Only a save without the flag can remove the last maintenance user, so only then are the rows
    // locked. If A alone holds the flag and is saved without it, others is false and nothing is
    // written.
    if (!v.mnt && !LockMaintenanceUsers(v.id).others)
        return UserWrite::LastMaintenanceUser;
    TKoruQuery q;
    q.Add(QStringLiteral("UPDATE \"KORU\".\"M_USER\" AS \"U\" SET"));
    // An empty hash leaves the password and its date as they are. The placeholder exists only
    // under this condition, so the binding below must test the same one.
    if (!passwordHash.isEmpty())
        q.Add(QStringLiteral(" \"PASSW\" = :PASSW, \"PASSCDTE\" = DATE_TRUNC('day', NOW()),"));
    q.Add(QStringLiteral(" \"USERKANA\" = :USERKANA, \"USERNM\" = :USERNM, \"JTYP\" = :JTYP,"));
    q.Add(QStringLiteral(" \"WOK\" = :WOK, \"SOK\" = :SOK, \"KOK\" = :KOK, \"MNTFLG\" = :MNTFLG, \"COMM\" = :COMM,"));
    q.Add(QStringLiteral(" \"YSTRDTE\" = TO_TIMESTAMP(:YSTRDTE, 'YYYYMMDD'), \"YENDDTE\" = TO_TIMESTAMP(:YENDDTE, 'YYYYMMDD'),"));
    q.Add(QStringLiteral(" \"UPDDTM\" = DATE_TRUNC('second', NOW()), \"UPDUSERID\" = :LOGINID"));
    q.Add(QStringLiteral("WHERE \"USERID\" = :USERID AND MD5(CAST(\"U\" AS TEXT)) = :ROWSUM"));
    bindValues(q, v, loginUserId);
    if (!passwordHash.isEmpty())
        q.ParamStr(QStringLiteral("PASSW"), passwordHash, 128);
    q.ParamStr(QStringLiteral("ROWSUM"), rowSum, 32);
    // Zero rows means that the checksum no longer fits or that the row is gone; the result does
    // not tell the two apart.
    return q.ExecSQL() == 1 ? UserWrite::Done : UserWrite::ChangedElsewhere;
}

UserWrite Delete(const QString& id, const QString& rowSum)
{
    const MaintenanceFlags flags = LockMaintenanceUsers(id);
    // Deleting a user without the flag takes none away, so others matters only when this user
    // holds it.
    if (flags.user && !flags.others)
        return UserWrite::LastMaintenanceUser;
    TKoruQuery q;
    q.Add(QStringLiteral("DELETE FROM \"KORU\".\"M_USER\" AS \"U\""));
    q.Add(QStringLiteral("WHERE \"USERID\" = :USERID AND MD5(CAST(\"U\" AS TEXT)) = :ROWSUM"));
    q.ParamStr(QStringLiteral("USERID"), id, 24);
    q.ParamStr(QStringLiteral("ROWSUM"), rowSum, 32);
    return q.ExecSQL() == 1 ? UserWrite::Done : UserWrite::ChangedElsewhere;
}

TCsvFile CsvFile()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"USERID\", \"USERKANA\", \"USERNM\", \"JTYP\", \"WOK\", \"SOK\", \"KOK\", \"MNTFLG\","));
    q.Add(QStringLiteral(" \"COMM\", \"YSTRDTE\", \"YENDDTE\", \"INSUSERID\", \"INSDTM\", \"UPDUSERID\", \"UPDDTM\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_USER\" ORDER BY \"USERID\""));
    q.Open();
    return UserCsvFile(q.FetchAll());
}

}

TCsvFile UserCsvFile(const TRowSet& users)
{
    // Sixteen titles, matched to the rows below by position alone: a column added here needs its
    // field at the same place in f.
    static const char* const titles[]
        = {"ユーザーID", "パスワード", "ふりがな", "ユーザー名", "職種", "記載完了", "承認", "完成確認", "メンテナンス権限",
            "コメント", "有効開始日", "有効終了日", "登録ユーザーID", "登録日時", "更新ユーザーID", "更新日時"};
    QStringList header;
    for (const char* t : titles)
        header << CsvQuoted(QString::fromUtf8(t));
    TCsvFile csv;
    csv.AddRow(header);
    for (int r = 0; r < users.rowCount(); ++r) {
        auto text = [&](const char* f) { return users.value(r, QLatin1String(f)).toString(); };
        auto flag = [&](const char* f) {
            const QVariant v = users.value(r, QLatin1String(f));
            return !v.isNull() && v.toInt() == 1;
        };
        auto date = [&](const char* f) { return DateText(dateOf(users.value(r, QLatin1String(f)))); };
        const QVariant jtyp = users.value(r, QStringLiteral("JTYP"));
        // The null test comes first because toInt on a null gives 0, which would export a missing
        // type as 医師.
        const QString job = jtyp.isNull() ? QStringLiteral("その他")
            : jtyp.toInt() == 0           ? QStringLiteral("医師")
            : jtyp.toInt() == 1           ? QStringLiteral("ＤＣ")
                                          : QStringLiteral("その他");
        const QString allowed = QStringLiteral("可能");
        QStringList f;
        // The second field, the password, goes out empty for every user.
        f << CsvQuoted(text("USERID"), 24) << CsvQuoted(QString()) << CsvQuoted(text("USERKANA"), 64)
          << CsvQuoted(text("USERNM"), 64) << CsvQuoted(job) << CsvQuoted(flag("WOK") ? allowed : QString())
          << CsvQuoted(flag("SOK") ? allowed : QString()) << CsvQuoted(flag("KOK") ? allowed : QString())
          << CsvQuoted(flag("MNTFLG") ? QStringLiteral("メンテ可能") : QString()) << CsvQuoted(text("COMM"), 100)
          << date("YSTRDTE") << date("YENDDTE") << CsvQuoted(text("INSUSERID"), 24) << date("INSDTM");
        // Both branches add two fields, so a row keeps its sixteen columns also for a user never
        // updated.
        const QString upd = text("UPDUSERID");
        if (!upd.trimmed().isEmpty())
            f << CsvQuoted(upd, 24) << date("UPDDTM");
        else
            f << CsvQuoted(QString()) << QString();
        csv.AddRow(f);
    }
    return csv;
}

// The same mapping as UserStore::Read, but from a row already loaded. A field added to UserValues
// has to be added in both, and in bindValues and IsUserChanged as well.
UserValues UserValuesAt(const TRowSet& s, int r)
{
    auto flag = [&](const char* f) { return s.value(r, QLatin1String(f)).toInt() == 1; };
    auto date = [&](const char* f) {
        const QVariant d = s.value(r, QLatin1String(f));
        return d.isNull() ? TKoruQuery::ZeroDate() : d.toDateTime().date();
    };
    UserValues v;
    v.id = s.value(r, QStringLiteral("USERID")).toString();
    v.kana = s.value(r, QStringLiteral("USERKANA")).toString();
    v.name = s.value(r, QStringLiteral("USERNM")).toString();
    v.jtyp = s.value(r, QStringLiteral("JTYP")).toInt();
    v.wok = flag("WOK");
    v.sok = flag("SOK");
    v.kok = flag("KOK");
    v.mnt = flag("MNTFLG");
    v.comm = s.value(r, QStringLiteral("COMM")).toString();
    v.validFrom = date("YSTRDTE");
    v.validTo = date("YENDDTE");
    return v;
}
