#pragma once
// The parts the discharge summary and the record lists print alike.
#include "SummaryDocument.h"

#include <QString>

class TplPrev;

// The two rows that name the patient at the head of a printout (the record
// lists and the discharge summary): name, ID, birth date, age and sex above;
// kana, address and telephone below; from `top` to top + 86, framed by the
// caller. birth and age come as the printout writes them.
void PrintPatientRows(TplPrev& p, int top, qint64 id, const SummaryPatient& pt, const QString& birth, const QString& age);

// "不明", "2023年頃", "2023年5月頃" or "2023/5/15" for an onset of 8 digits.
QString PrintOnsetText(const QString& hjiki);

// "A B/C D": the surgeons, and after "/" the assistants, each group's
// non-empty names trimmed and joined by a blank.
QString OperatingStaffText(const TrecOpe& o);
