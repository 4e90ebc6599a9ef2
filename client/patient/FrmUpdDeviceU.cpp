/*
 * Edits one device record of a patient: date, device name and comment. The base class drives the
 * window through the overrides here. FillDefaults or ReadRecord sets the inputs, and Shown
 * collects them again for both CheckInput and InsertRow, so what is checked and what is stored are
 * built the same way. Supersede is not overridden, unlike in the allergy window.
 */
#include "FrmUpdDeviceU.h"
#include "CommonU.h"
#include "DbError.h"
#include "InputFindingsView.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "RecordChecks.h"
#include "RecordFrame.h"
#include "RecordStore.h"
#include "Session.h"
#include "TextTrim.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>

TFrmUpdDevice::TFrmUpdDevice(QWidget* parent)
    : TRecordEditBase(RecordKinds::Device(), QStringLiteral("患者デバイス情報登録"), parent)
{
    setObjectName(QStringLiteral("FrmUpdDevice"));
    resize(626, 324);
    dtpADDDTE = LongDateEdit(this, "dtpADDDTE", QStringLiteral("登録日を入力してください。"));
    edtDEVICE = TextEdit(this, "edtDEVICE", 50, QStringLiteral("デバイス名称を入力してください。"));
    edtCOMM = TextEdit(this, "edtCOMM", 50, QStringLiteral("コメントがあれば入力してください。"));
    QGridLayout* g = Inputs();
    g->addWidget(Caption(QStringLiteral("装着日")), 0, 0);
    auto* r0 = new QHBoxLayout;
    r0->addWidget(dtpADDDTE);
    r0->addStretch(1);
    g->addLayout(r0, 0, 1);
    g->addWidget(Caption(QStringLiteral("デバイス")), 1, 0);
    g->addWidget(edtDEVICE, 1, 1);
    g->addWidget(Caption(QStringLiteral("コメント")), 2, 0);
    g->addWidget(edtCOMM, 2, 1);
}

QWidget* TFrmUpdDevice::FirstInput() const { return dtpADDDTE; }

// The keys are column names, the values the captions the user sees beside the inputs.
FieldLabels TFrmUpdDevice::Labels() const { return {{"DEVICE", "デバイス"}, {"COMM", "コメント"}}; }

void TFrmUpdDevice::FillDefaults()
{
    dtpADDDTE->SetDate(ServerToday());
    edtDEVICE->clear();
    edtCOMM->clear();
}

bool TFrmUpdDevice::ReadRecord()
{
    const std::optional<DeviceRecord> r = RecordStore::ReadDevice(FID, FRNO);
    // Without a record the inputs keep their contents and the caller learns of it by false.
    if (!r)
        return false;
    dtpADDDTE->SetDate(r->adddte);
    edtDEVICE->setText(r->device);
    edtCOMM->setText(r->comm);
    return true;
}

// Filled by position: date, device, comment. The last two are both text, so swapping them would
// still compile.
DeviceRecord TFrmUpdDevice::Shown() const { return {dtpADDDTE->Date(), edtDEVICE->text(), edtCOMM->text()}; }

bool TFrmUpdDevice::CheckInput()
{
    using F = RecordChecks::DeviceField;
    // Only the device name has an input to point to; other fields give a null pointer.
    return RunInputCheck([this] { return RecordChecks::Device(FID, FRNO, Shown()); },
        [this](F f) -> QWidget* { return f == F::Device ? edtDEVICE : nullptr; });
}

void TFrmUpdDevice::InsertRow(qint64 id, const RecordKey& key) { RecordStore::InsertDevice(id, key, Shown()); }
