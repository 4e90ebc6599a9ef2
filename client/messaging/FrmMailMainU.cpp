/*
 * Shows the logged-in user's messages in a grid and routes the buttons to reading, writing and
 * deleting. LoadMessageList turns the widgets into a MessageFilter and replaces the rows through
 * MessageStore; the other actions end by calling it again, so the grid follows the database rather
 * than being edited in place. A row is identified by number plus recipient, because one message
 * has a row for each recipient. The delete path lets DecideDelete choose from the view and the
 * read flag as last loaded, and the store checks that flag again where it matters.
 */
#include "FrmMailMainU.h"
#include "DbError.h"
#include "FrmReadMessU.h"
#include "FrmUpdMessU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "Session.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TFrmMailMain::TFrmMailMain(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmMailMain"));
    setWindowFlags(Qt::Window);
    BuildUi();
    resize(1100, 640);
}

void TFrmMailMain::BuildUi()
{
    Body()->addWidget(CaptionLabel(QStringLiteral("連絡用メッセージ一覧"), this));

    auto* user = new QHBoxLayout;
    auto* capUser = CaptionLabel(QStringLiteral("利用者"), this);
    capUser->setMinimumWidth(60);
    lblUserNm = ValueLabel(this, "lblUserNm", 160);
    lblJTyp = ValueLabel(this, "lblJTyp", 60);
    lblUserNm->setText(G().login.userName);
    lblJTyp->setText(JobTypeText(G().login.jtyp));
    user->addWidget(capUser);
    user->addWidget(lblUserNm);
    user->addWidget(lblJTyp);
    user->addStretch(1);
    Body()->addLayout(user);

    auto* filter = new QGridLayout;
    rgRS = new QGroupBox(QStringLiteral("　表示設定　"), this);
    rgRS->setObjectName(QStringLiteral("rgRS"));
    rgRSItems = new QButtonGroup(this);
    auto* rsLay = new QHBoxLayout(rgRS);
    const QStringList views = {QStringLiteral("受信メッセージ"), QStringLiteral("送信メッセージ")};
    for (int i = 0; i < views.size(); ++i) {
        auto* r = new QRadioButton(views[i], rgRS);
        r->setObjectName(QStringLiteral("rgRS%1").arg(i));
        // The button ids equal the MessageView values, 0 for the inbox and 1 for the outbox.
        // View() depends on this order, so a new view needs its id and the mapping changed
        // together.
        rgRSItems->addButton(r, i);
        rsLay->addWidget(r);
    }
    rgRSItems->button(0)->setChecked(true);
    cbMidoku = new QCheckBox(QStringLiteral("未読のみ表示"), this);
    cbMidoku->setObjectName(QStringLiteral("cbMidoku"));
    // The search boxes are given the column sizes, 64 and 600, not the 50 characters the compose
    // window allows for a subject.
    edtKENMEI = TextEdit(this, "edtKENMEI", kMessageSubjectSize, QStringLiteral("検索したい件名を入力してください。"));
    edtNAIYO = TextEdit(this, "edtNAIYO", kMessageBodySize, QStringLiteral("検索したい内容を入力してください。"));
    bbtnSrc = CommandButton(this, "bbtnSrc", QStringLiteral("抽出"), QStringLiteral("検索みを行います。"));
    filter->addWidget(rgRS, 0, 0, 2, 1);
    filter->addWidget(cbMidoku, 0, 1, 2, 1);
    filter->addWidget(CaptionLabel(QStringLiteral("件　名"), this), 0, 2);
    filter->addWidget(edtKENMEI, 0, 3);
    filter->addWidget(CaptionLabel(QStringLiteral("内　容"), this), 1, 2);
    filter->addWidget(edtNAIYO, 1, 3);
    filter->addWidget(bbtnSrc, 0, 4, 2, 1);
    filter->addWidget(new QLabel(QStringLiteral("※指定した文字列を含むメッセージを検索します"), this), 2, 3);
    filter->setColumnStretch(3, 1);
    Body()->addLayout(filter);

    dbgMei = new TKoruGrid(this);
    dbgMei->SetColumns({{QStringLiteral("MESSNO"), QStringLiteral("№"), 32, Qt::AlignRight},
        {QStringLiteral("LBLMK"), QStringLiteral("至急"), 32, Qt::AlignHCenter},
        {QStringLiteral("KMK"), QStringLiteral("既読"), 32, Qt::AlignHCenter},
        {QStringLiteral("USERNM"), QStringLiteral("相手"), 200, Qt::AlignLeft},
        {QStringLiteral("KENMEI"), QStringLiteral("件名"), 200, Qt::AlignLeft},
        {QStringLiteral("NAIYO"), QStringLiteral("内容"), 200, Qt::AlignLeft},
        {QStringLiteral("SDTM"), QStringLiteral("送信日時"), 150, Qt::AlignLeft, true}});
    dbgMei->FitFixed(5, 22, 200);
    // A read message keeps its colour while selected.
    dbgMei->SetMarkRule([](const TRowSet& s, int row) -> std::optional<QColor> {
        // KFLG is not a displayed column. It is the raw flag that LoadList returns with D.*, while
        // KMK carries only its text.
        if (s.value(row, QStringLiteral("KFLG")).toInt() == 1)
            return KoruColor::SkyBlue();
        return std::nullopt;
    });
    Body()->addWidget(dbgMei, 1);

    bbtnInsert = CommandButton(this, "bbtnInsert", QStringLiteral("　作　成"), QStringLiteral("新規登録します。"));
    bbtnDelete = CommandButton(this, "bbtnDelete", QStringLiteral("　削　除"), QStringLiteral("削除します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {bbtnInsert, bbtnDelete, bbtnClose})
        buttons->addWidget(b);
    Body()->addLayout(buttons);

    connect(rgRSItems, &QButtonGroup::idClicked, this, [this] { LoadMessageList(); });
    // Toggling the box runs the full load, so text typed in the two search boxes but not yet
    // submitted with 抽出 takes effect here too.
    connect(cbMidoku, &QCheckBox::toggled, this, [this] { LoadMessageList(); });
    connect(bbtnSrc, &QPushButton::clicked, this, &TFrmMailMain::LoadMessageList);
    connect(bbtnInsert, &QPushButton::clicked, this, &TFrmMailMain::bbtnInsertClick);
    connect(bbtnDelete, &QPushButton::clicked, this, &TFrmMailMain::DeleteMessage);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(dbgMei, &TKoruGrid::rowDoubleClicked, this, &TFrmMailMain::OpenMessage);
}

void TFrmMailMain::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    // A window can be shown again after being hidden; only the first show loads, so later ones
    // keep the rows and the selection.
    if (m_shown)
        return;
    m_shown = true;
    // The load must come before TitleClick, since LoadMessageList resets the grid's sort. Column 0
    // is MESSNO.
    LoadMessageList();
    dbgMei->TitleClick(0);
}

// Any id other than 1, including the -1 that QButtonGroup gives when nothing is checked, counts as
// the inbox.
MessageView TFrmMailMain::View() const { return rgRSItems->checkedId() == 1 ? MessageView::Outbox : MessageView::Inbox; }

void TFrmMailMain::LoadMessageList()
{
    MessageFilter f;
    f.view = View();
    f.unreadOnly = cbMidoku->isChecked();
    f.subject = edtKENMEI->text();
    f.body = edtNAIYO->text();
    dbgMei->ResetSort();
    try {
        dbgMei->SetRowSet(MessageStore::LoadList(G().login.userId, f));
    } catch (const DbError& e) {
        // Rows of the previous search would not match the filters now on screen. An empty grid
        // also makes DeleteMessage and OpenMessage return at their first check.
        dbgMei->SetRowSet({});
        Msg::SearchFailure(e, {{"KENMEI", "件名"}, {"NAIYO", "内容"}});
        return;
    }
    dbgMei->SelectRow(0);
}

void TFrmMailMain::Requery(const QString& key)
{
    // The load leaves the selection on row 0, so Locate has to follow it.
    LoadMessageList();
    if (!key.isEmpty())
        dbgMei->Locate(QStringLiteral("SKEY"), key);
}

void TFrmMailMain::DeleteMessage()
{
    if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0)
        return;
    // MESSNO alone is not enough for the outbox, where message 42 sent to three users fills three
    // rows. Number and recipient together name the one row to change.
    const int messno = dbgMei->CurrentValue(QStringLiteral("MESSNO")).toInt();
    const QString ruserid = dbgMei->CurrentValue(QStringLiteral("RUSERID")).toString().trimmed();
    const QString kenmei = dbgMei->CurrentValue(QStringLiteral("KENMEI")).toString();
    // KFLG is as old as the last load. For an outbox row with 0 the result is CancelSend, whose
    // statement tests the flag again in the database.
    const MessageDelete decision = DecideDelete(View(), dbgMei->CurrentValue(QStringLiteral("KFLG")).toInt());
    if (decision == MessageDelete::Refused) {
        Msg::Information(QStringLiteral("受信後既読前のメッセージは削除できません。"));
        return;
    }
    if (!Msg::Question(
            QStringLiteral("№:") + QString::number(messno) + QStringLiteral("「") + kenmei + QStringLiteral("」を削除しますか？"),
            Msg::Harmless::No))
        return;
    const QString readMeanwhile = QStringLiteral("既に既読済みのため相手側は削除されません。");
    try {
        switch (decision) {
        case MessageDelete::MarkRecipientSide:
            MessageStore::MarkRecipientDeleted(messno, ruserid);
            break;
        // The recipient has already read the message, so their row has to survive. Only the
        // sender's flag is set, which takes the row out of the outbox.
        case MessageDelete::MarkSenderSide:
            Msg::Information(readMeanwhile);
            MessageStore::MarkSenderDeleted(messno, ruserid);
            break;
        case MessageDelete::CancelSend:
            // One statement decides, and the user is told what it did: the
            // recipient may have opened the message since the list was read,
            // and then it stays theirs and only leaves the outbox.
            if (MessageStore::CancelUnread(messno, ruserid)) {
                Msg::Information(QStringLiteral("相手が既読前のため送信取消となります。"));
            } else {
                Msg::Information(readMeanwhile);
                MessageStore::MarkSenderDeleted(messno, ruserid);
            }
            break;
        // Not reached, because a refused row has returned before the question. It keeps the switch
        // complete over the enum.
        case MessageDelete::Refused:
            break;
        }
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    // Also runs after a database error, so the grid shows what was really stored.
    LoadMessageList();
}

void TFrmMailMain::OpenMessage()
{
    if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0)
        return;
    // Taken before the reading window opens, because the reload afterwards replaces the rows it
    // comes from.
    const QString key = dbgMei->CurrentValue(QStringLiteral("SKEY")).toString();
    {
        TFrmReadMess w(this);
        // The three fields must be set before exec(): the window loads its message in its first
        // showEvent, using them.
        w.FMESSNO = dbgMei->CurrentValue(QStringLiteral("MESSNO")).toInt();
        w.FRUSERID = dbgMei->CurrentValue(QStringLiteral("RUSERID")).toString().trimmed();
        w.FRSKBN = int(View());
        w.exec();
    }
    // Opening from the inbox may have set the read flag, which changes the row's colour and 既読
    // text. With 未読のみ表示 checked, the row just read drops out of the list; Locate then has nothing
    // to find and the first row stays selected.
    Requery(key);
}

void TFrmMailMain::bbtnInsertClick()
{
    TFrmUpdMess w(this);
    if (w.exec() != QDialog::Accepted)
        return;
    // Sending succeeded, as SendMessage is the path to Accepted, and FMESSNO now holds the new
    // number.
    LoadMessageList();
    // The new rows belong to the sender's outbox, so the inbox view is only refreshed. The search
    // goes by MESSNO, not SKEY, as the message may have several recipients and any of its rows
    // will do.
    if (View() == MessageView::Outbox)
        dbgMei->Locate(QStringLiteral("MESSNO"), w.FMESSNO);
}
