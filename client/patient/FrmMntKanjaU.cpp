/*
 * Lets the user register, change or delete one patient, chosen by number. LoadPatient is the
 * centre: it reads the current version, remembers it in the m_ fields and fills the form, and a
 * number without a record gives an empty form for a new patient. Saving goes through CheckInput,
 * IsChanged and SavePatient, which compares the remembered version number with the stored one
 * before adding a new version. After a successful save or deletion the patient is loaded again, so
 * that the remembered state matches the database for the next action.
 */
#include "FrmMntKanjaU.h"
#include "AccessLog.h"
#include "CommonU.h"
#include "DbError.h"
#include "EraDate.h"
#include "FrmOutKanjaU.h"
#include "FrmReKanjaU.h"
#include "FrmSrcKanjaU.h"
#include "InputFindingsView.h"
#include "KanaCaptureU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PatientLink.h"
#include "PatientRecord.h"
#include "RecordChecks.h"
#include "Session.h"
#include "TextLiteral.h"
#include "TextTrim.h"
#include "TransactionGuard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Another workstation changed or deleted the patient after it was loaded.
struct ChangedMeanwhile { };

// The fields a refused text is named by (see SaveFailureText).
const FieldLabels kPatientLabels = {{"KNJKANA", "フリガナ"}, {"KNJNAME", "氏名"}, {"POSTCD", "郵便番号"}, {"ADR1", "住所１"},
    {"ADR2", "住所２"}, {"TEL", "TEL"}, {"FAX", "FAX"}, {"KEITAI", "携帯"}, {"MAIL", "Email"}, {"BIKO", "備考"}};

// Builds one text box with its length limit and hint. The input method is switched on for fields
// that take Japanese text, such as the name, addresses and remarks, and off for post code,
// telephone numbers and mail.
QLineEdit* field(QWidget* parent, const char* name, const QString& hint, int maxLength, bool inputMethod)
{
    QLineEdit* e = TextEdit(parent, name, maxLength, hint);
    e->setAttribute(Qt::WA_InputMethodEnabled, inputMethod);
    return e;
}

// The common minimum width keeps the captions of both group boxes in line, although each group has
// its own grid.
TShadowLabel* caption(QWidget* parent, const QString& text)
{
    auto* l = CaptionLabel(text, parent);
    l->setMinimumWidth(90);
    return l;
}

// Changes the palette of one widget only. A QLabel does not paint its Window colour by itself, so
// without autoFillBackground the white text would stand on the normal background.
void paint(QWidget* w, const QColor& background, const QColor& text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
}

// BuildUi has to come first, because everything after it uses the widgets it creates. Loading
// number 0 then puts the window in its empty state through the same path as any other load.
TFrmMntKanja::TFrmMntKanja(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(S("FrmMntKanja"));
    SetEnterMode(this, EnterMode::NextEverywhere);
    BuildUi();
    lblKLinkMes->setVisible(G().pavoLink);
    LoadPatient(0);
    nedtID->setFocus();
}

void TFrmMntKanja::BuildUi()
{
    auto* heading = CaptionLabel(S("患者メンテナンス"), this);
    heading->setFixedHeight(30);
    Body()->addWidget(heading);

    lblKLinkMes = new QLabel(S("患者連携しているため登録・修正はPAVOで行ってください"), this);
    lblKLinkMes->setObjectName(S("lblKLinkMes"));
    {
        QPalette p = lblKLinkMes->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        lblKLinkMes->setPalette(p);
    }
    Body()->addWidget(lblKLinkMes);

    // Required items.
    auto* req = new QGroupBox(S("　必　須　項　目　"), this);
    auto* rl = new QGridLayout(req);
    nedtID = new TNumberEdit(req);
    nedtID->setObjectName(S("nedtID"));
    nedtID->setToolTip(S("患者番号を入力してください。"));
    nedtID->SetMaximum(kMaxPatientId);
    UseFocusColour(nedtID);
    sbSrc = CommandButton(req, "sbSrc", S("患者検索"), S("患者検索"));
    // Click focus keeps the search button out of the Tab order, so Tab goes from the number
    // straight on to the input fields.
    sbSrc->setFocusPolicy(Qt::ClickFocus);
    shpSts = new QFrame(req);
    shpSts->setObjectName(S("shpSts"));
    shpSts->setFrameShape(QFrame::StyledPanel);
    auto* stsLay = new QHBoxLayout(shpSts);
    stsLay->setContentsMargins(0, 0, 0, 0);
    lblSts = new QLabel(shpSts);
    lblSts->setObjectName(S("lblSts"));
    lblSts->setAlignment(Qt::AlignCenter);
    lblSts->setMinimumWidth(80);
    stsLay->addWidget(lblSts);
    edtKana = field(req, "edtKana", S("フリガナ項目です。自動で入力されます。"), 50, true);
    // The kana normally fills itself while the name is typed, so Tab passes over it; a click still
    // allows a correction.
    edtKana->setFocusPolicy(Qt::ClickFocus);
    edtName = field(req, "edtName", S("患者氏名を入力してください。"), 50, true);
    rgSex = new QGroupBox(S("　性　別　"), req);
    rgSex->setObjectName(S("rgSex"));
    rgSex->setToolTip(S("性別を選択してください。"));
    rgSexItems = new QButtonGroup(this);
    auto* sexLay = new QHBoxLayout(rgSex);
    const QStringList sexes = {S("男性"), S("女性")};
    for (int i = 0; i < sexes.size(); ++i) {
        auto* r = new QRadioButton(sexes[i], rgSex);
        r->setObjectName(QStringLiteral("rgSex%1").arg(i));
        // The button ids are the sex values of TPatient: 0 for male, 1 for female. Fill and Input
        // convert through these ids, so the order of the list must not change.
        rgSexItems->addButton(r, i);
        sexLay->addWidget(r);
    }
    rgSexItems->button(0)->setChecked(true);
    pdeBirth = new TDateEdit(true, req);
    pdeBirth->setObjectName(S("pdeBirth"));
    pdeBirth->setToolTip(S("生年月日を入力してください。"));
    lblBIRTH = new QLabel(req);
    lblBIRTH->setObjectName(S("lblBIRTH"));
    lblAGE = new QLabel(req);
    lblAGE->setObjectName(S("lblAGE"));

    auto* idRow = new QHBoxLayout;
    idRow->addWidget(nedtID, 1);
    idRow->addWidget(sbSrc);
    idRow->addWidget(shpSts);
    rl->addWidget(caption(req, S("患者番号")), 0, 0);
    rl->addLayout(idRow, 0, 1, 1, 3);
    rl->addWidget(caption(req, S("フリガナ")), 1, 0);
    rl->addWidget(edtKana, 1, 1, 1, 3);
    rl->addWidget(caption(req, S("氏　名")), 2, 0);
    rl->addWidget(edtName, 2, 1, 1, 2);
    rl->addWidget(rgSex, 2, 3, 2, 1);
    rl->addWidget(caption(req, S("生年月日")), 3, 0);
    auto* birthRow = new QHBoxLayout;
    birthRow->addWidget(pdeBirth);
    birthRow->addWidget(lblBIRTH, 1);
    birthRow->addWidget(lblAGE);
    rl->addLayout(birthRow, 3, 1, 1, 2);
    rl->setColumnStretch(1, 1);
    Body()->addWidget(req);

    // Optional items.
    auto* opt = new QGroupBox(S("　任　意　項　目　"), this);
    auto* ol = new QGridLayout(opt);
    edtPost = field(opt, "edtPost", S("郵便番号を入力してください。"), 10, false);
    edtAdr1 = field(opt, "edtAdr1", S("住所１を入力してください。"), 50, true);
    edtAdr2 = field(opt, "edtAdr2", S("住所２を入力してください。"), 50, true);
    edtTEL = field(opt, "edtTEL", S("電話番号を入力してください。"), 20, false);
    edtFAX = field(opt, "edtFAX", S("ＦＡＸ番号を入力してください。"), 20, false);
    edtKeitai = field(opt, "edtKeitai", S("携帯番号を入力してください。"), 20, false);
    edtEMail = field(opt, "edtEMail", S("Eメールアドレスを入力してください。"), 50, false);
    edtBiko = field(opt, "edtBiko", S("備考を入力してください。"), 100, true);
    auto* postRow = new QHBoxLayout;
    postRow->addWidget(edtPost);
    postRow->addWidget(new QLabel(S("(XXX-XXXX)"), opt));
    postRow->addStretch(1);
    ol->addWidget(caption(opt, S("郵便番号")), 0, 0);
    ol->addLayout(postRow, 0, 1, 1, 3);
    ol->addWidget(caption(opt, S("住所１")), 1, 0);
    ol->addWidget(edtAdr1, 1, 1, 1, 3);
    ol->addWidget(caption(opt, S("住所２")), 2, 0);
    ol->addWidget(edtAdr2, 2, 1, 1, 3);
    ol->addWidget(caption(opt, S("TEL")), 3, 0);
    ol->addWidget(edtTEL, 3, 1);
    ol->addWidget(caption(opt, S("FAX")), 3, 2);
    ol->addWidget(edtFAX, 3, 3);
    ol->addWidget(caption(opt, S("携帯")), 4, 0);
    ol->addWidget(edtKeitai, 4, 1);
    ol->addWidget(caption(opt, S("Email")), 5, 0);
    ol->addWidget(edtEMail, 5, 1, 1, 3);
    ol->addWidget(caption(opt, S("備　考")), 6, 0);
    ol->addWidget(edtBiko, 6, 1, 1, 3);
    ol->setColumnStretch(1, 1);
    ol->setColumnStretch(3, 1);
    Body()->addWidget(opt);

    auto* cmd = new QHBoxLayout;
    bbtnRe = CommandButton(this, "bbtnRe", S("更新履歴"), S("更新履歴の情報です。"));
    bbtnOut = CommandButton(this, "bbtnOut", S("出力処理"), S("患者情報を出力（CSV）します。"));
    bbtnDelete = CommandButton(this, "bbtnDelete", S("　削　除"), S("削除します。"));
    bbtnInsert = CommandButton(this, "bbtnInsert", S("　更　新"), S("登録します。"));
    bbtnClose = CommandButton(this, "bbtnClose", S("閉じる"), S("処理を終了します。"));
    cmd->addWidget(bbtnRe);
    cmd->addWidget(bbtnOut);
    cmd->addStretch(1);
    cmd->addWidget(bbtnDelete);
    cmd->addWidget(bbtnInsert);
    cmd->addSpacing(20);
    cmd->addWidget(bbtnClose);
    Body()->addLayout(cmd);

    // Connects the name to the kana box. Because a change of the name can change the kana, code
    // that sets both must set the kana last, as Fill does.
    new TKanaCapture(edtName, edtKana);

    // Leaving the number box loads the number typed; leaving it unchanged
    // keeps what has been typed into the fields of the loaded patient, unless
    // a refused save asked for the number again.
    connect(nedtID, &QLineEdit::editingFinished, this, [this] {
        // With patient 12 loaded, leaving the box at 12 does nothing, while 15 loads patient 15.
        // After a refused save, 12 is loaded again too, which replaces the typed fields with the
        // stored ones.
        if (nedtID->Value() != m_loadedId || m_reloadOnLeave)
            LoadPatient(nedtID->Value());
    });
    connect(pdeBirth, &TDateEdit::changed, this, &TFrmMntKanja::ShowAge);
    connect(sbSrc, &QPushButton::clicked, this, &TFrmMntKanja::sbSrcClick);
    connect(bbtnInsert, &QPushButton::clicked, this, &TFrmMntKanja::bbtnInsertClick);
    connect(bbtnDelete, &QPushButton::clicked, this, &TFrmMntKanja::bbtnDeleteClick);
    connect(bbtnRe, &QPushButton::clicked, this, [this] {
        TFrmReKanja dlg(this);
        // Must be set before exec, because the history window reads FintID when it is first shown.
        dlg.FintID = nedtID->Value();
        dlg.exec();
    });
    connect(bbtnOut, &QPushButton::clicked, this, [this] {
        TFrmOutKanja dlg(this);
        dlg.exec();
    });
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
    resize(640, 520);
}

// Sets only the text and colour of the badge. Whether it can be seen is decided by LoadPatient,
// which hides the surrounding frame for number 0.
void TFrmMntKanja::ShowStatus(bool existing)
{
    if (existing) {
        lblSts->setText(S("更　新"));
        paint(lblSts, KoruColor::Green(), Qt::white);
    } else {
        lblSts->setText(S("新　規"));
        paint(lblSts, KoruColor::Blue(), Qt::white);
    }
}

// Puts a patient into the form; an empty TPatient clears it. It does not touch the number box or
// the m_ fields, which LoadPatient sets.
void TFrmMntKanja::Fill(const TPatient& p)
{
    // The name first: emptying it empties the kana as well.
    edtName->setText(p.name);
    edtKana->setText(p.kana);
    rgSexItems->button(p.sex == 1 ? 1 : 0)->setChecked(true);
    // Without a birth date the date box keeps its previous date and is only unticked. Input and
    // ShowAge therefore look at the tick before they use the date.
    const bool hasBirth = !IsEmptyDate(p.birth);
    if (hasBirth)
        pdeBirth->SetDate(p.birth);
    pdeBirth->SetChecked(hasBirth);
    edtPost->setText(p.post);
    edtAdr1->setText(p.adr1);
    edtAdr2->setText(p.adr2);
    edtTEL->setText(p.tel);
    edtFAX->setText(p.fax);
    edtKeitai->setText(p.keitai);
    edtEMail->setText(p.mail);
    edtBiko->setText(p.biko);
}

// Makes `id` the patient of this window and replaces whatever was typed. Number 0 means no
// patient: no record is read, the status badge is hidden and the form is emptied.
void TFrmMntKanja::LoadPatient(qint64 id)
{
    shpSts->setVisible(id != 0);
    // Comes before the read, so that anything it changes in the record is already in what the form
    // shows.
    SyncLinkedPatient(id);
    TPatient p;
    int rno = 0;
    bool exists = false;
    try {
        // If the read fails, `exists` stays false and the form is emptied as for a new patient.
        // m_rno is then 0, so a later save under this number is refused when SavePatient finds a
        // current version.
        exists = id != 0 && ReadCurrentPatient(id, &p, &rno);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    // These fields describe one and the same load and must change together: IsChanged compares the
    // form with m_loaded, and SavePatient compares the stored version with m_rno.
    m_loadedId = id;
    m_reloadOnLeave = false;
    m_exists = exists;
    m_rno = exists ? rno : 0;
    m_loaded = exists ? p : TPatient();
    bbtnDelete->setEnabled(exists);
    ShowStatus(exists);
    Fill(exists ? p : TPatient());
    ShowAge();
    // Once per patient shown, not again when a save or deletion reloads it.
    if (exists && id != m_recordedId) {
        // Showing 5, 5 again, 7 and then 5 records three openings. A number without a record
        // leaves m_recordedId alone, so 5, 0, 5 records only one.
        m_recordedId = id;
        AccessLog::Record(AccessLog::Kind::PatientOpen, id, 0, 0, QStringLiteral("患者登録"));
    }
}

// Shows the age as of today and the date with its era. It runs on each change of the date box and
// after each load; without a ticked date both labels are empty.
void TFrmMntKanja::ShowAge()
{
    if (!pdeBirth->Checked()) {
        lblBIRTH->clear();
        lblAGE->clear();
        return;
    }
    const QDate birth = pdeBirth->Date();
    lblAGE->setText(QString::number(CalcAge(QDate::currentDate(), birth)) + S("才"));
    lblBIRTH->setText(DateWithEraText(birth));
}

TPatient TFrmMntKanja::Input() const
{
    TPatient p;
    p.id = nedtID->Value();
    p.kana = edtKana->text();
    p.name = edtName->text();
    p.sex = rgSexItems->checkedId() == 1 ? 1 : 0;
    // An unticked date becomes a null QDate, whatever the box still shows.
    p.birth = pdeBirth->Checked() ? pdeBirth->Date() : QDate();
    p.post = edtPost->text();
    p.adr1 = edtAdr1->text();
    p.adr2 = edtAdr2->text();
    p.tel = edtTEL->text();
    p.keitai = edtKeitai->text();
    p.fax = edtFAX->text();
    p.mail = edtEMail->text();
    p.biko = edtBiko->text();
    return TrimmedPatient(p);
}

// Passes the check on to RunInputCheck together with a lookup from the field a finding names to
// its widget. For the birth date that is the tick box rather than the date, and a finding without
// a field gives nullptr.
bool TFrmMntKanja::Confirm(const std::function<InputFindings<RecordChecks::PatientField>()>& check)
{
    using F = RecordChecks::PatientField;
    return RunInputCheck(check, [this](F f) -> QWidget* {
        switch (f) {
        case F::Id:
            return nedtID;
        case F::Name:
            return edtName;
        case F::Birth:
            return pdeBirth->CheckBox();
        case F::None:
            break;
        }
        return nullptr;
    });
}

bool TFrmMntKanja::CheckInput()
{
    return Confirm([this] { return RecordChecks::Patient(nedtID->Value(), edtName->text(), pdeBirth->Checked()); });
}

// A new patient, or a number other than the one loaded, always counts as changed. Otherwise both
// sides are trimmed before they are compared, so trailing blanks in the stored texts alone do not
// cause a new version.
bool TFrmMntKanja::IsChanged() const
{
    if (!m_exists || m_loadedId != nedtID->Value())
        return true;
    return !SamePatient(Input(), TrimmedPatient(m_loaded), true);
}

bool TFrmMntKanja::SavePatient()
{
    const TPatient p = Input();
    // The version this window loaded; the save goes ahead only while it is
    // still the current one, so a change made meanwhile on another
    // workstation is never silently superseded.
    const bool loaded = m_loadedId == p.id;
    // A patient this window found no record of: one registered meanwhile on
    // another workstation is told as registered, not as changed.
    const bool registering = !loaded || !m_exists;
    const QString user = G().login.userId;
    // Shared ending of both ways a save can lose to another workstation. The typed fields stay as
    // they are; the flag holds until the next LoadPatient clears it.
    const auto refusedAsMeanwhile = [&] {
        m_reloadOnLeave = true;
        Msg::Warning((registering ? S("他の端末で患者情報が登録されたため、更新に失敗しました。")
                                  : S("他の端末で患者情報が変更されたため、更新に失敗しました。"))
            + S("\r\n患者番号を入力し直してください。"));
        return false;
    };
    try {
        RunJoined([&] {
            // Starts at 0, the value m_rno has for a new patient. With version 3 loaded, a current
            // 3 is superseded and the new version inserted, while a current 4 stops the save
            // before anything is written.
            int current = 0;
            ReadCurrentPatient(p.id, nullptr, &current);
            if (loaded && current != m_rno)
                throw ChangedMeanwhile();
            // A count other than 1 means the version read just above is no longer there to
            // supersede. Throwing here keeps the insert from running.
            if (current > 0 && SupersedePatient(p.id, current, user) != 1)
                throw ChangedMeanwhile();
            if (InsertPatientVersion(p, user) != 1)
                throw ChangedMeanwhile();
        });
    } catch (const ChangedMeanwhile&) {
        return refusedAsMeanwhile();
    } catch (const DbError& e) {
        // The same new patient registered at the same time on another
        // workstation: the primary key kept this version out.
        if (e.isDuplicateKey())
            return refusedAsMeanwhile();
        // The labels let the message name the refused field as the form does, not by its column.
        Msg::Warning(SaveFailureText(e, kPatientLabels, S("更新に失敗しました。")));
        return false;
    }
    return true;
}

// An unchanged patient is neither written nor reloaded. After a save the reload fetches the new
// version number; without it m_rno would be out of date and the next save would be refused. If the
// save fails, the typed input stays in the form.
void TFrmMntKanja::bbtnInsertClick()
{
    if (!CheckInput())
        return;
    if (IsChanged() && SavePatient())
        LoadPatient(nedtID->Value());
    nedtID->setFocus();
}

bool TFrmMntKanja::CheckDelete()
{
    return Confirm([id = nedtID->Value()] { return RecordChecks::PatientDelete(id); });
}

// The count has to be exactly 1; anything else is reported as a change made elsewhere. The caller
// reloads only when this returns true.
bool TFrmMntKanja::DeletePatient()
{
    const qint64 id = nedtID->Value();
    try {
        RunJoined([&] {
            if (MarkPatientDeleted(id, G().login.userId) != 1)
                throw ChangedMeanwhile();
        });
    } catch (const ChangedMeanwhile&) {
        Msg::Warning(S("他の端末で患者情報が変更されたため、削除に失敗しました。"));
        return false;
    } catch (const DbError&) {
        Msg::Warning(S("削除に失敗しました。"));
        return false;
    }
    return true;
}

void TFrmMntKanja::bbtnDeleteClick()
{
    if (!CheckDelete() || !DeletePatient())
        return;
    shpSts->setVisible(false);
    // The reload also resets m_exists, m_rno and the delete button, so the window does not go on
    // treating the deleted patient as loaded.
    LoadPatient(nedtID->Value());
    nedtID->setFocus();
}

void TFrmMntKanja::sbSrcClick()
{
    nedtID->SetValue(TFrmSrcKanja::Choose(this));
    // Setting the value from code does not emit editingFinished, so the load has to be called
    // here.
    LoadPatient(nedtID->Value());
}
