#pragma once
// The import's parts, for the import alone: checking the file's rows and
// writing the records, each in its own file.
#include "PatientImport.h"

#include <QStringList>
#include <QVector>
#include <functional>

namespace PatientImportParts {
// One statement carries this many records; a file of a few tens of
// thousands of patients goes in one round trip.
constexpr int kRecordsPerStatement = 50000;

// Runs `first` here and `second` on another core at once; both are done
// when it returns, and an exception of either comes through.
void BothAtOnce(const std::function<void()>& first, const std::function<void()>& second);

// The rows checked, each record and log line with the number of its row.
struct CheckedRows {
    QVector<TPatient> records;
    QVector<int> recordRows;
    QStringList log;
    QVector<int> logRows;
};

// Checks lines[from..] as the rows from `firstRow` on; long parts in two
// halves at once. The records and log lines keep the file's order.
CheckedRows CheckLines(const QStringList& lines, const TImportMapping& mapping, qsizetype from, int firstRow);

// Writes one part of the file's records in file order against what is
// current at that point (see PatientImportWrite.cpp).
void WriteRecords(const QVector<TPatient>& records, bool overwrite, const QString& userId, TImportCounts& counts);
}
