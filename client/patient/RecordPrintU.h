#pragma once
#include "PrintoutHeadU.h"
#include "SummaryDocument.h"

#include <QDateTime>
#include <QMargins>
#include <QString>
#include <QVector>

#include <functional>

class QWidget;
class TplPrev;

// The patient a record list is printed for, and when (the server's time).
struct RecordListHead {
    qint64 id = 0;
    SummaryPatient patient;
    QDateTime printedAt;
};

// The four list layouts; each composes the whole document, from begin to end.
void ComposeDiseaseList(TplPrev& p, const RecordListHead& head, const QVector<TrecByo>& rows);
void ComposeOperationList(TplPrev& p, const RecordListHead& head, const QVector<TrecOpe>& rows);
void ComposeAllergyList(TplPrev& p, const RecordListHead& head, const QVector<TrecAlle>& rows);
void ComposeDeviceList(TplPrev& p, const RecordListHead& head, const QVector<TrecDevi>& rows);

// What sets one list printout apart around its layout.
struct RecordListPrintout {
    QString previewTitle;
    QMargins margins; // the preview's, in page units
    std::function<void(TplPrev&, const RecordListHead&)> compose;
};

// The print step of a list window: reads the patient's current row (a
// warning when there is none), sets up the printer, composes under the
// hourglass and shows the preview (or leaves the document in `target`). An
// error while composing still ends the document and shows what was built;
// the error is raised again after the preview closes. False when nothing was
// composed.
bool PrintRecordList(QWidget* parent, qint64 id, const RecordListPrintout& printout, TplPrev* target = nullptr);
