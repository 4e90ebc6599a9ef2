/*
 * Runs the window in which a discharge summary is entered, saved, marked and raised to a new
 * version. KNO and VERNO pick the stored version to open; a KNO of 0 starts a new one, whose
 * header has to be saved before the texts, lists and marks open up. m_loaded holds the version as
 * stored, and CurrentValues lays the controls over a copy of it, so that input checks, saving and
 * the unsaved-input test work from the same picture. That test compares it with m_snapshot, taken
 * once the fields are filled. A timer writes input to autosave files, and closing depends on
 * whether that timer runs.
 */
#include "FrmUpdTaiyouU.h"
#include "AccessLog.h"
#include "AutosaveFiles.h"
#include "CommonU.h"
#include "DbError.h"
#include "FrmMyTempleU.h"
#include "FrmRecovTextU.h"
#include "FrmSelNyuU.h"
#include "FrmSelOldCopyU.h"
#include "InputFindingsView.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PatientRecord.h"
#include "PersonalTemplates.h"
#include "Schema.h"
#include "Session.h"
#include "StoredText.h"
#include "SummaryDocument.h"
#include "SummaryGridsU.h"
#include "SummaryMemoU.h"
#include "TextTrim.h"
#include "TransactionGuard.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

namespace {
// The fields a refused text is named by (see SaveFailureText).
const FieldLabels kSummaryLabels = {{"NYURIYU", "主訴または入院理由"}, {"NYUBEFKEIKA", "入院までの経過"},
    {"NYUKEIKA", "入院経過"}, {"TAIJOUHO", "退院時状況"}, {"TAIYAKU", "退院時投薬"}, {"TAIHOU", "退院時方針"}};

// The empty date shows as nothing in the mark's time label.
QString markTimeText(const QDateTime& t)
{
    if (!t.isValid() || IsEmptyDate(t.date()))
        return QString();
    return t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// The entries follow the order of DoctorList and of the header's doctors, so one index serves all
// three. Each text stops after the opening bracket; ShowVersion adds the user ID and the closing
// words.
const char* const kDoctorLeadIns[kDoctorCount]
    = {"主治医(ユーザーID:", "担当医1(ユーザーID:", "担当医2(ユーザーID:", "担当医3(ユーザーID:", "記載医(ユーザーID:"};
}

TEditorLinks& TFrmUpdTaiyou::Links() { return EditorServices(); }

TFrmUpdTaiyou::TFrmUpdTaiyou(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmUpdTaiyou"));
    setWindowFlags(Qt::Window);
    setWindowState(Qt::WindowMaximized);
    BuildUi();
    timWrite = new QTimer(this);
    timWrite->setObjectName(QStringLiteral("timWrite"));
    // The interval is in milliseconds, so a tick comes every 15 seconds. Nothing starts the timer
    // here, because a new summary has no KNO to save under yet.
    timWrite->setInterval(15000);
    connect(timWrite, &QTimer::timeout, this, &TFrmUpdTaiyou::WriteThreadProc);
    // Set last, because eventFilter looks at nedtID and dtpNDTE, which must exist before it may
    // touch them.
    m_built = true;
}

TFrmUpdTaiyou::~TFrmUpdTaiyou() = default;

void TFrmUpdTaiyou::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    // Qt sends a show event each time the window is shown again. The flag keeps a later one from
    // loading the summary a second time over the user's input.
    if (!m_initDone) {
        m_initDone = true;
        InitEditor();
    }
}

// Maps a doctor slot to its list. The index must lie in 0 to kDoctorCount - 1, since nothing
// checks it here, and the order must match kDoctorLeadIns and the header's doctors.
QComboBox* TFrmUpdTaiyou::DoctorList(int i) const
{
    QComboBox* lists[5] = {cmbSYUDR, cmbTANDR1, cmbTANDR2, cmbTANDR3, cmbWDR};
    return lists[i];
}

QPushButton* TFrmUpdTaiyou::MarkButton(MarkKind kind) const
{
    switch (kind) {
    case MarkKind::W:
        return spbWFLG;
    case MarkKind::S:
        return spbSFLG;
    case MarkKind::K:
        return spbKFLG;
    }
    return nullptr;
}

void TFrmUpdTaiyou::InitEditor()
{
    // Every read of opening picks its rows by key.
    SummaryStore::OpeningReads keyed;
    dbgTAIBYO->ResetSort();
    dbgOPE->ResetSort();
    FslDR.clear();
    try {
        cmbKA->clear();
        const TRowSet depts = SummaryStore::Departments();
        // The department code travels as item data, so ShowVersion finds the entry by code and
        // CurrentValues reads the code back, whatever row it sits in.
        for (int r = 0; r < depts.rowCount(); ++r)
            cmbKA->addItem(depts.value(r, QStringLiteral("KANM")).toString(), depts.value(r, QStringLiteral("KACD")).toInt());
        bbtnSrcNyu->setVisible(Schema::TableExists(QStringLiteral("PAVO"), QStringLiteral("D_NTDATA")));
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    lblDelOld->setVisible(false);
    // A new summary shows its texts and lists once its header is saved; a
    // stored one shows them at once, so they stay where the layout put them.
    if (KNO == 0) {
        pnlLeft->setVisible(false);
        pnlRight->setVisible(false);
    }
    // Texts and lists share the window 60 to 40, on whatever screen it is.
    splMain->setSizes({width() * 60 / 100, width() * 40 / 100});

    if (KNO != 0) {
        // Only a summary that was really read is logged. LoadSummary has set m_editable by then,
        // which decides whether the opening counts as an edit or a read.
        if (LoadSummary())
            AccessLog::Record(m_editable ? AccessLog::Kind::SummaryEdit : AccessLog::Kind::SummaryRead, m_loaded.id, KNO, VERNO);
    } else {
        lblVERNO->setText(QStringLiteral("1"));
        nedtID->SetValue(0);
        m_loaded = SummaryVersion();
        QDate today;
        try {
            today = ServerToday();
        } catch (const DbError& e) {
            // Without the server's date the workstation's own date fills in, so the window still
            // opens with usable defaults.
            today = QDate::currentDate();
            Msg::Error(e.displayText());
        }
        dtpNDTE->SetDate(today);
        // The discharge date is preset three days after admission, for example the 13th for the
        // 10th, but left unticked. Until it is ticked, CurrentValues reports the zero date and the
        // patient counts as not discharged.
        dtpTDTE->SetDate(today.addDays(3));
        dtpTDTE->SetChecked(false);
        cmbNSYU->setCurrentIndex(0);
        cmbKA->setCurrentIndex(-1);
        // Needs both dates in place, since the doctors are read for the stay.
        LoadDoctorLists();
        edtNYURIYU->clear();
        for (auto* m : {memNYUBEFKEIKA, memNYUKEIKA, memTAIJOUHO, memTAIYAKU, memTAIHOU})
            m->clear();
        nedtNYUCNT->SetValue(1);
        if (G().login.jtyp == 0) {
            const int at = FslDR.indexOf(G().login.userId);
            // Row 0 is the blank entry and indexOf gives -1 for a user who is not listed, so only
            // a position above 0 is a real doctor.
            if (at > 0)
                cmbWDR->setCurrentIndex(at);
        }
        for (MarkKind k : {MarkKind::W, MarkKind::S, MarkKind::K})
            ShowMark(k, MarkValue(), QString());
        // While this is true the header is not stored yet, and leaving the patient or admission
        // date field derives the admission count again. ShowSummaryPanels ends this state.
        m_pending = true;
        m_editable = true;
        // These need a stored summary to work on, so they wait until ShowSummaryPanels enables
        // them after the header is saved.
        for (auto* b : {bbtnMntAl, bbtnMntDev, bbtnMntByo, bbtnMntOpe, bbtnUpdate, spbWFLG, spbSFLG, spbKFLG})
            b->setEnabled(false);
        UpdateLinkedButtons();
    }
    // Taken after the defaults are filled in, so that closing an untouched new summary does not
    // ask about unsaved input.
    TakeSnapshot();
    ShowPatientHeader();
    LoadGrids();
    if (KNO == 0) {
        nedtID->setFocus();
    } else {
        // The snapshot was taken before, so restored texts count as unsaved.
        if (RECOV)
            RestoreAutosave();
        // While recovered texts are kept for the user, a tick would write
        // over them.
        if (m_editable && !m_recoveredKept)
            StartAutosave();
    }
}

// Reads the doctors for the stay shown in the date fields. FslDR keeps their user IDs in the same
// row order as the names in the lists, with a blank first row in both. The lists all fall back to
// that blank row, so a caller has to select doctors after this call, not before.
void TFrmUpdTaiyou::LoadDoctorLists()
{
    FslDR.clear();
    FslDR << QString();
    QStringList names{QString()};
    try {
        // An unticked discharge date is passed as a null date, which stands for a stay that is
        // still open.
        const TRowSet doctors = SummaryStore::DoctorsForStay(dtpNDTE->Date(), dtpTDTE->Checked() ? dtpTDTE->Date() : QDate());
        for (int r = 0; r < doctors.rowCount(); ++r) {
            FslDR << doctors.value(r, QStringLiteral("USERID")).toString();
            names << doctors.value(r, QStringLiteral("USERNM")).toString();
        }
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    // static_cast checks nothing at run time, so cmbSYUDR has to keep a QStringListModel as its
    // model.
    static_cast<QStringListModel*>(cmbSYUDR->model())->setStringList(names);
    for (int i = 0; i < kDoctorCount; ++i)
        DoctorList(i)->setCurrentIndex(0);
}

// Clears the labels before reading, so that an unknown patient or a failed read leaves them blank
// instead of showing the previous patient's name beside the new ID.
void TFrmUpdTaiyou::ShowPatientHeader()
{
    const qint64 id = nedtID->Value();
    for (auto* l : {lblKNJKANA, lblKNJNAME, lblSEX, lblAGE, lblBIRTH})
        l->clear();
    try {
        if (Links().syncLinkedPatient)
            Links().syncLinkedPatient(id);
        const std::optional<SummaryPatient> p = SummaryDocumentReader::ReadPatient(id);
        if (!p)
            return;
        lblKNJKANA->setText(p->kana);
        lblKNJNAME->setText(p->name);
        lblSEX->setText(SexText(p->sex));
        // An unknown birth date gives neither age nor birth text.
        if (!IsEmptyDate(p->birth)) {
            lblAGE->setText(QString::number(CalcAge(ServerToday(), p->birth)));
            lblBIRTH->setText(BirthDateText(p->birth));
        }
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
}

// Takes the window from header entry to full editing. LoadSummary also calls it first for a stored
// summary and narrows the result through ApplyAccess afterwards, so the rights set here are those
// of a new summary.
void TFrmUpdTaiyou::ShowSummaryPanels()
{
    pnlLeft->setVisible(true);
    pnlRight->setVisible(true);
    for (auto* b : {bbtnMntAl, bbtnMntDev, bbtnMntByo, bbtnMntOpe, bbtnUpdate})
        b->setEnabled(true);
    const SummaryAccess a = NewSummaryAccess(MarkPermissions{G().login.wok, G().login.sok, G().login.kok});
    spbWFLG->setEnabled(a.wEnabled);
    spbSFLG->setEnabled(a.sEnabled);
    spbKFLG->setEnabled(a.kEnabled);
    // The patient can no longer be changed from here on, because the ID is part of the key under
    // which the lists are stored.
    nedtID->setEnabled(false);
    bbtnIdSrc->setEnabled(false);
    bbtnBase->setVisible(false);
    m_pending = false;
    lblKNO->setText(QString::number(KNO));
    lblVERNO->setText(QString::number(VERNO));
    // Has to come after the loop above, which enables the maintenance buttons whether or not their
    // windows are registered.
    UpdateLinkedButtons();
}

// Switches the input controls together. The four maintenance buttons are left out on purpose of
// the list, so they stay usable beside a read-only summary. The mark buttons get the same value as
// the rest here; ApplyAccess then sets them one by one.
void TFrmUpdTaiyou::SetEditable(bool on)
{
    m_editable = on;
    for (auto* b : {bbtnTAIBYOADD, bbtnTAIBYODEL, bbtnOPEADD, bbtnOPEDEL, spbWFLG, spbSFLG, spbKFLG, bbtnUpdate, bbtnSTpl,
             bbtnKTpl, bbtnCopy})
        b->setEnabled(on);
    pnlHeader->setEnabled(on);
    TBchg->setVisible(on);
    // Read-only instead of disabled, so long texts can still be scrolled, selected and copied.
    for (auto* m : {memNYUBEFKEIKA, memNYUKEIKA, memTAIJOUHO, memTAIYAKU, memTAIHOU})
        m->setReadOnly(!on);
    UpdateLinkedButtons();
}

// A button that opens another part's window is usable only when that part
// registered it and the editor's state allows it.
void TFrmUpdTaiyou::UpdateLinkedButtons()
{
    const TEditorLinks& l = Links();
    // The gate only ever disables. It can therefore run after any code that enables buttons
    // without opening one that the editor's state keeps shut.
    auto gate = [](QPushButton* b, bool linked) {
        if (!linked)
            b->setEnabled(false);
    };
    gate(bbtnIdSrc, bool(l.searchPatient));
    gate(bbtnMntAl, bool(l.openAllergies));
    gate(bbtnMntDev, bool(l.openDevices));
    gate(bbtnMntByo, bool(l.openDiseases));
    gate(bbtnMntOpe, bool(l.openOperations));
}

// Built afresh on each call, so the lists follow as soon as KNO is assigned by the first save or
// VERNO goes up with a new version.
SummaryLinkKey TFrmUpdTaiyou::GridKey() const { return SummaryLinkKey{nedtID->Value(), KNO, VERNO}; }

void TFrmUpdTaiyou::LoadGrids()
{
    LoadDiagnoses(dbgTAIBYO, GridKey());
    LoadProcedures(dbgOPE, GridKey());
}

void TFrmUpdTaiyou::bbtnTAIBYOADDClick()
{
    if (bbtnTAIBYOADD->isEnabled())
        AddDiagnosis(dbgTAIBYO, GridKey());
}

void TFrmUpdTaiyou::bbtnTAIBYODELClick()
{
    if (bbtnTAIBYODEL->isEnabled())
        RemoveDiagnosis(dbgTAIBYO, GridKey());
}

void TFrmUpdTaiyou::TBchgClick()
{
    // Visibility is the test here, not the enabled state, because SetEditable hides this button
    // where it disables the others.
    if (TBchg->isVisible())
        MoveDiagnosisUp(dbgTAIBYO, GridKey());
}

void TFrmUpdTaiyou::bbtnOPEADDClick()
{
    if (bbtnOPEADD->isEnabled())
        AddProcedure(dbgOPE, GridKey());
}

void TFrmUpdTaiyou::bbtnOPEDELClick()
{
    if (bbtnOPEDEL->isEnabled())
        RemoveProcedure(dbgOPE, GridKey());
}

// Shows one mark in its status label, button, user and time. A mark that is not set blanks user
// and time, even if the value still carries them.
void TFrmUpdTaiyou::ShowMark(MarkKind kind, const MarkValue& value, const QString& userName)
{
    const bool set = value.flag == 1;
    QLabel* sts = kind == MarkKind::W ? lblWSTS : kind == MarkKind::S ? lblSSTS : lblKSTS;
    QLabel* user = kind == MarkKind::W ? lblWUSER : kind == MarkKind::S ? lblSUSER : lblKUSER;
    QLabel* dtm = kind == MarkKind::W ? lblWDTM : kind == MarkKind::S ? lblSDTM : lblKDTM;
    SetStatusLabel(sts, set);
    MarkButton(kind)->setChecked(set);
    user->setText(set ? userName : QString());
    dtm->setText(set ? markTimeText(value.time) : QString());
}

// The button has already flipped when this runs, so the states passed on are the ones the user
// asks for. A refused click is flipped back before the message appears. An accepted one is stored
// only when the summary is saved.
void TFrmUpdTaiyou::MarkClicked(MarkKind kind)
{
    const QString refusal = MarkToggleRefusal(kind, spbWFLG->isChecked(), spbSFLG->isChecked(), spbKFLG->isChecked());
    if (refusal.isEmpty())
        return;
    QPushButton* b = MarkButton(kind);
    b->setChecked(!b->isChecked());
    Msg::Warning(refusal);
}

void TFrmUpdTaiyou::ApplyAccess(const SummaryAccess& a)
{
    // Must come first: it sets the three mark buttons to the general editable state, and the lines
    // below replace that with the right for each mark. A frozen version keeps the general state.
    SetEditable(a.editable);
    if (!a.frozen) {
        spbWFLG->setEnabled(a.wEnabled);
        spbSFLG->setEnabled(a.sEnabled);
        spbKFLG->setEnabled(a.kEnabled);
    }
    bbtnAftUpd->setVisible(a.showNextVersion);
}

QString TFrmUpdTaiyou::SelectedDoctor(const QComboBox* list) const
{
    const int i = list->currentIndex();
    // No selection (-1) and the blank row (0) both give an empty ID. The upper bound guards
    // against a row that FslDR does not have.
    return i > 0 && i < FslDR.size() ? FslDR[i] : QString();
}

SummaryVersion TFrmUpdTaiyou::CurrentValues(const QDateTime& markTime) const
{
    // Starts from the loaded version so that values without a control, such as rowSum, go along
    // unchanged to the save.
    SummaryVersion v = m_loaded;
    v.kno = KNO;
    v.verno = VERNO;
    v.id = nedtID->Value();
    SummaryHeader& h = v.header;
    // Without a selection the code becomes 0, which is why CheckInput reports separately whether a
    // department was chosen.
    h.kacd = cmbKA->currentIndex() < 0 ? 0 : cmbKA->currentData().toInt();
    h.ndte = dtpNDTE->Date();
    h.tdte = dtpTDTE->Checked() ? dtpTDTE->Date() : ZeroDateTime().date();
    h.nsyu = cmbNSYU->currentIndex();
    h.nyucnt = int(nedtNYUCNT->Value());
    h.nyuriyu = edtNYURIYU->text();
    for (int i = 0; i < kDoctorCount; ++i)
        h.doctors[i] = SelectedDoctor(DoctorList(i));
    v.texts = SummaryTexts{
        MemoText(memNYUBEFKEIKA), MemoText(memNYUKEIKA), MemoText(memTAIJOUHO), MemoText(memTAIYAKU), MemoText(memTAIHOU)};
    // Marks come from the buttons as well as the loaded version. SaveSummary hands in the server's
    // time for them; the other callers leave the default, as they store no mark or only compare.
    ApplyMarkButtons(v, m_loaded, {spbWFLG->isChecked(), spbSFLG->isChecked(), spbKFLG->isChecked()}, G().login.userId, markTime);
    return v;
}

void TFrmUpdTaiyou::TakeSnapshot()
{
    // Read back from the controls, not copied from m_loaded, so that what a control changes on
    // display is no edit. A stored nsyu of 2, for example, is shown as entry 0 and is 0 in the
    // snapshot too.
    m_snapshot = CurrentValues();
    // The marks count as loaded, not as the buttons show them.
    m_snapshot.marks = m_loaded.marks;
    m_snapshot.verdte = m_loaded.verdte;
}

bool TFrmUpdTaiyou::IsModified() const { return !SameEdits(m_snapshot, CurrentValues()); }

void TFrmUpdTaiyou::ShowTextTab(QPlainTextEdit* memo)
{
    const bool first = memo == memNYUBEFKEIKA || memo == memNYUKEIKA;
    pgcText->setCurrentIndex(first ? 0 : 1);
    memo->setFocus();
}

SummaryChecks::Input TFrmUpdTaiyou::CheckInput() const
{
    SummaryChecks::Input in;
    in.shown = CurrentValues();
    in.departmentChosen = cmbKA->currentIndex() >= 0;
    in.discharged = dtpTDTE->Checked();
    in.written = spbWFLG->isChecked();
    in.diagnoses = dbgTAIBYO->RowCount();
    return in;
}

// Runs the given check on the window's present input. The second function tells it which control
// belongs to a finding, and nullptr means that there is none to go to.
bool TFrmUpdTaiyou::Confirm(const std::function<InputFindings<SummaryChecks::Field>(const SummaryChecks::Input&)>& check)
{
    using F = SummaryChecks::Field;
    return RunInputCheck([&] { return check(CheckInput()); },
        [this](F f) -> QWidget* {
            switch (f) {
            case F::PatientId:
                return nedtID;
            case F::Department:
                return cmbKA;
            case F::AdmissionDate:
                return dtpNDTE->Editor();
            case F::AdmissionCount:
                return nedtNYUCNT;
            case F::AttendingDoctor:
                return cmbSYUDR;
            case F::WritingDoctor:
                return cmbWDR;
            case F::None:
                break;
            default: {
                // A text: its tab comes forward with it.
                QPlainTextEdit* const texts[] = {memNYUBEFKEIKA, memNYUKEIKA, memTAIJOUHO, memTAIYAKU, memTAIHOU};
                // The text fields of the enum must follow one another in the order of this array:
                // TextBefore gives index 0, the next value index 1. A new field that is not a text
                // needs its own case above, or it would be used as an index here.
                QPlainTextEdit* memo = texts[int(f) - int(F::TextBefore)];
                ShowTextTab(memo);
                return memo;
            }
            }
            return nullptr;
        });
}

bool TFrmUpdTaiyou::CreateSummary()
{
    SummaryVersion v = CurrentValues();
    bool created = false;
    try {
        created = SummaryStore::Create(v, G().login.userId);
    } catch (const DbError& e) {
        KNO = v.kno;
        Msg::DbFailure(e, kSummaryLabels);
        return false;
    }
    if (!created) {
        // Another workstation created it between the check and the insert.
        Msg::Warning(SummaryChecks::kDuplicateAdmission);
        return false;
    }
    KNO = v.kno;
    m_loaded = v;
    try {
        // Create does not leave the row sum in m_loaded, so it is read back here and then reaches
        // Save through CurrentValues. A failed read is only reported, since the summary itself is
        // stored by now.
        m_loaded.rowSum = SummaryStore::RowSum(KNO, VERNO);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    return true;
}

// Returns true only when the summary was stored. After any other outcome the window stays open, so
// the user can still note down the input as the messages ask.
bool TFrmUpdTaiyou::SaveSummary()
{
    SaveOutcome outcome = SaveOutcome::Saved;
    try {
        outcome = SummaryStore::Save(CurrentValues(GetServerTime()), G().login.userId);
    } catch (const DbError& e) {
        Msg::DbFailure(e, kSummaryLabels);
        return false;
    }
    switch (outcome) {
    case SaveOutcome::Saved:
        return true;
    case SaveOutcome::Duplicate:
        Msg::Warning(SummaryChecks::kDuplicateAdmission);
        return false;
    case SaveOutcome::ChangedElsewhere:
        Msg::Warning(QStringLiteral("この退院サマリは画面を開いた後に他の端末で登録されています。\r\n"
                                    "上書きを防ぐため登録できません。入力内容を控えてから開き直してください。"));
        return false;
    case SaveOutcome::NotEditable:
        Msg::Warning(
            QStringLiteral("この退院サマリは他の端末で完成確認・版の更新・削除のいずれかが行われたため登録できません。\r\n"
                           "入力内容を控えてから開き直してください。"));
        return false;
    }
    return false;
}

bool TFrmUpdTaiyou::CreateNextVersion()
{
    bool made = false;
    try {
        made = SummaryStore::MakeNextVersion(KNO, VERNO, G().login.userId);
    } catch (const TransactionBusy&) {
        Msg::Warning(TransactionBusy::Text());
        return false;
    } catch (const DbError& e) {
        Msg::DbFailure(e);
        return false;
    }
    if (!made) {
        Msg::Warning(QStringLiteral("この退院サマリは他の端末で版の更新または削除が行われたため修正できません。"));
        return false;
    }
    // The new version is numbered one above the current one, so 1 becomes 2. This has to precede
    // the loads below, which read by KNO and VERNO.
    VERNO += 1;
    SummaryStore::OpeningReads keyed;
    LoadSummary();
    LoadGrids();
    ShowPatientHeader();
    bbtnAftUpd->setVisible(false);
    return true;
}

// Loads the version named by KNO and VERNO. The order matters: the panels open first, the values
// are shown, the access rights then narrow what may be edited, and the snapshot comes last so that
// the loaded state counts as unmodified.
bool TFrmUpdTaiyou::LoadSummary()
{
    ShowSummaryPanels();
    std::optional<SummaryVersion> v;
    SummaryNames names;
    try {
        v = SummaryStore::Read(KNO, VERNO, &names);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return false;
    }
    if (!v) {
        Msg::Warning(QStringLiteral("データ矛盾が発生しました。再登録が必要です。"));
        return false;
    }
    m_loaded = *v;
    ShowVersion(m_loaded, names);
    for (auto* b : {bbtnMntAl, bbtnMntDev, bbtnMntByo, bbtnMntOpe})
        b->setEnabled(true);
    ApplyAccess(DecideSummaryAccess(m_loaded.State(), MarkPermissions{G().login.wok, G().login.sok, G().login.kok}));
    TakeSnapshot();
    return true;
}

// Fills the window from a loaded version.
void TFrmUpdTaiyou::ShowVersion(const SummaryVersion& v, const SummaryNames& names)
{
    // Deletion is tested first, so a version that is both deleted and superseded is labelled as
    // deleted.
    if (v.delkbn == 1) {
        lblDelOld->setText(QStringLiteral("削除済"));
        lblDelOld->setVisible(true);
    } else if (v.actkbn == 0) {
        lblDelOld->setText(QStringLiteral("旧Version"));
        lblDelOld->setVisible(true);
    } else {
        lblDelOld->setVisible(false);
    }
    const SummaryHeader& h = v.header;
    nedtID->SetValue(v.id);
    dtpNDTE->SetDate(h.ndte);
    if (v.Discharged()) {
        dtpTDTE->SetDate(h.tdte);
        dtpTDTE->SetChecked(true);
    } else {
        dtpTDTE->SetDate(h.ndte.addDays(3));
        dtpTDTE->SetChecked(false);
    }
    cmbNSYU->setCurrentIndex(h.nsyu == 1 ? 1 : 0);
    // findData gives -1 for a code that is not in the list, which leaves the department
    // unselected.
    cmbKA->setCurrentIndex(cmbKA->findData(h.kacd));
    // Both dates are set above because this reads the doctors for that stay. It also blanks the
    // selections, so the doctors are chosen below.
    LoadDoctorLists();
    for (int i = 0; i < kDoctorCount; ++i) {
        const QString& id = h.doctors[i];
        if (id.isEmpty())
            continue;
        const int at = FslDR.indexOf(id);
        if (at > 0) {
            DoctorList(i)->setCurrentIndex(at);
        } else {
            // The stored doctor is not among those valid for the stay. The message names the slot
            // and the user ID, because the list can show neither; the slot then reads as empty.
            Msg::Warning(QString::fromUtf8(kDoctorLeadIns[i]) + id
                + QStringLiteral(")が削除または有効期限変更等の理由により存在しません。"));
            DoctorList(i)->setCurrentIndex(0);
        }
    }
    nedtNYUCNT->SetValue(h.nyucnt);
    edtNYURIYU->setText(h.nyuriyu);
    setMemoText(memNYUBEFKEIKA, v.texts.nyubefkeika);
    setMemoText(memNYUKEIKA, v.texts.nyukeika);
    setMemoText(memTAIJOUHO, v.texts.taijouho);
    setMemoText(memTAIYAKU, v.texts.taiyaku);
    setMemoText(memTAIHOU, v.texts.taihou);
    for (MarkKind k : {MarkKind::W, MarkKind::S, MarkKind::K})
        ShowMark(k, v.Mark(k), names.markUsers[static_cast<size_t>(k)]);
}

// Replaces the count in the field with the one queried for this patient and admission date. A
// failed query leaves the field as it was.
void TFrmUpdTaiyou::DeriveAdmissionCount()
{
    try {
        nedtNYUCNT->SetValue(QueryAdmissionCount(nedtID->Value(), dtpNDTE->Date()));
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
}

void TFrmUpdTaiyou::bbtnBaseClick()
{
    // The summary is created only after the header check passes. If either step fails, the window
    // stays in header entry and can be tried again.
    if (!Confirm(SummaryChecks::Header) || !CreateSummary())
        return;
    ShowSummaryPanels();
    LoadGrids();
    // Only now is there a stored summary that autosave files can belong to.
    StartAutosave();
}

void TFrmUpdTaiyou::bbtnUpdateClick()
{
    if (!Confirm(SummaryChecks::Whole) || !SaveSummary())
        return;
    // With the input stored, the autosave files have served their purpose. Recovered texts still
    // being kept for the user are the exception, and their files stay.
    if (!m_recoveredKept)
        DeleteAutosaveFiles();
    done(QDialog::Accepted);
}

namespace {
const QString kUnsavedQuestion = QStringLiteral(
    "変更された情報がありますが「登録」ボタンが押されていません。\r\nこのままだと更新されずに終了しますがよろしいですか？");
}

void TFrmUpdTaiyou::bbtnCloseClick()
{
    if (!MayLeaveInput())
        return;
    if (!m_recoveredKept)
        DeleteAutosaveFiles();
    done(QDialog::Rejected);
}

void TFrmUpdTaiyou::bbtnAftUpdClick()
{
    if (!Msg::Question(QStringLiteral("既に完成確認済です。\r\n修正する場合はVersionが上がり、\r\n"
                                      "記載完了前の状態となりますがよろしいですか？"),
            Msg::Harmless::No))
        return;
    CreateNextVersion();
}

void TFrmUpdTaiyou::bbtnIdSrcClick()
{
    if (!Links().searchPatient)
        return;
    // The search fills the field by code, so the old value is noted by hand. nedtIDExit then sees
    // whether the patient changed, just as it does after typing.
    m_idOnEnter = nedtID->Value();
    nedtID->SetValue(Links().searchPatient(this));
    nedtIDExit();
}

void TFrmUpdTaiyou::nedtIDEnter() { m_idOnEnter = nedtID->Value(); }

void TFrmUpdTaiyou::nedtIDExit()
{
    // Passing through the field without changing it must not query again, as that would overwrite
    // an admission count the user has corrected.
    if (nedtID->Value() == m_idOnEnter)
        return;
    m_idOnEnter = nedtID->Value();
    ShowPatientHeader();
    if (m_pending)
        DeriveAdmissionCount();
}

void TFrmUpdTaiyou::dtpNDTEExit()
{
    // Unlike the patient field, this compares no earlier value: until the header is saved, each
    // time the date field is left the count is derived again.
    if (m_pending)
        DeriveAdmissionCount();
}

// Only watches the focus events and always passes them on to the base class, so the fields keep
// their normal behaviour.
bool TFrmUpdTaiyou::eventFilter(QObject* o, QEvent* e)
{
    if (!m_built)
        return TFrmOBase::eventFilter(o, e);
    if (o == nedtID && e->type() == QEvent::FocusIn)
        nedtIDEnter();
    else if (o == nedtID && e->type() == QEvent::FocusOut)
        nedtIDExit();
    else if (o == dtpNDTE->Editor() && e->type() == QEvent::FocusOut)
        dtpNDTEExit();
    return TFrmOBase::eventFilter(o, e);
}

void TFrmUpdTaiyou::closeEvent(QCloseEvent* e)
{
    // Set only while the base class handles the close event, so that CanClose can tell the
    // title-bar close from Esc.
    m_closeBox = true;
    TFrmOBase::closeEvent(e);
    m_closeBox = false;
}

// Decides whether the window may go. With autosave running, the title-bar close succeeds without a
// question if nothing changed or the files took the input; otherwise the user is asked. The files
// are not deleted on either path, unlike in bbtnCloseClick.
bool TFrmUpdTaiyou::CanClose()
{
    // Esc and the title-bar close keep the autosave files, so the main
    // window offers them again at its next activation.
    if (m_closeBox && timWrite->isActive()) {
        // The title-bar close asks nothing: what was typed since the last
        // tick goes to the files now, and the restore offer brings it back.
        // When the files cannot take it, the question decides as it does
        // without autosave.
        if (!IsModified() || WriteThreadProc())
            return true;
        return MayLeaveInput();
    }
    if (!MayLeaveInput())
        return false;
    // Esc let go of unsaved input: the files keep it as it is now, not as
    // it was at the last tick.
    if (timWrite->isActive() && IsModified())
        WriteThreadProc();
    return true;
}

bool TFrmUpdTaiyou::MayLeaveInput()
{
    // 閉じる, Esc and, where no autosave runs, the title-bar close decide
    // here what becomes of unsaved input: nothing may drop typed text
    // without the question.
    return !IsModified() || Msg::Question(kUnsavedQuestion, Msg::Harmless::No);
}

// Returns a reference to the one function that runs the editor, so a caller can put another in its
// place. The default runs it modally and returns the dialog result: Accepted after saving,
// Rejected after closing.
std::function<int(TFrmUpdTaiyou&)>& TFrmUpdTaiyou::Runner()
{
    static std::function<int(TFrmUpdTaiyou&)> runner = [](TFrmUpdTaiyou& editor) { return editor.exec(); };
    return runner;
}
