/*
 * Lists one patient's admissions in the shared search dialog and hands back the one picked; FID
 * has to be set before the first show, which reads the list.
 */
#include "FrmSelNyuU.h"
#include "KoruQuery.h"

#include <QPushButton>

TFrmSelNyu::TFrmSelNyu(QWidget* parent) : TSearchDialogBase("FrmSelNyu", QStringLiteral("退院サマリ作成支援"), QString(), parent)
{
    // The admissions of one patient need no narrowing.
    bbtnSrc->setVisible(false);
    SetListColumns({{QStringLiteral("NYUDTM"), QStringLiteral("入院日"), 100, Qt::AlignLeft},
                       {QStringLiteral("TAIDTM"), QStringLiteral("退院日"), 100, Qt::AlignLeft},
                       {QStringLiteral("KANM"), QStringLiteral("診療科"), 80, Qt::AlignLeft}},
        {0.4, 0.4, 0.2});
}

void TFrmSelNyu::FirstShow() { bbtnSrcClick(); }

void TFrmSelNyu::bbtnSrcClick()
{
    dbgMei->ShowRows([this] { return ReadNursingAdmissions(FID); });
    // Set after each read, so the button cannot confirm an empty list.
    bbtnOk->setEnabled(dbgMei->RowCount() > 0);
}

void TFrmSelNyu::TakeSelected() { Chosen = NursingAdmissionAt(dbgMei->RowSet(), dbgMei->CurrentRow()); }
