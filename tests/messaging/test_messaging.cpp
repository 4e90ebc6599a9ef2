// Messages between users: the list, reading, writing, the delete rules, two
// senders at once and the printout.
#include "FrmMailMainU.h"
#include "FrmMainU.h"
#include "FrmReadMessU.h"
#include "FrmUpdMessU.h"
#include "KoruWidgets.h"
#include "NextModal.h"
#include "PlPrev.h"
#include "PrintChecks.h"
#include "TestDb.h"
#include "UntDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>

namespace {
// The values go into the statement as text, so an apostrophe in a name would end its literal. The
// default last day of 2099 keeps a user valid; a past date makes an expired one.
void user(const QString& id, const QString& name, int jtyp, const QString& kana, const QString& to = QStringLiteral("20991231"))
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" (\"USERID\",\"USERKANA\",\"USERNM\",\"JTYP\",\"WOK\",\"SOK\","
                                "\"KOK\",\"MNTFLG\",\"YSTRDTE\",\"YENDDTE\") VALUES ('%1','%2','%3',%4,0,0,0,0,"
                                "TO_TIMESTAMP('20000101','YYYYMMDD'),TO_TIMESTAMP('%5','YYYYMMDD'))")
                     .arg(id, kana, name)
                     .arg(jtyp)
                     .arg(to));
}

// dr1 (logged in) writes to dr2, dr3 and the clerk dc1; drold is no longer valid.
void baseFixture()
{
    // Emptying D_MESS is what lets a case expect 1 as the number of its first send, since
    // numbering goes on from the highest stored row.
    TestDb::Truncate({QStringLiteral("D_MESS"), QStringLiteral("M_USER")});
    user(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, QStringLiteral("いしいち"));
    user(QStringLiteral("dr2"), QStringLiteral("医師二"), 0, QStringLiteral("いしに"));
    user(QStringLiteral("dr3"), QStringLiteral("医師三"), 0, QStringLiteral("いしさん"));
    user(QStringLiteral("dc1"), QStringLiteral("事務一"), 1, QStringLiteral("じむいち"));
    // Same job type as the doctors, so only the end date of 2010 can keep this user out of the
    // picker's result.
    user(QStringLiteral("drold"), QStringLiteral("旧医師"), 0, QStringLiteral("きゅう"), QStringLiteral("20101231"));
    TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0);
}

// Sender comes first here, recipient second, the reverse of the column order RUSERID, SUSERID; the
// arg call below swaps them back. Subject and body are not escaped, which one case uses to splice
// CHR(13) and CHR(10) into the body.
void message(int no, const QString& from, const QString& to, int kflg, const QString& subject = QStringLiteral("件名"),
    const QString& body = QStringLiteral("本文"), int rdel = 0, int sdel = 0)
{
    // The time sent is the same for each row, so tests can expect it literally but can't order by
    // it. A % followed by a digit in subject or body would be taken for a placeholder by the later
    // arg calls; "100%" followed by the closing quote is left alone.
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_MESS\" (\"MESSNO\",\"RUSERID\",\"SUSERID\",\"SDTM\",\"KENMEI\","
                                "\"NAIYO\",\"LBLKBN\",\"KFLG\",\"RDELFLG\",\"SDELFLG\") VALUES (%1,'%2','%3',"
                                "TIMESTAMP '2024-05-01 09:30:15','%4','%5',0,%6,%7,%8)")
                     .arg(no)
                     .arg(to, from, subject, body)
                     .arg(kflg)
                     .arg(rdel)
                     .arg(sdel));
}

// Every row as number|recipient|sender|read|recipient deleted|sender deleted.
QString rows()
{
    // STRING_AGG over no rows yields NULL, which COALESCE turns into an empty text, the expected
    // value for an empty table. Sorting by number and then recipient makes the result independent
    // of the order of insertion: dc1 comes before dr2 within one number.
    return TestDb::Scalar(
        QStringLiteral("SELECT COALESCE(STRING_AGG(CONCAT_WS('|',\"MESSNO\",\"RUSERID\",\"SUSERID\",\"KFLG\","
                       "\"RDELFLG\",\"SDELFLG\"), ' ' ORDER BY \"MESSNO\",\"RUSERID\"), '') FROM \"KORU\".\"D_MESS\""))
        .toString();
}

// Logs in before building the window, so the list is that user's. The login is not put back
// afterwards: a case that opens a second list for someone else goes on as that user. The caller
// owns the window and may keep several open.
std::unique_ptr<TFrmMailMain> openList(const QString& userId, bool outbox = false)
{
    // The ID doubles as the display name; names in the lists come from M_USER, for example 医師一 for
    // dr1.
    TestDb::LoginAs(userId, userId, 0);
    auto w = std::make_unique<TFrmMailMain>();
    w->show();
    if (outbox)
        QTest::mouseClick(w->findChild<QRadioButton*>(QStringLiteral("rgRS1")), Qt::LeftButton);
    return w;
}

// The list's numbers and parties, top to bottom.
QString listed(const TFrmMailMain& w)
{
    // Reads the row set rather than the painted cells. An empty list gives an empty text, which is
    // why some expectations start with " / " or are "".
    QStringList out;
    for (int r = 0; r < w.dbgMei->RowCount(); ++r)
        out << w.dbgMei->RowSet().value(r, QStringLiteral("MESSNO")).toString() + QLatin1Char(':')
                + w.dbgMei->RowSet().value(r, QStringLiteral("USERNM")).toString();
    return out.join(QLatin1Char(' '));
}

bool selectNumber(TFrmMailMain& w, int no, const QString& ruserid)
{
    // SKEY is the number padded to six digits followed by the recipient's ID, so 1 and dr2 give
    // "000001dr2". The number alone would not do, because a message has one row for each
    // recipient.
    return w.dbgMei->Locate(QStringLiteral("SKEY"), QStringLiteral("%1").arg(no, 6, 10, QLatin1Char('0')) + ruserid);
}

// The composing window, shown, with recipients picked by user ID.
std::unique_ptr<TFrmUpdMess> compose(const QStringList& to, const QString& subject, const QString& body)
{
    auto w = std::make_unique<TFrmUpdMess>();
    w->show();
    for (const QString& id : to) {
        // Add takes the picker's current row, so each ID has to be located before the click. No
        // search is made first: the picker must already list the users once the window is shown.
        w->dbgMei->Locate(QStringLiteral("USERID"), id);
        QTest::mouseClick(w->bbtnAdd, Qt::LeftButton);
    }
    w->edtKENMEI->setText(subject);
    w->memNaiyo->setPlainText(body);
    return w;
}

// Opens the selected row as a double click does and closes the reading window.
void openSelected(TFrmMailMain& w)
{
    // The handler has to be in place before OpenMessage, which does not return until the modal
    // reading window is closed.
    auto ran = OnNextModal<TFrmReadMess>([](TFrmReadMess* r) { r->close(); });
    w.OpenMessage();
    // Guards against a case passing without the reading window ever having appeared. A failure
    // here returns from this helper only, not from the calling case.
    QVERIFY(*ran);
}
}

class TestMessaging : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    // The rules of the list, the reading window and the composing window on
    // one fixture each: what the table holds afterwards, what the user was
    // told and what the case reads off the windows.
    void edgeCases()
    {
        // One scenario: act does the work and returns what it read off the windows, rows is the
        // table afterwards in the format of rows(), and messages are the texts shown, in order.
        struct Case {
            const char* name;
            std::function<QString()> act;
            QString rows;
            QStringList messages;
            QString seen;
            // Replies to the questions asked. Left empty, the questions are answered with Yes, as
            // the delete cases rely on; only the case that declines gives {false}.
            QVector<bool> answers = {};
        };
        // The lambdas capture nothing and each starts from a fresh fixture with dr1 logged in, so
        // cases can be added, removed or reordered freely.
        const QVector<Case> cases = {
            {"three recipients share one number, the first number is 1",
                [] {
                    auto w = compose({QStringLiteral("dr2"), QStringLiteral("dr3"), QStringLiteral("dc1")},
                        QStringLiteral("件名"), QStringLiteral("本文"));
                    QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
                    // The number is read from the window after the send, and a successful send
                    // closes the window, hence "1 closed".
                    const QString sent = QString::number(w->FMESSNO) + (w->isVisible() ? " open" : " closed");
                    // The outbox shows a row for each recipient, so one message to three users
                    // counts 3, while dr3's inbox holds just its own row.
                    auto outbox = openList(QStringLiteral("dr1"), true);
                    auto inbox = openList(QStringLiteral("dr3"));
                    return sent + " / " + QString::number(outbox->dbgMei->RowCount()) + " / " + listed(*inbox);
                },
                "1|dc1|dr1|0|0|0 1|dr2|dr1|0|0|0 1|dr3|dr1|0|0|0", {}, "1 closed / 3 / 1:医師一"},
            {"numbers go on from the highest stored",
                [] {
                    // The stored 41 belongs to another sender and another recipient, so getting 42
                    // shows that numbering runs over the whole table and not per user.
                    message(41, QStringLiteral("dr2"), QStringLiteral("dr3"), 1);
                    auto w = compose({QStringLiteral("dr2")}, QStringLiteral("件名"), QStringLiteral("本文"));
                    QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
                    return QString::number(w->FMESSNO);
                },
                "41|dr3|dr2|1|0|0 42|dr2|dr1|0|0|0", {}, "42"},
            {"an unread outbox row is cancelled and leaves the recipient's count",
                [] {
                    message(1, QStringLiteral("dr1"), QStringLiteral("dr2"), 0);
                    // A second recipient of the same number, also unread: cancelling dr2's row
                    // must not take dr3's with it.
                    message(1, QStringLiteral("dr1"), QStringLiteral("dr3"), 0);
                    auto w = openList(QStringLiteral("dr1"), true);
                    // Picks dr2's row explicitly, since both rows carry number 1 and the delete
                    // works on the current row.
                    selectNumber(*w, 1, QStringLiteral("dr2"));
                    QTest::mouseClick(w->bbtnDelete, Qt::LeftButton);
                    return listed(*w);
                },
                "1|dr3|dr1|0|0|0",
                {QStringLiteral("№:1「件名」を削除しますか？"), QStringLiteral("相手が既読前のため送信取消となります。")},
                "1:医師三"},
            {"a read outbox row stays in the recipient's inbox",
                [] {
                    // The read flag is 1, so the delete only sets the sender's flag:
                    // 1|dr2|dr1|1|0|0 becomes 1|dr2|dr1|1|0|1. The outbox then lists nothing and
                    // the inbox of dr2 still lists the message.
                    message(1, QStringLiteral("dr1"), QStringLiteral("dr2"), 1);
                    auto w = openList(QStringLiteral("dr1"), true);
                    QTest::mouseClick(w->bbtnDelete, Qt::LeftButton);
                    auto inbox = openList(QStringLiteral("dr2"));
                    return listed(*w) + " / " + listed(*inbox);
                },
                "1|dr2|dr1|1|0|1",
                {QStringLiteral("№:1「件名」を削除しますか？"), QStringLiteral("既に既読済みのため相手側は削除されません。")},
                " / 1:医師一"},
            {"deleted on both sides, the row keeps both flags",
                [] {
                    // Starts with the sender's flag already set, so the recipient's delete is the
                    // second one. The row is expected to stay in the table with both flags at 1,
                    // though neither list shows it any more.
                    message(
                        1, QStringLiteral("dr1"), QStringLiteral("dr2"), 1, QStringLiteral("件名"), QStringLiteral("本文"), 0, 1);
                    auto w = openList(QStringLiteral("dr2"));
                    QTest::mouseClick(w->bbtnDelete, Qt::LeftButton);
                    return listed(*w);
                },
                "1|dr2|dr1|1|1|1", {QStringLiteral("№:1「件名」を削除しますか？")}, ""},
            {"an unread inbox row cannot be deleted",
                [] {
                    // The refusal comes in place of the question: the expected texts hold the
                    // warning alone.
                    message(1, QStringLiteral("dr2"), QStringLiteral("dr1"), 0);
                    auto w = openList(QStringLiteral("dr1"));
                    QTest::mouseClick(w->bbtnDelete, Qt::LeftButton);
                    return listed(*w);
                },
                "1|dr1|dr2|0|0|0", {QStringLiteral("受信後既読前のメッセージは削除できません。")}, "1:医師二"},
            {"No to the question deletes nothing",
                [] {
                    message(1, QStringLiteral("dr1"), QStringLiteral("dr2"), 0);
                    auto w = openList(QStringLiteral("dr1"), true);
                    QTest::mouseClick(w->bbtnDelete, Qt::LeftButton);
                    return listed(*w);
                },
                "1|dr2|dr1|0|0|0", {QStringLiteral("№:1「件名」を削除しますか？")}, "1:医師二", {false}},
            {"未読のみ表示 on the outbox lists what the recipients have not read",
                [] {
                    message(1, QStringLiteral("dr1"), QStringLiteral("dr2"), 1);
                    message(2, QStringLiteral("dr1"), QStringLiteral("dr3"), 0);
                    message(3, QStringLiteral("dr1"), QStringLiteral("dc1"), 0);
                    // An unread message to dr1 rather than from dr1. It has to stay out of both
                    // results, or the filter would be counting the user's own unread mail.
                    message(4, QStringLiteral("dr2"), QStringLiteral("dr1"), 0);
                    auto w = openList(QStringLiteral("dr1"), true);
                    // All four rows share one time sent, so the expected order 3, 2, 1 can't come
                    // from the time.
                    const QString all = listed(*w);
                    // The check box alone refreshes the list; no search button is clicked. Number
                    // 1 is read and drops out, leaving 3 and 2.
                    w->cbMidoku->setChecked(true);
                    return all + " / " + listed(*w);
                },
                "1|dr2|dr1|1|0|0 2|dr3|dr1|0|0|0 3|dc1|dr1|0|0|0 4|dr1|dr2|0|0|0", {},
                "3:事務一 2:医師三 1:医師二 / 3:事務一 2:医師三"},
            {"opening from the outbox leaves it unread, from the inbox marks it read",
                [] {
                    message(1, QStringLiteral("dr1"), QStringLiteral("dr2"), 0);
                    message(2, QStringLiteral("dr2"), QStringLiteral("dr1"), 0);
                    auto out = openList(QStringLiteral("dr1"), true);
                    openSelected(*out);
                    // The current row is read after the reading window has closed, so this also
                    // shows that the list still stands on the opened message, 000001dr2.
                    const QString after = out->dbgMei->CurrentValue(QStringLiteral("SKEY")).toString();
                    auto in = openList(QStringLiteral("dr1"));
                    openSelected(*in);
                    // KMK comes from the list, not the table: it has to say 既読 without the list
                    // being opened again.
                    return after + " " + in->dbgMei->CurrentValue(QStringLiteral("KMK")).toString();
                },
                "1|dr2|dr1|0|0|0 2|dr1|dr2|1|0|0", {}, "000001dr2 既読"},
            {"no recipient: a warning, nothing sent, the window stays open",
                [] {
                    auto w = compose({}, QStringLiteral("件名"), QStringLiteral("本文"));
                    QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
                    return QString(w->isVisible() ? "open" : "closed");
                },
                "", {QStringLiteral("送信先が登録されていません。")}, "open"},
            {"a body of blanks asks nothing and is stored empty",
                [] {
                    // The blanks include a line break and a tab, so trimming spaces alone would
                    // not be enough. As no question is expected, blanks are not treated like a
                    // body left empty.
                    auto w = compose({QStringLiteral("dr2")}, QStringLiteral("件名"), QStringLiteral("  \n \t "));
                    QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
                    // The brackets tell an empty text from NULL: joining NULL with || gives NULL
                    // and would read as "", not "[]".
                    return TestDb::Scalar(QStringLiteral("SELECT '[' || \"NAIYO\" || ']' FROM \"KORU\".\"D_MESS\"")).toString();
                },
                "1|dr2|dr1|0|0|0", {}, "[]"},
            {"a body of lines is stored with CR LF",
                [] {
                    auto w = compose({QStringLiteral("dr2")}, QStringLiteral("件名"), QStringLiteral("一行目\n二行目"));
                    QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
                    // Makes the control characters visible, so a bare LF or a doubled CR would
                    // show up in the comparison. The edit field itself holds only \n between the
                    // lines.
                    return TestDb::Scalar(QStringLiteral("SELECT REPLACE(REPLACE(\"NAIYO\", CHR(13), '<CR>'), CHR(10), '<LF>')"
                                                         " FROM \"KORU\".\"D_MESS\""))
                        .toString();
                },
                "1|dr2|dr1|0|0|0", {}, "一行目<CR><LF>二行目"},
            {"the list shows the day and time sent",
                [] {
                    message(1, QStringLiteral("dr2"), QStringLiteral("dr1"), 1);
                    auto w = openList(QStringLiteral("dr1"));
                    const int column = 6;
                    // The stored time is 09:30:15; the list leaves the seconds out.
                    return w->dbgMei->model()->headerData(column, Qt::Horizontal).toString() + " "
                        + w->dbgMei->model()->index(0, column).data().toString();
                },
                "1|dr1|dr2|1|0|0", {}, "送信日時 2024/05/01 09:30"},
            {"a body of lines shows its first line, the whole as a tooltip",
                [] {
                    message(1, QStringLiteral("dr2"), QStringLiteral("dr1"), 1, QStringLiteral("件名"),
                        QStringLiteral("一行目' || CHR(13) || CHR(10) || '二行目"));
                    auto w = openList(QStringLiteral("dr1"));
                    const QModelIndex body = w->dbgMei->model()->index(0, 5);
                    // The tooltip has to bring the line break as a single \n; a CR left over would
                    // stand before the | and fail the comparison.
                    return body.data().toString() + " / " + body.data(Qt::ToolTipRole).toString().replace(u'\n', u'|');
                },
                "1|dr1|dr2|1|0|0", {}, "一行目… / 一行目|二行目"},
            {"an empty subject and body are asked about",
                [] {
                    // Both questions are answered with Yes, so the message goes out with neither
                    // subject nor body.
                    auto w = compose({QStringLiteral("dr2")}, QString(), QString());
                    QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
                    return QString();
                },
                "1|dr2|dr1|0|0|0",
                {QStringLiteral("件名が入力されていませんがよろしいですか？"),
                    QStringLiteral("内容が入力されていませんがよろしいですか？")},
                ""},
            {"a body of 600 characters is stored whole, 601 are refused",
                [] {
                    // Hiragana rather than Latin letters, so a limit counted in UTF-8 bytes, three
                    // to a character, would fail the later send of 600.
                    auto w = compose({QStringLiteral("dr2")}, QStringLiteral("件名"), QString(601, QChar(0x3042)));
                    QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
                    const QString first = w->isVisible() ? "open" : "closed";
                    // Sent from the same window, which the refusal left open. The three trailing
                    // blanks bring the text to 603 characters, yet it has to pass and be stored as
                    // 600: they are cut before the length is checked. The single row also shows
                    // that the refused try stored nothing.
                    w->memNaiyo->setPlainText(QString(600, QChar(0x3042)) + QStringLiteral("   "));
                    QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
                    return first + " "
                        + TestDb::Scalar(QStringLiteral("SELECT LENGTH(\"NAIYO\") FROM \"KORU\".\"D_MESS\"")).toString();
                },
                "1|dr2|dr1|0|0|0", {QStringLiteral("内容は600文字以内で入力してください。")}, "open 600"},
            {"filters take % and _ as typed",
                [] {
                    message(
                        1, QStringLiteral("dr2"), QStringLiteral("dr1"), 1, QStringLiteral("達成率100%"), QStringLiteral("a_b"));
                    // The decoy row: as wildcards, 100% would also match 達成率1000, and _ would
                    // match axb.
                    message(
                        2, QStringLiteral("dr2"), QStringLiteral("dr1"), 1, QStringLiteral("達成率1000"), QStringLiteral("axb"));
                    auto w = openList(QStringLiteral("dr1"));
                    // The blanks around the filter have to be trimmed, or the subject 達成率100%
                    // would not contain it.
                    w->edtKENMEI->setText(QStringLiteral(" 100% "));
                    QTest::mouseClick(w->bbtnSrc, Qt::LeftButton);
                    const QString subject = listed(*w);
                    // Subject is emptied so that the second search depends on the body filter
                    // alone.
                    w->edtKENMEI->clear();
                    w->edtNAIYO->setText(QStringLiteral("_"));
                    QTest::mouseClick(w->bbtnSrc, Qt::LeftButton);
                    return subject + " / " + listed(*w);
                },
                "1|dr1|dr2|1|0|0 2|dr1|dr2|1|0|0", {}, "1:医師二 / 1:医師二"},
            {"the picker lists users valid today by job type and kana",
                [] {
                    auto w = compose({}, QString(), QString());
                    QStringList out;
                    // Index 1 with no kana has to give the users stored with job type 0. Index 0
                    // with じむ finds dc1, whose type is 1, so that entry does not restrict the
                    // type. The expired drold must appear in neither result.
                    for (int job : {1, 0}) {
                        w->cmbJTYP->setCurrentIndex(job);
                        w->edtKANA->setText(job == 0 ? QStringLiteral("じむ") : QString());
                        QTest::mouseClick(w->bbtnSrc, Qt::LeftButton);
                        QStringList ids;
                        for (int r = 0; r < w->dbgMei->RowCount(); ++r)
                            ids << w->dbgMei->RowSet().value(r, QStringLiteral("USERID")).toString();
                        // Sorted here because the picker's own order is not what the case checks.
                        ids.sort();
                        out << ids.join(QLatin1Char(','));
                    }
                    // No caption is cut by its column ("かな" was).
                    QHeaderView* header = w->dbgMei->horizontalHeader();
                    // A column narrower than its header's size hint adds a "cut:" entry to the
                    // result, which then differs from the expected text.
                    for (int c = 0; c < header->count(); ++c)
                        if (w->dbgMei->columnWidth(c) < header->sectionSizeHint(c))
                            out << QStringLiteral("cut: ")
                                    + w->dbgMei->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                    return out.join(QStringLiteral(" / "));
                },
                "", {}, "dr1,dr2,dr3 / dc1"},
        };
        for (const Case& c : cases) {
            baseFixture();
            // Made after the fixture and anew for each case, so texts from one case can't count
            // for the next. The answers have to be set before act runs.
            MessageRecorder rec;
            rec.answers = c.answers;
            const QString seen = c.act();
            // Appended to both sides of each comparison, so a failure names its case. The first
            // failure ends the whole function and the cases after it do not run.
            const QString at = QStringLiteral(" [%1]").arg(QString::fromUtf8(c.name));
            QCOMPARE(rows() + at, c.rows + at);
            QCOMPARE(rec.texts().join(QLatin1Char('|')) + at, c.messages.join(QLatin1Char('|')) + at);
            QCOMPARE(seen + at, c.seen + at);
        }
    }

    // Two workstations sending at the same moment take different numbers;
    // neither send fails on the key.
    void twoSendersAtOnce()
    {
        baseFixture();
        // The head start of 1500 ms lets both processes start up and then wait for the same
        // moment; without it the first could be far ahead before the second begins.
        const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
        QProcess a, b;
        a.start(QStringLiteral(MESSAGE_SENDER), {QStringLiteral("dr1"), QStringLiteral("40"), startAt});
        b.start(QStringLiteral(MESSAGE_SENDER), {QStringLiteral("dc1"), QStringLiteral("40"), startAt});
        for (QProcess* p : {&a, &b}) {
            QVERIFY(p->waitForFinished(60000));
            // The sender program prints the database error to stderr before it exits with 1, and
            // that text becomes the failure message.
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        // Two processes times 40 messages times 2 recipients make 160 rows. 80 distinct numbers
        // with 80 as the highest mean that 1 to 80 were used without a gap.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT CONCAT_WS('|',COUNT(*),COUNT(DISTINCT \"MESSNO\"),MAX(\"MESSNO\")) "
                                               "FROM \"KORU\".\"D_MESS\""))
                     .toString(),
            QStringLiteral("160|80|80"));
        // The totals alone don't show who used a number; this finds any number that carries rows
        // of both senders.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT \"MESSNO\" FROM \"KORU\".\"D_MESS\" "
                                               "GROUP BY \"MESSNO\" HAVING COUNT(DISTINCT \"SUSERID\") > 1) X"))
                     .toInt(),
            0);
    }

    // The recipient opens the message while the sender is asked whether to
    // delete it: it stays in the recipient's inbox, the sender is told only
    // that (not first that it was cancelled) and only the outbox loses it.
    void cancelRacingTheRead()
    {
        baseFixture();
        message(1, QStringLiteral("dr1"), QStringLiteral("dr2"), 0);
        // The list is loaded while the message is still unread, so what the window knows is out of
        // date once the recipient has read it.
        auto w = openList(QStringLiteral("dr1"), true);
        MessageRecorder rec;
        OtherWorkstation recipient;
        // Runs while the delete question is open, that is after the user's click and before the
        // delete itself. The delete therefore has to go by the row's state in the database and not
        // by the list.
        rec.whileAsking
            = [&] { recipient.Exec(QStringLiteral("UPDATE \"KORU\".\"D_MESS\" SET \"KFLG\" = 1 WHERE \"MESSNO\" = 1")); };
        QTest::mouseClick(w->bbtnDelete, Qt::LeftButton);
        QCOMPARE(rows(), QStringLiteral("1|dr2|dr1|1|0|1"));
        QCOMPARE(rec.texts(),
            (QStringList{
                QStringLiteral("№:1「件名」を削除しますか？"), QStringLiteral("既に既読済みのため相手側は削除されません。")}));
        // The outbox drops the row although the table keeps it, because the sender's flag is now
        // set.
        QCOMPARE(w->dbgMei->RowCount(), 0);
    }

    // The sender's cancel has removed the row, not yet committed, when the
    // recipient opens the message: the recipient waits for it and is told
    // the send was cancelled; the text is never shown.
    void readRacingTheCancel()
    {
        baseFixture();
        message(1, QStringLiteral("dr1"), QStringLiteral("dr2"), 0, QStringLiteral("取消件名"), QStringLiteral("取消本文"));
        // Set by the sender's thread and read by this one, hence atomic.
        std::atomic<bool> cancelled{false};
        std::atomic<bool> recipientWaited{false};
        // The cancel needs a thread of its own: the recipient's window blocks this thread on the
        // row lock, and only the other side's commit can release it.
        QThread* sender = QThread::create([&] {
            const QString name = QStringLiteral("CANCELLING_SENDER");
            {
                // Qt allows a connection to be used only in the thread that created it, so it is
                // opened here. The inner block ends the lives of db and q before removeDatabase,
                // which must not run while they still use the connection.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
                db.setDatabaseName(TestDb::Dsn());
                db.setUserName(QStringLiteral("postgres"));
                db.setPassword(TdmMAIN::QuoteOdbcValue(TestDb::Password()));
                if (db.open() && db.transaction()) {
                    QSqlQuery q(db);
                    // The deleted row stays locked until the commit. The affected count has to be
                    // 1, or there would be nothing for the recipient to wait for.
                    cancelled = q.exec(QStringLiteral("DELETE FROM \"KORU\".\"D_MESS\" WHERE \"MESSNO\" = 1 AND \"KFLG\" = 0"))
                        && q.numRowsAffected() == 1;
                    // Commits once a statement of the recipient waits for the row.
                    QElapsedTimer t;
                    t.start();
                    // Ends after 30 seconds even if nobody waits, so the commit still happens and
                    // the recipient is not blocked for good; recipientWaited then stays false and
                    // fails the test.
                    while (t.elapsed() < 30000) {
                        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted")) && q.next()
                            && q.value(0).toInt() > 0) {
                            recipientWaited = true;
                            break;
                        }
                        QThread::msleep(5);
                    }
                    db.commit();
                }
            }
            QSqlDatabase::removeDatabase(name);
        });
        sender->start();
        QElapsedTimer t;
        t.start();
        // Waits until the row is deleted but not committed. A sender thread that ended early, for
        // instance because the connection did not open, also ends the wait.
        while (!cancelled && !sender->isFinished() && t.elapsed() < 30000)
            QThread::msleep(5);
        QVERIFY(cancelled);
        MessageRecorder rec;
        TestDb::LoginAs(QStringLiteral("dr2"), QStringLiteral("医師二"), 0);
        TFrmReadMess r;
        // Number and recipient together name the row to open and have to be set before show, which
        // loads the message.
        r.FMESSNO = 1;
        r.FRUSERID = QStringLiteral("dr2");
        r.FRSKBN = 0;
        // Blocks in here until the sender commits, then finds the row gone.
        r.show();
        sender->wait();
        delete sender;
        // Without this the test could pass although the cancel had been committed before the
        // recipient ever looked.
        QVERIFY(recipientWaited);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("このメッセージは送信が取り消されました。")});
        QCOMPARE(r.edtKENMEI->text(), QString());
        QCOMPARE(r.memNaiyo->toPlainText(), QString());
        QCOMPARE(rows(), QString());
    }

    // A body longer than a page goes on over further pages, each page's part
    // of the frame closed; the heading, the party table and the urgent box
    // come from the stored message.
    void printoutOverPages()
    {
        baseFixture();
        QStringList lines;
        // Numbered lines, so a line lost, repeated or moved at the page break changes the joined
        // text compared below.
        for (int i = 1; i <= 60; ++i)
            lines << QStringLiteral("%1行目。").arg(i);
        message(7, QStringLiteral("dr1"), QStringLiteral("dr2"), 0, QStringLiteral("検査結果"), lines.join(QLatin1Char('\n')));
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_MESS\" SET \"LBLKBN\" = 1"));
        TestDb::LoginAs(QStringLiteral("dr2"), QStringLiteral("医師二"), 0);
        TFrmReadMess r;
        r.FMESSNO = 7;
        r.FRUSERID = QStringLiteral("dr2");
        r.show();
        TplPrev prev;
        r.PrintMessage(&prev);
        QCOMPARE(prev.Title(), QStringLiteral("連絡メッセージ印刷"));
        QCOMPARE(prev.PageCount(), 2);
        // Page marks above the layout: n/N, and whose pages from the second on.
        QStringList marks;
        // Pages count from 0 in the records and from 1 in the marks. The first page has only 1/2,
        // since its number and subject stand in the heading.
        for (const auto& t : prev.TextRecords())
            if (t.rect.top() < 180)
                marks << QStringLiteral("%1:%2").arg(t.page + 1).arg(t.text);
        QCOMPARE(marks, (QStringList{QStringLiteral("1:1/2"), QStringLiteral("2:2/2"), QStringLiteral("2:№7　検査結果")}));
        // No line's descenders reach a rule, the page's closing one included.
        QCOMPARE(PrintChecks::Faults(prev, false), QStringList());
        QStringList first;
        // The band from 180 up to 490 on the first page holds the heading and the party table. The
        // comparison follows the order of the records, so drawing these texts in another order
        // fails it too.
        for (const auto& t : prev.TextRecords())
            if (t.page == 0 && t.rect.top() >= 180 && t.rect.top() < 490)
                first << t.text;
        QCOMPARE(first,
            (QStringList{QStringLiteral("№7"), QStringLiteral("[送信日時:2024/05/01 09:30:15]"), QStringLiteral("至　急"),
                QStringLiteral("送信者"), QStringLiteral("ID"), QStringLiteral("氏名"), QStringLiteral("dr1"),
                QStringLiteral("医師一"), QStringLiteral("受信者"), QStringLiteral("ID"), QStringLiteral("氏名"),
                QStringLiteral("dr2"), QStringLiteral("医師二"), QStringLiteral("件　名"), QStringLiteral("検査結果")}));
        QString printed;
        // The body starts at 490 on the first page, but at 180 on later ones, which do not repeat
        // the heading. The parts are joined without a separator, so wrapping a line would not
        // matter.
        for (const auto& t : prev.TextRecords())
            if (t.rect.top() >= 490 || (t.page > 0 && t.rect.top() >= 180))
                printed += t.text;
        QCOMPARE(printed, lines.join(QString()));
        // Each page: both sides of the body frame reach a closing line across.
        auto across = [&](int page, int y) {
            // The frame's sides lie at x 180 and x 1920. A page counts as closed when both sides
            // end exactly at y and a horizontal line runs from one to the other there. Taking the
            // larger y of a side's ends makes its drawing direction irrelevant.
            bool left = false, right = false, bottom = false;
            for (const auto& op : prev.Pages().at(page)) {
                if (op.kind != koru::print::PrintOp::Kind::Line)
                    continue;
                const QLineF l = op.line;
                left = left || (l.x1() == 180 && l.x2() == 180 && std::max(l.y1(), l.y2()) == y);
                right = right || (l.x1() == 1920 && l.x2() == 1920 && std::max(l.y1(), l.y2()) == y);
                bottom = bottom || (l.y1() == y && l.y2() == y && l.x1() == 180 && l.x2() == 1920);
            }
            return left && right && bottom;
        };
        QVERIFY(across(0, 2800));
        // The last page's frame ends where its text ends, so the height is not known beforehand:
        // the lowest horizontal line on the page is taken as the closing one.
        int lastBottom = 0;
        for (const auto& op : prev.Pages().at(1))
            if (op.kind == koru::print::PrintOp::Kind::Line && op.line.y1() == op.line.y2() && op.line.y1() > lastBottom)
                lastBottom = int(op.line.y1());
        // Less than 2800 means that the frame stops short of a full page instead of running down
        // to its foot.
        QVERIFY(lastBottom > 260 && lastBottom < 2800);
        QVERIFY(across(1, lastBottom));
    }

    // The main window's counts follow as soon as the message list closes.
    void mainCountsAfterListCloses()
    {
        baseFixture();
        message(1, QStringLiteral("dr2"), QStringLiteral("dr1"), 0);
        // Stands in for the login dialog and reports success, so dr1 from the fixture stays logged
        // in. It has to be set before the main window is built and shown.
        TFrmMain::LoginRunner() = [](QWidget*) { return true; };
        TFrmMain m;
        m.show();
        QDeadlineTimer ready(10000);
        // Setup goes on after show through the event loop, so the wait has to keep processing
        // events; qWait does, a plain sleep would not.
        while (!m.SetupDone() && !ready.hasExpired())
            QTest::qWait(10);
        QCOMPARE(m.lblNoRead->text(), QStringLiteral("1"));
        MessageRecorder rec;
        // Two modal windows are nested: this handler runs inside the click on bbtnMail and sets up
        // the next one before opening the message. Closing the list last lets the click return.
        auto ran = OnNextModal<TFrmMailMain>([](TFrmMailMain* w) {
            auto read = OnNextModal<TFrmReadMess>([](TFrmReadMess* r) { r->close(); });
            w->OpenMessage();
            w->close();
        });
        QTest::mouseClick(m.bbtnMail, Qt::LeftButton);
        QVERIFY(*ran);
        // Checked without waiting: the count has to be up to date by the time the click returns.
        QCOMPARE(m.lblNoRead->text(), QStringLiteral("0"));
        QCOMPARE(rows(), QStringLiteral("1|dr1|dr2|1|0|0"));
    }
};

// Creates the application object the widgets need and runs the slots. The moc include belongs here
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMessaging)
#include "test_messaging.moc"
