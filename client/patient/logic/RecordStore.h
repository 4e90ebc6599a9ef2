#pragma once
#include "AllergyRules.h"
#include "KoruQuery.h"
#include "RecordHistory.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// One version of each kind of clinical record, as its edit window shows it.
// Texts are as typed; the store writes them without leading blanks.

struct AllergyRecord {
    int hkbn = 0;
    QDate adddte;
    QString allehin;
    QString hannou;
    QString hjiki; // the onset as stored (see Onset)
    bool kafamy = false;
    bool kahosp = false;
    QString comm;
};

struct DeviceRecord {
    QDate adddte;
    QString device;
    QString comm;
    bool operator==(const DeviceRecord&) const = default;
};

struct DiseaseRecord {
    QDate adddte;
    bool free = false; // typed freely: no master entry, whatever `bkno` holds
    QString bkno; // the master number shown
    QString icd10; // read only: the master's ICD-10 code (ICD102013)
    bool dist = false; // 疑い
    QString byonm;
    QString hjiki;
    QDate enddte; // the empty (or an invalid) date when there is none
    int tenki = 0;
    QString biko;
};

struct OperationRecord {
    QDate opedte;
    QString openm;
    QString kcode;
    QStringList doctors; // OPEDR1, OPEDR2, JYO1, JYO2 as user IDs; empty for none
    QString comm;
};

// Whether what the window shows leaves the stored version as it is. An
// allergy without details compares kind, date and the two texts only.
bool AllergyUnchanged(const AllergyRecord& shown, const AllergyRecord& stored);
// A free name must have no master number; a master name must keep its own.
bool DiseaseUnchanged(const DiseaseRecord& shown, const DiseaseRecord& stored);
bool OperationUnchanged(const OperationRecord& shown, const OperationRecord& stored);

// Statements on the clinical records of a patient (M_ALLERGY, M_DEVICE,
// D_KANBYO, D_KANOPE): the versions the edit windows read and write, and the
// lists of the record windows. Each throws DbError. Writes run inside the
// save of RecordHistory::SaveVersion and stamp the logged-in user.
namespace RecordStore {
// The version (ID, RNO); nullopt when it is gone.
std::optional<AllergyRecord> ReadAllergy(qint64 id, int rno);
// The patient's current allergy rows, by RNO.
QVector<Allergy::Row> CurrentAllergies(qint64 id);
// Supersedes the rows a new version of kind `hkbn` replaces: a "なし"
// finding replaces every current row, the others a "なし" finding.
void SupersedeAllergies(qint64 id, int hkbn);
// A "なし" finding stores no substance, onset, confirmation or comment.
void InsertAllergy(qint64 id, const RecordKey& key, const AllergyRecord& r);

std::optional<DeviceRecord> ReadDevice(qint64 id, int rno);
void InsertDevice(qint64 id, const RecordKey& key, const DeviceRecord& r);

// The current version of disease `bno`, with the master's ICD-10 code.
std::optional<DiseaseRecord> ReadCurrentDisease(qint64 id, int bno);
// The version (ID, BNO, RNO), without the ICD-10 code.
std::optional<DiseaseRecord> ReadDisease(qint64 id, int bno, int rno);
// A current, live, completed summary of the patient names the disease.
bool DiseaseInCompletedSummary(qint64 id, int bno);
// The lowest summary number (any version or state) of the patient that
// names the disease; 0 when none does.
int SummaryNamingDisease(qint64 id, int bno);
// A free name is stored without a master number.
void InsertDisease(qint64 id, const RecordKey& key, const DiseaseRecord& r);

// The current version of operation `ono`.
std::optional<OperationRecord> ReadCurrentOperation(qint64 id, int ono);
// The version (ID, ONO, RNO).
std::optional<OperationRecord> ReadOperation(qint64 id, int ono, int rno);
// The comment column holds `commentSize` characters.
void InsertOperation(qint64 id, const RecordKey& key, const OperationRecord& r, int commentSize);
// The doctors valid on the day, by ID: USERID, USERNM.
TRowSet DoctorsOn(const QDate& date);

// The lists of the record windows: the patient's current rows, with `all`
// the history and deleted rows too, with the names of the writing and the
// removing user and the stamps as text.
TRowSet AllergyList(qint64 id, bool all);
TRowSet DeviceList(qint64 id, bool all);
TRowSet DiseaseList(qint64 id, bool all);
TRowSet OperationList(qint64 id, bool all);
}
