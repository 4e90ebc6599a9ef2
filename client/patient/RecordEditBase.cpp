/*
 * Implements the frame the record edit windows share. The first show loads the record through the
 * kind's ReadRecord or FillDefaults and then the patient header. The save button runs CheckInput,
 * then SaveRecord, and closes the window only when both succeed. FID, FRNO and the kind's number
 * must be set before the window is shown, as they decide what is loaded and which row a save
 * replaces.
 */
#include "RecordEditBase.h"
#include "DbError.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "RecordHeader.h"
#include "TransactionGuard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// The kind is kept by reference, so it must outlive the window.
TRecordEditBase::TRecordEditBase(const RecordKind& kind, const QString& title, QWidget* parent) : TFrmOBase(parent), m_kind(kind)
{
    slblTitle = CaptionLabel(title, this);
    slblTitle->setObjectName(QStringLiteral("slblTitle"));
    slblTitle->setMinimumHeight(28);
    Body()->addWidget(slblTitle);

    auto* head = new QGridLayout;
    lblID = ValueLabel(this, "lblID", 110);
    lblID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblKNJKANA = ValueLabel(this, "lblKNJKANA");
    lblKNJNAME = ValueLabel(this, "lblKNJNAME");
    lblSEX = ValueLabel(this, "lblSEX", 50);
    lblBIRTH = ValueLabel(this, "lblBIRTH", 190);
    lblAGE = ValueLabel(this, "lblAGE", 40);
    lblAGE->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    head->addWidget(Caption(QStringLiteral("患者ID")), 0, 0);
    head->addWidget(lblID, 0, 1);
    head->addWidget(lblKNJKANA, 0, 2, 1, 3);
    head->addWidget(lblKNJNAME, 1, 1, 1, 2);
    head->addWidget(lblSEX, 1, 3);
    auto* age = new QHBoxLayout;
    age->addWidget(lblBIRTH, 1);
    age->addWidget(lblAGE);
    age->addWidget(new QLabel(QStringLiteral("才"), this));
    head->addLayout(age, 1, 4);
    head->setColumnStretch(4, 1);
    Body()->addLayout(head);

    m_inputs = new QGridLayout;
    m_inputs->setColumnStretch(1, 1);
    Body()->addLayout(m_inputs);
    Body()->addStretch(1);

    auto* cmd = new QHBoxLayout;
    bbtnInsert = CommandButton(this, "bbtnInsert", QStringLiteral("　登　録"), QStringLiteral("登録します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    cmd->addStretch(1);
    cmd->addWidget(bbtnInsert);
    cmd->addWidget(bbtnClose);
    Body()->addLayout(cmd);

    connect(bbtnInsert, &QPushButton::clicked, this, &TRecordEditBase::bbtnInsertClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
}

QWidget* TRecordEditBase::Caption(const QString& text)
{
    auto* l = CaptionLabel(text, this);
    l->setMinimumWidth(110);
    return l;
}

void TRecordEditBase::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    // A window also gets a show event when it is restored after being minimised; loading again
    // then would overwrite what the user has typed.
    if (!m_loaded) {
        m_loaded = true;
        LoadRecord();
    }
}

void TRecordEditBase::LoadRecord()
{
    // FRNO 0 means a new record, so the button reads "登録"; any other value means a change and it
    // reads "修正".
    bbtnInsert->setText(FRNO != 0 ? QStringLiteral("　修　正") : QStringLiteral("　登　録"));
    lblID->setText(QString::number(FID));
    // The defaults of a new record take today's date from the server: a
    // failure there is shown as one in reading the record is.
    try {
        // ReadRecord is called for new records too; its false result is what leads to the
        // defaults.
        if (!ReadRecord())
            FillDefaults();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    ShowPatient();
    if (QWidget* w = FirstInput())
        w->setFocus();
}

void TRecordEditBase::ShowPatient()
{
    RecordPatientHeader h;
    try {
        h = RecordHeader::Read(FID);
    } catch (const DbError& e) {
        // After a failed read the labels below are filled from the untouched header, so no other
        // patient's data stays on screen.
        Msg::Error(e.displayText());
    }
    lblKNJKANA->setText(h.kana);
    lblKNJNAME->setText(h.name);
    lblSEX->setText(h.found ? h.sex : QString());
    lblBIRTH->setText(h.birth);
    lblAGE->setText(h.age);
}

bool TRecordEditBase::SaveRecord()
{
    // A kind without a number of its own saves with 0 in its place.
    RecordKey key{NumberField() ? *NumberField() : 0, FRNO};
    RecordHistory::SaveSteps steps;
    // The steps only wrap the virtual methods; SaveVersion decides when they run and hands the
    // insert step the key to store.
    steps.supersede = [this](qint64 id) { Supersede(id); };
    steps.insert = [this](qint64 id, const RecordKey& k) { InsertRow(id, k); };
    // Every message comes after SaveVersion returned: its transaction is
    // committed or rolled back by then.
    RecordHistory::SaveResult result;
    try {
        result = RecordHistory::SaveVersion(m_kind, FID, key, steps);
    } catch (const TransactionBusy&) {
        Msg::Warning(TransactionBusy::Text());
        return false;
    } catch (const DbError& e) {
        Msg::DbFailure(e, Labels());
        return false;
    }
    if (result == RecordHistory::SaveResult::Stale) {
        // The window stays open after this refusal. The flag lets RunRecordEditor tell the caller,
        // once the window is closed unsaved, that its list is out of date.
        m_refusedAsChanged = true;
        Msg::Warning(RecordHistory::StaleSaveMessage());
        return false;
    }
    // The numbers are taken over only after success, so after a failed save the window still
    // refers to the row it opened and the user can try again.
    if (int* n = NumberField())
        *n = key.number;
    FRNO = key.rno;
    return true;
}

void TRecordEditBase::bbtnInsertClick()
{
    // Either failure returns with the window open and the inputs kept. accept() is what
    // RunRecordEditor sees as a save.
    if (!CheckInput())
        return;
    if (!SaveRecord())
        return;
    accept();
}
