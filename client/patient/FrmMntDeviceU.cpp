/*
 * Supplies the device version of the list form built on TRecordListBase: its columns, query,
 * editor, printout and delete question. Printing takes two steps that share aryData: LoadPrintData
 * fills it for the patient in nedtID, and PrintList composes the page from it.
 */
#include "FrmMntDeviceU.h"
#include "FrmUpdDeviceU.h"
#include "KoruQuery.h"
#include "MsgU.h"
#include "RecordPrintData.h"
#include "RecordPrintU.h"
#include "RecordStore.h"

TFrmMntDevice::TFrmMntDevice(QWidget* parent)
    : TRecordListBase(RecordKinds::Device(), QStringLiteral("患者デバイスメンテナンス"), parent)
{
    setObjectName(QStringLiteral("FrmMntDevice"));
}

void TFrmMntDevice::ShowFor(QWidget* parent, qint64 id) { ShowRecordList<TFrmMntDevice>(parent, id); }

bool TFrmMntDevice::LoadPrintData()
{
    const qint64 id = nedtID->Value();
    // The rows go into aryData, which stays with the form because PrintList reads it later.
    return LoadPrintRows<TrecData>(aryData, [id] { return RecordPrintData::Devices(id); });
}

bool TFrmMntDevice::PrintList(TplPrev* target)
{
    // aryData is read when the lambda runs, so it must still hold the rows of the patient whose id
    // is passed below.
    const RecordListPrintout printout{QStringLiteral("デバイス印刷"), QMargins(43, 43, 42, 42),
        [this](TplPrev& p, const RecordListHead& head) { ComposeDeviceList(p, head, aryData); }};
    return PrintRecordList(this, nedtID->Value(), printout, target);
}

QVector<TGridColumn> TFrmMntDevice::Columns() const
{
    // The first text of each entry is the field name in the row set; ConfirmDelete looks up DEVICE
    // by the same name.
    return {
        {QStringLiteral("RNO"), QStringLiteral("№"), 32, Qt::AlignRight},
        {QStringLiteral("ADDDTE"), QStringLiteral("登録日"), 100, Qt::AlignLeft},
        {QStringLiteral("DEVICE"), QStringLiteral("デバイス"), 200, Qt::AlignLeft},
        {QStringLiteral("COMM"), QStringLiteral("コメント"), 200, Qt::AlignLeft},
        {QStringLiteral("INSDTM"), QStringLiteral("更新日時"), 144, Qt::AlignLeft, true},
        {QStringLiteral("INSUNM"), QStringLiteral("更新者"), 120, Qt::AlignLeft},
        {QStringLiteral("DELDTM"), QStringLiteral("削除日時"), 144, Qt::AlignLeft, true},
        {QStringLiteral("DELUNM"), QStringLiteral("削除者"), 120, Qt::AlignLeft},
    };
}

TRowSet TFrmMntDevice::ReadList(qint64 id, bool all) { return RecordStore::DeviceList(id, all); }

EditorOutcome TFrmMntDevice::RunEditor(qint64 id, const RecordKey& opened, RecordKey& saved)
{
    return RunRecordEditor<TFrmUpdDevice>(this, id, opened, saved);
}

bool TFrmMntDevice::ConfirmDelete(int row)
{
    // Unlike the disease list, nothing is looked up first: the question itself carries the warning
    // about summaries already printed.
    return Msg::Question(
        QStringLiteral(
            "削除前に印刷した退院サマリがあった場合、今後の印刷と差異が出てしまいます。\r\n「%1」を削除してよろしいですか？")
            .arg(dbgMei->RowSet().value(row, QStringLiteral("DEVICE")).toString()),
        Msg::Harmless::No);
}
