#include "FrmUpdTaiOpeU.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "Session.h"
#include "SummaryGridsU.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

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
    dbgMei->SetColumns({{S("OPEDTE"), S("実施日"), 90, Qt::AlignLeft},
                        {S("OPENM"), S("手術・処置名"), 220, Qt::AlignLeft},
                        {S("KCODE"), S("Kコード"), 60, Qt::AlignLeft},
                        {S("OPEDR1NM"), S("術者１"), 80, Qt::AlignLeft},
                        {S("OPEDR2NM"), S("術者２"), 80, Qt::AlignLeft},
                        {S("JYO1NM"), S("助手１"), 80, Qt::AlignLeft},
                        {S("JYO2NM"), S("助手２"), 80, Qt::AlignLeft},
                        {S("COMM"), S("コメント"), 60, Qt::AlignLeft}});
    dbgMei->FitFixed(7, 22, 60);
    // Operations already on this version are drawn on silver.
    dbgMei->SetMarkRule([](const TRowSet& set, int row) -> std::optional<QColor> {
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
    connect(dbgMei->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmUpdTaiOpe::UpdateInsertButton);
}

void TFrmUpdTaiOpe::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    if (!m_setupDone) {
        m_setupDone = true;
        Setup();
    }
}

void TFrmUpdTaiOpe::Setup()
{
    try {
        const StayDays days = ReadStayDays(FKNO, FVERNO);
        m_admission = days.admission;
        m_end = days.discharge.isEmpty() ? S("23001231") : days.discharge;
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    LoadList();
    dbgMei->setFocus();
}

void TFrmUpdTaiOpe::LoadList()
{
    TRowSet set;
    try {
        TKoruQuery q;
        q.Add(S("SELECT O.\"ONO\", O.\"OPEDTE\", O.\"OPENM\", O.\"KCODE\", O.\"COMM\","));
        q.Add(S(" U1.\"USERNM\" AS \"OPEDR1NM\", U2.\"USERNM\" AS \"OPEDR2NM\","));
        q.Add(S(" J1.\"USERNM\" AS \"JYO1NM\", J2.\"USERNM\" AS \"JYO2NM\", L.\"KNO\", L.\"RNO\""));
        q.Add(S("FROM \"KORU\".\"D_KANOPE\" O"));
        q.Add(S(" LEFT JOIN \"KORU\".\"M_USER\" U1 ON U1.\"USERID\" = O.\"OPEDR1\""));
        q.Add(S(" LEFT JOIN \"KORU\".\"M_USER\" U2 ON U2.\"USERID\" = O.\"OPEDR2\""));
        q.Add(S(" LEFT JOIN \"KORU\".\"M_USER\" J1 ON J1.\"USERID\" = O.\"JYO1\""));
        q.Add(S(" LEFT JOIN \"KORU\".\"M_USER\" J2 ON J2.\"USERID\" = O.\"JYO2\""));
        q.Add(S(" LEFT JOIN \"KORU\".\"D_TAIOPE\" L ON L.\"KNO\" = :KNO AND L.\"VERNO\" = :VERNO"));
        q.Add(S("  AND L.\"ONO\" = O.\"ONO\" AND L.\"DELKBN\" = 0"));
        q.Add(S("WHERE O.\"ID\" = :ID AND O.\"DELKBN\" = 0"));
        if (!cbAll->isChecked()) {
            q.Add(S(" AND TO_CHAR(O.\"OPEDTE\",'YYYYMMDD') BETWEEN :NDTE AND :TDTE"));
            q.ParamStr(S("NDTE"), m_admission, 8);
            q.ParamStr(S("TDTE"), m_end, 8);
        }
        q.Add(S("ORDER BY O.\"OPEDTE\" DESC"));
        q.ParamInt(S("KNO"), FKNO);
        q.ParamInt(S("VERNO"), FVERNO);
        q.ParamInt64(S("ID"), FID);
        q.Open();
        set = q.FetchAll();
    } catch (const DbError& e) {
        set = TRowSet();
        Msg::Error(e.displayText());
    }
    dbgMei->SetRowSet(set);
    dbgMei->ResetSort();
    dbgMei->TitleClick(0);
    UpdateInsertButton();
}

bool TFrmUpdTaiOpe::CurrentLinked() const
{
    return dbgMei->CurrentRow() >= 0 && dbgMei->CurrentValue(S("KNO")).toInt() >= 1;
}

void TFrmUpdTaiOpe::UpdateInsertButton()
{
    bbtnInsert->setEnabled(!CurrentLinked());
}

void TFrmUpdTaiOpe::bbtnInsertClick()
{
    if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0) {
        Msg::Warning(S("この患者で登録されている手術・手技がありません。まずは手術・手技登録を行ってください。"));
        return;
    }
    if (CurrentLinked()) {
        Msg::Warning(S(kAlreadyLinked));
        return;
    }
    int inserted = 0;
    try {
        // The next link number counts removed links too; the insert stores
        // nothing when the operation is linked already (another workstation
        // may have linked it since the list was read), so at most one link
        // per operation is live.
        TKoruQuery q;
        q.Add(S("INSERT INTO \"KORU\".\"D_TAIOPE\" (\"KNO\", \"VERNO\", \"ONO\", \"RNO\", \"DELKBN\","));
        q.Add(S(" \"INSDTM\", \"INSUSERID\")"));
        q.Add(S("SELECT :KNO, :VERNO, :ONO, COALESCE(MAX(A.\"RNO\"), 0) + 1, 0,"));
        q.Add(S(" DATE_TRUNC('second',NOW()), :INSUSERID"));
        q.Add(S("FROM \"KORU\".\"D_TAIOPE\" A"));
        q.Add(S("WHERE A.\"KNO\" = :WKNO AND A.\"VERNO\" = :WVERNO AND A.\"ONO\" = :WONO"));
        q.Add(S("HAVING COUNT(CASE WHEN A.\"DELKBN\" = 0 THEN 1 END) = 0"));
        const int ono = dbgMei->CurrentValue(S("ONO")).toInt();
        q.ParamInt(S("KNO"), FKNO);
        q.ParamInt(S("VERNO"), FVERNO);
        q.ParamInt(S("ONO"), ono);
        q.ParamStr(S("INSUSERID"), G().login.userId, 24);
        q.ParamInt(S("WKNO"), FKNO);
        q.ParamInt(S("WVERNO"), FVERNO);
        q.ParamInt(S("WONO"), ono);
        inserted = q.ExecSQL();
    } catch (const DbError& e) {
        Msg::DbFailure(e);
        return;
    }
    if (inserted == 0) {
        Msg::Warning(S(kAlreadyLinked));
        LoadList();
        return;
    }
    accept();
}
