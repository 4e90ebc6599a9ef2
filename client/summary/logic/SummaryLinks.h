#pragma once
#include "DiagnosisNumbering.h"
#include "KoruQuery.h"

#include <QString>
#include <QVector>

// The version whose diagnosis and procedure links are read or changed, with
// its patient: the links point at the patient's current disease (D_KANBYO)
// and operation (D_KANOPE) rows.
struct SummaryLinkKey {
    qint64 id = 0;
    int kno = 0;
    int verno = 0;
};

// The admission day and the discharge day of a summary version as
// "yyyymmdd"; the discharge day is empty when the summary has none.
struct StayDays {
    bool found = false;
    QString admission;
    QString discharge;
};

// Adds the display texts of a disease row (HJIKINM, DISTKBNN, TENKIN) from
// the stored HJIKI, DISTKBN and TENKI, so both diagnosis lists show them alike.
void AddDiseaseTexts(TRowSet& set);

// The names of an operation's staff: the select-list columns OPEDR1NM,
// OPEDR2NM, JYO1NM, JYO2NM, and the joins they need onto the D_KANOPE row
// aliased `operation`.
QString OperationStaffColumns();
void JoinOperationStaff(TKoruQuery& q, const QString& operation);

// Statements on a version's links (D_TAIBYO, D_TAIOPE). Each throws DbError.
namespace SummaryLinkStore {
// The diagnosis links with their diseases, by "#": BNO, SNO, SNO1, SNO2,
// ICD102013, BYONM ("患者病名削除済" when the disease has no current row),
// DISTKBN, HJIKI, ENDDTE, TENKI, BIKO and the display texts.
TRowSet Diagnoses(const SummaryLinkKey& key);
// The live procedure links with their operations, by operation date: ONO,
// RNO, OPEDTE, OPENM, KCODE, COMM and the staff names OPEDR1NM, OPEDR2NM,
// JYO1NM, JYO2NM.
TRowSet Procedures(const SummaryLinkKey& key);
// The diagnosis links of one version, by disease number.
QVector<DiagnosisMark> DiagnosisMarks(int kno, int verno);
StayDays Stay(int kno, int verno);

// The patient's current diseases with this version's "#" where linked, the
// not linked first; unless `all`, only those current at some time of the stay.
TRowSet CandidateDiseases(const SummaryLinkKey& key, bool all, const StayDays& stay);
// The patient's current operations with this version's live link (KNO, RNO)
// where linked, newest first; unless `all`, only those of the stay, which
// ends on `end` ("yyyymmdd").
TRowSet CandidateOperations(const SummaryLinkKey& key, bool all, const QString& admission, const QString& end);

// Links disease `bno` with its "#" (sub-marks stored trimmed).
void LinkDiagnosis(const SummaryLinkKey& key, int bno, int sno, const QString& sno1, const QString& sno2);
// Links operation `ono` with the next link number; false (nothing stored)
// when it is linked already.
bool LinkProcedure(const SummaryLinkKey& key, int ono, const QString& loginUserId);
// Removes the link of disease `bno`, closing the gap its number leaves. False,
// with nothing written, when the link no longer has number `sno` (another
// workstation removed or moved it meanwhile).
// Both renumberings run in one transaction and throw TransactionBusy while
// another one is open.
bool UnlinkDiagnosis(const SummaryLinkKey& key, int bno, int sno);
// Moves the "#" group of disease `bno` one place up.
void RaiseDiagnosis(const SummaryLinkKey& key, int bno);
// Marks the procedure link removed; the row stays.
void UnlinkProcedure(const SummaryLinkKey& key, int ono, int rno);
}
