#pragma once
#include "InputFindings.h"
#include "SummaryVersion.h"

// The editor's input checks, without a widget: what is wrong and where, in
// the order the editor has always asked. Both read the patient and the
// summaries they compare with and throw DbError when they cannot.
namespace SummaryChecks {
enum class Field {
    None,
    PatientId,
    Department,
    AdmissionDate,
    AdmissionCount,
    AttendingDoctor,
    WritingDoctor,
    // The five texts, in the order of SummaryTexts.
    TextBefore,
    TextCourse,
    TextCondition,
    TextMedication,
    TextPlan,
};

// What the editor shows, as it would save it, and what the version alone
// does not tell.
struct Input {
    SummaryVersion shown;
    bool departmentChosen = false;
    bool discharged = false;
    bool written = false; // the 記載完了 button is down
    int diagnoses = 0; // rows of the discharge diagnoses
};

extern const QString kDuplicateAdmission;

// Before the summary is first stored: the patient and the admission.
InputFindings<Field> Header(const Input& in);
// Before a save: the header, the texts' length, and what a written summary
// must have (its count, doctors, texts and diagnoses, the last two asked).
InputFindings<Field> Whole(const Input& in);
}
