#pragma once
#include <QDate>
#include <QString>

#include "KoruQuery.h"

// One version of a patient as the windows edit it.
struct TPatient {
    qint64 id = 0;
    QString kana;
    QString name;
    int sex = 0; // 0 male, 1 female
    QDate birth;
    QString post;
    QString adr1;
    QString adr2;
    QString tel;
    QString keitai;
    QString fax;
    QString mail;
    QString biko;
};

// The highest patient number the windows accept.
constexpr qint64 kMaxPatientId = 9999999999LL;

// Every text of the patient without trailing blanks (TrimTrailing); a
// full-width space and leading blanks are kept.
TPatient TrimmedPatient(const TPatient& p);

// True when the two agree on every patient field (a missing text equals an
// empty one). The mobile number is left out where its source has none.
bool SamePatient(const TPatient& a, const TPatient& b, bool withKeitai);

// The current version of the patient (ACTKBN 1, DELKBN 0); false when there
// is none. Throws DbError.
bool ReadCurrentPatient(qint64 id, TPatient* patient, int* rno);
// The patient in the current row of a query over M_KANJA's columns.
TPatient PatientFromRow(const TKoruQuery& q);

// The statements of the patient history. Each throws DbError and returns the
// number of rows it wrote; the caller owns the transaction.
//
// Marks version `rno` superseded, but only while it is still the current one.
int SupersedePatient(qint64 id, int rno, const QString& userId);
// Inserts the next version (RNO after every stored row of the number,
// deleted ones included) as the current one, unless a current version exists.
int InsertPatientVersion(const TPatient& p, const QString& userId);
// Marks the current version deleted.
int MarkPatientDeleted(qint64 id, const QString& userId);
// Replaces the values of version `rno` in place (taken over from another
// system), the mobile number emptied.
int OverwritePatientVersion(const TPatient& p, int rno, const QString& userId);

// Every version of every patient, deleted ones marked ○ in DELNM, by number
// and version. Throws DbError.
TRowSet ReadPatientHistory();

// True when any summary of the patient exists, whatever its version or state.
bool PatientHasSummary(qint64 id);
