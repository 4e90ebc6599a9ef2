#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// Rules of a discharge summary's life that need no window: the three
// workflow marks, who may edit or delete what, numbering helpers and the
// patient header's texts.

// The logged-in user's workflow permissions.
struct MarkPermissions {
    bool wok = false; // may set 記載完了
    bool sok = false; // may set 承認
    bool kok = false; // may set 完成確認
};

// The empty date-time the marks carry when they are not set.
QDateTime ZeroDateTime();

// One workflow mark as stored: flag, the user who set it and when.
struct MarkValue {
    int flag = 0;
    QString user;
    QDateTime time = ZeroDateTime(); // the zero date-time when not set
    bool operator==(const MarkValue&) const = default;
};

// What a save writes for one mark, from the mark as loaded and the state of
// its button now: a kept mark keeps its user and time, a newly set one gets
// the saving user and the save's server time, a released one is cleared.
MarkValue MarkToWrite(const MarkValue& loaded, bool buttonDown, const QString& loginUser, const QDateTime& saveTime);

// The version date follows 完成確認: kept, it keeps the loaded date; newly
// set, the save's time; otherwise empty.
QDateTime VersionDateToWrite(const MarkValue& loadedK, const QDateTime& loadedVerdte, bool kDown, const QDateTime& saveTime);

enum class MarkKind { W, S, K };

// The marks must stay in order 記載完了 → 承認 → 完成確認. Given the button
// just clicked (its new state in `down`) and the state of all three after
// the click, returns the refusal to show; empty when the click stands.
// A refused click puts the button back.
QString MarkToggleRefusal(MarkKind clicked, bool wDown, bool sDown, bool kDown);

// The state of a loaded version row that decides what may be done with it.
struct SummaryRowState {
    int actkbn = 1;
    int delkbn = 0;
    int wflg = 0;
    int sflg = 0;
    int kflg = 0;
};

// What the editor enables for a loaded row and the logged-in user.
struct SummaryAccess {
    bool frozen = false; // old version, deleted or completed
    bool editable = false; // texts, header, save and the list buttons
    bool wEnabled = false; // the three mark buttons
    bool sEnabled = false;
    bool kEnabled = false;
    bool showNextVersion = false; // 完成後修正
};
SummaryAccess DecideSummaryAccess(const SummaryRowState& row, const MarkPermissions& perms);

// Marks enabled right after basic registration of a new summary.
SummaryAccess NewSummaryAccess(const MarkPermissions& perms);

// The main window's delete check for one row. `refusal` (an information
// message, nothing deleted) or `question` (delete only on Yes); neither when
// the row cannot be deleted silently (no row).
struct DeleteDecision {
    QString refusal;
    QString question;
};
DeleteDecision DecideDelete(const SummaryRowState& row, const MarkPermissions& perms);

// Proposed admission count: the count of a summary of the same admission
// day when there is one, else the patient's highest count + 1, else 1.
int ProposeAdmissionCount(int sameDayCount, bool hasSameDay, int highestCount, bool hasAny);
// The same, read from D_TAIYOU (every row, whatever its state).
int QueryAdmissionCount(qint64 patientId, const QDate& admissionDay);

// The list key: KNO as seven digits, VERNO as three.
QString SummaryKey(int kno, int verno);

// Birth date as the patient header shows it, e.g. 1950(昭和25)年3月1日生;
// empty for the empty date.
QString BirthDateText(const QDate& birth);
// Era name and year of a date ("昭和", 25); empty name before Meiji.
QString EraName(const QDate& d, int* eraYear);
