#pragma once
#include "HospitalMaster.h"
#include "SummaryStore.h"
#include "SummaryVersion.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

// A whole discharge summary as its readers need it, gathered without any
// window: the printout, and the copy, the exports and the standard export
// that build on it. Values are kept as stored (texts untrimmed); the names
// are those the codes stand for now.

// The patient's current row (ACTKBN 1, DELKBN 0).
struct SummaryPatient {
    QString kana;
    QString name;
    int sex = -1; // 0 male, 1 female, -1 not recorded
    QDate birth; // invalid when not recorded
    QString post;
    QString adr1;
    QString adr2;
    QString tel;
    QString keitai;
};

// One row of each table of the summary.
struct TrecAlle {
    int HKBN = 0; // 0 none, 1 present, 2 unknown
    QDate ADDDTE;
    QString ALLEHIN, HANNOU, HJIKI, COMM;
    int KAFAMY = 0, KAHOSP = 0;
};
struct TrecDevi {
    QDate ADDDTE;
    QString DEVICE, COMM;
};
struct TrecByo {
    int BNO = 0, SNO = 0;
    QString SNO1, SNO2, BYONM, ICD102013, HJIKI, BIKO;
    QString ICD102013H; // the second code of a name that has two
    int DISTKBN = 0, TENKI = 0;
    QDate ADDDTE;
    QString BKNO; // disease master number
    QDate ENDDTE; // the empty date when the disease has not ended
};
struct TrecOpe {
    QDate OPEDTE;
    QString OPENM, KCODE, OPEDR1NM, OPEDR2NM, JYO1NM, JYO2NM, COMM;
    QString OPEDR1, OPEDR2, JYO1, JYO2; // the staff's user IDs
};

// A numbered diagnosis of the summary whose disease has no current row (it
// was deleted from the patient's disease list after it was linked).
struct OmittedDiagnosis {
    int SNO = 0;
    QString SNO1, SNO2;
    QString BYONM; // the name its last row had; empty when no row is left
    bool deleted = false; // a deleted row is left; false: no row at all
};

struct SummaryDocument {
    SummaryVersion version;
    SummaryNames names;
    SummaryPatient patient; // empty when the patient has no current row
    // The patient's live allergies and devices by registration date; for a
    // discharged summary only those registered by the discharge day.
    QVector<TrecAlle> aryAlle;
    QVector<TrecDevi> aryDevi;
    // The numbered diagnoses whose disease has a current row, by "#".
    QVector<TrecByo> aryByo;
    // The numbered diagnoses left out of aryByo, by "#".
    QVector<OmittedDiagnosis> omittedByo;
    // The live procedure links whose operation has a current row, by date.
    QVector<TrecOpe> aryOpe;
    // The facility, trimmed; empty when none is recorded.
    HospitalValues facility;
    // The kana names (USERKANA) of the doctors and the operation staff, by
    // user ID.
    QHash<QString, QString> staffKana;
};

// Reads a summary. Each throws DbError.
namespace SummaryDocumentReader {
// Every part of version (`kno`, `verno`); nullopt when the version does not exist.
std::optional<SummaryDocument> Read(int kno, int verno);
// The patient's current row; nullopt when there is none.
std::optional<SummaryPatient> ReadPatient(qint64 id);
}
