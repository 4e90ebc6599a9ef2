#include "FrmSrcDrU.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "RecordFrame.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmSrcDr::TFrmSrcDr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSrcDr"));
    setWindowTitle(QStringLiteral("医師検索"));
    resize(800, 560);
    auto* lay = new QVBoxLayout(this);
    auto* f = new QGridLayout;
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setToolTip(QStringLiteral("検索したい医師の氏名を入力してください。"));
    UseFocusColour(edtName);
    edtKana = new QLineEdit(this);
    edtKana->setObjectName(QStringLiteral("edtKana"));
    edtKana->setToolTip(QStringLiteral("検索したい医師のかなを入力してください。"));
    UseFocusColour(edtKana);
    cmbKA = new QComboBox(this);
    cmbKA->setObjectName(QStringLiteral("cmbKA"));
    cmbKA->setToolTip(QStringLiteral("所属診療科を選択してください。"));
    bbtnSrc = RecordFrame::Button(this, "bbtnSrc", QStringLiteral(" 絞込"), QStringLiteral("絞込みを行います。"));
    f->addWidget(CaptionLabel(QStringLiteral("氏名"), this), 0, 0);
    f->addWidget(edtName, 0, 1);
    f->addWidget(CaptionLabel(QStringLiteral("かな"), this), 0, 2);
    f->addWidget(edtKana, 0, 3);
    f->addWidget(CaptionLabel(QStringLiteral("所属診療科"), this), 0, 4);
    f->addWidget(cmbKA, 0, 5);
    f->addWidget(bbtnSrc, 0, 6);
    f->setColumnStretch(1, 1);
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
    connect(bbtnSrc, &QPushButton::clicked, this, &TFrmSrcDr::bbtnSrcClick);
    connect(bbtnOk, &QPushButton::clicked, this, &TFrmSrcDr::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(dbgMei, &TKoruGrid::rowDoubleClicked, this, &TFrmSrcDr::bbtnOkClick);
}

void TFrmSrcDr::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    dbgMei->SetColumns({{QStringLiteral("USERNM"), QStringLiteral("氏名"), 200, Qt::AlignLeft},
                        {QStringLiteral("USERKANA"), QStringLiteral("カナ"), 150, Qt::AlignLeft},
                        {QStringLiteral("YSTRDTE"), QStringLiteral("有効開始日"), 100, Qt::AlignLeft},
                        {QStringLiteral("YENDDTE"), QStringLiteral("有効終了日"), 100, Qt::AlignLeft}});
    dbgMei->FitShares({0.4, 0.3, 0.15, 0.15}, 21);
    dbgMei->ResetSort();
    cmbKA->clear();
    cmbKA->addItem(QStringLiteral("全て"), QVariant());
    try {
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT \"KACD\", \"KANM\" FROM \"KORU\".\"M_KA\" ORDER BY \"KACD\""));
        for (q.Open(); !q.Eof(); q.Next())
            cmbKA->addItem(q.AsString(QStringLiteral("KANM")), q.AsInteger(QStringLiteral("KACD")));
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    cmbKA->setCurrentIndex(0);
}

void TFrmSrcDr::bbtnSrcClick()
{
    try {
        RecordFrame::WaitCursor wait;
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT \"USERID\", \"USERNM\", \"USERKANA\", \"YSTRDTE\", \"YENDDTE\""));
        q.Add(QStringLiteral("FROM \"KORU\".\"M_USER\""));
        q.Add(QStringLiteral("WHERE \"JTYP\" = 0"));
        if (cmbKA->currentIndex() > 0) {
            q.Add(QStringLiteral("AND \"USERID\" IN (SELECT \"USERID\" FROM \"KORU\".\"M_DRKA\" WHERE \"KACD\" = :KACD)"));
            q.ParamInt(QStringLiteral("KACD"), cmbKA->currentData().toInt());
        }
        // Each text travels as a pattern parameter; its own % and _ are
        // escaped so that it matches literally.
        auto pattern = [](const QString& text) {
            QString t = text.trimmed();
            t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
            t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
            return QLatin1Char('%') + t + QLatin1Char('%');
        };
        if (!edtName->text().trimmed().isEmpty()) {
            q.Add(QStringLiteral("AND \"USERNM\" LIKE :USERNM"));
            q.ParamStr(QStringLiteral("USERNM"), pattern(edtName->text()), 200);
        }
        if (!edtKana->text().trimmed().isEmpty()) {
            q.Add(QStringLiteral("AND \"USERKANA\" LIKE :USERKANA"));
            q.ParamStr(QStringLiteral("USERKANA"), pattern(edtKana->text()), 200);
        }
        q.Open();
        dbgMei->SetRowSet(q.FetchAll());
    } catch (const DbError& e) {
        dbgMei->SetRowSet(TRowSet());
        Msg::Error(e.displayText());
    }
    bbtnOk->setEnabled(dbgMei->RowCount() > 0);
    if (dbgMei->RowCount() > 0 && dbgMei->FOldField().isEmpty())
        dbgMei->TitleClick(1);
}

void TFrmSrcDr::bbtnOkClick()
{
    if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0)
        return;
    FUSERID = dbgMei->CurrentValue(QStringLiteral("USERID")).toString();
    accept();
}
