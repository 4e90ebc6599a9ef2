#pragma once
#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

// Who looked at which patient, and when: one row of D_ACCESSLOG per access to
// a patient's data (and per login, logout, backup, restore and change of
// users). The server stamps each row's time, database user and workstation
// address; the workstation adds the login's user ID, the kind, the patient,
// the summary and a short detail.
//
// Writing a row never stops the action it records. When the row cannot be
// written (the server is gone, or a transaction is open on the connection),
// it is kept in memory, the status bar says so, and it is written once the
// data module has the connection again. Rows kept when the client ends are
// lost; the next row written after a loss of kept rows says how many.
namespace AccessLog {

// Stored as LOGKBN; the numbers never change meaning.
enum class Kind : int {
    SummaryRead = 1, // a summary opened read-only
    SummaryEdit = 2, // a summary opened for editing
    PatientRecords = 3, // a patient's record list (diseases, operations, allergies, devices)
    PatientOpen = 4, // the registration window of an existing patient
    Print = 5, // a summary or a record list printed or previewed
    Export = 6, // a CSV file or a FHIR document written
    Import = 7, // patients imported from a file
    LoginOk = 8,
    LoginFailed = 9,
    Logout = 10,
    Backup = 11,
    Restore = 12,
    UserChange = 13, // a user or a user's rights added, changed or deleted
    RowsLost = 14, // rows kept in memory that were given up (the queue was full)
};

// Every kind in its order, and its name as lists, printouts and CSV show it.
const QVector<Kind>& Kinds();
QString KindText(Kind kind);
QString KindText(int code);

struct Access {
    Kind kind = Kind::SummaryRead;
    qint64 patientId = 0; // 0: none
    int kno = 0; // summary; 0: none
    int verno = 0;
    QString detail; // cut to kDetailLength
    QString userId; // empty: the logged-in user
};

inline constexpr int kDetailLength = 200;
// Rows kept while the server is away; beyond this the oldest are given up
// (and counted in a RowsLost row).
inline constexpr int kKeptLimit = 10000;

// The status bar's words when a row had to be kept.
inline const QString NotRecordedText
    = QStringLiteral("アクセス記録を書き込めませんでした。サーバーとの接続が戻りしだい記録します。");

// Records one access of the logged-in user on the shared connection. True
// when the row was written; false when it was kept for later. Never throws.
bool Record(Kind kind, qint64 patientId = 0, int kno = 0, int verno = 0, const QString& detail = QString());
// The same under another user ID: a refused login, where nobody is logged in.
bool RecordAs(const QString& userId, Kind kind, const QString& detail);
// Writes the kept rows now, when the connection can take them; stops at the
// first failure. Never throws.
void WriteKept();
// How many rows are kept in memory.
int KeptCount();
// Forgets the kept rows (tests).
void ForgetKept();

// What the windows show when a row had to be kept; installed by the windows'
// layer (nothing is shown while none is installed).
void SetNotice(std::function<void(const QString&)> notice);
}
