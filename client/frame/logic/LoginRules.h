#pragma once
#include <QDate>
#include <QString>
#include <optional>

// The login's user ID and password fields take this many characters; user
// maintenance allows no longer ones, or the user could never log in.
inline constexpr int kLoginFieldLength = 10;

// The stored facts of one user that decide a login.
struct LoginUserRow {
    QString userId;
    QString storedPassword;
    QDate validFrom; // empty dates read as 1899-12-30
    QDate validTo;
    QString userName;
    int jtyp = 0;
    bool wok = false, sok = false, kok = false, mntflg = false;
};

struct LoginDecision {
    bool periodOk = false;
    bool passwordOk = false;
    QString periodMessage; // empty when the period is fine
    bool ok() const { return periodOk && passwordOk; }
};

// Both bounds of the validity period are inclusive by the server's date; the
// password is checked even when the period fails.
LoginDecision DecideLogin(const LoginUserRow& row, const QDate& today, const QString& typedPassword);
QString PeriodMessage(const QDate& from, const QDate& to);

// The login statements. Each throws DbError.
namespace LoginStore {
// The user's row; nullopt when no user has the ID.
std::optional<LoginUserRow> Read(const QString& userId);
// Replaces a password still stored in clear by its hash.
void StoreHash(const QString& userId, const QString& hash);
}
