/*
 * Lets the user pick one disease from a grid, give it a number with two sub-marks, and link it to
 * the summary version named by FID, FKNO and FVERNO. The first showEvent runs Setup, which
 * proposes a number and reads the stay's days, and then LoadList, which fills the grid; the check
 * box runs LoadList again with the same days. The grid's signals keep the insert button in step
 * with the current row. A click checks the choice against the marks stored at that moment, links
 * the disease and closes the window.
 */
#include "FrmUpdTaiByoU.h"
#include "DbError.h"
#include "DiagnosisNumbering.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "SummaryLinks.h"
#include "TextLiteral.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLineEdit* markEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // SNO1 and SNO2 hold 4 characters; the field takes no more.
    LimitCharacters(e, 4);
    e->setFixedWidth(50);
    UseFocusColour(e);
    return e;
}
}

TFrmUpdTaiByo::TFrmUpdTaiByo(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(S("FrmUpdTaiByo"));
    resize(1100, 600);

    auto* title = CaptionLabel(S("退院サマリ退院時診断登録"), this);
    title->setObjectName(S("slblTitle"));
    title->setFixedHeight(30);
    Body()->addWidget(title);

    auto* input = new QHBoxLayout;
    nedtSNO = new TNumberEdit(this);
    nedtSNO->setObjectName(S("nedtSNO"));
    nedtSNO->setFixedWidth(50);
    UseFocusColour(nedtSNO);
    edtSNO1 = markEdit(this, "edtSNO1");
    edtSNO2 = markEdit(this, "edtSNO2");
    input->addWidget(new QLabel(S("＃"), this));
    input->addWidget(nedtSNO);
    input->addWidget(edtSNO1);
    input->addWidget(edtSNO2);
    input->addSpacing(30);
    cbAll = new QCheckBox(S("有効期間外の病名もすべて表示する"), this);
    cbAll->setObjectName(S("cbAll"));
    input->addWidget(cbAll);
    input->addStretch(1);
    Body()->addLayout(input);

    dbgMei = new TKoruGrid(this);
    dbgMei->SetColumns(
        {{S("SNO"), S("#"), 32, Qt::AlignRight}, {S("SNO1"), S("#1"), 32, Qt::AlignLeft}, {S("SNO2"), S("#2"), 32, Qt::AlignLeft},
            {S("ADDDTE"), S("登録日"), 120, Qt::AlignLeft}, {S("ICD102013"), S("ICD10"), 60, Qt::AlignLeft},
            {S("BYONM"), S("病名"), 200, Qt::AlignLeft}, {S("DISTKBNN"), S("疑い"), 60, Qt::AlignLeft},
            {S("HJIKINM"), S("発生時期"), 120, Qt::AlignLeft}, {S("ENDDTE"), S("終了日"), 120, Qt::AlignLeft},
            {S("TENKIN"), S("転帰"), 86, Qt::AlignLeft}, {S("BIKO"), S("備考"), 60, Qt::AlignLeft}});
    dbgMei->FitFixed(10, 22, 60);
    // Diseases already on this version are drawn on silver.
    dbgMei->SetMarkRule([](const TRowSet& set, int row) -> std::optional<QColor> {
        // An unlinked disease has no number, and an empty value converts to 0, so 1 or more means
        // linked. CurrentLinked uses the same test; change both together.
        if (set.value(row, S("SNO")).toInt() >= 1)
            return KoruColor::Silver();
        return std::nullopt;
    });
    Body()->addWidget(dbgMei, 1);

    auto* cmd = new QHBoxLayout;
    bbtnInsert = CommandButton(this, "bbtnInsert", S("　登　録"), S("新規登録します。"));
    bbtnClose = CommandButton(this, "bbtnClose", S("閉じる"), S("処理を終了します。"));
    cmd->addStretch(1);
    cmd->addWidget(bbtnInsert);
    cmd->addWidget(bbtnClose);
    Body()->addLayout(cmd);

    connect(cbAll, &QCheckBox::toggled, this, &TFrmUpdTaiByo::LoadList);
    connect(bbtnInsert, &QPushButton::clicked, this, &TFrmUpdTaiByo::bbtnInsertClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals are needed: a reload resets the model, while moving within the list only
    // changes the current row.
    connect(dbgMei->Model(), &QAbstractItemModel::modelReset, this, &TFrmUpdTaiByo::UpdateInsertButton);
    connect(dbgMei->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFrmUpdTaiByo::UpdateInsertButton);
}

void TFrmUpdTaiByo::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    if (!m_setupDone) {
        m_setupDone = true;
        Setup();
    }
}

// The number and the stay are read before LoadList because it passes m_stay to the query. A
// database error is shown, and the list is still loaded with the values held so far.
void TFrmUpdTaiByo::Setup()
{
    try {
        const QVector<DiagnosisMark> marks = SummaryLinkStore::DiagnosisMarks(FKNO, FVERNO);
        int highest = 0;
        // The proposal is one above the highest number in use, and gaps are not filled: marks 1, 2
        // and 4 propose 5, and a version without diagnoses proposes 1.
        for (const DiagnosisMark& m : marks)
            highest = std::max(highest, m.sno);
        nedtSNO->SetValue(highest + 1);
        m_stay = SummaryLinkStore::Stay(FKNO, FVERNO);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    LoadList();
    dbgMei->setFocus();
}

// After a failed read the set is still empty, so the grid is cleared and does not go on showing
// rows that belong to the other state of the check box.
void TFrmUpdTaiByo::LoadList()
{
    TRowSet set;
    try {
        set = SummaryLinkStore::CandidateDiseases(SummaryLinkKey{FID, FKNO, FVERNO}, cbAll->isChecked(), m_stay);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    dbgMei->SetRowSet(set);
    // The reset comes first so that TitleClick(0) starts from the same sort state after each
    // reload, whatever column the user had sorted by.
    dbgMei->ResetSort();
    dbgMei->TitleClick(0);
    UpdateInsertButton();
}

bool TFrmUpdTaiByo::CurrentLinked() const { return dbgMei->CurrentRow() >= 0 && dbgMei->CurrentValue(S("SNO")).toInt() >= 1; }

// Only a linked row disables the button. With no current row it stays enabled, so that a click can
// explain why nothing can be added.
void TFrmUpdTaiByo::UpdateInsertButton() { bbtnInsert->setEnabled(!CurrentLinked()); }

void TFrmUpdTaiByo::bbtnInsertClick()
{
    // The flag keeps the row and the store out of play when there is nothing to pick: the marks
    // are then passed as an empty list without a query.
    const bool empty = dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0;
    const int sno = int(nedtSNO->Value());
    QString refusal;
    try {
        // The marks are read again here and not kept from Setup, so the number is checked against
        // what is stored now, including links added while the window was open.
        refusal = DiagnosisAddRefusal(empty, CurrentLinked(),
            empty ? QVector<DiagnosisMark>() : SummaryLinkStore::DiagnosisMarks(FKNO, FVERNO), sno, edtSNO1->text(),
            edtSNO2->text());
    } catch (const DbError& e) {
        Msg::DbFailure(e, {{"SNO1", "＃の枝番"}, {"SNO2", "＃の枝番"}});
        return;
    }
    if (!refusal.isEmpty()) {
        Msg::Warning(refusal);
        // The number field gets the focus only when a free row is chosen; for an empty list or a
        // linked disease another number would not help.
        if (!empty && !CurrentLinked())
            nedtSNO->setFocus();
        return;
    }
    try {
        // BNO is not among the grid's columns; it is taken by name from the current row of the
        // set, so the query has to go on delivering it.
        SummaryLinkStore::LinkDiagnosis(
            SummaryLinkKey{FID, FKNO, FVERNO}, dbgMei->CurrentValue(S("BNO")).toInt(), sno, edtSNO1->text(), edtSNO2->text());
    } catch (const DbError& e) {
        Msg::DbFailure(e, {{"SNO1", "＃の枝番"}, {"SNO2", "＃の枝番"}});
        return;
    }
    accept();
}
