#pragma once
#include <QDate>
#include <QString>

#include "KoruQuery.h"

// The conditions of the patient search dialog; empty texts add nothing.
struct PatientSearchCondition {
    QString kana; // KNJKANA contains
    QString tel; // KEITAI or TEL contains
    QString adr; // ADR1 contains
    bool useBirth = false;
    QDate birth; // BIRTH equals, when useBirth
    int sex = -1; // -1 every sex, else SEX equals
};

// The search over the current patients, every value bound as a parameter.
void BuildPatientSearchQuery(TKoruQuery& q, const PatientSearchCondition& c);
// The rows of that search. Throws DbError, a condition too long for its
// parameter among them.
TRowSet SearchPatients(const PatientSearchCondition& c);

// The conditions of the patient CSV export.
struct PatientExportCondition {
    qint64 idFrom = 0;
    qint64 idTo = 9999999999LL;
    QDate birthFrom = QDate(1900, 1, 1);
    QDate birthTo = QDate(2099, 12, 31);
    int sex = -1; // -1 every sex
    QString post; // POSTCD begins with
    QString adr; // ADR1 followed by ADR2 contains
};

void BuildPatientExportQuery(TKoruQuery& q, const PatientExportCondition& c);
