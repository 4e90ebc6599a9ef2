#pragma once
#include "KoruQuery.h"
#include <QtGlobal>
#include <array>

class TKoruQuery;

// Copying narrative texts from another summary of the same patient.

// Which of the five texts a copy takes, in the order of SummaryTexts:
// 入院までの経過, 入院経過, 退院時状況, 退院時投薬, 退院時方針.
using SummaryTextFlags = std::array<bool, 5>;

// The rows of that list. Throws DbError.
TRowSet ReadCopySources(qint64 id, int exceptKno, bool withOld);
