/*
 * Shows a patient's diseases in the list form shared through TRecordListBase, with their own
 * columns, query, editor and printout. Deleting is stricter than a plain question: ConfirmDelete
 * first asks IsUsedBySummary whether a discharge summary uses the disease and refuses if so.
 * LoadPrintData and PrintList share aryData, the first filling it and the second composing the
 * page from it.
 */
#include "FrmMntKanbyoU.h"
#include "DbError.h"
#include "FrmUpdKanbyoU.h"
#include "KoruQuery.h"
#include "MsgU.h"
#include "Onset.h"
#include "RecordPrintData.h"
#include "RecordPrintU.h"
#include "RecordStore.h"

TFrmMntKanbyo::TFrmMntKanbyo(QWidget* parent)
    : TRecordListBase(RecordKinds::Disease(), QStringLiteral("患者病名メンテナンス"), parent)
{
    setObjectName(QStringLiteral("FrmMntKanbyo"));
}

void TFrmMntKanbyo::ShowFor(QWidget* parent, qint64 id) { ShowRecordList<TFrmMntKanbyo>(parent, id); }

bool TFrmMntKanbyo::LoadPrintData()
{
    const qint64 id = nedtID->Value();
    // Fills the rows that PrintList composes; the patient is the one whose number is in nedtID at
    // this moment.
    return LoadPrintRows<TrecData>(aryData, [id] { return RecordPrintData::Diseases(id); });
}

bool TFrmMntKanbyo::PrintList(TplPrev* target)
{
    // The form is captured by pointer and the rows are not copied, so aryData must not be emptied
    // before the page is composed.
    const RecordListPrintout printout{QStringLiteral("患者病名印刷"), QMargins(51, 51, 50, 50),
        [this](TplPrev& p, const RecordListHead& head) { ComposeDiseaseList(p, head, aryData); }};
    return PrintRecordList(this, nedtID->Value(), printout, target);
}

QVector<TGridColumn> TFrmMntKanbyo::Columns() const
{
    // The remarks column, BIKO, is at position 9 counted from 0, the number FlexColumn returns in
    // the header; the two have to change together.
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

TRowSet TFrmMntKanbyo::ReadList(qint64 id, bool all) { return RecordStore::DiseaseList(id, all); }

EditorOutcome TFrmMntKanbyo::RunEditor(qint64 id, const RecordKey& opened, RecordKey& saved)
{
    return RunRecordEditor<TFrmUpdKanbyo>(this, id, opened, saved);
}

bool TFrmMntKanbyo::IsUsedBySummary(qint64 id, int bno, int& kno)
{
    // 0 stands for "no summary", so `kno` is written in both cases: a result of 12 returns true
    // with kno 12, and 0 returns false with kno 0.
    kno = RecordStore::SummaryNamingDisease(id, bno);
    return kno != 0;
}

// The usage check comes before the question, so the user is not asked to confirm a deletion that
// would then be refused.
bool TFrmMntKanbyo::ConfirmDelete(int row)
{
    const TRowSet& s = dbgMei->RowSet();
    int kno = 0;
    bool used = false;
    try {
        // Patient and disease numbers come from the row itself, so the check concerns exactly the
        // record to be deleted.
        used = IsUsedBySummary(s.value(row, QStringLiteral("ID")).toLongLong(), s.value(row, QStringLiteral("BNO")).toInt(), kno);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        // When the check cannot be made, the deletion is refused, since a summary might still use
        // the disease.
        return false;
    }
    if (used) {
        // The number of the summary found is shown so that the user can look it up.
        Msg::Warning(QStringLiteral("本病名を使用して作成した退院サマリがあるため削除できません[管理番号:%1]").arg(kno));
        return false;
    }
    return Msg::Question(QStringLiteral("「%1」を削除してよろしいですか？").arg(s.value(row, QStringLiteral("BYONM")).toString()),
        Msg::Harmless::No);
}
