/*
 * Decides a login from the stored user row and keeps the statements that read and update it.
 * Attempt is the whole path: Read fetches the row, DecideLogin judges period and password without
 * touching the database, and StoreHash runs only after both have passed.
 */
#include "LoginRules.h"
#include "KoruQuery.h"
#include "PasswordHash.h"

QString PeriodMessage(const QDate& from, const QDate& to)
{
    auto text = [](const QDate& d) { return (d.isValid() ? d : QDate(1899, 12, 30)).toString(QStringLiteral("yyyy/MM/dd")); };
    return QStringLiteral("本ユーザーは有効期間") + text(from) + QStringLiteral("～") + text(to)
        + QStringLiteral("のためログインできません。");
}

LoginDecision DecideLogin(const LoginUserRow& row, const QDate& today, const QString& typedPassword)
{
    LoginDecision d;
    // An unset start becomes a day long past and so sets no limit, while an unset end lies before
    // today and fails the period.
    const QDate from = row.validFrom.isValid() ? row.validFrom : QDate(1899, 12, 30);
    const QDate to = row.validTo.isValid() ? row.validTo : QDate(1899, 12, 30);
    // With both bounds on today the period holds, since only a start after today or an end before
    // it fails.
    d.periodOk = !(from > today || to < today);
    if (!d.periodOk)
        d.periodMessage = PeriodMessage(from, to);
    // The typed password is trimmed here and again in Attempt before hashing; the two must stay
    // alike, or a hash stored at one login would not match at the next.
    d.passwordOk = PasswordHash::matches(row.storedPassword, typedPassword.trimmed());
    return d;
}

namespace LoginStore {

std::optional<LoginUserRow> Read(const QString& userId)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT * FROM \"KORU\".\"M_USER\""));
    q.Add(QStringLiteral("WHERE \"USERID\" = :USERID"));
    q.ParamStr(QStringLiteral("USERID"), userId, 24);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    LoginUserRow row;
    row.userId = q.AsString(QStringLiteral("USERID"));
    row.storedPassword = q.AsString(QStringLiteral("PASSW"));
    row.validFrom = q.AsDate(QStringLiteral("YSTRDTE"));
    row.validTo = q.AsDate(QStringLiteral("YENDDTE"));
    row.userName = q.AsString(QStringLiteral("USERNM")).trimmed();
    row.jtyp = q.AsInteger(QStringLiteral("JTYP"));
    row.wok = q.AsInteger(QStringLiteral("WOK")) == 1;
    row.sok = q.AsInteger(QStringLiteral("SOK")) == 1;
    row.kok = q.AsInteger(QStringLiteral("KOK")) == 1;
    row.mntflg = q.AsInteger(QStringLiteral("MNTFLG")) == 1;
    return row;
}

void StoreHash(const QString& userId, const QString& hash)
{
    TKoruQuery u;
    u.Add(QStringLiteral("UPDATE \"KORU\".\"M_USER\" SET \"PASSW\" = :PASSW"));
    u.Add(QStringLiteral("WHERE \"USERID\" = :USERID"));
    u.ParamStr(QStringLiteral("PASSW"), hash, 128);
    u.ParamStr(QStringLiteral("USERID"), userId, 24);
    u.ExecSQL();
}

LoginAttempt Attempt(const QString& userId, const QString& typedPassword, const QDate& today)
{
    LoginAttempt a;
    const std::optional<LoginUserRow> found = Read(userId);
    if (!found) {
        // The result is not used; the call is made for the time it takes. The attempt returned
        // keeps its defaults, so known and ok() are both false.
        PasswordHash::checkWithoutUser(typedPassword.trimmed());
        return a;
    }
    a.known = true;
    a.row = *found;
    a.decision = DecideLogin(a.row, today, typedPassword);
    if (a.decision.ok()) {
        // Empty means there is nothing to store: the password is already a hash, or none could be
        // made.
        const QString hashed
            = PasswordHash::isHash(a.row.storedPassword) ? QString() : PasswordHash::hash(typedPassword.trimmed());
        if (!hashed.isEmpty())
            StoreHash(a.row.userId, hashed);
    }
    return a;
}
}
