#pragma once
#include "PatientRecord.h"

#include <QString>
#include <QVector>

struct PatientExportCondition;

// The current patients that meet the export conditions, ordered by number,
// each text cut to the byte length the file format allows in code page 932
// (between characters, never inside one). Throws DbError.
QVector<TPatient> ReadExportRows(const PatientExportCondition& c);

// The header line of the patient CSV file.
QString PatientCsvHeader();
// One record as a line of the patient CSV file (without the line end).
QString PatientCsvLine(const TPatient& p);
