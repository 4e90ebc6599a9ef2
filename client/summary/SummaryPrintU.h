#pragma once
#include "PrintoutHeadU.h"
#include "SummaryDocument.h"

#include <QDateTime>
#include <QString>

class TplPrev;

// Lays the A4 退院時要約 out on the preview component (begin to end document).
// printedAt is the server time printed when withTime is on.
void ComposeSummary(TplPrev& prev, const SummaryDocument& d, const QDateTime& printedAt, bool withFacility, bool withTime);

// The whole print command: reads the summary through the document reader,
// composes and shows the preview. Shows "この患者IDは存在しません。" when the
// summary is gone. False when nothing was shown.
bool PrintSummary(int kno, int verno, bool withFacility, bool withTime, TplPrev* target = nullptr);
