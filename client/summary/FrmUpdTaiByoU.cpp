#include "FrmUpdTaiByoU.h"
#include "DbError.h"
#include "DiagnosisNumbering.h"
#include "KoruQuery.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "SummaryGridsU.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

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
    dbgMei->SetColumns({{S("SNO"), S("#"), 32, Qt::AlignRight},
                        {S("SNO1"), S("#1"), 32, Qt::AlignLeft},
                        {S("SNO2"), S("#2"), 32, Qt::AlignLeft},
                        {S("ADDDTE"), S("登録日"), 120, Qt::AlignLeft},
                        {S("ICD102013"), S("ICD10"), 60, Qt::AlignLeft},
                        {S("BYONM"), S("病名"), 200, Qt::AlignLeft},
                        {S("DISTKBNN"), S("疑い"), 60, Qt::AlignLeft},
                        {S("HJIKINM"), S("発生時期"), 120, Qt::AlignLeft},
                        {S("ENDDTE"), S("終了日"), 120, Qt::AlignLeft},
                        {S("TENKIN"), S("転帰"), 86, Qt::AlignLeft},
                        {S("BIKO"), S("備考"), 60, Qt::AlignLeft}});
    dbgMei->FitFixed(10, 22, 60);
    // Diseases already on this version are drawn on silver.
    dbgMei->SetMarkRule([](const TRowSet& set, int row) -> std::optional<QColor> {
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
    connect(dbgMei->Model(), &QAbstractItemModel::modelReset, this, &TFrmUpdTaiByo::UpdateInsertButton);
    connect(dbgMei->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmUpdTaiByo::UpdateInsertButton);
}

void TFrmUpdTaiByo::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    if (!m_setupDone) {
        m_setupDone = true;
        Setup();
    }
}

void TFrmUpdTaiByo::Setup()
{
    try {
        const QVector<DiagnosisMark> marks = ReadDiagnosisMarks(FKNO, FVERNO);
        int highest = 0;
        for (const DiagnosisMark& m : marks)
            highest = std::max(highest, m.sno);
        nedtSNO->SetValue(highest + 1);
        const StayDays days = ReadStayDays(FKNO, FVERNO);
        m_admission = days.admission;
        m_discharge = days.discharge;
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    LoadList();
    dbgMei->setFocus();
}

void TFrmUpdTaiByo::LoadList()
{
    TRowSet set;
    try {
        TKoruQuery q;
        q.Add(S("SELECT K.\"BNO\", K.\"ADDDTE\", M.\"ICD102013\", K.\"BYONM\", K.\"DISTKBN\", K.\"HJIKI\","));
        q.Add(S(" K.\"ENDDTE\", K.\"TENKI\", K.\"BIKO\", B.\"SNO\", B.\"SNO1\", B.\"SNO2\""));
        q.Add(S("FROM \"KORU\".\"D_KANBYO\" K"));
        q.Add(S(" LEFT JOIN \"KORU\".\"M_NMAIN\" M ON M.\"BKNO\" = K.\"BKNO\""));
        q.Add(S(" LEFT JOIN \"KORU\".\"D_TAIBYO\" B ON B.\"KNO\" = :KNO AND B.\"VERNO\" = :VERNO"));
        q.Add(S("  AND B.\"BNO\" = K.\"BNO\""));
        q.Add(S("WHERE K.\"ID\" = :ID AND K.\"DELKBN\" = 0"));
        if (!cbAll->isChecked()) {
            // Diseases current at some time of the stay: the onset is not
            // after the discharge and the end not before the admission. An
            // empty or unknown onset ("00000000") and a missing end date leave
            // that side open; a summary without discharge leaves the stay open.
            q.Add(S(" AND COALESCE(K.\"HJIKI\", '') <= :TDTE"));
            q.Add(S(" AND CASE WHEN K.\"ENDDTE\" IS NULL OR TO_CHAR(K.\"ENDDTE\",'YYYYMMDD') < '19000101'"));
            q.Add(S("  THEN '99999999' ELSE TO_CHAR(K.\"ENDDTE\",'YYYYMMDD') END >= :NDTE"));
            q.ParamStr(S("TDTE"), m_discharge.isEmpty() ? S("99999999") : m_discharge, 8);
            q.ParamStr(S("NDTE"), m_admission, 8);
        }
        q.Add(S("ORDER BY B.\"SNO\" NULLS FIRST, K.\"BNO\""));
        q.ParamInt(S("KNO"), FKNO);
        q.ParamInt(S("VERNO"), FVERNO);
        q.ParamInt64(S("ID"), FID);
        q.Open();
        set = q.FetchAll();
        AddDiseaseTexts(set);
    } catch (const DbError& e) {
        set = TRowSet();
        Msg::Error(e.displayText());
    }
    dbgMei->SetRowSet(set);
    dbgMei->ResetSort();
    dbgMei->TitleClick(0);
    UpdateInsertButton();
}

bool TFrmUpdTaiByo::CurrentLinked() const
{
    return dbgMei->CurrentRow() >= 0 && dbgMei->CurrentValue(S("SNO")).toInt() >= 1;
}

void TFrmUpdTaiByo::UpdateInsertButton()
{
    bbtnInsert->setEnabled(!CurrentLinked());
}

void TFrmUpdTaiByo::bbtnInsertClick()
{
    const bool empty = dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0;
    const int sno = int(nedtSNO->Value());
    QString refusal;
    try {
        refusal = DiagnosisAddRefusal(empty, CurrentLinked(), empty ? QVector<DiagnosisMark>() : ReadDiagnosisMarks(FKNO, FVERNO),
                                      sno, edtSNO1->text(), edtSNO2->text());
    } catch (const DbError& e) {
        Msg::DbFailure(e);
        return;
    }
    if (!refusal.isEmpty()) {
        Msg::Warning(refusal);
        if (!empty && !CurrentLinked())
            nedtSNO->setFocus();
        return;
    }
    try {
        TKoruQuery q;
        q.Add(S("INSERT INTO \"KORU\".\"D_TAIBYO\" (\"KNO\", \"VERNO\", \"BNO\", \"SNO\", \"SNO1\", \"SNO2\")"));
        q.Add(S("VALUES (:KNO, :VERNO, :BNO, :SNO, :SNO1, :SNO2)"));
        q.ParamInt(S("KNO"), FKNO);
        q.ParamInt(S("VERNO"), FVERNO);
        q.ParamInt(S("BNO"), dbgMei->CurrentValue(S("BNO")).toInt());
        q.ParamInt(S("SNO"), sno);
        q.ParamStr(S("SNO1"), edtSNO1->text().trimmed(), 4);
        q.ParamStr(S("SNO2"), edtSNO2->text().trimmed(), 4);
        q.ExecSQL();
    } catch (const DbError& e) {
        Msg::DbFailure(e);
        return;
    }
    accept();
}
