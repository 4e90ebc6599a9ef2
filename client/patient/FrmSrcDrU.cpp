/*
 * Finds a doctor by name, kana and department and keeps the chosen row's USERID for the caller.
 * FirstShow fills the department list from the database, bbtnSrcClick turns the inputs into a
 * search, and TakeSelected reads the result from the grid's current row.
 */
#include "FrmSrcDrU.h"
#include "DbError.h"
#include "DeptMaster.h"
#include "KoruWidgets.h"
#include "MasterFilter.h"
#include "MsgU.h"

#include <QComboBox>
#include <QLineEdit>

TFrmSrcDr::TFrmSrcDr(QWidget* parent) : TSearchDialogBase("FrmSrcDr", QStringLiteral("医師検索"), QString(), parent)
{
    edtName = ConditionEdit("edtName", QStringLiteral("検索したい医師の氏名を入力してください。"));
    edtKana = ConditionEdit("edtKana", QStringLiteral("検索したい医師のかなを入力してください。"));
    cmbKA = new QComboBox(this);
    cmbKA->setObjectName(QStringLiteral("cmbKA"));
    cmbKA->setToolTip(QStringLiteral("所属診療科を選択してください。"));
    AddCondition(QStringLiteral("氏名"), edtName);
    AddCondition(QStringLiteral("かな"), edtKana);
    AddCondition(QStringLiteral("所属診療科"), cmbKA, 0);
    SetListColumns({{QStringLiteral("USERNM"), QStringLiteral("氏名"), 200, Qt::AlignLeft},
                       {QStringLiteral("USERKANA"), QStringLiteral("カナ"), 150, Qt::AlignLeft},
                       {QStringLiteral("YSTRDTE"), QStringLiteral("有効開始日"), 100, Qt::AlignLeft},
                       {QStringLiteral("YENDDTE"), QStringLiteral("有効終了日"), 100, Qt::AlignLeft}},
        {0.4, 0.3, 0.15, 0.15});
}

void TFrmSrcDr::FirstShow()
{
    cmbKA->clear();
    // Stays at index 0 and carries no code; bbtnSrcClick relies on that position. It is added
    // before the query, so the list still has this entry when loading the departments fails.
    cmbKA->addItem(QStringLiteral("全て"), QVariant());
    try {
        const TRowSet depts = DoctorDeptStore::Departments();
        for (int r = 0; r < depts.rowCount(); ++r)
            cmbKA->addItem(depts.value(r, QStringLiteral("KANM")).toString(), depts.value(r, QStringLiteral("KACD")).toInt());
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    cmbKA->setCurrentIndex(0);
}

void TFrmSrcDr::bbtnSrcClick()
{
    // Index 0 (all) gives -1; a department stored with KACD 7 gives 7, wherever it stands in the
    // list.
    const int kacd = cmbKA->currentIndex() > 0 ? cmbKA->currentData().toInt() : -1;
    dbgMei->ShowRows([&] { return MasterFilter::SearchDoctors(kacd, edtName->text(), edtKana->text()); },
        [](const DbError& e) {
            Msg::SearchFailure(e, {{"USERNM", "氏名"}, {"USERKANA", "かな"}});
        });
    ShowFound(1);
}

// USERID is not among the displayed columns but must be in the searched rows.
void TFrmSrcDr::TakeSelected() { FUSERID = dbgMei->CurrentValue(QStringLiteral("USERID")).toString(); }
