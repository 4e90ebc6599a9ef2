#include "FrmUpdDeviceU.h"
#include "CommonU.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "RecordFrame.h"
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

QWidget* TFrmUpdDevice::FirstInput() const
{
    return dtpADDDTE;
}

FieldLabels TFrmUpdDevice::Labels() const
{
    return {{"DEVICE", "デバイス"}, {"COMM", "コメント"}};
}

void TFrmUpdDevice::FillDefaults()
{
    dtpADDDTE->SetDate(ServerToday());
    edtDEVICE->clear();
    edtCOMM->clear();
}

bool TFrmUpdDevice::ReadRecord()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"ADDDTE\", \"DEVICE\", \"COMM\" FROM \"KORU\".\"M_DEVICE\""));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"RNO\" = :RNO"));
    q.ParamInt64(QStringLiteral("ID"), FID);
    q.ParamInt(QStringLiteral("RNO"), FRNO);
    q.Open();
    if (q.Eof())
        return false;
    dtpADDDTE->SetDate(q.AsDate(QStringLiteral("ADDDTE")));
    edtDEVICE->setText(q.AsString(QStringLiteral("DEVICE")));
    edtCOMM->setText(q.AsString(QStringLiteral("COMM")));
    return true;
}

bool TFrmUpdDevice::IsUnchanged()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"ADDDTE\", \"DEVICE\", \"COMM\" FROM \"KORU\".\"M_DEVICE\""));
    q.Add(QStringLiteral("WHERE \"ID\" = :ID AND \"RNO\" = :RNO"));
    q.ParamInt64(QStringLiteral("ID"), FID);
    q.ParamInt(QStringLiteral("RNO"), FRNO);
    q.Open();
    if (q.Eof())
        return false;
    return dtpADDDTE->Date() == q.AsDate(QStringLiteral("ADDDTE"))
        && edtDEVICE->text() == q.AsString(QStringLiteral("DEVICE"))
        && edtCOMM->text() == q.AsString(QStringLiteral("COMM"));
}

bool TFrmUpdDevice::CheckInput()
{
    if (FRNO > 0) {
        try {
            if (IsUnchanged()) {
                ShowNoChange();
                return false;
            }
        } catch (const DbError& e) {
            Msg::Error(e.displayText());
            return false;
        }
    }
    if (edtDEVICE->text().isEmpty()) {
        Msg::Warning(QStringLiteral("デバイス未入力です。"));
        edtDEVICE->setFocus();
        return false;
    }
    return true;
}

void TFrmUpdDevice::InsertRow(qint64 id, const RecordKey& key)
{
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_DEVICE\" (\"ID\", \"RNO\", \"ADDDTE\", \"DEVICE\", \"COMM\", \"DELKBN\","));
    q.Add(QStringLiteral(" \"INSDTM\", \"INSUSERID\")"));
    q.Add(QStringLiteral("VALUES (:ID, :RNO, TO_TIMESTAMP(:ADDDTE, 'YYYYMMDD'), :DEVICE, :COMM, 0,"));
    q.Add(QStringLiteral(" DATE_TRUNC('second', NOW()), :INSUSERID)"));
    q.ParamInt64(QStringLiteral("ID"), id);
    q.ParamInt(QStringLiteral("RNO"), key.rno);
    q.ParamDate(QStringLiteral("ADDDTE"), dtpADDDTE->Date());
    q.ParamStr(QStringLiteral("DEVICE"), TrimLeading(edtDEVICE->text()), 100);
    q.ParamStr(QStringLiteral("COMM"), TrimLeading(edtCOMM->text()), 100);
    q.ParamStr(QStringLiteral("INSUSERID"), G().login.userId, 24);
    q.ExecSQL();
}
