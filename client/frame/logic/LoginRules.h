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

// How one login attempt came out.
struct LoginAttempt {
    bool known = false; // a user has the ID
    LoginUserRow row; // when known
    LoginDecision decision;
};

// The login statements. Each throws DbError.
namespace LoginStore {
// The user's row; nullopt when no user has the ID.
std::optional<LoginUserRow> Read(const QString& userId);
// Replaces a password still stored in clear by its hash.
void StoreHash(const QString& userId, const QString& hash);
// Reads the user and decides the login with the password as typed. An
// unknown ID takes the time of a password check too, so the answer's time
// does not tell whether the ID exists. On a login that succeeds, a password
// still stored in clear is replaced by its hash; when no hash can be made
// the clear value stays until the next login.
LoginAttempt Attempt(const QString& userId, const QString& typedPassword, const QDate& today);
}
