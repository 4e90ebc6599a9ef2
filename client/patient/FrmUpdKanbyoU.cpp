/*
 * Edits one disease record of a patient. The name comes either from the master search, which also
 * fills the ICD-10 and management number labels, or from free entry, and cbFree decides whether
 * the name can be typed. FillDefaults and ReadRecord set the inputs; Shown turns them back into a
 * record for CheckInput and InsertRow. The record is read by FBNO, while the check receives both
 * FBNO and FRNO.
 */
#include "FrmUpdKanbyoU.h"
#include "CommonU.h"
#include "DbError.h"
#include "FrmSrcByoU.h"
#include "InputFindingsView.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "OnsetEdit.h"
#include "RecordChecks.h"
#include "RecordFrame.h"
#include "Session.h"
#include "TextTrim.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TFrmUpdKanbyo::TFrmUpdKanbyo(QWidget* parent) : TRecordEditBase(RecordKinds::Disease(), QStringLiteral("患者病名登録"), parent)
{
    setObjectName(QStringLiteral("FrmUpdKanbyo"));
    resize(641, 511);

    dtpADDDTE = LongDateEdit(this, "dtpADDDTE", QStringLiteral("登録日を入力してください。"));
    sbSrcByo = new QToolButton(this);
    sbSrcByo->setObjectName(QStringLiteral("sbSrcByo"));
    sbSrcByo->setText(QStringLiteral("病名検索"));
    // Keeps the button out of the tab order, and a click on it leaves the focus in the current
    // input.
    sbSrcByo->setFocusPolicy(Qt::NoFocus);
    cbFree = new QCheckBox(QStringLiteral("病名フリー入力"), this);
    cbFree->setObjectName(QStringLiteral("cbFree"));
    cbFree->setToolTip(QStringLiteral("病名をフリー入力する場合はチェックします。"));
    cbDist = new QCheckBox(QStringLiteral("疑い病名"), this);
    cbDist->setObjectName(QStringLiteral("cbDist"));
    cbDist->setToolTip(QStringLiteral("疑い病名の場合はチェックします。"));
    edtBYONM = TextEdit(this, "edtBYONM", 50, QStringLiteral("病名"));
    // Both codes are shown in labels, so the user cannot type them; they change only through the
    // search, loading or clearing.
    auto silver = [this](const char* name) {
        QLabel* l = ValueLabel(this, name, 90);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, KoruColor::Silver());
        l->setPalette(p);
        return l;
    };
    lblICD10 = silver("lblICD10");
    lblBKNO = silver("lblBKNO");
    onset = new TOnsetEdit(this);
    dtpENDDTE = LongDateEdit(this, "dtpENDDTE", QStringLiteral("終了日を入力してください。"), true);
    cmbTENKI = new QComboBox(this);
    cmbTENKI->setObjectName(QStringLiteral("cmbTENKI"));
    cmbTENKI->setToolTip(QStringLiteral("転帰を選択してください。"));
    // The index is what the record stores in tenki, so the order must stay. The blank entry at 0
    // stands for no outcome and is the default.
    cmbTENKI->addItems(
        {QString(), QStringLiteral("軽快"), QStringLiteral("不変"), QStringLiteral("悪化"), QStringLiteral("死亡")});
    edtBIKO = TextEdit(this, "edtBIKO", 50, QStringLiteral("備考を入力してください。"));

    QGridLayout* g = Inputs();
    g->addWidget(Caption(QStringLiteral("登録日")), 0, 0);
    auto* r0 = new QHBoxLayout;
    r0->addWidget(dtpADDDTE);
    r0->addStretch(1);
    r0->addWidget(sbSrcByo);
    r0->addWidget(cbFree);
    r0->addWidget(cbDist);
    g->addLayout(r0, 0, 1);
    g->addWidget(Caption(QStringLiteral("病　名")), 1, 0);
    g->addWidget(edtBYONM, 1, 1);
    auto* r2 = new QHBoxLayout;
    r2->addWidget(CaptionLabel(QStringLiteral("ICD-10"), this));
    r2->addWidget(lblICD10);
    r2->addWidget(CaptionLabel(QStringLiteral("病名管理番号"), this));
    r2->addWidget(lblBKNO);
    r2->addStretch(1);
    g->addLayout(r2, 2, 1);
    g->addWidget(Caption(QStringLiteral("発生時期")), 3, 0);
    g->addWidget(onset, 3, 1);
    g->addWidget(Caption(QStringLiteral("終了日")), 4, 0);
    auto* r4 = new QHBoxLayout;
    r4->addWidget(dtpENDDTE);
    r4->addStretch(1);
    g->addLayout(r4, 4, 1);
    g->addWidget(Caption(QStringLiteral("転　帰")), 5, 0);
    auto* r5 = new QHBoxLayout;
    r5->addWidget(cmbTENKI);
    r5->addStretch(1);
    g->addLayout(r5, 5, 1);
    g->addWidget(Caption(QStringLiteral("備　考")), 6, 0);
    g->addWidget(edtBIKO, 6, 1);

    // clicked is sent for user actions but not for setChecked(), so code that sets the box must
    // call cbFreeClick itself, as the three places below do.
    connect(cbFree, &QCheckBox::clicked, this, &TFrmUpdKanbyo::cbFreeClick);
    connect(sbSrcByo, &QToolButton::clicked, this, &TFrmUpdKanbyo::sbSrcByoClick);
}

QWidget* TFrmUpdKanbyo::FirstInput() const { return dtpADDDTE; }

FieldLabels TFrmUpdKanbyo::Labels() const { return {{"BYONM", "病名"}, {"BIKO", "備考"}}; }

void TFrmUpdKanbyo::cbFreeClick() { edtBYONM->setReadOnly(!cbFree->isChecked()); }

void TFrmUpdKanbyo::sbSrcByoClick()
{
    TFrmSrcByo dlg(this);
    dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
    // Cancelling the search leaves name, codes and the free entry box as they were.
    if (dlg.exec() != QDialog::Accepted)
        return;
    // A name taken from the master is no longer free entry; the name input becomes read-only
    // again, which does not hinder setText below.
    cbFree->setChecked(false);
    cbFreeClick();
    edtBYONM->setText(dlg.FstrByo);
    lblICD10->setText(dlg.FstrICD10);
    lblBKNO->setText(dlg.FstrBKNO);
}

void TFrmUpdKanbyo::FillDefaults()
{
    // Fetched once, so both date inputs start from the same day.
    const QDate today = ServerToday();
    dtpADDDTE->SetDate(today);
    cbFree->setChecked(false);
    cbDist->setChecked(false);
    cbFreeClick();
    edtBYONM->clear();
    lblICD10->clear();
    lblBKNO->clear();
    onset->Clear();
    dtpENDDTE->SetDate(today);
    // Today is only a suggestion: while the box is unchecked, Shown delivers no end date.
    dtpENDDTE->SetChecked(false);
    cmbTENKI->setCurrentIndex(0);
    edtBIKO->clear();
}

bool TFrmUpdKanbyo::ReadRecord()
{
    // Looked up by FBNO, not by FRNO as in the allergy and device windows.
    const std::optional<DiseaseRecord> r = RecordStore::ReadCurrentDisease(FID, FBNO);
    if (!r)
        return false;
    dtpADDDTE->SetDate(r->adddte);
    const QString bkno = r->bkno.trimmed();
    // A blank management number marks a free entry. A bkno of two spaces trims to empty: the box
    // is ticked, the ICD-10 label stays blank and the name can be edited. With any other number
    // the box is cleared and both codes are shown.
    cbFree->setChecked(bkno.isEmpty());
    lblICD10->setText(bkno.isEmpty() ? QString() : r->icd10);
    lblBKNO->setText(bkno);
    // Needed because setChecked above does not trigger the connected slot; the name input would
    // keep the state of the previous record.
    cbFreeClick();
    edtBYONM->setText(r->byonm);
    cbDist->setChecked(r->dist);
    onset->Decode(r->hjiki);
    if (!IsEmptyDate(r->enddte)) {
        dtpENDDTE->SetDate(r->enddte);
        dtpENDDTE->SetChecked(true);
    } else {
        // An open record gets today as a suggestion, unchecked, so saving it unchanged does not
        // add an end date.
        dtpENDDTE->SetDate(ServerToday());
        dtpENDDTE->SetChecked(false);
    }
    cmbTENKI->setCurrentIndex(r->tenki);
    edtBIKO->setText(r->biko);
    return true;
}

DiseaseRecord TFrmUpdKanbyo::Shown() const
{
    DiseaseRecord r;
    r.adddte = dtpADDDTE->Date();
    r.free = cbFree->isChecked();
    // Taken from the label, which holds the number last set by the search or by ReadRecord.
    r.bkno = lblBKNO->text().trimmed();
    r.dist = cbDist->isChecked();
    r.byonm = edtBYONM->text();
    r.hjiki = onset->Encoded();
    // An unchecked end date becomes a null QDate; ReadRecord does the reverse and unchecks the box
    // for an empty date.
    r.enddte = dtpENDDTE->Checked() ? dtpENDDTE->Date() : QDate();
    r.tenki = cmbTENKI->currentIndex();
    r.biko = edtBIKO->text();
    return r;
}

bool TFrmUpdKanbyo::CheckInput()
{
    using F = RecordChecks::DiseaseField;
    // The onset goes in twice, encoded within Shown() and as entered through Input(), so the check
    // also sees the separate parts.
    return RunInputCheck([this] { return RecordChecks::Disease(FID, FBNO, FRNO, Shown(), onset->Input()); },
        [this](F f) -> QWidget* {
            // Onset fields lead to the matching part of the onset editor; the name and the
            // registration date follow, and other fields have no input to return.
            if (const auto part = RecordChecks::OnsetPartOf(f))
                return onset->PartInput(*part);
            if (f == F::Name)
                return edtBYONM;
            return f == F::AddDate ? dtpADDDTE : nullptr;
        });
}

// Builds the record from the inputs again at this moment instead of reusing the one that was
// checked.
void TFrmUpdKanbyo::InsertRow(qint64 id, const RecordKey& key) { RecordStore::InsertDisease(id, key, Shown()); }
