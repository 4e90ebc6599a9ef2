/*
 * Shows one message and prints it. The caller sets FMESSNO, FRUSERID and FRSKBN, then shows the
 * window; the first showEvent runs LoadMessage, which marks an inbox message read, fetches it and
 * fills the widgets and the FP fields. PrintMessage builds a MessagePrintout from that loaded
 * state without asking the database again, and ComposeMessage draws it from the party table down
 * to the body, which may run over several pages. The drawing helpers share fixed page coordinates,
 * so the edges used in one must match those in the others.
 */
#include "FrmReadMessU.h"
#include "DbError.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PlPrev.h"
#include "PlSetPrinter.h"
#include "PrintFormU.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
using H = koru::print::HAlign;
using V = koru::print::VAlign;

QLabel* flagLabel(QWidget* parent, const char* name, const QString& text, const QColor& back, const QColor& fore)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(70);
    // A QLabel does not paint its Window colour by itself; without this the background set here
    // and later by setBackground would not show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, fore);
    l->setPalette(p);
    return l;
}

void setBackground(QLabel* l, const QColor& c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::Window, c);
    l->setPalette(p);
}

// One row of the party table: caption, "ID", the ID, "氏名", the name.
void partyRow(TplPrev& p, int top, const QString& caption, const QString& id, const QString& name)
{
    // Rows are 60 high and stack without a gap: the calls at 250 and 310 fill 250 to 370, the
    // frame ComposeMessage draws around them.
    const int bottom = top + 60;
    PrintLabelCell(p, 180, top, 350, bottom, caption, 10);
    PrintLabelCell(p, 350, top, 440, bottom, QStringLiteral("ID"), 10);
    PrintLabelCell(p, 700, top, 870, bottom, QStringLiteral("氏名"), 10);
    // The values start 10 to the right of the rules at 440 and 870, which keeps the text off the
    // lines.
    p.TextRect(450, top, 700, bottom, id, H::Left, V::Center);
    p.TextRect(880, top, 1920, bottom, name, H::Left, V::Center);
}

// The body in its frame, continued over pages: a page that cannot take the
// next line closes the frame at 2800 and the next one opens it at 200.
void body(TplPrev& p, const QString& text)
{
    constexpr int left = 180, right = 1920, rowHeight = 42, pageBottom = 2800;
    QString t = text;
    // Splitting at LF alone would leave a CR at the end of each line when the text comes with CR
    // LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Splitting an empty string gives one empty line, not none. The explicit empty list skips the
    // page loop, so an empty body gets just the smallest frame, 490 to 550.
    QStringList lines = t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
    // The bottom edge of the subject row; the body frame hangs directly from it and needs no top
    // line of its own on the first page.
    int top = 490;
    p.SetFontSize(10);
    // The last row's descenders must stay above the line that closes the page.
    const int lastRowLimit = pageBottom - std::max(rowHeight, RowFullHeight(p.FontName(), 10));
    int end = p.PrintLines(lines, 190, top + 10, 1910, lastRowLimit, rowHeight);
    // Lines still in the list did not fit on the page. The loop ends only once PrintLines has used
    // up the list, so the limit must leave room for at least one row on a fresh page.
    while (!lines.isEmpty()) {
        // The sides and the closing line belong to the page just filled, so they are drawn before
        // NewPage.
        p.Line(left, top, left, pageBottom);
        p.Line(right, top, right, pageBottom);
        p.Line(left, pageBottom, right, pageBottom);
        p.NewPage();
        top = 200;
        // A continued page has no subject row above the body, so the frame needs its own top line
        // here.
        p.Line(left, top, right, top);
        p.SetFontSize(10);
        end = p.PrintLines(lines, 190, top + 10, 1910, lastRowLimit, rowHeight);
    }
    // The last frame is at least 60 high and grows with the text. With top 490, an end of 540
    // keeps the close at 550, while an end of 640 moves it to 650.
    int close = top + 60;
    if (end + 5 >= close)
        close = end + 10;
    p.Line(left, top, left, close);
    p.Line(right, top, right, close);
    p.Line(left, close, right, close);
}
}

void ComposeMessage(TplPrev& p, const MessagePrintout& m)
{
    p.SetTitle(QStringLiteral("連絡メッセージ印刷"));
    p.BeginDoc();
    // Set before anything is measured: body() asks for the row height of the current font through
    // FontName().
    p.SetFontName(QStringLiteral("ＭＳ Ｐ明朝"));
    p.SetLineWidth(1);
    p.SetFontSize(9);
    p.TextAt(180, 240, QStringLiteral("№") + QString::number(m.messno), TplPrev::Corner::BottomLeft);
    p.TextAt(380, 240, QStringLiteral("[送信日時:") + m.sentAt + QStringLiteral("]"), TplPrev::Corner::BottomLeft);
    if (m.urgent) {
        p.SetFontSize(11);
        p.FrameRect(1750, 180, 1920, 240);
        p.TextRect(1750, 180, 1920, 240, QStringLiteral("至　急"), H::Center, V::Center);
    }
    // Needed on both paths, as the size is 9 after the header line and 11 after the urgent box.
    p.SetFontSize(10);
    partyRow(p, 250, QStringLiteral("送信者"), m.senderId, m.senderName);
    partyRow(p, 310, QStringLiteral("受信者"), m.recipientId, m.recipientName);
    p.FrameRect(180, 250, 1920, 370);
    // These are the cell edges used in partyRow; moving a column means changing both places.
    for (int x : {350, 440, 700, 870})
        p.Line(x, 250, x, 370);
    p.Line(180, 310, 1920, 310);

    PrintLabelCell(p, 180, 430, 350, 490, QStringLiteral("件　名"), 10);
    p.FrameRect(180, 430, 1920, 490);
    p.TextRect(360, 430, 1920, 490, m.subject, H::Left, V::Center);
    body(p, m.body);
    // Runs after body(), when every page of the document exists.
    PrintPageMarks(p, QStringLiteral("№") + QString::number(m.messno) + QStringLiteral("　") + m.subject);
    p.EndDoc();
}

TFrmReadMess::TFrmReadMess(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmReadMess"));
    BuildUi();
    resize(760, 560);
}

void TFrmReadMess::BuildUi()
{
    Body()->addWidget(CaptionLabel(QStringLiteral("連絡用メッセージ確認"), this));

    auto* head = new QHBoxLayout;
    lblMESSNO = ValueLabel(this, "lblMESSNO", 80);
    // Created empty and white; LoadMessage gives it the text and colour of the view.
    lblRSSTS = flagLabel(this, "lblRSSTS", QString(), Qt::white, Qt::black);
    lblLBLKBN = flagLabel(this, "lblLBLKBN", QStringLiteral("至　急"), Qt::yellow, Qt::black);
    lblKFLG = flagLabel(this, "lblKFLG", QStringLiteral("既　読"), KoruColor::Blue(), Qt::white);
    head->addWidget(CaptionLabel(QStringLiteral("№"), this));
    head->addWidget(lblMESSNO);
    head->addWidget(lblRSSTS);
    head->addWidget(lblLBLKBN);
    head->addWidget(lblKFLG);
    head->addStretch(1);
    Body()->addLayout(head);

    auto* form = new QGridLayout;
    lblUSERNM = ValueLabel(this, "lblUSERNM", 200);
    lblSDTM = ValueLabel(this, "lblSDTM", 160);
    // Sized to the 64-character column and not to the 50 allowed when writing, so a longer stored
    // subject has room.
    edtKENMEI = TextEdit(this, "edtKENMEI", kMessageSubjectSize);
    edtKENMEI->setReadOnly(true);
    memNaiyo = new QPlainTextEdit(this);
    memNaiyo->setObjectName(QStringLiteral("memNaiyo"));
    memNaiyo->setReadOnly(true);
    form->addWidget(CaptionLabel(QStringLiteral("相　手"), this), 0, 0);
    form->addWidget(lblUSERNM, 0, 1);
    form->addWidget(CaptionLabel(QStringLiteral("送信日時"), this), 0, 2);
    form->addWidget(lblSDTM, 0, 3);
    form->addWidget(CaptionLabel(QStringLiteral("件　名"), this), 1, 0);
    form->addWidget(edtKENMEI, 1, 1, 1, 3);
    form->addWidget(CaptionLabel(QStringLiteral("内　容"), this), 2, 0, Qt::AlignTop);
    form->addWidget(memNaiyo, 2, 1, 1, 3);
    form->setColumnStretch(1, 1);
    form->setRowStretch(2, 1);
    Body()->addLayout(form, 1);

    bbtnPrint = CommandButton(this, "bbtnPrint", QStringLiteral("　印　刷"), QStringLiteral("印刷します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbtnPrint);
    buttons->addWidget(bbtnClose);
    Body()->addLayout(buttons);
    // The lambda drops the bool that clicked carries and leaves `target` at its null default,
    // which selects the preview.
    connect(bbtnPrint, &QPushButton::clicked, this, [this] { PrintMessage(); });
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFrmReadMess::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    // Loading waits for the first show because the caller fills in the message fields after
    // construction.
    LoadMessage();
}

void TFrmReadMess::LoadMessage()
{
    const MessageView view = FRSKBN == 0 ? MessageView::Inbox : MessageView::Outbox;
    lblMESSNO->setText(QString::number(FMESSNO));
    lblRSSTS->setText(view == MessageView::Inbox ? QStringLiteral("受　信") : QStringLiteral("送　信"));
    setBackground(lblRSSTS, view == MessageView::Inbox ? QColor(192, 220, 192) : KoruColor::SkyBlue());
    // Hidden until a record has been read, so a cancelled message or a database error leaves no
    // stale mark.
    lblLBLKBN->setVisible(false);
    lblKFLG->setVisible(false);
    try {
        // The mark comes before the text is read: the sender's cancel then
        // either finds the message read and keeps it, or has removed it and
        // nothing is shown.
        const bool readNow = MarksReadOnOpen(view) && MessageStore::MarkRead(FMESSNO, FRUSERID);
        // Because the mark is already set, kflg is 1 here even on a first opening. readNow tells
        // the cases apart: the first opening hides 既読, the second finds nothing to mark and shows
        // it.
        const std::optional<MessageRecord> m = MessageStore::Read(FMESSNO, FRUSERID);
        if (!m)
            Msg::Information(QStringLiteral("このメッセージは送信が取り消されました。"));
        if (m) {
            m_urgent = m->lblkbn == 1;
            lblLBLKBN->setVisible(m_urgent);
            // As it was when the message was opened.
            lblKFLG->setVisible(m->kflg == 1 && !readNow);
            // Both parties are kept for the printout, since the window itself shows only the other
            // one.
            FPRUSERID = m->ruserid.trimmed();
            FPRUSERNM = m->rusernm;
            FPSUSERID = m->suserid.trimmed();
            FPSUSERNM = m->susernm;
            lblUSERNM->setText(view == MessageView::Outbox ? FPRUSERNM : FPSUSERNM);
            lblSDTM->setText(m->sdtm.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
            edtKENMEI->setText(m->kenmei);
            // The stored text has CR LF breaks, and the edit works with LF.
            memNaiyo->setPlainText(QString(m->naiyo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        }
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    bbtnPrint->setFocus();
}

void TFrmReadMess::PrintMessage(TplPrev* target)
{
    MessagePrintout m;
    m.messno = FMESSNO;
    // Taken from the label, so the printout carries the same time text as the window, empty if no
    // message was loaded.
    m.sentAt = lblSDTM->text();
    m.urgent = m_urgent;
    m.senderId = FPSUSERID;
    m.senderName = FPSUSERNM;
    m.recipientId = FPRUSERID;
    m.recipientName = FPRUSERNM;
    m.subject = edtKENMEI->text();
    m.body = memNaiyo->toPlainText();
    PrintJob job(target);
    ComposeMessage(job.Document(), m);
    job.Show(this);
}
