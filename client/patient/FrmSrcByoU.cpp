#include "FrmSrcByoU.h"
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

TFrmSrcByo::TFrmSrcByo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSrcByo"));
    setWindowTitle(QStringLiteral("病名検索"));
    resize(900, 600);
    auto* lay = new QVBoxLayout(this);
    auto* f = new QGridLayout;
    auto edit = [this](const char* name, const QString& hint) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        UseFocusColour(e);
        return e;
    };
    edtName = edit("edtName", QStringLiteral("検索したい病名を入力してください。"));
    edtKana = edit("edtKana", QStringLiteral("検索したい病院のカナ名を入力してください。"));
    edtICD10 = edit("edtICD10", QStringLiteral("検索したいICD10コードを入力してください。"));
    edtICD10->setAttribute(Qt::WA_InputMethodEnabled, false);
    bbtnSrc = RecordFrame::Button(this, "bbtnSrc", QStringLiteral(" 絞込"), QStringLiteral("絞込みを行います。"));
    f->addWidget(CaptionLabel(QStringLiteral("病名"), this), 0, 0);
    f->addWidget(edtName, 0, 1);
    f->addWidget(CaptionLabel(QStringLiteral("病名カナ"), this), 0, 2);
    f->addWidget(edtKana, 0, 3);
    f->addWidget(CaptionLabel(QStringLiteral("ICD10"), this), 0, 4);
    f->addWidget(edtICD10, 0, 5);
    f->addWidget(bbtnSrc, 0, 6);
    f->setColumnStretch(1, 2);
    f->setColumnStretch(3, 2);
    f->setColumnStretch(5, 1);
    lay->addLayout(f);

    dbgMei = new TKoruGrid(this);
    lay->addWidget(dbgMei, 1);

    auto* cmd = new QHBoxLayout;
    bbtnOk = RecordFrame::Button(this, "bbtnOk", QStringLiteral(" 選 択"), QStringLiteral("選択した病名を確定します。"));
    bbtnOk->setEnabled(false);
    bbtnCancel = RecordFrame::Button(this, "bbtnCancel", QStringLiteral("キャンセル"), QStringLiteral("キャンセルします。"));
    cmd->addStretch(1);
    cmd->addWidget(bbtnOk);
    cmd->addWidget(bbtnCancel);
    lay->addLayout(cmd);

    connect(bbtnSrc, &QPushButton::clicked, this, &TFrmSrcByo::bbtnSrcClick);
    connect(bbtnOk, &QPushButton::clicked, this, &TFrmSrcByo::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(dbgMei, &TKoruGrid::rowDoubleClicked, this, &TFrmSrcByo::bbtnOkClick);
}

void TFrmSrcByo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    dbgMei->SetColumns({{QStringLiteral("BYONM"), QStringLiteral("病名"), 300, Qt::AlignLeft},
                        {QStringLiteral("BYOKANA"), QStringLiteral("カナ"), 200, Qt::AlignLeft},
                        {QStringLiteral("ICD102013"), QStringLiteral("ICD10-2013"), 80, Qt::AlignLeft},
                        {QStringLiteral("BCHGCD"), QStringLiteral("病名CD"), 80, Qt::AlignLeft}});
    dbgMei->FitShares({0.5, 0.3, 0.1, 0.1}, 21);
    edtICD10->setText(FstrICD10);
    dbgMei->ResetSort();
}

void TFrmSrcByo::bbtnSrcClick()
{
    LoadMaster();
    ApplyFilter();
}

void TFrmSrcByo::LoadMaster()
{
    try {
        RecordFrame::WaitCursor wait;
        dbgMei->SetRowSet(MasterFilter::LoadDiseaseMaster());
    } catch (const DbError& e) {
        dbgMei->SetRowSet(TRowSet());
        Msg::Error(e.displayText());
    }
    bbtnOk->setEnabled(dbgMei->RowCount() > 0);
    if (dbgMei->RowCount() > 0 && dbgMei->FOldField().isEmpty())
        dbgMei->TitleClick(1);
    m_master = dbgMei->RowSet();
}

void TFrmSrcByo::ApplyFilter()
{
    dbgMei->SetRowSet(MasterFilter::FilterDiseases(m_master, edtName->text(), edtKana->text(), edtICD10->text()));
}

void TFrmSrcByo::bbtnOkClick()
{
    const int row = dbgMei->CurrentRow();
    if (dbgMei->RowCount() == 0 || row < 0)
        return;
    FstrByo = dbgMei->CurrentValue(QStringLiteral("BYONM")).toString().trimmed();
    FstrICD10 = dbgMei->CurrentValue(QStringLiteral("ICD102013")).toString().trimmed();
    FstrBKNO = dbgMei->CurrentValue(QStringLiteral("BKNO")).toString().trimmed();
    accept();
}
