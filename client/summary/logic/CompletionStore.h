#pragma once
#include "CompletionReport.h"

#include <QDate>
#include <QString>
#include <QVector>

// Reads what the completion report counts. Throws DbError.
namespace CompletionStore {

// Which summaries a report reads: those discharged (hospital days) from
// `from` to `to`, of one department (-1: all) and attending doctor (empty:
// all).
struct Selection {
    QDate from;
    QDate to;
    int kacd = -1;
    QString doctorId;
    CompletionMark mark = CompletionMark::Confirmed;
};

// One row per live summary (its current version) discharged in the
// selection, with the hospital day `mark` was first set on any of its
// versions.
QVector<DischargeRow> ReadDischarges(const Selection& s);

// How many current, live summaries with this attending doctor are still
// without 完成確認 on any version, with their deadline before `today`.
int CountOverdue(const QString& doctorId, int limitDays, const QDate& today);

}
