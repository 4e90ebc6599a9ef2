#include "FrmSrcOpeU.h"
#include "DbError.h"
#include "KoruWidgets.h"
#include "MasterFilter.h"
#include "MsgU.h"
#include "RecordFrame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmSrcOpe::TFrmSrcOpe(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSrcOpe"));
    setWindowTitle(QStringLiteral("手術・処置検索"));
    resize(900, 600);
    auto* lay = new QVBoxLayout(this);
    auto* f = new QGridLayout;
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setToolTip(QStringLiteral("検索したい手術・処置名称を入力してください。"));
    UseFocusColour(edtName);
    edtKCODE = new QLineEdit(this);
    edtKCODE->setObjectName(QStringLiteral("edtKCODE"));
    edtKCODE->setToolTip(QStringLiteral("検索したいKコードを入力してください。"));
    edtKCODE->setAttribute(Qt::WA_InputMethodEnabled, false);
    UseFocusColour(edtKCODE);
    bbtnSrc = RecordFrame::Button(this, "bbtnSrc", QStringLiteral(" 絞込"), QStringLiteral("絞込みを行います。"));
    f->addWidget(CaptionLabel(QStringLiteral("手術名称"), this), 0, 0);
    f->addWidget(edtName, 0, 1);
    f->addWidget(CaptionLabel(QStringLiteral("Kコード"), this), 0, 2);
    f->addWidget(edtKCODE, 0, 3);
    f->addWidget(bbtnSrc, 0, 4);
    f->setColumnStretch(1, 2);
    f->setColumnStretch(3, 1);
    lay->addLayout(f);
    dbgMei = new TKoruGrid(this);
    lay->addWidget(dbgMei, 1);
    auto* cmd = new QHBoxLayout;
    bbtnOk = RecordFrame::Button(this, "bbtnOk", QStringLiteral(" 選 択"), QString());
    bbtnOk->setEnabled(false);
    bbtnCancel = RecordFrame::Button(this, "bbtnCancel", QStringLiteral("キャンセル"), QStringLiteral("キャンセルします。"));
    cmd->addStretch(1);
    cmd->addWidget(bbtnOk);
    cmd->addWidget(bbtnCancel);
    lay->addLayout(cmd);
    connect(bbtnSrc, &QPushButton::clicked, this, &TFrmSrcOpe::bbtnSrcClick);
    connect(bbtnOk, &QPushButton::clicked, this, &TFrmSrcOpe::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(dbgMei, &TKoruGrid::rowDoubleClicked, this, &TFrmSrcOpe::bbtnOkClick);
}

void TFrmSrcOpe::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    dbgMei->SetColumns({{QStringLiteral("SNM"), QStringLiteral("名称"), 400, Qt::AlignLeft},
                        {QStringLiteral("KCODE"), QStringLiteral("Kコード"), 150, Qt::AlignLeft}});
    dbgMei->FitShares({0.7, 0.3}, 21);
    dbgMei->ResetSort();
}

void TFrmSrcOpe::bbtnSrcClick()
{
    TRowSet master;
    try {
        RecordFrame::WaitCursor wait;
        dbgMei->SetRowSet(MasterFilter::LoadOperationMaster());
    } catch (const DbError& e) {
        dbgMei->SetRowSet(TRowSet());
        Msg::Error(e.displayText());
    }
    bbtnOk->setEnabled(dbgMei->RowCount() > 0);
    if (dbgMei->RowCount() > 0 && dbgMei->FOldField().isEmpty())
        dbgMei->TitleClick(0);
    master = dbgMei->RowSet();
    dbgMei->SetRowSet(MasterFilter::FilterOperations(master, edtName->text(), edtKCODE->text()));
}

void TFrmSrcOpe::bbtnOkClick()
{
    if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0)
        return;
    FstrSNM = dbgMei->CurrentValue(QStringLiteral("SNM")).toString().trimmed();
    FstrKCODE = dbgMei->CurrentValue(QStringLiteral("KCODE")).toString().trimmed();
    accept();
}
