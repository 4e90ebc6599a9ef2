#include "LoginRules.h"
#include "PasswordHash.h"

QString PeriodMessage(const QDate& from, const QDate& to)
{
    auto text = [](const QDate& d) {
        return (d.isValid() ? d : QDate(1899, 12, 30)).toString(QStringLiteral("yyyy/MM/dd"));
    };
    return QStringLiteral("本ユーザーは有効期間") + text(from) + QStringLiteral("～") + text(to)
        + QStringLiteral("のためログインできません。");
}

LoginDecision DecideLogin(const LoginUserRow& row, const QDate& today, const QString& typedPassword)
{
    LoginDecision d;
    const QDate from = row.validFrom.isValid() ? row.validFrom : QDate(1899, 12, 30);
    const QDate to = row.validTo.isValid() ? row.validTo : QDate(1899, 12, 30);
    d.periodOk = !(from > today || to < today);
    if (!d.periodOk)
        d.periodMessage = PeriodMessage(from, to);
    d.passwordOk = PasswordHash::matches(row.storedPassword, typedPassword.trimmed());
    return d;
}
