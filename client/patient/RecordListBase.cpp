/*
 * Implements the list window the record kinds share: a patient number with header, a grid of
 * records, and buttons to add, change, delete and print. The first show runs SetupList; after that
 * a new number, a search or a change by the user leads to ShowPatient, LoadList or both.
 * m_listedId remembers whose rows the grid holds, and m_recordedId whose display was last written
 * to the access log. Adding and changing share OpenEditor, which refreshes the grid according to
 * how the editor ended.
 */
#include "RecordListBase.h"
#include "AccessLog.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PatientRecord.h"
#include "RecordHeader.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// One runner is shared by all list windows and returned by reference so that it can be assigned
// from outside. Until that happens it is empty, which callers must test for.
TRecordListBase::PatientSearchRunner& TRecordListBase::PatientSearch()
{
    static PatientSearchRunner runner;
    return runner;
}

// The kind is kept by reference and must outlive the window. The title also serves as the text of
// the access log entries.
TRecordListBase::TRecordListBase(const RecordKind& kind, const QString& title, QWidget* parent)
    : TFrmOBase(parent), m_kind(kind), m_title(title)
{
    setWindowFlags(Qt::Window);
    resize(1200, 700);

    Body()->addWidget(CaptionLabel(title, this));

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
    // Tested once, at construction, so the runner has to be set before the window is created for
    // the button to be usable.
    bbtnIdSrc->setEnabled(bool(PatientSearch()));
    lblKNJKANA = ValueLabel(this, "lblKNJKANA", 160);
    lblKNJNAME = ValueLabel(this, "lblKNJNAME", 160);
    lblSEX = ValueLabel(this, "lblSEX", 50);
    lblBIRTH = ValueLabel(this, "lblBIRTH", 190);
    lblAGE = ValueLabel(this, "lblAGE", 40);
    lblAGE->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(capId);
    top->addWidget(nedtID);
    top->addWidget(bbtnIdSrc);
    top->addSpacing(10);
    top->addWidget(lblKNJKANA);
    top->addWidget(lblKNJNAME);
    top->addWidget(lblSEX);
    top->addWidget(lblBIRTH);
    top->addWidget(lblAGE);
    top->addWidget(new QLabel(QStringLiteral("才"), this));
    m_headerExtras = new QHBoxLayout;
    top->addLayout(m_headerExtras);
    top->addStretch(1);
    Body()->addLayout(top);

    cbRireki = new QCheckBox(QStringLiteral("削除・修正した履歴も一覧に表示する"), this);
    cbRireki->setObjectName(QStringLiteral("cbRireki"));
    cbRireki->setFocusPolicy(Qt::ClickFocus);
    Body()->addWidget(cbRireki);

    dbgMei = new TKoruGrid(this);
    dbgMei->SetMarkRule([](const TRowSet& s, int row) -> std::optional<QColor> {
        // DELKBN 1 marks a deleted or superseded row; such rows show in silver and are refused by
        // the change and delete buttons.
        if (s.value(row, QStringLiteral("DELKBN")).toInt() == 1)
            return KoruColor::Silver();
        return std::nullopt;
    });
    Body()->addWidget(dbgMei, 1);

    auto* cmd = new QHBoxLayout;
    bbtnPrint = CommandButton(this, "bbtnPrint", QStringLiteral("　印　刷"), QStringLiteral("印刷します。"));
    bbtnDelete = CommandButton(this, "bbtnDelete", QStringLiteral("　削　除"), QStringLiteral("削除します。"));
    bbtnUpdate = CommandButton(this, "bbtnUpdate", QStringLiteral("　修　正"), QStringLiteral("修正登録します。"));
    bbtnInsert = CommandButton(this, "bbtnInsert", QStringLiteral("　登　録"), QStringLiteral("新規登録します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    // Stays off until ShowPatient finds a patient.
    bbtnPrint->setEnabled(false);
    cmd->addWidget(bbtnPrint);
    cmd->addStretch(1);
    cmd->addWidget(bbtnDelete);
    cmd->addWidget(bbtnUpdate);
    cmd->addWidget(bbtnInsert);
    cmd->addSpacing(30);
    cmd->addWidget(bbtnClose);
    Body()->addLayout(cmd);

    // Leaving the number field reloads only when the number changed: the
    // focus leaves it for every click on the list or a button, and a reload
    // then would move the selection away from the row the user chose.
    connect(nedtID, &QLineEdit::editingFinished, this, [this] {
        if (nedtID->Value() == m_listedId)
            return;
        ShowPatient();
        LoadList();
    });
    connect(bbtnIdSrc, &QPushButton::clicked, this, &TRecordListBase::bbtnIdSrcClick);
    connect(cbRireki, &QCheckBox::clicked, this, &TRecordListBase::LoadList);
    // A double click takes the same path as the change button, including its refusal of history
    // rows.
    connect(dbgMei, &TKoruGrid::rowDoubleClicked, this, &TRecordListBase::bbtnUpdateClick);
    connect(bbtnInsert, &QPushButton::clicked, this, &TRecordListBase::bbtnInsertClick);
    connect(bbtnUpdate, &QPushButton::clicked, this, &TRecordListBase::bbtnUpdateClick);
    connect(bbtnDelete, &QPushButton::clicked, this, &TRecordListBase::bbtnDeleteClick);
    connect(bbtnPrint, &QPushButton::clicked, this, &TRecordListBase::bbtnPrintClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
}

TRecordListBase::~TRecordListBase()
{
    // Closing hides the window and takes the focus from the number field;
    // the window must not react to that while it is being destroyed.
    disconnect(nedtID, nullptr, this, nullptr);
}

void TRecordListBase::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    // Set up once only; a later show event, such as after minimising, would otherwise put the
    // number back to FID and lose the user's selection.
    if (!m_setupDone) {
        m_setupDone = true;
        SetupList();
    }
}

void TRecordListBase::SetupList()
{
    dbgMei->ResetSort();
    // FID must be set before the first show. The number goes into the field first because
    // ShowPatient and LoadList both read it from there, not from FID.
    nedtID->SetValue(FID);
    ShowPatient();
    dbgMei->SetColumns(Columns());
    LoadList();
    dbgMei->TitleClick(0);
    dbgMei->FitFixed(FlexColumn(), 22, FlexMinimum());
    nedtID->setFocus();
}

// Reads the sex label as the sign of a valid patient, since ShowPatient blanks it when none is
// found. Changing how that label is filled would change which patients can be given records or
// printed.
bool TRecordListBase::PatientShown() const { return !lblSEX->text().isEmpty(); }

void TRecordListBase::ShowPatient()
{
    RecordPatientHeader h;
    try {
        h = RecordHeader::Read(nedtID->Value());
    } catch (const DbError& e) {
        // The labels are then filled from the untouched header, so the previous patient's data
        // does not stay beside the new number.
        Msg::Error(e.displayText());
    }
    lblKNJKANA->setText(h.kana);
    lblKNJNAME->setText(h.name);
    lblSEX->setText(h.found ? h.sex : QString());
    lblBIRTH->setText(h.birth);
    lblAGE->setText(h.age);
    bbtnPrint->setEnabled(h.found);
    // Once per patient shown, not again when a save reloads the header.
    const qint64 id = nedtID->Value();
    // Only the last patient is remembered. Showing 100, saving, then showing 200 and 100 again
    // makes three entries: the reload after the save adds none, the return to 100 does.
    if (h.found && id != m_recordedId) {
        m_recordedId = id;
        AccessLog::Record(AccessLog::Kind::PatientRecords, id, 0, 0, m_title);
    }
}

void TRecordListBase::LoadList()
{
    // Set before the rows are read, so leaving the field with the same number does not load the
    // list again.
    m_listedId = nedtID->Value();
    dbgMei->ShowRows([this] { return ReadList(m_listedId, cbRireki->isChecked()); });
}

RecordKey TRecordListBase::KeyOf(int row) const
{
    RecordKey k;
    const TRowSet& s = dbgMei->RowSet();
    // Kinds without a number keep the key's default and are identified by RNO alone.
    if (m_kind.HasNumber())
        k.number = s.value(row, m_kind.numberField).toInt();
    k.rno = s.value(row, QStringLiteral("RNO")).toInt();
    return k;
}

void TRecordListBase::bbtnIdSrcClick()
{
    if (!PatientSearch())
        return;
    const qint64 id = PatientSearch()(this);
    // An ID of 0 means nothing was picked, and the number in the field stays. Header and list are
    // loaded again in either case.
    if (id != 0)
        nedtID->SetValue(id);
    ShowPatient();
    LoadList();
}

void TRecordListBase::bbtnInsertClick()
{
    // The empty field is tested first so that it gets its own message; a number without a patient
    // would otherwise be the only explanation given.
    if (nedtID->Value() == 0) {
        Msg::Warning(QStringLiteral("患者ID未入力です。"));
        nedtID->setFocus();
        return;
    }
    if (!PatientShown()) {
        Msg::Warning(QStringLiteral("不正な患者IDです。"));
        nedtID->setFocus();
        return;
    }
    // A default key tells the editor that no row was opened, so it starts a new record.
    OpenEditor(RecordKey{});
}

void TRecordListBase::bbtnUpdateClick()
{
    const int row = dbgMei->CurrentRow();
    // With no rows or no selection there is nothing to open, and the click is ignored without a
    // message.
    if (dbgMei->RowCount() == 0 || row < 0)
        return;
    // Only the current version of a record can be changed; history rows appear here when the check
    // box is on.
    if (dbgMei->RowSet().value(row, QStringLiteral("DELKBN")).toInt() == 1) {
        Msg::Information(QStringLiteral("履歴情報は修正できません。"));
        return;
    }
    OpenEditor(KeyOf(row));
}

// `saved` holds usable numbers only for the outcome Saved, so the other cases must not read it.
void TRecordListBase::OpenEditor(const RecordKey& opened)
{
    RecordKey saved;
    switch (RunEditor(nedtID->Value(), opened, saved)) {
    case EditorOutcome::Saved:
        AfterSave(saved);
        break;
    case EditorOutcome::RefusedAsChanged:
        // The message asks for the list to be shown again; show it at once,
        // since entering the same number again would change nothing.
        LoadList();
        if (ReloadHeaderAfterChange())
            ShowPatient();
        break;
    case EditorOutcome::Closed:
        break;
    }
}

void TRecordListBase::AfterSave(const RecordKey& saved)
{
    // The list has to be loaded before the search below, since the saved version is a new row that
    // the old grid contents do not hold.
    LoadList();
    if (m_kind.HasNumber()) {
        // Partial, case-blind match on the list key, as the list's locate does.
        const QString key = RecordHistory::SKey(saved.number, saved.rno);
        const TRowSet& s = dbgMei->RowSet();
        for (int r = 0; r < s.rowCount(); ++r) {
            if (s.value(r, QStringLiteral("SKEY")).toString().startsWith(key, Qt::CaseInsensitive)) {
                dbgMei->SelectRow(r);
                // The first match in grid order is selected. If none matches, the selection stays
                // as the reload left it.
                break;
            }
        }
    } else {
        dbgMei->Locate(QStringLiteral("RNO"), saved.rno);
    }
    if (ReloadHeaderAfterChange())
        ShowPatient();
}

void TRecordListBase::bbtnDeleteClick()
{
    const int row = dbgMei->CurrentRow();
    if (dbgMei->RowCount() == 0 || row < 0)
        return;
    if (dbgMei->RowSet().value(row, QStringLiteral("DELKBN")).toInt() == 1) {
        Msg::Information(QStringLiteral("履歴情報は削除できません。"));
        return;
    }
    if (!ConfirmDelete(row))
        return;
    // The patient ID comes from the row itself, so the delete applies to the patient the row
    // belongs to even if the number field holds something else.
    const qint64 id = dbgMei->RowSet().value(row, QStringLiteral("ID")).toLongLong();
    try {
        // A false result means the row was no longer current. The user is warned and the list is
        // still loaded below, so it shows the present state; after a database error it is left as
        // it was.
        if (!RecordHistory::DeleteRow(m_kind, id, KeyOf(row)))
            Msg::Warning(RecordHistory::StaleDeleteMessage());
    } catch (const DbError& e) {
        Msg::Warning(e.displayText());
        return;
    }
    LoadList();
    if (ReloadHeaderAfterChange())
        ShowPatient();
}

void TRecordListBase::bbtnPrintClick()
{
    // Only current records are printed, whatever the history check box shows.
    if (PatientShown() && LoadPrintData()) {
        AccessLog::Record(AccessLog::Kind::Print, m_listedId, 0, 0, m_title);
        PrintList();
    }
}
