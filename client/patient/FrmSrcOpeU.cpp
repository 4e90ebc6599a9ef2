/*
 * Finds an operation or procedure by name and K code and returns both as trimmed strings. Each
 * search loads the master into the grid and then replaces it there with the rows that match the
 * conditions.
 */
#include "FrmSrcOpeU.h"
#include "MasterFilter.h"

#include <QLineEdit>

TFrmSrcOpe::TFrmSrcOpe(QWidget* parent) : TSearchDialogBase("FrmSrcOpe", QStringLiteral("手術・処置検索"), QString(), parent)
{
    edtName = ConditionEdit("edtName", QStringLiteral("検索したい手術・処置名称を入力してください。"));
    edtKCODE = ConditionEdit("edtKCODE", QStringLiteral("検索したいKコードを入力してください。"));
    edtKCODE->setAttribute(Qt::WA_InputMethodEnabled, false);
    AddCondition(QStringLiteral("手術名称"), edtName, 2);
    AddCondition(QStringLiteral("Kコード"), edtKCODE, 1);
    SetListColumns({{QStringLiteral("SNM"), QStringLiteral("名称"), 400, Qt::AlignLeft},
                       {QStringLiteral("KCODE"), QStringLiteral("Kコード"), 150, Qt::AlignLeft}},
        {0.7, 0.3});
}

void TFrmSrcOpe::bbtnSrcClick()
{
    // The loader takes no conditions; the typed text first counts in FilterOperations.
    dbgMei->ShowRows([] { return MasterFilter::LoadOperationMaster(); });
    ShowFound(0);
    // Kept in a variable of its own because the next call replaces the grid's rows.
    const TRowSet master = dbgMei->RowSet();
    dbgMei->SetRowSet(MasterFilter::FilterOperations(master, edtName->text(), edtKCODE->text()));
}

void TFrmSrcOpe::TakeSelected()
{
    FstrSNM = dbgMei->CurrentValue(QStringLiteral("SNM")).toString().trimmed();
    FstrKCODE = dbgMei->CurrentValue(QStringLiteral("KCODE")).toString().trimmed();
}
