/*
 * Finds a patient by kana, telephone, address, birth date and sex, and returns the patient number.
 * Choose runs the dialog modally; the search button leads to RunSearch, which packs the inputs
 * through Condition and loads the grid. The OK button and a double click both end in
 * ChooseSelected, which stores the number in FintID and accepts. Cancelling leaves FintID at 0, so
 * the number alone tells the caller what happened.
 */
#include "FrmSrcKanjaU.h"
#include "DbError.h"
#include "FrmOBaseU.h"
#include "KoruQuery.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "TextLiteral.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmSrcKanja::TFrmSrcKanja(QWidget* parent) : QDialog(parent)
{
    setObjectName(S("FrmSrcKanja"));
    setWindowTitle(S("退院サマリー作成支援"));
    setMinimumSize(780, 300);
    InstallKeyRouting();
    SetEnterMode(this, EnterMode::NextEverywhere);

    auto* lay = new QVBoxLayout(this);
    auto* heading = CaptionLabel(S("患者検索"), this);
    heading->setFixedHeight(30);
    lay->addWidget(heading);

    auto* cond = new QGridLayout;
    edtName = TextEdit(this, "edtName", 50, S("検索したい患者カナ名を入力してください。"));
    edtTel = TextEdit(this, "edtTel", 20, S("検索したい電話番号を入力してください。"));
    edtTel->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtAdr = TextEdit(this, "edtAdr", 100, S("検索したい患者住所を入力してください。"));
    cbBirth = new QCheckBox(S("生年月日を条件に使用する"), this);
    cbBirth->setObjectName(S("cbBirth"));
    dtpBirth = new TDateEdit(false, this);
    dtpBirth->setObjectName(S("dtpBirth"));
    dtpBirth->setToolTip(S("生年月日を入力してください。"));
    // Matches the check box, which starts unchecked. The connection below reacts to changes only,
    // so it would not set this first state.
    dtpBirth->setEnabled(false);
    connect(cbBirth, &QCheckBox::toggled, dtpBirth, &QWidget::setEnabled);

    rdgSex = new QGroupBox(S("　性　別　"), this);
    rdgSex->setObjectName(S("rdgSex"));
    rdgSexItems = new QButtonGroup(this);
    auto* sexLay = new QHBoxLayout(rdgSex);
    const QStringList sexes = {S("全て"), S("男性"), S("女性")};
    for (int i = 0; i < sexes.size(); ++i) {
        auto* r = new QRadioButton(sexes[i], rdgSex);
        r->setObjectName(QStringLiteral("rdgSex%1").arg(i));
        // The ids 0, 1 and 2 are what SexIndex returns and Condition converts, so the order of the
        // captions above carries meaning.
        rdgSexItems->addButton(r, i);
        sexLay->addWidget(r);
    }
    // Without a checked button checkedId() would return -1, and Condition would pass on -2 as the
    // sex.
    rdgSexItems->button(0)->setChecked(true);

    bbtnSrc = CommandButton(this, "bbtnSrc", S(" 絞込"), S("絞込みを行います。"));
    auto caption = [this](const QString& t) {
        auto* l = CaptionLabel(t, this);
        l->setMinimumWidth(80);
        return l;
    };
    cond->addWidget(caption(S("患者カナ")), 0, 0);
    cond->addWidget(edtName, 0, 1);
    cond->addWidget(caption(S("電話番号")), 0, 2);
    cond->addWidget(edtTel, 0, 3);
    cond->addWidget(rdgSex, 0, 4, 2, 1);
    cond->addWidget(bbtnSrc, 0, 5, 2, 1);
    cond->addWidget(caption(S("住　　所")), 1, 0);
    cond->addWidget(edtAdr, 1, 1);
    auto* birth = new QHBoxLayout;
    birth->addWidget(cbBirth);
    birth->addWidget(dtpBirth, 1);
    cond->addLayout(birth, 1, 2, 1, 2);
    cond->setColumnStretch(1, 1);
    lay->addLayout(cond);

    dbgMei = new TKoruGrid(this);
    dbgMei->SetColumns({
        {S("ID"), S("ID"), 80, Qt::AlignRight},
        {S("KNJNAME"), S("患者名"), 100, Qt::AlignLeft},
        {S("KNJKANA"), S("カナ"), 100, Qt::AlignLeft},
        {S("SEXNM"), S("性別"), 40, Qt::AlignHCenter},
        {S("BIRTH"), S("生年月日"), 90, Qt::AlignLeft},
        {S("POSTCD"), S("郵便番号"), 70, Qt::AlignLeft},
        {S("ADR"), S("住所"), 120, Qt::AlignLeft},
        {S("TEL"), S("電話番号"), 100, Qt::AlignLeft},
        {S("KEITAI"), S("携帯番号"), 100, Qt::AlignLeft},
    });
    // One share for each of the nine columns above, in the same order, adding up to 1. A new
    // column needs its own share and a new split.
    dbgMei->FitShares({0.10, 0.14, 0.11, 0.05, 0.13, 0.08, 0.16, 0.11, 0.12}, 21);
    lay->addWidget(dbgMei, 1);

    auto* cmd = new QHBoxLayout;
    bbtnOk = CommandButton(this, "bbtnOk", S(" 選 択"), S("患者を選択します。"));
    bbtnOk->setEnabled(false);
    bbtnCancel = CommandButton(this, "bbtnCancel", S("キャンセル"), S("キャンセルします。"));
    cmd->addStretch(1);
    cmd->addWidget(bbtnOk);
    cmd->addWidget(bbtnCancel);
    lay->addLayout(cmd);

    connect(bbtnSrc, &QPushButton::clicked, this, &TFrmSrcKanja::RunSearch);
    connect(bbtnOk, &QPushButton::clicked, this, &TFrmSrcKanja::ChooseSelected);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The row passed by the signal is ignored; ChooseSelected reads the grid's current row.
    connect(dbgMei, &TKoruGrid::rowDoubleClicked, this, [this](int) { ChooseSelected(); });
    dbgMei->ResetSort();
    setWindowState(windowState() | Qt::WindowMaximized);
}

qint64 TFrmSrcKanja::Choose(QWidget* parent)
{
    TFrmSrcKanja dlg(parent);
    // The result of exec() can be dropped because FintID changes only in ChooseSelected.
    dlg.exec();
    return dlg.FintID;
}

int TFrmSrcKanja::SexIndex() const { return rdgSexItems->checkedId(); }

PatientSearchCondition TFrmSrcKanja::Condition() const
{
    PatientSearchCondition c;
    c.kana = edtName->text();
    c.tel = edtTel->text();
    c.adr = edtAdr->text();
    c.useBirth = cbBirth->isChecked();
    // The date is filled in even when the box is unchecked; useBirth tells the search whether it
    // was asked for.
    c.birth = dtpBirth->Date();
    // Shifts the button id down by one: all 0 becomes -1, male 1 becomes 0, female 2 becomes 1.
    c.sex = SexIndex() - 1;
    return c;
}

void TFrmSrcKanja::RunSearch()
{
    // A condition the search cannot take is told as such and leaves the
    // focus where it is.
    bool refused = false;
    // The error handler writes to a local variable by reference, so it has to run before ShowRows
    // returns.
    dbgMei->ShowRows([this] { return SearchPatients(Condition()); },
        [&refused](const DbError& e) {
            // Only an error that names a parameter counts as refused. After other errors the
            // method goes on below, where the row count decides about the button and the focus
            // moves to the grid.
            refused = !e.unstorableParameter().isEmpty();
            Msg::SearchFailure(e, {{"KNJKANA", "患者カナ"}, {"TEL", "電話番号"}, {"ADR", "住所"}});
        });
    if (refused) {
        bbtnOk->setEnabled(false);
        return;
    }
    const bool found = dbgMei->RowCount() > 0;
    bbtnOk->setEnabled(found);
    if (found) {
        // Sorts by the first column, ID, only while no sort column is set, so a later search does
        // not toggle or replace the order in use.
        if (dbgMei->FOldField().isEmpty())
            dbgMei->TitleClick(0);
        // Comes after the sort so that the selection lands on the row then shown first.
        dbgMei->SelectRow(0);
    }
    dbgMei->setFocus();
}

void TFrmSrcKanja::ChooseSelected()
{
    // With no rows there is no number to store, and the dialog stays open.
    if (dbgMei->RowCount() == 0)
        return;
    FintID = dbgMei->CurrentValue(S("ID")).toLongLong();
    accept();
}
