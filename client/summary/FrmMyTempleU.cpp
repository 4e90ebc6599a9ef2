/*
 * Shows the personal templates in a grid, where one can be taken, added, changed or deleted. The
 * first show loads the list; after a saved edit or a deletion it is read again as a whole, so the
 * grid is not patched row by row. The MTNO of the current row drives the commands, and 0 stands
 * for no selection. The same 0, handed to the editor window, asks for a new template.
 */
#include "FrmMyTempleU.h"
#include "DbError.h"
#include "FrmUpdMyTempU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PersonalTemplates.h"
#include "TextLiteral.h"

#include <QHBoxLayout>
#include <QPushButton>

TFrmMyTemple::TFrmMyTemple(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(S("FrmMyTemple"));
    resize(700, 480);

    auto* title = CaptionLabel(S("入院までの経過　個人テンプレート"), this);
    title->setObjectName(S("slblTitle"));
    title->setFixedHeight(30);
    Body()->addWidget(title);

    dbgMei = new TKoruGrid(this);
    dbgMei->SetColumns({{S("MTNO"), S("№"), 38, Qt::AlignRight}, {S("MTTITLE"), S("タイトル"), 120, Qt::AlignLeft},
        {S("MTNAIYO"), S("内容"), 200, Qt::AlignLeft}});
    dbgMei->FitFixed(2, 22, 200);
    Body()->addWidget(dbgMei, 1);

    bbtnOk = CommandButton(this, "bbtnOk", S(" 選 択"));
    bbtnInsert = CommandButton(this, "bbtnInsert", S("新規登録"), S("登録します。"));
    bbtnUpdate = CommandButton(this, "bbtnUpdate", S("内容修正"), S("修正します。"));
    bbtnDelete = CommandButton(this, "bbtnDelete", S("登録削除"), S("削除します。"));
    bbtnCancel = CommandButton(this, "bbtnCancel", S("キャンセル"), S("キャンセルします。"));
    auto* cmd = new QHBoxLayout;
    cmd->addWidget(bbtnInsert);
    cmd->addWidget(bbtnUpdate);
    cmd->addWidget(bbtnDelete);
    cmd->addStretch(1);
    cmd->addWidget(bbtnOk);
    cmd->addWidget(bbtnCancel);
    Body()->addLayout(cmd);

    connect(bbtnOk, &QPushButton::clicked, this, &TFrmMyTemple::bbtnOkClick);
    connect(dbgMei, &TKoruGrid::rowDoubleClicked, this, &TFrmMyTemple::bbtnOkClick);
    connect(bbtnInsert, &QPushButton::clicked, this, &TFrmMyTemple::bbtnInsertClick);
    connect(bbtnUpdate, &QPushButton::clicked, this, &TFrmMyTemple::bbtnUpdateClick);
    connect(bbtnDelete, &QPushButton::clicked, this, &TFrmMyTemple::bbtnDeleteClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmMyTemple::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    // A later show of the same window keeps the sort and the row the user left.
    if (m_setupDone)
        return;
    m_setupDone = true;
    dbgMei->ResetSort();
    LoadList();
    // The list comes in number order: the title click starts from there.
    dbgMei->TitleClick(0);
    dbgMei->setFocus();
}

void TFrmMyTemple::LoadList()
{
    // After a failed read the set stays empty: the grid is cleared and the three buttons that need
    // a row go off, while 新規登録 stays usable.
    TRowSet set;
    try {
        set = PersonalTemplateStore::List();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    dbgMei->SetRowSet(set);
    const bool any = dbgMei->RowCount() > 0;
    for (QPushButton* b : {bbtnOk, bbtnUpdate, bbtnDelete})
        b->setEnabled(any);
}

// toInt gives 0 for a value it cannot convert, so callers need one test for both a missing row and
// an unusable number.
int TFrmMyTemple::CurrentNumber() const { return dbgMei->CurrentRow() < 0 ? 0 : dbgMei->CurrentValue(S("MTNO")).toInt(); }

void TFrmMyTemple::bbtnOkClick()
{
    // A double click on the grid arrives here too, without passing through the button and its
    // enabled state.
    if (CurrentNumber() == 0)
        return;
    FMTNO = CurrentNumber();
    accept();
}

void TFrmMyTemple::OpenEditor(int mtno)
{
    TFrmUpdMyTemp w(this);
    w.FMTNO = mtno;
    if (w.exec() != QDialog::Accepted)
        return;
    LoadList();
    // The number is read back from the editor because for a new template mtno is still 0 and could
    // not point to the saved row.
    dbgMei->Locate(S("MTNO"), w.FMTNO);
}

void TFrmMyTemple::bbtnInsertClick() { OpenEditor(0); }

void TFrmMyTemple::bbtnUpdateClick()
{
    if (CurrentNumber() != 0)
        OpenEditor(CurrentNumber());
}

void TFrmMyTemple::bbtnDeleteClick()
{
    const int mtno = CurrentNumber();
    if (mtno == 0)
        return;
    if (!Msg::Question(S("「") + dbgMei->CurrentValue(S("MTTITLE")).toString() + S("」を削除しますか？"), Msg::Harmless::No))
        return;
    try {
        PersonalTemplateStore::Delete(mtno);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        // Leaves the list unread, so the rows and the selection stay as they were when the
        // deletion failed.
        return;
    }
    LoadList();
}
