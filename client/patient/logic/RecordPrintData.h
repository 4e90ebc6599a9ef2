#pragma once
#include "SummaryDocument.h"

#include <QVector>

// The rows the record list printouts print: the patient's current records of
// one kind (history rows left out), texts cut to the lengths the printout
// holds them at, in code page 932 bytes and only between characters. Each
// throws DbError.
namespace RecordPrintData {
// By disease number, with the master's ICD-10 code.
QVector<TrecByo> Diseases(qint64 id);
// By date of the operation, with the staff's names.
QVector<TrecOpe> Operations(qint64 id);
// By registration date.
QVector<TrecAlle> Allergies(qint64 id);
QVector<TrecDevi> Devices(qint64 id);
}
