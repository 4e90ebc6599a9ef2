/*
 * Maintains departments through a list and a single editor that follows it. Moving in the list or
 * leaving the code field fills the editor; an unknown code clears the other fields for a new
 * entry. Update saves what the editor holds, whereas delete acts on the list's current row.
 * m_holdEditor keeps the editor unchanged while the list is reloaded after a save.
 */
#include "FrmMntKaU.h"
#include "CsvWriterU.h"
#include "DbError.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "Session.h"
#include "TransactionGuard.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

// LoadList needs the grid and editors that BuildUi creates. If the list cannot be read, the error
// is shown and the window opens all the same.
TFrmMntKa::TFrmMntKa(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmMntKa"));
    // Replaces the dialog flags with those of an ordinary window; the parent remains its owner.
    setWindowFlags(Qt::Window);
    resize(640, 560);
    BuildUi();
    try {
        LoadList();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    nedtCD->setFocus();
}

void TFrmMntKa::BuildUi()
{
    Body()->addWidget(CaptionLabel(QStringLiteral("診療科メンテナンス"), this));
    auto caption = [this](const QString& t) {
        auto* l = CaptionLabel(t, this);
        l->setMinimumWidth(90);
        return l;
    };
    nedtCD = new TNumberEdit(this);
    nedtCD->setObjectName(QStringLiteral("nedtCD"));
    // Nine digits stay within int, which EditorValues and nedtCDExit cast to.
    nedtCD->setMaxLength(9);
    nedtCD->setToolTip(QStringLiteral("診療科コードを入力してください。"));
    UseFocusColour(nedtCD);
    edtName = TextEdit(this, "edtName", 25, QStringLiteral("診療科名を入力してください。"));
    edtRName = TextEdit(this, "edtRName", 1, QStringLiteral("診療科略称名を入力してください。"));
    cbDspFlg = new QCheckBox(QStringLiteral("表示対象から外す場合チェックしてください。"), this);
    cbDspFlg->setObjectName(QStringLiteral("cbDspFlg"));
    cbDspFlg->setToolTip(QStringLiteral("閉鎖などで表示させたくない場合にチェックしてください。"));

    auto* form = new QGridLayout;
    form->addWidget(caption(QStringLiteral("科コード")), 0, 0);
    form->addWidget(nedtCD, 0, 1);
    form->addWidget(caption(QStringLiteral("診療科名")), 1, 0);
    form->addWidget(edtName, 1, 1);
    form->addWidget(caption(QStringLiteral("診療科略称")), 2, 0);
    form->addWidget(edtRName, 2, 1);
    form->addWidget(cbDspFlg, 3, 1);
    form->setColumnStretch(1, 1);
    Body()->addLayout(form);

    dbgMei = new TKoruGrid(this);
    dbgMei->SetColumns({{QStringLiteral("KACD"), QStringLiteral("CD"), 60, Qt::AlignRight},
        {QStringLiteral("KANM"), QStringLiteral("診療科名"), 160, Qt::AlignLeft},
        {QStringLiteral("KARNM"), QStringLiteral("略称"), 60, Qt::AlignLeft},
        {QStringLiteral("DSPMK"), QStringLiteral("表示"), 60, Qt::AlignHCenter}});
    // One share for each column, in the order of SetColumns; they add up to 1.0.
    dbgMei->FitShares({0.2, 0.4, 0.2, 0.2}, 22);
    Body()->addWidget(dbgMei, 1);
    // Covers mouse and keyboard moves as well as moves made by code, such as Locate. The flag is
    // tested at each signal, so raising it around a reload is enough to silence this.
    connect(dbgMei->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_holdEditor)
            ADOQMeiAfterScroll();
    });

    bbtnInsert = CommandButton(this, "bbtnInsert", QStringLiteral("　更　新"), QStringLiteral("更新します。"));
    bbtnDelete = CommandButton(this, "bbtnDelete", QStringLiteral("　削　除"), QStringLiteral("削除します。"));
    bbtnOut = CommandButton(this, "bbtnOut", QStringLiteral("出力処理"), QStringLiteral("患者情報の出力（印刷・CSV）です。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbtnOut);
    buttons->addStretch(1);
    for (QPushButton* b : {bbtnDelete, bbtnInsert, bbtnClose})
        buttons->addWidget(b);
    Body()->addLayout(buttons);
    connect(bbtnInsert, &QPushButton::clicked, this, &TFrmMntKa::bbtnInsertClick);
    connect(bbtnDelete, &QPushButton::clicked, this, &TFrmMntKa::bbtnDeleteClick);
    connect(bbtnOut, &QPushButton::clicked, this, &TFrmMntKa::bbtnOutClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);
}

// Leaving the code field looks the code up. Focus lost to another window or a popup is ignored,
// since the user has not finished with the field. The event still goes on to the base class, so
// normal focus handling continues.
bool TFrmMntKa::eventFilter(QObject* o, QEvent* e)
{
    if (o == nedtCD && e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            nedtCDExit();
    }
    return TFrmOBase::eventFilter(o, e);
}

// Resets the sort, swaps the rows and then clicks the first title, the KACD column. The editor is
// filled explicitly at the end because a reload need not change the current row, and then no
// signal would do it. A DbError passes to the caller.
void TFrmMntKa::LoadList()
{
    dbgMei->ResetSort();
    dbgMei->SetRowSet(DeptStore::LoadList());
    dbgMei->TitleClick(0);
    ADOQMeiAfterScroll();
}

void TFrmMntKa::ShowValues(const DeptValues& v)
{
    nedtCD->SetValue(v.code);
    edtName->setText(v.name);
    edtRName->setText(v.shortName);
    cbDspFlg->setChecked(v.hidden);
}

DeptValues TFrmMntKa::EditorValues() const
{
    DeptValues v;
    v.code = int(nedtCD->Value());
    v.name = edtName->text();
    v.shortName = edtRName->text();
    v.hidden = cbDspFlg->isChecked();
    return v;
}

// Copies the current row into the editor. Without a current row it returns early and the editor
// keeps what it shows.
void TFrmMntKa::ADOQMeiAfterScroll()
{
    const int r = dbgMei->CurrentRow();
    if (r < 0)
        return;
    const TRowSet& s = dbgMei->RowSet();
    DeptValues v;
    v.code = s.value(r, QStringLiteral("KACD")).toInt();
    v.name = s.value(r, QStringLiteral("KANM")).toString();
    v.shortName = s.value(r, QStringLiteral("KARNM")).toString();
    // The flag comes from DSPKBN, not from the DSPMK column shown in the grid. 1 ticks the box; 0
    // or a null value, which toInt turns into 0, leaves it clear.
    v.hidden = s.value(r, QStringLiteral("DSPKBN")).toInt() == 1;
    ShowValues(v);
}

// A known code shows its department, even when the list already stands on that row and Locate
// causes no row change. For 0 or an unknown code the typed number stays and the remaining fields
// are emptied, so that a new department does not inherit another one's name.
void TFrmMntKa::nedtCDExit()
{
    const int code = int(nedtCD->Value());
    if (code != 0 && dbgMei->Locate(QStringLiteral("KACD"), code)) {
        ADOQMeiAfterScroll();
        return;
    }
    edtName->clear();
    edtRName->clear();
    cbDspFlg->setChecked(false);
}

// The same path serves new and existing codes; this window does not tell them apart and hands both
// to DeptStore::Save.
void TFrmMntKa::bbtnInsertClick()
{
    const DeptValues v = EditorValues();
    const DeptRefusal refusal = CheckDeptInput(v);
    if (!refusal.accepted()) {
        Msg::Warning(refusal.message);
        switch (refusal.focus) {
        case DeptField::Code:
            nedtCD->setFocus();
            break;
        case DeptField::Name:
            edtName->setFocus();
            break;
        case DeptField::ShortName:
            edtRName->setFocus();
            break;
        case DeptField::None:
            break;
        }
        return;
    }
    if (!Msg::Question(QStringLiteral("更新します。\r\nよろしいですか？"), Msg::Harmless::No))
        return;
    try {
        RunJoined([&] { DeptStore::Save(v, G().login.userId); });
    } catch (const DbError& e) {
        Msg::Warning(SaveFailureText(e, {{"KANM", "診療科名"}, {"KARNM", "診療科略称"}}, QStringLiteral("更新に失敗しました。")));
        return;
    }
    // The save is already done here, so a failed reload gets its own handler and is not reported
    // as a failed update.
    try {
        // Without the flag, row changes during the swap would write other departments into the
        // editor. Locate then puts the list on the saved code.
        m_holdEditor = true;
        dbgMei->SetRowSet(DeptStore::LoadList());
        dbgMei->Locate(QStringLiteral("KACD"), v.code);
        m_holdEditor = false;
    } catch (const DbError& e) {
        // The flag must come down on this path as well, or later moves in the list would no longer
        // reach the editor.
        m_holdEditor = false;
        Msg::Error(e.displayText());
    }
    nedtCD->setFocus();
}

// The code comes from the list's current row, so a different number typed in the editor has no
// effect on what is deleted.
void TFrmMntKa::bbtnDeleteClick()
{
    try {
        if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0) {
            Msg::Warning(QStringLiteral("診療科が存在しません。"));
            return;
        }
        const int code = dbgMei->CurrentValue(QStringLiteral("KACD")).toInt();
        const QString name = dbgMei->CurrentValue(QStringLiteral("KANM")).toString();
        if (DeptStore::UsedBySummary(code)) {
            Msg::Warning(QStringLiteral("既にこの診療科で入院登録がされています。削除できません。"));
            return;
        }
        if (!Msg::Question(name + QStringLiteral("を削除します。\r\nよろしいですか？"), Msg::Harmless::No))
            return;
        // The inner handler reports a failed delete; the outer one takes errors from the usage
        // check and from the reload.
        try {
            RunJoined([&] { DeptStore::Delete(code); });
        } catch (const DbError&) {
            Msg::Warning(QStringLiteral("削除に失敗しました。"));
            return;
        }
        LoadList();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
}

// The data is fetched before a file name is asked for, so a failed query costs the user no dialog.
// An empty path means the dialog was cancelled, and nothing is written.
void TFrmMntKa::bbtnOutClick()
{
    TCsvFile csv;
    try {
        csv = DeptStore::CsvFile();
    } catch (const DbError&) {
        Msg::Warning(QStringLiteral("診療科情報抽出に失敗しました。"));
        return;
    }
    const QString path
        = FileDlg::SaveFileName(this, QString(), QStringLiteral("診療科情報CSV.csv"), QStringLiteral("診療科情報CSV (*.csv)"));
    if (!path.isEmpty())
        WriteCsvFile(path, csv, QStringLiteral("正常に出力しました。"));
}
