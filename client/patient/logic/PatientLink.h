#pragma once
#include <QtGlobal>

struct TPatient;

// The take-over of patients from the nursing-care system whose tables live
// in the schema PAVO of the same database.

// The current row of PAVO.M_KANJA for the number; false when there is none.
// Throws DbError.
bool ReadLinkedPatient(qint64 id, TPatient* patient);

// Copies the patient's current row from PAVO into the local patient master
// while the patient link is on: a new version when the number has no current
// local row, the current row overwritten in place when any value differs.
// A failure is rolled back without a message; the caller reads whatever the
// local table then holds.
void SyncLinkedPatient(qint64 id);

// Whether the patient link is on (M_SYSTEM code 10 holds 1). Throws DbError.
bool ReadPatientLinkFlag();
// Stores the patient-link flag (M_SYSTEM code 10), adding the row when it is
// missing. Throws DbError.
void StorePatientLinkFlag(bool on);
