/*
 * Collects a subject, a body, an urgent mark and a list of recipients, then sends them as one
 * message. The picker grid is filled by LoadRecipients; adding and deleting keep FslSUSER, the IDs
 * to send to, in step with lstbSUSER, the names on screen. bbtnInsertClick checks the input and
 * calls SendMessage, and only a successful send closes the window as accepted. The caller then
 * reads the new number from FMESSNO.
 */
#include "FrmUpdMessU.h"
#include "CommonU.h"
#include "DbError.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "Session.h"
#include "TransactionGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmUpdMess::TFrmUpdMess(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmUpdMess"));
    BuildUi();
    resize(980, 600);
}

void TFrmUpdMess::BuildUi()
{
    Body()->addWidget(CaptionLabel(QStringLiteral("連絡用メッセージ作成"), this));
    auto* columns = new QHBoxLayout;

    auto* form = new QGridLayout;
    // The limit here is 50 characters, below the 64 the column holds.
    edtKENMEI = TextEdit(this, "edtKENMEI", kMessageSubjectLength, QStringLiteral("件名を入力してください。"));
    lstbSUSER = new QListWidget(this);
    lstbSUSER->setObjectName(QStringLiteral("lstbSUSER"));
    bbtnAdd = CommandButton(this, "bbtnAdd", QStringLiteral("送信先追加"), QStringLiteral("選択された相手を送信先登録します。"));
    bbtnDel = CommandButton(this, "bbtnDel", QStringLiteral("送信先削除"), QStringLiteral("選択された相手を削除します。"));
    memNaiyo = new QPlainTextEdit(this);
    memNaiyo->setObjectName(QStringLiteral("memNaiyo"));
    UseFocusColour(memNaiyo);
    cbLBLKBN = new QCheckBox(QStringLiteral("至急の場合はチェックしてください"), this);
    cbLBLKBN->setObjectName(QStringLiteral("cbLBLKBN"));
    form->addWidget(CaptionLabel(QStringLiteral("件　名"), this), 0, 0);
    form->addWidget(edtKENMEI, 0, 1, 1, 2);
    form->addWidget(CaptionLabel(QStringLiteral("送信先"), this), 1, 0, Qt::AlignTop);
    form->addWidget(lstbSUSER, 1, 1);
    auto* recipientButtons = new QVBoxLayout;
    recipientButtons->addWidget(bbtnAdd);
    recipientButtons->addWidget(bbtnDel);
    recipientButtons->addStretch(1);
    form->addLayout(recipientButtons, 1, 2);
    form->addWidget(CaptionLabel(QStringLiteral("内　容"), this), 2, 0, Qt::AlignTop);
    form->addWidget(memNaiyo, 2, 1, 1, 2);
    form->addWidget(cbLBLKBN, 3, 1, 1, 2);
    form->setRowStretch(2, 1);
    form->setColumnStretch(1, 1);
    columns->addLayout(form, 3);

    auto* picker = new QVBoxLayout;
    auto* pickerFilter = new QGridLayout;
    cmbJTYP = new QComboBox(this);
    cmbJTYP->setObjectName(QStringLiteral("cmbJTYP"));
    // The item order is a contract with RecipientJobFilter, which turns the index into a code: 0
    // gives -1 (no filter), 1 gives 0, 2 gives 1 and 3 gives 9. Inserting or reordering items
    // means changing that switch too.
    cmbJTYP->addItems({QStringLiteral("全て"), QStringLiteral("医師"), QStringLiteral("ＤＣ"), QStringLiteral("その他")});
    edtKANA = TextEdit(this, "edtKANA", 64, QStringLiteral("検索したいかなを入力してください。"));
    bbtnSrc = CommandButton(this, "bbtnSrc", QStringLiteral("抽出"));
    pickerFilter->addWidget(CaptionLabel(QStringLiteral("職　種"), this), 0, 0);
    pickerFilter->addWidget(cmbJTYP, 0, 1);
    pickerFilter->addWidget(CaptionLabel(QStringLiteral("か　な"), this), 1, 0);
    pickerFilter->addWidget(edtKANA, 1, 1);
    pickerFilter->addWidget(bbtnSrc, 0, 2, 2, 1);
    pickerFilter->setColumnStretch(1, 1);
    picker->addLayout(pickerFilter);
    dbgMei = new TKoruGrid(this);
    // USERKANA must stay at index 2, the column showEvent sorts by.
    dbgMei->SetColumns({{QStringLiteral("USERID"), QStringLiteral("ユーザーID"), 60, Qt::AlignLeft},
        {QStringLiteral("JTYPNM"), QStringLiteral("職種"), 50, Qt::AlignLeft},
        {QStringLiteral("USERKANA"), QStringLiteral("かな"), 50, Qt::AlignLeft},
        {QStringLiteral("USERNM"), QStringLiteral("ユーザー名"), 100, Qt::AlignLeft}});
    dbgMei->FitFixed(3, 22, 100);
    picker->addWidget(dbgMei, 1);
    columns->addLayout(picker, 2);
    Body()->addLayout(columns, 1);

    bbtnInsert = CommandButton(this, "bbtnInsert", QStringLiteral("　登　録"), QStringLiteral("登録します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbtnInsert);
    buttons->addWidget(bbtnClose);
    Body()->addLayout(buttons);

    connect(bbtnAdd, &QPushButton::clicked, this, &TFrmUpdMess::bbtnAddClick);
    connect(bbtnDel, &QPushButton::clicked, this, &TFrmUpdMess::bbtnDelClick);
    connect(bbtnSrc, &QPushButton::clicked, this, &TFrmUpdMess::LoadRecipients);
    connect(bbtnInsert, &QPushButton::clicked, this, &TFrmUpdMess::bbtnInsertClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFrmUpdMess::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    // Both lists are cleared together, as their indexes must agree.
    FslSUSER.clear();
    lstbSUSER->clear();
    // Must precede the sort below, because loading resets the grid's sort.
    LoadRecipients();
    // Sorted by "かな", ascending.
    dbgMei->TitleClick(2);
    edtKENMEI->setFocus();
}

void TFrmUpdMess::LoadRecipients()
{
    RecipientFilter f;
    f.jtyp = RecipientJobFilter(cmbJTYP->currentIndex());
    f.kana = edtKANA->text();
    dbgMei->ResetSort();
    try {
        // The validity check uses the server's date, so a wrong clock on the workstation does not
        // change who can be picked. The call sits inside the try because it can fail like any
        // other query.
        f.today = ServerToday();
        dbgMei->SetRowSet(MessageStore::LoadRecipients(f));
    } catch (const DbError& e) {
        // Without this, users from the previous filter could still be added after a failed search.
        dbgMei->SetRowSet({});
        Msg::SearchFailure(e, {{"USERKANA", "かな"}});
        return;
    }
    dbgMei->SelectRow(0);
}

void TFrmUpdMess::bbtnAddClick()
{
    if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0)
        return;
    const QString id = dbgMei->CurrentValue(QStringLiteral("USERID")).toString().trimmed();
    // A recipient counts once, compared by trimmed ID. Two users with the same name are still both
    // accepted, since the name is only for display.
    if (FslSUSER.contains(id))
        return;
    // Appended to both lists in the same step, so position i in one is the same user as position i
    // in the other; bbtnDelClick depends on it.
    FslSUSER << id;
    lstbSUSER->addItem(dbgMei->CurrentValue(QStringLiteral("USERNM")).toString());
}

void TFrmUpdMess::bbtnDelClick()
{
    // currentRow is -1 when nothing is selected.
    const int i = lstbSUSER->currentRow();
    if (i < 0 || i >= FslSUSER.size())
        return;
    FslSUSER.removeAt(i);
    // takeItem removes the item and hands its ownership to the caller, so it has to be deleted
    // here.
    delete lstbSUSER->takeItem(i);
}

void TFrmUpdMess::bbtnInsertClick()
{
    if (FslSUSER.isEmpty()) {
        Msg::Warning(QStringLiteral("送信先が登録されていません。"));
        return;
    }
    // An empty subject is allowed once the user confirms it, and so is an empty body below. A
    // missing recipient above is not, as the send would write no row.
    if (edtKENMEI->text().isEmpty()
        && !Msg::Question(QStringLiteral("件名が入力されていませんがよろしいですか？"), Msg::Harmless::No))
        return;
    if (memNaiyo->toPlainText().isEmpty()
        && !Msg::Question(QStringLiteral("内容が入力されていませんがよろしいですか？"), Msg::Harmless::No))
        return;
    // The length is that of the stored form, where trailing blanks are gone and a line break
    // counts as two. 598 characters with one break inside make 600 and pass; 599 with one break
    // make 601 and are refused.
    if (BodyTooLong(memNaiyo->toPlainText())) {
        Msg::Warning(BodyTooLongText());
        memNaiyo->setFocus();
        return;
    }
    // After a failed send the window stays open with everything typed, so the user can try again.
    if (SendMessage())
        accept();
}

bool TFrmUpdMess::SendMessage()
{
    MessageDraft d;
    d.senderId = G().login.userId;
    d.recipients = FslSUSER;
    d.subject = edtKENMEI->text();
    // Passed as typed; Send converts it with BodyToStore, the same function the length check used.
    d.body = memNaiyo->toPlainText();
    d.urgent = cbLBLKBN->isChecked();
    try {
        // Assigned only when Send returns, so a failure leaves the number as it was.
        FMESSNO = MessageStore::Send(d);
    } catch (const TransactionBusy&) {
        Msg::Warning(TransactionBusy::Text());
        return false;
    } catch (const DbError& e) {
        Msg::DbFailure(e, {{"KENMEI", "件名"}, {"NAIYO", "内容"}});
        return false;
    }
    return true;
}
