#include "FrmMntKanbyoU.h"
#include "DbError.h"
#include "FrmUpdKanbyoU.h"
#include "KoruQuery.h"
#include "MsgU.h"
#include "Onset.h"
#include "RecordListSql.h"
#include "RecordPrintData.h"
#include "RecordPrintU.h"

TFrmMntKanbyo::TFrmMntKanbyo(QWidget* parent)
    : TRecordListBase(RecordKinds::Disease(), QStringLiteral("患者病名メンテナンス"), parent)
{
    setObjectName(QStringLiteral("FrmMntKanbyo"));
}

void TFrmMntKanbyo::ShowFor(QWidget* parent, qint64 id)
{
    ShowRecordList<TFrmMntKanbyo>(parent, id);
}

bool TFrmMntKanbyo::LoadPrintData()
{
    const qint64 id = nedtID->Value();
    return LoadPrintRows<TrecData>(aryData, [id] { return RecordPrintData::Diseases(id); });
}

bool TFrmMntKanbyo::PrintList(TplPrev* target)
{
    const RecordListPrintout printout{QStringLiteral("患者病名印刷"), QMargins(51, 51, 50, 50),
                                      [this](TplPrev& p, const RecordListHead& head) { ComposeDiseaseList(p, head, aryData); }};
    return PrintRecordList(this, nedtID->Value(), printout, target);
}

QVector<TGridColumn> TFrmMntKanbyo::Columns() const
{
    return {
        {QStringLiteral("BNO"), QStringLiteral("№"), 32, Qt::AlignRight},
        {QStringLiteral("ADDDTE"), QStringLiteral("登録日"), 100, Qt::AlignLeft},
        {QStringLiteral("BKNO"), QStringLiteral("病名管理番号"), 100, Qt::AlignLeft},
        {QStringLiteral("ICD102013"), QStringLiteral("ICD10"), 100, Qt::AlignLeft},
        {QStringLiteral("BYONM"), QStringLiteral("病名"), 200, Qt::AlignLeft},
        {QStringLiteral("DISTKBNN"), QStringLiteral("疑い"), 60, Qt::AlignHCenter},
        {QStringLiteral("HJIKINM"), QStringLiteral("発生時期"), 120, Qt::AlignLeft},
        {QStringLiteral("ENDDTEN"), QStringLiteral("終了日"), 120, Qt::AlignLeft},
        {QStringLiteral("TENKIN"), QStringLiteral("転帰"), 86, Qt::AlignHCenter},
        {QStringLiteral("BIKO"), QStringLiteral("備考"), 60, Qt::AlignLeft},
        {QStringLiteral("INSDTM"), QStringLiteral("更新日時"), 144, Qt::AlignLeft, true},
        {QStringLiteral("INSUNM"), QStringLiteral("更新者"), 120, Qt::AlignLeft},
        {QStringLiteral("DELDTM"), QStringLiteral("削除日時"), 144, Qt::AlignLeft, true},
        {QStringLiteral("DELUNM"), QStringLiteral("削除者"), 120, Qt::AlignLeft},
    };
}

void TFrmMntKanbyo::BuildListQuery(TKoruQuery& q, qint64 id, bool all)
{
    q.Add(QStringLiteral("SELECT K.\"ID\", K.\"BNO\", K.\"RNO\", K.\"ADDDTE\", K.\"BKNO\", K.\"DISTKBN\", K.\"BYONM\","));
    q.Add(QStringLiteral(" K.\"HJIKI\", K.\"ENDDTE\", K.\"TENKI\", K.\"BIKO\", K.\"DELKBN\", K.\"BYOCD\","));
    q.Add(QStringLiteral(" K.\"INSUSERID\", K.\"DELUSERID\", N.\"ICD102013\","));
    q.Add(QStringLiteral(" %1, %2,").arg(RecordListSql::Stamp(QStringLiteral("K.\"INSDTM\""), QStringLiteral("INSDTM")),
                                        RecordListSql::Stamp(QStringLiteral("K.\"DELDTM\""), QStringLiteral("DELDTM"))));
    q.Add(QStringLiteral(" %1 AS \"SKEY\",").arg(RecordHistory::SKeySql(QStringLiteral("K.\"BNO\""), QStringLiteral("K.\"RNO\""))));
    q.Add(QStringLiteral(" %1,").arg(RecordListSql::UserNames()));
    q.Add(QStringLiteral(" CAST(CASE K.\"TENKI\" WHEN 1 THEN '軽快' WHEN 2 THEN '不変' WHEN 3 THEN '悪化'"));
    q.Add(QStringLiteral("  WHEN 4 THEN '死亡' ELSE '' END AS VARCHAR(2)) AS \"TENKIN\","));
    q.Add(QStringLiteral(" %1 AS \"HJIKINM\",").arg(Onset::TextSql(QStringLiteral("K.\"HJIKI\""))));
    q.Add(QStringLiteral(" CASE WHEN K.\"DISTKBN\" = 1 THEN '疑い' ELSE '' END AS \"DISTKBNN\","));
    q.Add(QStringLiteral(" CAST(CASE WHEN COALESCE(TO_CHAR(K.\"ENDDTE\", 'YYYYMMDD'), '') < '19000101' THEN ''"));
    q.Add(QStringLiteral("  ELSE TO_CHAR(K.\"ENDDTE\", 'YYYY/MM/DD') END AS VARCHAR(10)) AS \"ENDDTEN\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"D_KANBYO\" K"));
    q.Add(QStringLiteral("LEFT JOIN \"KORU\".\"M_NMAIN\" N ON N.\"BKNO\" = K.\"BKNO\""));
    q.Add(RecordListSql::UserJoins(QStringLiteral("K")));
    q.Add(QStringLiteral("WHERE K.\"ID\" = :ID"));
    if (!all)
        q.Add(QStringLiteral("AND K.\"DELKBN\" = 0"));
    q.Add(QStringLiteral("ORDER BY K.\"BNO\", K.\"RNO\""));
    q.ParamInt64(QStringLiteral("ID"), id);
}

EditorOutcome TFrmMntKanbyo::RunEditor(qint64 id, const RecordKey& opened, RecordKey& saved)
{
    return RunRecordEditor<TFrmUpdKanbyo>(this, id, opened, saved);
}

bool TFrmMntKanbyo::IsUsedBySummary(qint64 id, int bno, int& kno)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT B.\"KNO\" FROM \"KORU\".\"D_TAIBYO\" B"));
    q.Add(QStringLiteral("WHERE B.\"BNO\" = :BNO"));
    q.Add(QStringLiteral(" AND B.\"KNO\" IN (SELECT T.\"KNO\" FROM \"KORU\".\"D_TAIYOU\" T WHERE T.\"ID\" = :ID)"));
    q.Add(QStringLiteral("ORDER BY B.\"KNO\""));
    q.ParamInt(QStringLiteral("BNO"), bno);
    q.ParamInt64(QStringLiteral("ID"), id);
    q.Open();
    kno = q.Eof() ? 0 : q.AsInteger(QStringLiteral("KNO"));
    return !q.Eof();
}

bool TFrmMntKanbyo::ConfirmDelete(int row)
{
    const TRowSet& s = dbgMei->RowSet();
    int kno = 0;
    bool used = false;
    try {
        used = IsUsedBySummary(s.value(row, QStringLiteral("ID")).toLongLong(), s.value(row, QStringLiteral("BNO")).toInt(), kno);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return false;
    }
    if (used) {
        Msg::Warning(QStringLiteral("本病名を使用して作成した退院サマリがあるため削除できません[管理番号:%1]").arg(kno));
        return false;
    }
    return Msg::Question(QStringLiteral("「%1」を削除してよろしいですか？").arg(s.value(row, QStringLiteral("BYONM")).toString()), Msg::Harmless::No);
}
