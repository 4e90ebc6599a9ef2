#pragma once
#include "KoruQuery.h"
#include "StatementPlans.h"
#include "SummaryVersion.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

// The names the codes of a version stand for (KANM, USERNM); empty where the
// department or the user no longer exists.
struct SummaryNames {
    QString department;
    std::array<QString, kDoctorCount> doctors; // as SummaryHeader::doctors
    std::array<QString, 3> markUsers; // who set 記載完了, 承認, 完成確認
};

// How a save ended.
enum class SaveOutcome {
    Saved,
    NotEditable, // completed, superseded or deleted since it was read
    ChangedElsewhere, // still editable, but saved by another workstation since it was read
    Duplicate, // another current, live summary has the patient, department and admission day
};

// Statements on the summary versions (D_TAIYOU), and the copies of their
// links that travel with a new version. Each throws DbError.
namespace SummaryStore {
// The characters each of the five texts holds.
inline constexpr int kTextLimit = 2000;

// While one lives, the reads of opening a summary in the editor, each of
// which picks its rows by key, are planned once and the plans reused.
class OpeningReads {
    KeyedReads m_keyed;
};

// Binds the version a statement works on to :KNO and :VERNO.
void BindVersion(TKoruQuery& q, int kno, int verno);

// The version with its fingerprint; `names` (when given) receives the names
// of its department, doctors and mark users.
std::optional<SummaryVersion> Read(int kno, int verno, SummaryNames* names = nullptr);
// The current, live version of summary `kno`; 0 when there is none.
int CurrentVersion(int kno);
// The stored row's fingerprint; empty when the row is gone.
QString RowSum(int kno, int verno);
std::optional<SummaryRowState> ReadState(int kno, int verno);
// What tells the connected database apart from every other a workstation may
// reach: the system identifier of the server's cluster and the database's
// name. Empty when the server gives none.
QString DatabaseIdentity();

// Inserts `v` as version `v.verno` of a new summary: the next number over
// every row of any state goes into `v.kno` before the insert (and stays there
// when it fails). A number another workstation takes meanwhile is refused by
// the key and the next one is tried. The texts stay NULL until the first save;
// the reason for admission is stored trimmed, the marks unset. False (nothing
// written) when another workstation created the same patient, department and
// admission day meanwhile: the database's unique index refuses the second.
bool Create(SummaryVersion& v, const QString& loginUserId);
// Writes header, texts, marks and version date of `v` onto its row, but only
// while the row is the current, live, unfinished version exactly as
// `v.rowSum` says it was read. Texts are stored without leading blanks and
// line breaks.
SaveOutcome Save(const SummaryVersion& v, const QString& loginUserId);
// Copies a current, live, completed version with its diagnoses and live
// procedure links into version `verno` + 1, unmarked, and supersedes it, in
// one transaction. False (nothing written) when the version is no longer
// that. Throws TransactionBusy while another transaction is open.
bool MakeNextVersion(int kno, int verno, const QString& loginUserId);
// Marks the version deleted (and no longer current), but only while it is
// live and carries exactly the marks of `seen`, the state the delete check
// allowed. False (nothing written) when another workstation changed them.
bool MarkDeleted(int kno, int verno, const SummaryRowState& seen);

// Another current, live summary of the patient in the department admitted
// that day; `exceptKno` (the summary itself) never counts.
bool DuplicateExists(qint64 id, int kacd, const QDate& admission, int exceptKno);
// The departments offered for a summary: KACD, KANM of the shown ones by code.
TRowSet Departments();
// The doctors whose validity covers the stay: USERID, USERNM. An empty
// discharge date leaves the stay open.
TRowSet DoctorsForStay(const QDate& admission, const QDate& discharge);
}
