/*
 * Lists one patient's operations and lets the user edit, delete and print them. The sequence of
 * actions lies in TRecordListBase; the overrides here supply what is particular to operations: the
 * columns, the query, the editor, the question before deleting and the printout.
 */
#include "FrmMntKanopeU.h"
#include "FrmUpdKanopeU.h"
#include "KoruQuery.h"
#include "MsgU.h"
#include "RecordPrintData.h"
#include "RecordPrintU.h"
#include "RecordStore.h"

TFrmMntKanope::TFrmMntKanope(QWidget* parent)
    : TRecordListBase(RecordKinds::Operation(), QStringLiteral("患者手術情報メンテナンス"), parent)
{
    setObjectName(QStringLiteral("FrmMntKanope"));
}

void TFrmMntKanope::ShowFor(QWidget* parent, qint64 id) { ShowRecordList<TFrmMntKanope>(parent, id); }

// Fills aryData for the number now in the box; PrintList composes its pages from that array.
bool TFrmMntKanope::LoadPrintData()
{
    const qint64 id = nedtID->Value();
    return LoadPrintRows<TrecData>(aryData, [id] { return RecordPrintData::Operations(id); });
}

bool TFrmMntKanope::PrintList(TplPrev* target)
{
    // The lambda holds `this`, not a copy of the rows, so it prints what aryData contains when it
    // is called.
    const RecordListPrintout printout{QStringLiteral("手術情報印刷"), QMargins(43, 43, 42, 42),
        [this](TplPrev& p, const RecordListHead& head) { ComposeOperationList(p, head, aryData); }};
    return PrintRecordList(this, nedtID->Value(), printout, target);
}

// The order matters: FlexColumn returns 8, which counted from 0 is COMM, the comment column.
// Inserting a column before it means changing that number too.
QVector<TGridColumn> TFrmMntKanope::Columns() const
{
    return {
        {QStringLiteral("ONO"), QStringLiteral("№"), 32, Qt::AlignRight},
        {QStringLiteral("OPEDTE"), QStringLiteral("実施日"), 100, Qt::AlignLeft},
        {QStringLiteral("OPENM"), QStringLiteral("手術・処置名"), 200, Qt::AlignLeft},
        {QStringLiteral("KCODE"), QStringLiteral("Kコード"), 100, Qt::AlignLeft},
        {QStringLiteral("OPEDR1NM"), QStringLiteral("術者１"), 120, Qt::AlignLeft},
        {QStringLiteral("OPEDR2NM"), QStringLiteral("術者２"), 120, Qt::AlignLeft},
        {QStringLiteral("JYO1NM"), QStringLiteral("助手１"), 120, Qt::AlignLeft},
        {QStringLiteral("JYO2NM"), QStringLiteral("助手２"), 120, Qt::AlignLeft},
        {QStringLiteral("COMM"), QStringLiteral("コメント"), 200, Qt::AlignLeft},
        {QStringLiteral("INSDTM"), QStringLiteral("更新日時"), 150, Qt::AlignLeft, true},
        {QStringLiteral("INSUNM"), QStringLiteral("更新者"), 100, Qt::AlignLeft},
        {QStringLiteral("DELDTM"), QStringLiteral("削除日時"), 150, Qt::AlignLeft, true},
        {QStringLiteral("DELUNM"), QStringLiteral("削除者"), 100, Qt::AlignLeft},
    };
}

TRowSet TFrmMntKanope::ReadList(qint64 id, bool all) { return RecordStore::OperationList(id, all); }

EditorOutcome TFrmMntKanope::RunEditor(qint64 id, const RecordKey& opened, RecordKey& saved)
{
    return RunRecordEditor<TFrmUpdKanope>(this, id, opened, saved);
}

// Names the operation in the question, taken from the displayed row, and passes No as the harmless
// answer.
bool TFrmMntKanope::ConfirmDelete(int row)
{
    return Msg::Question(
        QStringLiteral(
            "削除前に印刷した退院サマリがあった場合、今後の印刷と差異が出てしまいます。\r\n「%1」を削除してよろしいですか？")
            .arg(dbgMei->RowSet().value(row, QStringLiteral("OPENM")).toString()),
        Msg::Harmless::No);
}
