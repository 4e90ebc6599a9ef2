#pragma once
#include <QDate>
#include <QString>
#include <functional>

#include "KoruQuery.h"

class TKoruQuery;

// The main list's filter as the panel holds it.
struct SummaryFilter {
    int kacd = -1; // -1: every department
    qint64 id = 0; // 0: every patient
    QString byonm; // part of a disease name
    QString icd10; // part of an ICD-10 code
    bool onlySyu = false; // search those only among main diagnoses
    QDate ndteFrom{2000, 1, 1}, ndteTo{2099, 12, 31};
    QDate tdteFrom{2000, 1, 1}, tdteTo{2099, 12, 31};
    bool over14 = false;
    QString syudr; // attending doctor's user ID, empty for all
    QString tandr; // doctor in charge, empty for all
    int progress = 0; // 0 全て, 1 記載完了前, 2 承認前, 3 完成確認前, 4 完成確認済
    bool dispDel = false;
};

// Which rows of the list a statement reads, in list order: all of them, the
// first `first`, or (with `after`) those after the summary version
// afterKno/afterVerno.
struct SummaryListPart {
    int first = 0;
    bool after = false;
    int afterKno = 0;
    int afterVerno = 0;
};

// Builds the list statement with every condition of the filter.
void BuildSummaryListQuery(TKoruQuery& q, const SummaryFilter& f, const SummaryListPart& part = SummaryListPart());

// Reads the list in two statements: the first `firstRows` rows from one
// planned for them, handed to `showFirst` at once; the rest from one planned
// for the whole list, which a plan for the first rows would make twice as
// slow, handed to `appendRest` batch by batch. Throws DbError.
void ReadSummaryList(const SummaryFilter& f, int firstRows, const std::function<void(TRowSet head)>& showFirst,
    const std::function<void(QVector<QVector<QVariant>> rows)>& appendRest);
