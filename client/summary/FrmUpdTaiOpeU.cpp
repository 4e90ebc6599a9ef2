/*
 * Lets the user pick one operation or procedure from a grid and link it to the summary version
 * named by FID, FKNO and FVERNO. The first showEvent runs Setup, which turns the stay into a first
 * and a last day, and LoadList passes both to the query along with the check box's state. The
 * insert button follows the current row through the grid's signals. A click ends in one of two
 * ways: the link is stored and the window closes, or a message appears and the window stays open.
 */
#include "FrmUpdTaiOpeU.h"
#include "DbError.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "Session.h"
#include "SummaryLinks.h"
#include "TextLiteral.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kAlreadyLinked = "この手術・手技は既に登録されています。";
}

TFrmUpdTaiOpe::TFrmUpdTaiOpe(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(S("FrmUpdTaiOpe"));
    resize(1000, 560);

    auto* title = CaptionLabel(S("退院サマリ記載対象手術・手技登録"), this);
    title->setObjectName(S("slblTitle"));
    title->setFixedHeight(30);
    Body()->addWidget(title);

    cbAll = new QCheckBox(S("入院期間外の手術・手技もすべて表示する"), this);
    cbAll->setObjectName(S("cbAll"));
    Body()->addWidget(cbAll);

    dbgMei = new TKoruGrid(this);
    dbgMei->SetColumns({{S("OPEDTE"), S("実施日"), 90, Qt::AlignLeft}, {S("OPENM"), S("手術・処置名"), 220, Qt::AlignLeft},
        {S("KCODE"), S("Kコード"), 60, Qt::AlignLeft}, {S("OPEDR1NM"), S("術者１"), 80, Qt::AlignLeft},
        {S("OPEDR2NM"), S("術者２"), 80, Qt::AlignLeft}, {S("JYO1NM"), S("助手１"), 80, Qt::AlignLeft},
        {S("JYO2NM"), S("助手２"), 80, Qt::AlignLeft}, {S("COMM"), S("コメント"), 60, Qt::AlignLeft}});
    dbgMei->FitFixed(7, 22, 60);
    // Operations already on this version are drawn on silver.
    dbgMei->SetMarkRule([](const TRowSet& set, int row) -> std::optional<QColor> {
        // KNO is empty on an operation that is not linked and then converts to 0, so 1 or more
        // means linked. CurrentLinked relies on the same test.
        if (set.value(row, S("KNO")).toInt() >= 1)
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

    connect(cbAll, &QCheckBox::toggled, this, &TFrmUpdTaiOpe::LoadList);
    connect(bbtnInsert, &QPushButton::clicked, this, &TFrmUpdTaiOpe::bbtnInsertClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(dbgMei->Model(), &QAbstractItemModel::modelReset, this, &TFrmUpdTaiOpe::UpdateInsertButton);
    connect(dbgMei->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFrmUpdTaiOpe::UpdateInsertButton);
}

void TFrmUpdTaiOpe::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    // The keys are set between construction and showing, so Setup cannot run in the constructor;
    // the flag keeps a later show from reading everything again.
    if (!m_setupDone) {
        m_setupDone = true;
        Setup();
    }
}

void TFrmUpdTaiOpe::Setup()
{
    try {
        const StayDays days = SummaryLinkStore::Stay(FKNO, FVERNO);
        m_admission = days.admission;
        // An open stay gets a far last day in place of an empty one: admitted 20240410 and not
        // discharged gives 20240410 to 23001231.
        m_end = days.discharge.isEmpty() ? S("23001231") : days.discharge;
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    LoadList();
    dbgMei->setFocus();
}

// Runs at the start, on each change of the check box and after a link that came too late. A failed
// read leaves the set empty, which clears the grid.
void TFrmUpdTaiOpe::LoadList()
{
    TRowSet set;
    try {
        set = SummaryLinkStore::CandidateOperations(SummaryLinkKey{FID, FKNO, FVERNO}, cbAll->isChecked(), m_admission, m_end);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    dbgMei->SetRowSet(set);
    dbgMei->ResetSort();
    dbgMei->TitleClick(0);
    UpdateInsertButton();
}

bool TFrmUpdTaiOpe::CurrentLinked() const { return dbgMei->CurrentRow() >= 0 && dbgMei->CurrentValue(S("KNO")).toInt() >= 1; }

// Without a current row CurrentLinked is false and the button stays enabled, so a click reaches
// the message that tells the user to register an operation first.
void TFrmUpdTaiOpe::UpdateInsertButton() { bbtnInsert->setEnabled(!CurrentLinked()); }

void TFrmUpdTaiOpe::bbtnInsertClick()
{
    if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0) {
        Msg::Warning(S("この患者で登録されている手術・手技がありません。まずは手術・手技登録を行ってください。"));
        return;
    }
    // Tested again although the button is disabled on linked rows, since bbtnInsertClick is public
    // and can be called without the button.
    if (CurrentLinked()) {
        Msg::Warning(S(kAlreadyLinked));
        return;
    }
    bool linked = false;
    try {
        // Two outcomes are kept apart: an exception is a database failure, while false means that
        // no link was stored because one exists. ONO is read from the row set and is not a visible
        // column.
        linked = SummaryLinkStore::LinkProcedure(
            SummaryLinkKey{FID, FKNO, FVERNO}, dbgMei->CurrentValue(S("ONO")).toInt(), G().login.userId);
    } catch (const DbError& e) {
        Msg::DbFailure(e);
        return;
    }
    // Another workstation may have linked it since the list was read.
    if (!linked) {
        Msg::Warning(S(kAlreadyLinked));
        // The fresh list shows the row as linked, so the user can pick another one without
        // reopening the window.
        LoadList();
        return;
    }
    accept();
}
