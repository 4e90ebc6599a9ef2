/*
 * Searches the disease master and hands the chosen disease back in three strings. A caller may
 * fill FstrICD10 first: FirstShow copies it into the ICD-10 condition, and TakeSelected later
 * overwrites it with the chosen row's code. In between, bbtnSrcClick replaces the grid's rows with
 * what the three conditions find, and the OK button follows whether there are rows.
 */
#include "FrmSrcByoU.h"
#include "DbError.h"
#include "MasterFilter.h"
#include "MsgU.h"
#include "RecordFrame.h"

#include <QLineEdit>
#include <QPushButton>

TFrmSrcByo::TFrmSrcByo(QWidget* parent)
    : TSearchDialogBase("FrmSrcByo", QStringLiteral("病名検索"), QStringLiteral("選択した病名を確定します。"), parent)
{
    edtName = ConditionEdit("edtName", QStringLiteral("検索したい病名を入力してください。"));
    edtKana = ConditionEdit("edtKana", QStringLiteral("検索したい病院のカナ名を入力してください。"));
    edtICD10 = ConditionEdit("edtICD10", QStringLiteral("検索したいICD10コードを入力してください。"));
    edtICD10->setAttribute(Qt::WA_InputMethodEnabled, false);
    AddCondition(QStringLiteral("病名"), edtName, 2);
    AddCondition(QStringLiteral("病名カナ"), edtKana, 2);
    AddCondition(QStringLiteral("ICD10"), edtICD10, 1);
    SetListColumns({{QStringLiteral("BYONM"), QStringLiteral("病名"), 300, Qt::AlignLeft},
                       {QStringLiteral("BYOKANA"), QStringLiteral("カナ"), 200, Qt::AlignLeft},
                       {QStringLiteral("ICD102013"), QStringLiteral("ICD10-2013"), 80, Qt::AlignLeft},
                       {QStringLiteral("BCHGCD"), QStringLiteral("病名CD"), 80, Qt::AlignLeft}},
        {0.5, 0.3, 0.1, 0.1});
}

void TFrmSrcByo::FirstShow() { edtICD10->setText(FstrICD10); }

void TFrmSrcByo::bbtnSrcClick()
{
    // Taken before the grid changes, since the sort further down depends on whether a sort column
    // was set when the search began.
    const bool firstSearch = dbgMei->FOldField().isEmpty();
    try {
        RecordFrame::WaitCursor wait;
        dbgMei->SetRowSet(MasterFilter::SearchDiseases(edtName->text(), edtKana->text(), edtICD10->text()));
    } catch (const DbError& e) {
        // Empties the grid so that hits of an earlier search cannot be taken for the result of the
        // failed one.
        dbgMei->SetRowSet(TRowSet());
        bbtnOk->setEnabled(false);
        Msg::SearchFailure(e, {{"BYONM", "病名"}, {"BYOKANA", "病名カナ"}, {"ICD102013", "ICD10"}});
        return;
    }
    // The first search lists by kana; later ones keep the master's order.
    if (firstSearch)
        dbgMei->SortBy(1, true);
    bbtnOk->setEnabled(dbgMei->RowCount() > 0);
}

void TFrmSrcByo::TakeSelected()
{
    FstrByo = dbgMei->CurrentValue(QStringLiteral("BYONM")).toString().trimmed();
    FstrICD10 = dbgMei->CurrentValue(QStringLiteral("ICD102013")).toString().trimmed();
    // BKNO is not a displayed column, so the search result itself has to carry it.
    FstrBKNO = dbgMei->CurrentValue(QStringLiteral("BKNO")).toString().trimmed();
}
