#pragma once
#include <QDateTime>

class TKoruQuery;
struct TRowSet;

// Admissions recorded by the nursing-care system in its own schema PAVO,
// which shares the database where that system is installed. Read only.

// One admission as that system records it.
struct NursingAdmission {
    QDateTime NYUDTM; // start
    QDateTime TAIDTM; // end; invalid or the zero date while the patient is still in hospital
    int KACD = 0; // department, a code of KORU's M_KA as well
    bool HasEnd() const;
};

// The rows of that list. Throws DbError.
TRowSet ReadNursingAdmissions(qint64 id);
// The admission of one row of that list.
NursingAdmission NursingAdmissionAt(const TRowSet& rows, int row);
