/*
 * Lets the user pick an earlier summary version to copy from and tick which of its texts to take.
 * The patient number drives the window: when the first show, typing or the patient search sets it,
 * the header labels are refreshed and then the list. The 削除済/旧Version box reloads the list alone.
 * FID and FKNO must hold their values before the first show, which uses both. OK leaves the chosen
 * version in FCopyKNO and FCopyVERNO, and Flags tells which texts are ticked.
 */
#include "FrmSelOldCopyU.h"
#include "CommonU.h"
#include "DbError.h"
#include "EditorServicesU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PatientRecord.h"
#include "RecordHeader.h"
#include "SummaryCopy.h"
#include "SummaryListColoursU.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// An item that is not offered is created unticked and hidden, so the user cannot turn it on, yet
// its pointer stays valid. The box must already have a layout, because it is used here without a
// check.
QCheckBox* copyItem(QGroupBox* box, const char* name, const QString& caption, bool offered)
{
    auto* c = new QCheckBox(caption, box);
    c->setObjectName(QLatin1String(name));
    c->setChecked(offered);
    c->setVisible(offered);
    box->layout()->addWidget(c);
    return c;
}
}

TFrmSelOldCopy::TFrmSelOldCopy(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmSelOldCopy"));
    setWindowFlags(Qt::Window);
    resize(1100, 600);

    auto* top = new QHBoxLayout;
    auto* capId = CaptionLabel(QStringLiteral("患者ID"), this);
    capId->setMinimumWidth(70);
    nedtID = new TNumberEdit(this);
    nedtID->setObjectName(QStringLiteral("nedtID"));
    nedtID->setToolTip(QStringLiteral("患者IDを指定します。"));
    nedtID->SetMaximum(kMaxPatientId);
    nedtID->setFixedWidth(110);
    UseFocusColour(nedtID);
    bbtnIdSrc
        = CommandButton(this, "bbtnIdSrc", QStringLiteral("患者検索"), QStringLiteral("患者検索する場合使用してください。"));
    // Looked up once, while the window is built: a search service registered later does not enable
    // the button of a window that already exists.
    bbtnIdSrc->setEnabled(bool(EditorServices().searchPatient));
    lblKNJKANA = ValueLabel(this, "lblKNJKANA", 160);
    lblKNJNAME = ValueLabel(this, "lblKNJNAME", 160);
    lblSEX = ValueLabel(this, "lblSEX", 50);
    lblAGE = ValueLabel(this, "lblAGE", 40);
    lblAGE->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblBIRTH = ValueLabel(this, "lblBIRTH", 190);
    top->addWidget(capId);
    top->addWidget(nedtID);
    top->addWidget(bbtnIdSrc);
    top->addSpacing(10);
    top->addWidget(lblKNJKANA);
    top->addWidget(lblKNJNAME);
    top->addWidget(lblSEX);
    top->addWidget(lblAGE);
    top->addWidget(new QLabel(QStringLiteral("才"), this));
    top->addWidget(lblBIRTH);
    top->addStretch(1);
    Body()->addLayout(top);

    cbDispDel = new QCheckBox(QStringLiteral("削除済/旧Versionも表示"), this);
    cbDispDel->setObjectName(QStringLiteral("cbDispDel"));
    Body()->addWidget(cbDispDel);

    dbgMei = new TKoruGrid(this);
    dbgMei->SetColumns({
        {QStringLiteral("KNO"), QStringLiteral("№"), 48, Qt::AlignRight},
        {QStringLiteral("VERNO"), QStringLiteral("Ver"), 32, Qt::AlignRight},
        {QStringLiteral("NDTE"), QStringLiteral("入院日"), 100, Qt::AlignLeft},
        {QStringLiteral("TDTE"), QStringLiteral("退院日"), 100, Qt::AlignLeft},
        {QStringLiteral("KANM"), QStringLiteral("診療科"), 80, Qt::AlignLeft},
        {QStringLiteral("NSYUNM"), QStringLiteral("入院種別"), 48, Qt::AlignLeft},
        {QStringLiteral("NYURIYU"), QStringLiteral("主訴・入院理由"), 120, Qt::AlignLeft},
        {QStringLiteral("NYUBEFKEIKA"), QStringLiteral("入院までの経過"), 100, Qt::AlignLeft},
        {QStringLiteral("SYUDRNM"), QStringLiteral("主治医"), 80, Qt::AlignLeft},
        {QStringLiteral("WMK"), QStringLiteral("記載"), 32, Qt::AlignHCenter},
        {QStringLiteral("SMK"), QStringLiteral("承認"), 32, Qt::AlignHCenter},
        {QStringLiteral("KMK"), QStringLiteral("完了"), 32, Qt::AlignHCenter},
    });
    dbgMei->FitFixed(7, 46, 100);
    SetSummaryRowColours(dbgMei);
    Body()->addWidget(dbgMei, 1);

    gbCopy = new QGroupBox(QStringLiteral("複写項目"), this);
    gbCopy->setObjectName(QStringLiteral("gbCopy"));
    gbCopy->setLayout(new QHBoxLayout);
    cbNBEF = copyItem(gbCopy, "cbNBEF", QStringLiteral("入院までの経過"), true);
    cbNKEI = copyItem(gbCopy, "cbNKEI", QStringLiteral("入院経過"), true);
    cbTJOU = copyItem(gbCopy, "cbTJOU", QStringLiteral("退院時状況"), true);
    cbTYAKU = copyItem(gbCopy, "cbTYAKU", QStringLiteral("退院時投薬"), true);
    cbTHOU = copyItem(gbCopy, "cbTHOU", QStringLiteral("退院時方針"), true);
    // Diagnoses and procedures belong to a version's links, not its texts:
    // the copy leaves them alone.
    cbBYO = copyItem(gbCopy, "cbBYO", QStringLiteral("退院時診断"), false);
    cbOPE = copyItem(gbCopy, "cbOPE", QStringLiteral("手術・手技"), false);
    // layout() returns the plain QLayout, which has no addStretch, so an expanding spacer keeps
    // the check boxes to the left. The layout owns it.
    gbCopy->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding));

    auto* cmd = new QHBoxLayout;
    bbtnOk = CommandButton(this, "bbtnOk", QStringLiteral("OK"));
    bbtnCancel = CommandButton(this, "bbtnCancel", QStringLiteral("キャンセル"));
    cmd->addWidget(gbCopy, 1);
    cmd->addWidget(bbtnOk);
    cmd->addWidget(bbtnCancel);
    Body()->addLayout(cmd);

    // Leaving the number field reloads only when the number changed, so that
    // a click on the list keeps the row the user chose.
    connect(nedtID, &QLineEdit::editingFinished, this, [this] {
        // Return raises this signal, and losing the focus can raise it again. With 1200 listed,
        // typing 1201 and Return reloads and makes m_listedId 1201; the focus loss after it finds
        // both equal and reads nothing.
        if (nedtID->Value() == m_listedId)
            return;
        ShowPatient();
        LoadList();
    });
    connect(bbtnIdSrc, &QPushButton::clicked, this, &TFrmSelOldCopy::bbtnIdSrcClick);
    connect(cbDispDel, &QCheckBox::toggled, this, &TFrmSelOldCopy::LoadList);
    connect(bbtnOk, &QPushButton::clicked, this, &TFrmSelOldCopy::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The number field is a child widget, deleted by the base class only after this body has run, so
// the connection can still be cut here. The null signal and method drop every connection from the
// field to this window, the lambda included.
TFrmSelOldCopy::~TFrmSelOldCopy()
{
    // Closing takes the focus from the number field; the window must not
    // read anything for that while it is being destroyed.
    disconnect(nedtID, nullptr, this, nullptr);
}

void TFrmSelOldCopy::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    // Showing the window again keeps the patient and the row reached so far, and does not go back
    // to FID.
    if (m_shown)
        return;
    m_shown = true;
    dbgMei->ResetSort();
    // Comes before the two calls below because both read the number from the field, not from FID.
    nedtID->SetValue(FID);
    ShowPatient();
    LoadList();
}

SummaryTextFlags TFrmSelOldCopy::Flags() const
{
    // Filled by position, so the order must match the members of SummaryTextFlags; two swapped
    // boxes would still compile and copy the wrong text. With only 入院経過 ticked the result is
    // {false, true, false, false, false}.
    return {cbNBEF->isChecked(), cbNKEI->isChecked(), cbTJOU->isChecked(), cbTYAKU->isChecked(), cbTHOU->isChecked()};
}

void TFrmSelOldCopy::ShowPatient()
{
    // After a read error the labels are set from this default header, so they do not go on showing
    // the patient before.
    RecordPatientHeader h;
    try {
        h = RecordHeader::Read(nedtID->Value(), ServerToday());
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    lblKNJKANA->setText(h.kana);
    lblKNJNAME->setText(h.name);
    lblSEX->setText(h.found ? h.sex : QString());
    lblAGE->setText(h.age);
    lblBIRTH->setText(h.birth);
}

void TFrmSelOldCopy::LoadList()
{
    // Recorded before the read and also used for it, so the number compared when the field is left
    // is the one this list was asked for, even when no rows came back.
    m_listedId = nedtID->Value();
    dbgMei->ShowRows([this] { return ReadCopySources(m_listedId, FKNO, cbDispDel->isChecked()); });
}

void TFrmSelOldCopy::bbtnIdSrcClick()
{
    if (!EditorServices().searchPatient)
        return;
    const qint64 id = EditorServices().searchPatient(this);
    // 0 means that no patient was taken: the field, the labels and the list stay as they are.
    if (id == 0)
        return;
    nedtID->SetValue(id);
    ShowPatient();
    // Also brings m_listedId up to the new number, so leaving the field afterwards does not load
    // the same list a second time.
    LoadList();
}

void TFrmSelOldCopy::bbtnOkClick()
{
    // The button stays enabled with an empty list, so the missing row is caught here, before any
    // value is read from it.
    if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0) {
        Msg::Warning(QStringLiteral("複写元が選択されていません。"));
        return;
    }
    // Both numbers are needed to name the source: with old versions shown, KNO 12 can stand in the
    // list as Ver 1 and as Ver 2. They are stored before accept, so the opener finds them once the
    // window has closed.
    FCopyKNO = dbgMei->CurrentValue(QStringLiteral("KNO")).toInt();
    FCopyVERNO = dbgMei->CurrentValue(QStringLiteral("VERNO")).toInt();
    accept();
}
