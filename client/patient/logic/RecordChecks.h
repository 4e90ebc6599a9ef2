#pragma once
#include "InputFindings.h"
#include "Onset.h"
#include "RecordStore.h"

#include <optional>

// The input checks of the clinical-record edit windows, without a widget:
// each takes what the window shows and says what is wrong and where, in the
// order the window has always asked. Each reads the stored rows it compares
// with and throws DbError when it cannot.
namespace RecordChecks {
// The operation comment's column size, in characters.
inline constexpr int kCommentSize = 200;

// Where an onset fault takes the user.
enum class OnsetPart { Year, Month, Day };
// The onset part a field of a record with an onset stands for, if any.
template <typename Field> std::optional<OnsetPart> OnsetPartOf(Field f)
{
    if (f == Field::OnsetYear)
        return OnsetPart::Year;
    if (f == Field::OnsetMonth)
        return OnsetPart::Month;
    if (f == Field::OnsetDay)
        return OnsetPart::Day;
    return std::nullopt;
}

enum class AllergyField { None, Kind, Substance, OnsetYear, OnsetMonth, OnsetDay };
// `rno` is the opened version's (0 for a new allergy).
InputFindings<AllergyField> Allergy(qint64 id, int rno, const AllergyRecord& shown, const OnsetInput& onset);

enum class DeviceField { None, Device };
InputFindings<DeviceField> Device(qint64 id, int rno, const DeviceRecord& shown);

enum class DiseaseField { None, Name, AddDate, OnsetYear, OnsetMonth, OnsetDay };
// `bno` and `rno` are the opened version's (0 for a new disease).
InputFindings<DiseaseField> Disease(qint64 id, int bno, int rno, const DiseaseRecord& shown, const OnsetInput& onset);

enum class PatientField { None, Id, Name, Birth };
// Before a patient is stored; ends with the question whether to store.
InputFindings<PatientField> Patient(qint64 id, const QString& name, bool birthGiven);
// Before a patient is deleted: one that exists and has no summary.
InputFindings<PatientField> PatientDelete(qint64 id);

enum class OperationField { None, Name, FirstSurgeon, Comment };
InputFindings<OperationField> Operation(qint64 id, int ono, int rno, const OperationRecord& shown);
}
