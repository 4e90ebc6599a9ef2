#pragma once
#include "KoruQuery.h"
#include <QtGlobal>
#include <array>

class TKoruQuery;

// Copying narrative texts from another summary of the same patient.

// Which of the five texts a copy takes, in the order of SummaryTexts:
// 入院までの経過, 入院経過, 退院時状況, 退院時投薬, 退院時方針.
using SummaryTextFlags = std::array<bool, 5>;

// The patient's summaries a copy may take texts from: every version of every
// summary but `exceptKno` (the one being edited, old versions included);
// without `withOld` only the current, live versions. Newest number and
// version first, with the department (KANM) and attending doctor (SYUDRNM)
// names, the admission kind as text (NSYUNM), the marks as "済" (WMK, SMK,
// KMK) and the course before admission on one line (NYUBEFKEIKA).
void BuildCopySourceQuery(TKoruQuery& q, qint64 id, int exceptKno, bool withOld);
// The rows of that list. Throws DbError.
TRowSet ReadCopySources(qint64 id, int exceptKno, bool withOld);
