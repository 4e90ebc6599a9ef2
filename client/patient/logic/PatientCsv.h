#pragma once
#include "CsvU.h"
#include "PatientRecord.h"

#include <QStringList>
#include <QVector>
#include <functional>

struct PatientExportCondition;

// The current patients that meet the export conditions, ordered by number,
// each text cut to the byte length the file format allows in code page 932
// (between characters, never inside one). Throws DbError.
QVector<TPatient> ReadExportRows(const PatientExportCondition& c);

// One record as the fields of a line of the patient CSV file.
QStringList PatientCsvLine(const TPatient& p);
// The whole patient CSV file: the header, then one line per record, each
// named by its patient number where characters in it have no code.
// `going`, when given, hears the count of records done every so often and
// stops the work by returning false; the file is then a part only and is not
// to be written.
TCsvFile PatientCsvFile(const QVector<TPatient>& rows, const std::function<bool(qint64 done)>& going = {});
