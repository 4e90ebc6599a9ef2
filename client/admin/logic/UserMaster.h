#pragma once
#include "CsvU.h"
#include "KoruQuery.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// One user as the user window edits it (the password travels apart).
struct UserValues {
    QString id;
    QString kana;
    QString name;
    int jtyp = 0; // 0 doctor, 1 doctor's clerk, 9 other
    bool wok = false;
    bool sok = false;
    bool kok = false;
    bool mnt = false;
    QString comm;
    QDate validFrom = QDate(2000, 1, 1);
    QDate validTo = QDate(2099, 12, 31);
};

// What a user window starts a new user with, keeping the typed ID.
UserValues NewUserDefaults(const QString& id);

// The ID as it is looked up and stored: blanks at either end removed, as the
// login removes them.
QString UserIdKey(const QString& typed);
// A password is set only when something other than blanks was typed; it is
// stored trimmed, the way the login trims what is typed there.
bool PasswordTyped(const QString& typed);
QString PasswordToStore(const QString& typed);

// The control a refusal sends the focus to.
enum class UserField { None, Id, Password, Name };

struct UserRefusal {
    QString message; // empty: accepted
    UserField focus = UserField::None;
    bool accepted() const { return message.isEmpty(); }
};

// The input checks of a save, in their order. `stored`: the ID is already a
// user; `otherMaintenanceUser`: some other user holds the maintenance flag.
UserRefusal CheckUserInput(const UserValues& v, const QString& typedPassword, bool stored, bool otherMaintenanceUser);

// Whether a save of a stored user changes anything.
bool IsUserChanged(const UserValues& typed, bool passwordTyped, const UserValues& stored);

// The refusal of a delete, empty when the user may be deleted.
QString CheckUserDelete(
    bool listEmpty, bool namedBySummary, bool isLoggedInUser, bool isMaintenanceUser, bool otherMaintenanceUser);

// Job type code of the combo's item (医師, ＤＣ, その他) and back.
int JobTypeOfIndex(int index);
int IndexOfJobType(int jtyp);

// How a save or a delete of a user ended.
enum class UserWrite {
    Done,
    ChangedElsewhere, // the row is not as it was shown: another administrator saved or deleted it
    LastMaintenanceUser, // it would leave no user with the maintenance flag
};

// Statements on M_USER. Each throws DbError.
namespace UserStore {
// Every user with the list's display columns, ordered by ID; never the password.
TRowSet LoadList();
std::optional<UserValues> Read(const QString& id);
bool OtherMaintenanceUser(const QString& id);
// Any summary row, of any version or state, that names the user.
bool NamedBySummary(const QString& id);
// `passwordHash` empty keeps the stored password of an existing user.
void Insert(const UserValues& v, const QString& passwordHash, const QString& loginUserId);
// The update and the delete run inside the caller's transaction. Each writes
// only onto the row exactly as `rowSum` (the list's ROWSUM) says it was
// shown, and only while another user keeps the maintenance flag: the other
// maintenance users are locked and counted in the same transaction, so two
// administrators cannot each take the flag from the other.
UserWrite Update(const UserValues& v, const QString& passwordHash, const QString& loginUserId, const QString& rowSum);
UserWrite Delete(const QString& id, const QString& rowSum);
// The user CSV file, header first.
TCsvFile CsvFile();
}

// The user in row `r` of the list (LoadList's columns); a missing validity
// date reads as the empty date.
UserValues UserValuesAt(const TRowSet& s, int r);

// The user CSV file from rows of M_USER (header first).
TCsvFile UserCsvFile(const TRowSet& users);
