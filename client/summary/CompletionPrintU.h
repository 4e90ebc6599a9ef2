#pragma once
#include "CompletionReport.h"

#include <QDate>
#include <QVector>

class TplPrev;

// What the completion report prints: its conditions, the tables it shows and
// the twelve months' shares per department.
struct CompletionPrintout {
    CompletionConditions conditions;
    QVector<CompletionFigures> departments;
    QVector<CompletionFigures> doctors;
    CompletionFigures total;
    QVector<QDate> chartMonths;
    QVector<DepartmentShares> shares;
};

// Composes the report on A4 portrait pages into `p` (BeginDoc … EndDoc): the
// tables, then the chart drawn with lines, on a page of its own when the
// tables leave no room for it.
void ComposeCompletionReport(TplPrev& p, const CompletionPrintout& r);
