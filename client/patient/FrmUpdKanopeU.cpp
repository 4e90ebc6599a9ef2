/*
 * Builds and runs the edit window for one operation: date, name, K code, two surgeons, two
 * assistants and a comment. The base window drives it: loading calls ReadRecord and, where that
 * finds nothing, FillDefaults; saving calls CheckInput and then InsertRow, which both take the
 * inputs through Shown. The doctors on offer depend on the operation date. FslDR holds their user
 * IDs parallel to the list items and FOPEDTE the date they were loaded for, so a change of date
 * has to refresh the lists and both fields together.
 */
#include "FrmUpdKanopeU.h"
#include "CommonU.h"
#include "DbError.h"
#include "FrmSrcDrU.h"
#include "FrmSrcOpeU.h"
#include "InputFindingsView.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "RecordChecks.h"
#include "RecordFrame.h"
#include "Session.h"
#include "StoredText.h"
#include "TextTrim.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

TFrmUpdKanope::TFrmUpdKanope(QWidget* parent)
    : TRecordEditBase(RecordKinds::Operation(), QStringLiteral("患者手術情報登録"), parent)
{
    setObjectName(QStringLiteral("FrmUpdKanope"));
    resize(641, 482);

    dtpOPEDTE = LongDateEdit(this, "dtpOPEDTE", QStringLiteral("手術日を入力してください。"));
    dtpOPEDTE->Editor()->installEventFilter(this);
    sbSrcOpe = new QToolButton(this);
    sbSrcOpe->setObjectName(QStringLiteral("sbSrcOpe"));
    sbSrcOpe->setText(QStringLiteral("手術検索"));
    // NoFocus keeps the button out of the tab order and leaves the focus where it was when it is
    // clicked.
    sbSrcOpe->setFocusPolicy(Qt::NoFocus);
    edtOPENM = TextEdit(this, "edtOPENM", 50, QStringLiteral("手術・処置名"));
    edtKCODE = new QLineEdit(this);
    edtKCODE->setObjectName(QStringLiteral("edtKCODE"));
    LimitCharacters(edtKCODE, 12);
    // Tab skips the code, which the operation search normally fills; a mouse click still allows
    // typing, with the input method off.
    edtKCODE->setFocusPolicy(Qt::ClickFocus);
    edtKCODE->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The lists are created empty; LoadDoctors gives them their items once the operation date is
    // known.
    auto doctorList = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setToolTip(QStringLiteral("医師を選択してください。"));
        c->setMinimumWidth(200);
        return c;
    };
    auto searchButton = [this](const char* name) {
        QPushButton* b = CommandButton(this, name, QStringLiteral("…"), QStringLiteral("検索する場合使用してください。"));
        b->setFixedWidth(28);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    cmbOPEDR1 = doctorList("cmbOPEDR1");
    cmbOPEDR2 = doctorList("cmbOPEDR2");
    cmbJYO1 = doctorList("cmbJYO1");
    cmbJYO2 = doctorList("cmbJYO2");
    bbtnSrcDr1 = searchButton("bbtnSrcDr1");
    bbtnSrcDr2 = searchButton("bbtnSrcDr2");
    BitBtn1 = searchButton("BitBtn1");
    BitBtn2 = searchButton("BitBtn2");
    memCOMM = new QPlainTextEdit(this);
    memCOMM->setObjectName(QStringLiteral("memCOMM"));
    // Without this, Tab would insert a tab character in the comment instead of moving to the next
    // input.
    memCOMM->setTabChangesFocus(true);
    UseFocusColour(memCOMM);

    QGridLayout* g = Inputs();
    g->addWidget(Caption(QStringLiteral("実施日")), 0, 0);
    auto* r0 = new QHBoxLayout;
    r0->addWidget(dtpOPEDTE);
    r0->addStretch(1);
    r0->addWidget(sbSrcOpe);
    g->addLayout(r0, 0, 1);
    g->addWidget(Caption(QStringLiteral("手術・処置名")), 1, 0);
    g->addWidget(edtOPENM, 1, 1);
    g->addWidget(Caption(QStringLiteral("Kコード")), 2, 0);
    auto* r2 = new QHBoxLayout;
    r2->addWidget(edtKCODE);
    r2->addStretch(1);
    g->addLayout(r2, 2, 1);
    auto pair = [this](QComboBox* a, QPushButton* ab, QComboBox* b, QPushButton* bb) {
        auto* r = new QHBoxLayout;
        r->addWidget(a);
        r->addWidget(ab);
        r->addSpacing(10);
        r->addWidget(b);
        r->addWidget(bb);
        r->addStretch(1);
        return r;
    };
    g->addWidget(Caption(QStringLiteral("術　者")), 3, 0);
    g->addLayout(pair(cmbOPEDR1, bbtnSrcDr1, cmbOPEDR2, bbtnSrcDr2), 3, 1);
    g->addWidget(Caption(QStringLiteral("助　手")), 4, 0);
    g->addLayout(pair(cmbJYO1, BitBtn1, cmbJYO2, BitBtn2), 4, 1);
    g->addWidget(Caption(QStringLiteral("コメント")), 5, 0, Qt::AlignTop);
    g->addWidget(memCOMM, 5, 1);

    connect(sbSrcOpe, &QToolButton::clicked, this, &TFrmUpdKanope::sbSrcOpeClick);
    // Each button is tied to one list. BitBtn1 and BitBtn2 serve the two assistants, not the
    // surgeons.
    connect(bbtnSrcDr1, &QPushButton::clicked, this, [this] { SearchDoctor(cmbOPEDR1); });
    connect(bbtnSrcDr2, &QPushButton::clicked, this, [this] { SearchDoctor(cmbOPEDR2); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { SearchDoctor(cmbJYO1); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { SearchDoctor(cmbJYO2); });
}

bool TFrmUpdKanope::eventFilter(QObject* o, QEvent* e)
{
    // The base window filters every event of the application, also while
    // this window is still being built. Leaving the date compares it with the
    // date the doctor lists were built for, not with the date on entering:
    // the calendar returns the focus to the edit with its date already
    // changed, so a comparison with the entering date would miss that pick.
    if (dtpOPEDTE && o == dtpOPEDTE->Editor() && e->type() == QEvent::FocusOut && isVisible())
        dtpOPEDTEExit();
    return TRecordEditBase::eventFilter(o, e);
}

QWidget* TFrmUpdKanope::FirstInput() const { return dtpOPEDTE; }

FieldLabels TFrmUpdKanope::Labels() const { return {{"OPENM", "手術・処置名"}, {"KCODE", "Kコード"}, {"COMM", "コメント"}}; }

// The order is a contract: the messages in dtpOPEDTEExit and ReadRecord, and the doctors of an
// OperationRecord, are matched to the lists by position (surgeon 1, surgeon 2, assistant 1,
// assistant 2).
QList<QComboBox*> TFrmUpdKanope::DoctorLists() const { return {cmbOPEDR1, cmbOPEDR2, cmbJYO1, cmbJYO2}; }

QString TFrmUpdKanope::DoctorOf(QComboBox* list) const
{
    const int i = list->currentIndex();
    // Item 0 is the blank entry and -1 means a list without items, so both give an empty ID. The
    // upper bound keeps the index inside FslDR.
    return i > 0 && i < FslDR.size() ? FslDR[i] : QString();
}

bool TFrmUpdKanope::SelectDoctor(QComboBox* list, const QString& userId)
{
    // An empty ID would match the blank at FslDR[0], so it is turned into -1 without a search. A
    // result of 0 or less selects the blank and returns false; only a real doctor returns true.
    const int i = userId.isEmpty() ? -1 : int(FslDR.indexOf(userId));
    list->setCurrentIndex(i > 0 ? i : 0);
    return i > 0;
}

// Rebuilds FslDR and all four lists in step and leaves each on the blank entry, so a caller that
// wants to keep a choice must read it first and select it again afterwards.
void TFrmUpdKanope::LoadDoctors(const QDate& date)
{
    FslDR.clear();
    QStringList names;
    // The blank goes first in both lists, which shifts the doctors by one: the row r = 2 ends up
    // at index 3 of FslDR and at item 3 of each list.
    FslDR << QString();
    names << QString();
    try {
        const TRowSet doctors = RecordStore::DoctorsOn(date);
        for (int r = 0; r < doctors.rowCount(); ++r) {
            FslDR << doctors.value(r, QStringLiteral("USERID")).toString();
            names << doctors.value(r, QStringLiteral("USERNM")).toString();
        }
    } catch (const DbError& e) {
        // If the query fails, the lists are still rebuilt below and offer the blank entry alone.
        Msg::Error(e.displayText());
    }
    for (QComboBox* c : DoctorLists()) {
        c->clear();
        c->addItems(names);
        c->setCurrentIndex(0);
    }
}

void TFrmUpdKanope::dtpOPEDTEExit()
{
    // Leaving the edit without a new date must not reload, since that would query again and reset
    // the lists for nothing.
    if (dtpOPEDTE->Date() == FOPEDTE)
        return;
    // The new date is stored before any message box appears, so another loss of focus during the
    // messages compares equal and returns at once.
    FOPEDTE = dtpOPEDTE->Date();
    QStringList chosen;
    // The choices are saved as user IDs, not as positions, because the same doctor can stand at
    // another index for the new date. This must happen before LoadDoctors replaces FslDR.
    for (QComboBox* c : DoctorLists())
        chosen << DoctorOf(c);
    LoadDoctors(dtpOPEDTE->Date());
    const QStringList messages = {
        QStringLiteral("指定した実施日が術者1の有効期間から外れたため未設定となります。"),
        QStringLiteral("指定した実施日が術者2の有効期間から外れたため未設定となります。"),
        QStringLiteral("指定した実施日が助手1の有効期間から外れたため未設定となります。"),
        QStringLiteral("指定した実施日が助手2の有効期間から外れたため未設定となります。"),
    };
    const QList<QComboBox*> lists = DoctorLists();
    for (int i = 0; i < lists.size(); ++i)
        if (!chosen[i].isEmpty() && !SelectDoctor(lists[i], chosen[i]))
            Msg::Warning(messages[i]);
}

void TFrmUpdKanope::sbSrcOpeClick()
{
    TFrmSrcOpe dlg(this);
    dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Name and code are replaced together and only on acceptance, so a cancelled search leaves
    // both inputs as they were.
    edtOPENM->setText(dlg.FstrSNM);
    edtKCODE->setText(dlg.FstrKCODE);
}

void TFrmUpdKanope::SearchDoctor(QComboBox* list)
{
    TFrmSrcDr dlg(this);
    dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The picked ID is looked up in FslDR, so a search cannot select a doctor who is not offered
    // for the current date.
    SelectDoctor(list, dlg.FUSERID);
}

void TFrmUpdKanope::FillDefaults()
{
    // This can throw DbError, which LoadRecord in the base reports. The date must be set first
    // because LoadDoctors depends on it.
    dtpOPEDTE->SetDate(ServerToday());
    edtOPENM->clear();
    edtKCODE->clear();
    memCOMM->clear();
    LoadDoctors(dtpOPEDTE->Date());
    // Marks the lists as built for this date, so leaving the unchanged date edit does not load
    // them again.
    FOPEDTE = dtpOPEDTE->Date();
}

bool TFrmUpdKanope::ReadRecord()
{
    const std::optional<OperationRecord> r = RecordStore::ReadCurrentOperation(FID, FONO);
    if (!r)
        return false;
    dtpOPEDTE->SetDate(r->opedte);
    // The date is read back from the edit, because dtpOPEDTEExit compares FOPEDTE with what the
    // edit returns.
    FOPEDTE = dtpOPEDTE->Date();
    edtOPENM->setText(r->openm);
    edtKCODE->setText(r->kcode);
    memCOMM->setPlainText(r->comm);
    const QStringList stored = r->doctors;
    LoadDoctors(dtpOPEDTE->Date());
    const QStringList messages = {
        QStringLiteral("術者1が削除、又は有効期間が変更されたため設定できませんでした。"),
        QStringLiteral("術者2が削除、又は有効期間が変更されたため設定できませんでした。"),
        QStringLiteral("助手1が削除、又は有効期間が変更されたため設定できませんでした。"),
        QStringLiteral("助手2が削除、又は有効期間が変更されたため設定できませんでした。"),
    };
    const QList<QComboBox*> lists = DoctorLists();
    // The stored doctors are looked up among those valid on the operation date. One who is missing
    // leaves the list blank with a warning. The record must carry four entries, empty for none, as
    // Shown writes them.
    for (int i = 0; i < lists.size(); ++i)
        if (!stored[i].isEmpty() && !SelectDoctor(lists[i], stored[i]))
            Msg::Warning(messages[i]);
    return true;
}

OperationRecord TFrmUpdKanope::Shown() const
{
    OperationRecord r;
    r.opedte = dtpOPEDTE->Date();
    r.openm = edtOPENM->text();
    r.kcode = edtKCODE->text();
    for (QComboBox* c : DoctorLists())
        r.doctors << DoctorOf(c);
    r.comm = memCOMM->toPlainText();
    return r;
}

bool TFrmUpdKanope::CheckInput()
{
    using F = RecordChecks::OperationField;
    // The check gets the same record that InsertRow will store, along with the numbers that
    // identify the opened row.
    return RunInputCheck([this] { return RecordChecks::Operation(FID, FONO, FRNO, Shown()); },
        [this](F f) -> QWidget* {
            // Maps the field a check reports to the input that stands for it; None has no input
            // and gives null.
            switch (f) {
            case F::Name:
                return edtOPENM;
            case F::FirstSurgeon:
                return cmbOPEDR1;
            case F::Comment:
                return memCOMM;
            case F::None:
                break;
            }
            return nullptr;
        });
}

void TFrmUpdKanope::InsertRow(qint64 id, const RecordKey& key)
{
    // Runs as the insert step of the base's SaveRecord, inside its transaction, with the numbers
    // given in key rather than FONO and FRNO.
    RecordStore::InsertOperation(id, key, Shown(), RecordChecks::kCommentSize);
}
