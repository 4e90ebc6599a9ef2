/*
 * Edits one allergy record on top of TRecordEditBase. FillDefaults prepares the inputs for a new
 * record and ReadRecord loads a stored one; Shown goes the other way and builds the record that
 * CheckInput tests and InsertRow stores. The kind in cmbHKBN governs the window: it decides
 * whether the detail group is visible, and whether ReadRecord fills that group or clears it.
 */
#include "FrmUpdAllergyU.h"
#include "CommonU.h"
#include "DbError.h"
#include "InputFindingsView.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "OnsetEdit.h"
#include "RecordChecks.h"
#include "RecordFrame.h"
#include "RecordStore.h"
#include "Session.h"
#include "TextTrim.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>

TFrmUpdAllergy::TFrmUpdAllergy(QWidget* parent)
    : TRecordEditBase(RecordKinds::Allergy(), QStringLiteral("患者アレルギー登録"), parent)
{
    setObjectName(QStringLiteral("FrmUpdAllergy"));
    resize(641, 460);

    dtpADDDTE = LongDateEdit(this, "dtpADDDTE", QStringLiteral("登録日を入力してください。"));
    cmbHKBN = new QComboBox(this);
    cmbHKBN->setObjectName(QStringLiteral("cmbHKBN"));
    cmbHKBN->setToolTip(QStringLiteral("アレルギー・不適応反応を選択してください。"));
    // The position in this list is the kind itself: ReadRecord selects the item by hkbn and Shown
    // stores the index. Reordering the items would change the meaning of stored records.
    cmbHKBN->addItems(
        {Allergy::KindText(Allergy::None), Allergy::KindText(Allergy::Present), Allergy::KindText(Allergy::Unclear)});
    grpAlle = new QGroupBox(this);
    grpAlle->setObjectName(QStringLiteral("grpAlle"));
    edtALLEHIN = TextEdit(grpAlle, "edtALLEHIN", 50, QStringLiteral("対象食品・薬品を入力してください。"));
    edtHANNOU = TextEdit(grpAlle, "edtHANNOU", 50, QStringLiteral("反応を入力してください。"));
    onset = new TOnsetEdit(grpAlle);
    cbKAFAMY = new QCheckBox(QStringLiteral("本人・家族確認"), grpAlle);
    cbKAFAMY->setObjectName(QStringLiteral("cbKAFAMY"));
    cbKAFAMY->setToolTip(QStringLiteral("本人・家族確認の場合はチェックしてください。"));
    cbKAHOSP = new QCheckBox(QStringLiteral("医療従事者確認"), grpAlle);
    cbKAHOSP->setObjectName(QStringLiteral("cbKAHOSP"));
    cbKAHOSP->setToolTip(QStringLiteral("医療従事者確認の場合はチェックしてください。"));
    edtCOMM = TextEdit(grpAlle, "edtCOMM", 50, QStringLiteral("コメントがあれば入力してください。"));

    auto* gg = new QGridLayout(grpAlle);
    gg->setColumnStretch(1, 1);
    gg->addWidget(Caption(QStringLiteral("対象食品・薬品等")), 0, 0);
    gg->addWidget(edtALLEHIN, 0, 1);
    gg->addWidget(Caption(QStringLiteral("反　応")), 1, 0);
    gg->addWidget(edtHANNOU, 1, 1);
    gg->addWidget(Caption(QStringLiteral("発生時期")), 2, 0);
    gg->addWidget(onset, 2, 1);
    auto* conf = new QHBoxLayout;
    conf->addWidget(cbKAFAMY);
    conf->addWidget(cbKAHOSP);
    conf->addStretch(1);
    gg->addLayout(conf, 3, 1);
    gg->addWidget(Caption(QStringLiteral("コメント")), 4, 0);
    gg->addWidget(edtCOMM, 4, 1);

    QGridLayout* g = Inputs();
    g->addWidget(Caption(QStringLiteral("登録日")), 0, 0);
    auto* r0 = new QHBoxLayout;
    r0->addWidget(dtpADDDTE);
    r0->addStretch(1);
    g->addLayout(r0, 0, 1);
    g->addWidget(Caption(QStringLiteral("アレルギー・不適応反応")), 1, 0);
    auto* r1 = new QHBoxLayout;
    r1->addWidget(cmbHKBN);
    r1->addStretch(1);
    g->addLayout(r1, 1, 1);
    g->addWidget(grpAlle, 2, 0, 1, 2);

    // Each call links one pair, and the next starts where it ended, so a new input must be put
    // into both neighbouring pairs. The chain runs through the single inputs inside the onset
    // editor.
    setTabOrder(edtALLEHIN, edtHANNOU);
    setTabOrder(edtHANNOU, onset->nedtHY);
    setTabOrder(onset->nedtHY, onset->cmbHM);
    setTabOrder(onset->cmbHM, onset->cmbHD);
    setTabOrder(onset->cmbHD, onset->cbHJIKIH);
    setTabOrder(onset->cbHJIKIH, cbKAFAMY);
    setTabOrder(cbKAFAMY, cbKAHOSP);
    setTabOrder(cbKAHOSP, edtCOMM);

    connect(cmbHKBN, &QComboBox::currentIndexChanged, this, &TFrmUpdAllergy::cmbHKBNChange);
    // The signal reports later changes only; this call sets the visibility for the initial
    // selection.
    cmbHKBNChange();
}

QWidget* TFrmUpdAllergy::FirstInput() const { return dtpADDDTE; }

FieldLabels TFrmUpdAllergy::Labels() const { return {{"ALLEHIN", "対象食品・薬品等"}, {"HANNOU", "反応"}, {"COMM", "コメント"}}; }

// Hides the group without clearing it, so details already typed reappear when the user switches
// back to a kind that has them.
void TFrmUpdAllergy::cmbHKBNChange() { grpAlle->setVisible(Allergy::Describes(cmbHKBN->currentIndex())); }

void TFrmUpdAllergy::ClearGroup()
{
    edtALLEHIN->clear();
    edtHANNOU->clear();
    onset->Clear();
    cbKAFAMY->setChecked(false);
    cbKAHOSP->setChecked(false);
    edtCOMM->clear();
}

void TFrmUpdAllergy::FillDefaults()
{
    dtpADDDTE->SetDate(ServerToday());
    // No kind is preselected, so the user has to choose one. Until then Shown delivers hkbn -1.
    cmbHKBN->setCurrentIndex(-1);
    ClearGroup();
    // Called directly because the combo box sends no signal when its index was already -1.
    cmbHKBNChange();
}

bool TFrmUpdAllergy::ReadRecord()
{
    const std::optional<AllergyRecord> r = RecordStore::ReadAllergy(FID, FRNO);
    // Leaves before any input is touched, so a missing record does not leave the window half
    // filled.
    if (!r)
        return false;
    dtpADDDTE->SetDate(r->adddte);
    cmbHKBN->setCurrentIndex(r->hkbn);
    if (Allergy::Describes(r->hkbn)) {
        edtALLEHIN->setText(r->allehin);
        edtHANNOU->setText(r->hannou);
        // Counterpart of Encoded() in Shown: the onset travels as one encoded value in hjiki.
        onset->Decode(r->hjiki);
        cbKAFAMY->setChecked(r->kafamy);
        cbKAHOSP->setChecked(r->kahosp);
        edtCOMM->setText(r->comm);
    } else {
        // Removes what an earlier record or entry left behind; the group is hidden for these
        // kinds, but Shown reads its inputs all the same.
        ClearGroup();
    }
    cmbHKBNChange();
    return true;
}

AllergyRecord TFrmUpdAllergy::Shown() const
{
    AllergyRecord r;
    r.hkbn = cmbHKBN->currentIndex();
    r.adddte = dtpADDDTE->Date();
    r.allehin = edtALLEHIN->text();
    r.hannou = edtHANNOU->text();
    // The details are read whatever the kind is, even while their group is hidden.
    r.hjiki = onset->Encoded();
    r.kafamy = cbKAFAMY->isChecked();
    r.kahosp = cbKAHOSP->isChecked();
    r.comm = edtCOMM->text();
    return r;
}

bool TFrmUpdAllergy::CheckInput()
{
    using F = RecordChecks::AllergyField;
    // The check gets the onset twice: encoded within Shown() and as entered through Input(). The
    // second function maps a field to the input that belongs to it; its return type is spelled out
    // because the branches yield different widget types.
    return RunInputCheck([this] { return RecordChecks::Allergy(FID, FRNO, Shown(), onset->Input()); },
        [this](F f) -> QWidget* {
            // Onset fields are sorted out first, since their inputs belong to the onset editor and
            // not to this window.
            if (const auto part = RecordChecks::OnsetPartOf(f))
                return onset->PartInput(*part);
            if (f == F::Kind)
                return cmbHKBN;
            // A null pointer means the field has no input of its own here.
            return f == F::Substance ? edtALLEHIN : nullptr;
        });
}

// Passes the kind now selected, so superseding older records can depend on what is about to be
// stored.
void TFrmUpdAllergy::Supersede(qint64 id) { RecordStore::SupersedeAllergies(id, cmbHKBN->currentIndex()); }

void TFrmUpdAllergy::InsertRow(qint64 id, const RecordKey& key) { RecordStore::InsertAllergy(id, key, Shown()); }
