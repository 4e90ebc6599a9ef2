// Personal and standard templates of 入院までの経過: the store, the template
// list and editor windows, and the summary editor's two buttons, against a
// real database through the client's role.
#include "../records/RecordFixtures.h"
#include "FrmMyTempleU.h"
#include "FrmUpdMyTempU.h"
#include "FrmUpdTaiyouU.h"
#include "KoruWidgets.h"
#include "PersonalTemplates.h"
#include "TestDb.h"
#include "fixtures.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

namespace {
// Stores a template directly, without going through PersonalTemplateStore, so that the store is
// tested against rows it did not write.
void storedTemplate(const QString& user, int mtno, const QString& title, const QString& content)
{
    // The content goes into an E'' literal with its CR LF spelled as escapes, which PostgreSQL
    // turns back into the two characters. Other backslashes and quotes are not escaped, so the
    // texts passed in must not contain them.
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_MYTEMPLE\" (\"USERID\",\"MTNO\",\"MTTITLE\",\"MTNAIYO\") "
                                "VALUES ('%1',%2,'%3',E'%4')")
                     .arg(user)
                     .arg(mtno)
                     .arg(title, QString(content).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"))));
}

// dr1 keeps A, B and C (B over two lines); dr2 keeps templates 1 and 5.
void threeOfDr1()
{
    // The numbers are chosen to expose a query that forgets the user: 1 exists for both users, and
    // 5 only for dr2.
    storedTemplate(QStringLiteral("dr1"), 1, QStringLiteral("A"), QStringLiteral("a"));
    storedTemplate(QStringLiteral("dr1"), 2, QStringLiteral("B"), QStringLiteral("b1\r\nb2"));
    storedTemplate(QStringLiteral("dr1"), 3, QStringLiteral("C"), QStringLiteral("c"));
    storedTemplate(QStringLiteral("dr2"), 1, QStringLiteral("他1"), QStringLiteral("x"));
    storedTemplate(QStringLiteral("dr2"), 5, QStringLiteral("他5"), QStringLiteral("y"));
}

// A user's templates as "MTNO:MTTITLE:MTNAIYO" in number order.
QStringList templatesOf(const QString& user)
{
    // The raw CR LF stays in the result, so callers compare line breaks exactly as stored. A "|"
    // in a title or content would break the split below.
    const QString all = TestDb::Scalar(QStringLiteral("SELECT STRING_AGG(CONCAT(\"MTNO\",':',\"MTTITLE\",':',\"MTNAIYO\"),'|' "
                                                      "ORDER BY \"MTNO\") FROM \"KORU\".\"M_MYTEMPLE\" WHERE \"USERID\" = '%1'")
                                           .arg(user))
                            .toString();
    // No rows give an empty string, and splitting that would return a list with one empty entry
    // instead of an empty list.
    return all.isEmpty() ? QStringList() : all.split(u'|');
}

// What threeOfDr1 stored for dr2; tests that change dr1's templates compare against it at the end.
QStringList dr2Untouched() { return {QStringLiteral("1:他1:x"), QStringLiteral("5:他5:y")}; }

// The numbers a list window shows, top to bottom.
QList<int> listed(const TFrmMyTemple* w)
{
    QList<int> out;
    // Reads the numbers from the row set behind the grid, so the result does not depend on which
    // columns are displayed.
    for (int r = 0; r < w->dbgMei->RowCount(); ++r)
        out << w->dbgMei->RowSet().value(r, QStringLiteral("MTNO")).toInt();
    return out;
}

// A window of type W set up by `prepare` and shown as its opener shows it.
template <class W> std::unique_ptr<W> shown(const std::function<void(W*)>& prepare = {})
{
    // The caller owns the window, which is destroyed when its test ends. `prepare` runs before
    // show(), so numbers such as FMTNO or KNO are already set when the window opens.
    auto w = std::make_unique<W>();
    if (prepare)
        prepare(w.get());
    w->show();
    w->activateWindow();
    // A missing activation only warns. The tests ask the window for its own focusWidget(), which
    // Qt keeps even while the window is inactive.
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("window not active");
    return w;
}

// 0 opens the editor for a new template; any other number opens that template of the logged-in
// user.
std::unique_ptr<TFrmUpdMyTemp> templateEditor(int mtno)
{
    return shown<TFrmUpdMyTemp>([mtno](TFrmUpdMyTemp* w) { w->FMTNO = mtno; });
}

// Opens version 1 of summary 1, which the test must have created with SummaryFixture::Summary
// first.
std::unique_ptr<TFrmUpdTaiyou> summaryEditor()
{
    return shown<TFrmUpdTaiyou>([](TFrmUpdTaiyou* e) {
        e->KNO = 1;
        e->VERNO = 1;
    });
}

// Reads the column itself, past the editor, to see what a save really left in the row. It expects
// a single version of summary 1.
QString storedSummaryText()
{
    return TestDb::Scalar(QStringLiteral("SELECT \"NYUBEFKEIKA\" FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = 1")).toString();
}
}

// Each test acts as dr1 on tables prepared by init. Windows are opened with show() and driven by
// mouse clicks, and the message recorder stands in for the user's answers to questions.
class TestTemplates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    // Runs before every test and every data row. Templates are emptied, so numbering starts again
    // at 1, and the login is renewed because the store takes its user from there and not from a
    // parameter.
    void init()
    {
        SummaryFixture::Base();
        TestDb::Truncate({QStringLiteral("M_MYTEMPLE")});
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"));
        // The links are reached through the class, not through one window, so what is set there
        // outlives an editor. Each test starts with blank ones.
        TFrmUpdTaiyou::Links() = TEditorLinks();
    }

    void storeKeepsToTheLoggedInUser()
    {
        threeOfDr1();
        const TRowSet list = PersonalTemplateStore::List();
        QCOMPARE(list.rowCount(), 3);
        // Three rows numbered 1 to 3 in order: dr2's number 1 would show up as a fourth row, his 5
        // as a wrong number.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(list.value(r, QStringLiteral("MTNO")).toInt(), r + 1);
        QCOMPARE(PersonalTemplateStore::Read(2), (PersonalTemplate{2, QStringLiteral("B"), QStringLiteral("b1\r\nb2")}));
        // Number 5 exists, but for dr2. To dr1 it has to look like a number that does not exist,
        // for reading, changing and deleting alike.
        QVERIFY(!PersonalTemplateStore::Read(5));
        QVERIFY(!PersonalTemplateStore::Update({5, QStringLiteral("奪"), QStringLiteral("奪")}));
        QVERIFY(!PersonalTemplateStore::Delete(5));
        QVERIFY(PersonalTemplateStore::Update({1, QStringLiteral("A2"), QStringLiteral("a2")}));
        QVERIFY(PersonalTemplateStore::Delete(3));
        // The 0 passed in is replaced by the next number. After 3 was deleted the highest is 2, so
        // 3 is given out again.
        QCOMPARE(PersonalTemplateStore::Insert({0, QStringLiteral("D"), QStringLiteral("d")}), 3);
        QCOMPARE(templatesOf(QStringLiteral("dr1")),
            (QStringList{QStringLiteral("1:A2:a2"), QStringLiteral("2:B:b1\r\nb2"), QStringLiteral("3:D:d")}));
        QCOMPARE(templatesOf(QStringLiteral("dr2")), dr2Untouched());
    }

    void numberTakenMeanwhile()
    {
        storedTemplate(QStringLiteral("dr1"), 1, QStringLiteral("A"), QStringLiteral("a"));
        // The same user on another workstation stores number 2 between this
        // one's number read and its insert: uncommitted while this one inserts.
        std::atomic<bool> held{false};
        // Two atomics because two threads use them: `held` tells this thread when to insert, and
        // `committed` tells it at the end whether the other side really got its row in.
        std::atomic<bool> committed{false};
        std::thread other([&held, &committed] {
            {
                // A QSqlDatabase connection may only be used in the thread that created it, so
                // this one is opened, used and closed here. The enclosing braces end before
                // removeDatabase, because Qt wants no copy of the connection alive at that point.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("OTHER"));
                db.setDatabaseName(TestDb::Dsn());
                db.setUserName(QStringLiteral("postgres"));
                db.setPassword(TestDb::Password());
                if (db.open() && db.transaction()) {
                    QSqlQuery(db).exec(QStringLiteral("INSERT INTO \"KORU\".\"M_MYTEMPLE\" VALUES ('dr1',2,'他端末','o')"));
                    // Set only after the insert has run, so that the main thread starts while
                    // number 2 is taken but not yet visible to it.
                    held = true;
                    // Keeps the row uncommitted long enough for the main thread, which polls every
                    // 10 ms, to read its number and run into the insert.
                    QThread::msleep(1500);
                    committed = db.commit();
                }
                // Set again for the case that the connection or the transaction failed; otherwise
                // the main thread would wait forever. `committed` stays false then, and the test
                // fails on that.
                held = true;
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("OTHER"));
        });
        while (!held)
            QThread::msleep(10);
        const int mtno = PersonalTemplateStore::Insert({0, QStringLiteral("B"), QStringLiteral("b")});
        // Joined before the first check: a failing QVERIFY returns at once, and destroying a
        // thread that is still joinable ends the program.
        other.join();
        QVERIFY(committed);
        // The highest number visible at first is 1, so 2 would be next. As the other workstation
        // holds it, the insert has to move on to 3 rather than fail or overwrite.
        QCOMPARE(mtno, 3);
        QCOMPARE(templatesOf(QStringLiteral("dr1")),
            (QStringList{QStringLiteral("1:A:a"), QStringLiteral("2:他端末:o"), QStringLiteral("3:B:b")}));
    }

    void savedAsStored_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content"); // as typed: line breaks as "\n"
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored"); // "title:content" as stored; empty when refused
        const QString a = QStringLiteral("あ");
        const QString wide = QStringLiteral("𠀋");
        // The memo works with "\n" alone, while the table holds CR LF, so the editor has to
        // convert on saving.
        QTest::newRow("line breaks stored as CR LF") << "見出し"
                                                     << "一行目\n二行目"
                                                     << ""
                                                     << "見出し:一行目\r\n二行目";
        // Only the start is stripped. The line break at the end of the content stays and is stored
        // as CR LF.
        QTest::newRow("leading white space and line breaks dropped") << " \t題"
                                                                     << "\n\n  本文\n"
                                                                     << ""
                                                                     << "題:本文\r\n";
        // Three blanks pass the check for a missing title, which therefore looks at the text
        // before blanks are dropped. The next but one row, with nothing typed, is refused.
        QTest::newRow("title of spaces stored empty") << "   "
                                                      << "本文"
                                                      << ""
                                                      << ":本文";
        // The full-width space is content here. QString::trimmed() would remove it too, because Qt
        // counts it as white space, so it cannot be used for the stripping.
        QTest::newRow("full-width indent kept") << "　題"
                                                << "　本文"
                                                << ""
                                                << "　題:　本文";
        QTest::newRow("no title") << ""
                                  << "本文"
                                  << "タイトル未入力です。"
                                  << "";
        QTest::newRow("no content") << "題"
                                    << ""
                                    << "内容未入力です。"
                                    << "";
        // 497 characters, 2 for the CR LF and 1 more make exactly 500, which is still accepted.
        QTest::newRow("500 characters with a stored CR LF") << "題" << a.repeated(497) + "\nい"
                                                            << ""
                                                            << "題:" + a.repeated(497) + "\r\nい";
        // One more than above: 498 + 2 + 1 = 501. Counted as typed, with "\n" as one character, it
        // would be 500 and pass, so the count has to be made after the conversion.
        QTest::newRow("501 characters once the line break is CR LF")
            << "題" << a.repeated(498) + "\nい"
            << "内容には500文字までしか入力できません。\r\n（現在501文字）"
            << "";
        // 502 characters are typed, but the two blanks in front are dropped before the count,
        // leaving 500.
        QTest::newRow("leading blanks not counted") << "題"
                                                    << "  " + a.repeated(500) << ""
                                                    << "題:" + a.repeated(500);
        // Each of these characters takes two UTF-16 units, so the QString has a size of 1000 for
        // 500 characters. A check by size() would refuse it.
        QTest::newRow("a character outside the basic plane counts once") << "題" << wide.repeated(500) << ""
                                                                         << "題:" + wide.repeated(500);
    }
    void savedAsStored()
    {
        QFETCH(QString, message);
        QFETCH(QString, stored);
        MessageRecorder rec;
        auto w = templateEditor(0);
        QCOMPARE(w->focusWidget(), w->edtMTTITLE);
        w->edtMTTITLE->setText(Fetch<QString>("title"));
        w->memMTNAIYO->setPlainText(Fetch<QString>("content"));
        QTest::mouseClick(w->bbtnUpdate, Qt::LeftButton);
        if (!message.isEmpty()) {
            QCOMPARE(rec.texts(), QStringList{message});
            QVERIFY(w->isVisible());
            // A refusal puts the focus where the user has to correct something: the title if that
            // is missing, the content if it is missing or too long.
            const bool title = message == QStringLiteral("タイトル未入力です。");
            // The casts give both branches the common type QWidget*, which the conditional
            // operator cannot work out from two unrelated widget classes.
            QCOMPARE(w->focusWidget(), title ? static_cast<QWidget*>(w->edtMTTITLE) : static_cast<QWidget*>(w->memMTNAIYO));
            QCOMPARE(templatesOf(QStringLiteral("dr1")), QStringList());
            return;
        }
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        // The editor takes over the number the store gave out; with the table empty before, that
        // is 1.
        QCOMPARE(w->FMTNO, 1);
        QCOMPARE(templatesOf(QStringLiteral("dr1")), QStringList{"1:" + stored});
    }

    void changeOne_data()
    {
        QTest::addColumn<int>("mtno");
        QTest::addColumn<bool>("found");
        QTest::newRow("own template") << 2 << true;
        // Nobody holds 9, while 5 is dr2's. Both must look the same to dr1, down to the message.
        QTest::newRow("deleted meanwhile") << 9 << false;
        QTest::newRow("another user's number") << 5 << false;
    }
    void changeOne()
    {
        threeOfDr1();
        QFETCH(int, mtno);
        QFETCH(bool, found);
        // Created before the window, since for a missing template the message already appears
        // while the editor opens.
        MessageRecorder rec;
        auto w = templateEditor(mtno);
        QCOMPARE(rec.texts(), found ? QStringList() : QStringList{"該当データが削除されています。"});
        QCOMPARE(w->edtMTTITLE->text(), found ? QStringLiteral("B") : QString());
        // The stored CR LF is shown as a single "\n", the reverse of the conversion made on
        // saving.
        QCOMPARE(w->memMTNAIYO->toPlainText(), found ? QStringLiteral("b1\nb2") : QString());
        QCOMPARE(w->focusWidget(), w->edtMTTITLE);
        w->edtMTTITLE->setText(QStringLiteral("B2"));
        w->memMTNAIYO->setPlainText(QStringLiteral("新しい内容"));
        QTest::mouseClick(w->bbtnUpdate, Qt::LeftButton);
        // The save closes the editor as accepted in all three cases. For 9 and 5 it must neither
        // write to another row nor insert a new one, which the two comparisons below establish.
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QStringList dr1 = {QStringLiteral("1:A:a"), QStringLiteral("2:B:b1\r\nb2"), QStringLiteral("3:C:c")};
        if (found)
            dr1[1] = QStringLiteral("2:B2:新しい内容");
        QCOMPARE(templatesOf(QStringLiteral("dr1")), dr1);
        QCOMPARE(templatesOf(QStringLiteral("dr2")), dr2Untouched());
    }

    void listOffersChoicesOnlyWithRows()
    {
        MessageRecorder rec;
        auto w = shown<TFrmMyTemple>();
        QCOMPARE(w->dbgMei->RowCount(), 0);
        QVERIFY(w->bbtnInsert->isEnabled() && w->bbtnCancel->isEnabled());
        // Choosing, changing and deleting need a current row, so these buttons are off while the
        // list is empty. New and cancel stay available.
        QVERIFY(!w->bbtnOk->isEnabled() && !w->bbtnUpdate->isEnabled() && !w->bbtnDelete->isEnabled());
        // The handler has to be registered before the click, because the click opens a modal
        // window and does not return until that is closed.
        OnNextModal<TFrmUpdMyTemp>(
            [](TFrmUpdMyTemp* e) {
                e->edtMTTITLE->setText(QStringLiteral("初"));
                e->memMTNAIYO->setPlainText(QStringLiteral("最初の内容"));
                QTest::mouseClick(e->bbtnUpdate, Qt::LeftButton);
            },
            5000, AfterAct::Reject);
        QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
        QCOMPARE(listed(w.get()), QList<int>{1});
        // The buttons have to follow the reloaded list without the window being opened again.
        QVERIFY(w->bbtnOk->isEnabled() && w->bbtnUpdate->isEnabled() && w->bbtnDelete->isEnabled());
        QCOMPARE(rec.texts(), QStringList());
    }

    void deleteTwoOfThreeThenNew()
    {
        threeOfDr1();
        MessageRecorder rec;
        auto w = shown<TFrmMyTemple>();
        QCOMPARE(listed(w.get()), (QList<int>{1, 2, 3}));
        // Rows count from 0, so row 1 is template 2, titled "B".
        w->dbgMei->SelectRow(1);
        // Holds a single answer, a no for the first question. The second question finds none left,
        // and the deletion going through shows that the recorder then agrees.
        rec.answers = {false};
        QTest::mouseClick(w->bbtnDelete, Qt::LeftButton);
        QCOMPARE(listed(w.get()), (QList<int>{1, 2, 3}));
        // The row is selected again, so the second attempt does not depend on where the refused
        // one left the cursor.
        w->dbgMei->SelectRow(1);
        QTest::mouseClick(w->bbtnDelete, Qt::LeftButton);
        QCOMPARE(rec.texts(), (QStringList{"「B」を削除しますか？", "「B」を削除しますか？"}));
        QCOMPARE(listed(w.get()), (QList<int>{1, 3}));
        OnNextModal<TFrmUpdMyTemp>(
            [](TFrmUpdMyTemp* e) {
                e->edtMTTITLE->setText(QStringLiteral("D"));
                e->memMTNAIYO->setPlainText(QStringLiteral("d"));
                QTest::mouseClick(e->bbtnUpdate, Qt::LeftButton);
            },
            5000, AfterAct::Reject);
        QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
        // The new template gets 4, one above the highest number, and does not fill the gap at 2.
        QCOMPARE(listed(w.get()), (QList<int>{1, 3, 4}));
        // After the reload the cursor stands on the new template, so it can be chosen straight
        // away.
        QCOMPARE(w->dbgMei->CurrentValue(QStringLiteral("MTNO")).toInt(), 4);
        QCOMPARE(templatesOf(QStringLiteral("dr2")), dr2Untouched());
    }

    void changeFromTheList()
    {
        threeOfDr1();
        MessageRecorder rec;
        auto w = shown<TFrmMyTemple>();
        w->dbgMei->SelectRow(2);
        QString shownTitle;
        // `shownTitle` is captured by reference, which is sound because the handler runs inside
        // the click below, while this function is still active.
        OnNextModal<TFrmUpdMyTemp>(
            [&shownTitle](TFrmUpdMyTemp* e) {
                shownTitle = e->edtMTTITLE->text();
                e->edtMTTITLE->setText(QStringLiteral("C2"));
                QTest::mouseClick(e->bbtnUpdate, Qt::LeftButton);
            },
            5000, AfterAct::Reject);
        QTest::mouseClick(w->bbtnUpdate, Qt::LeftButton);
        QCOMPARE(shownTitle, QStringLiteral("C"));
        // Only the title was changed. The list has to show the new one and still stand on the same
        // template, as the next click edits the current row again.
        QCOMPARE(w->dbgMei->CurrentValue(QStringLiteral("MTTITLE")).toString(), QStringLiteral("C2"));
        // Closing the template editor without a save leaves the list as it was.
        OnNextModal<TFrmUpdMyTemp>(
            [](TFrmUpdMyTemp* e) {
                e->edtMTTITLE->setText(QStringLiteral("捨てる"));
                QTest::mouseClick(e->bbtnClose, Qt::LeftButton);
            },
            5000, AfterAct::Reject);
        QTest::mouseClick(w->bbtnUpdate, Qt::LeftButton);
        QCOMPARE(templatesOf(QStringLiteral("dr1")).last(), QStringLiteral("3:C2:c"));
        QCOMPARE(rec.texts(), QStringList());
    }

    void choose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("mtno");
        QTest::newRow("select button") << "select" << int(QDialog::Accepted) << 3;
        QTest::newRow("double click") << "double" << int(QDialog::Accepted) << 3;
        // A cancelled list leaves FMTNO at 0, which is no template's number, although row 2 was
        // selected.
        QTest::newRow("cancel") << "cancel" << int(QDialog::Rejected) << 0;
    }
    void choose()
    {
        threeOfDr1();
        QFETCH(QString, how);
        auto w = shown<TFrmMyTemple>();
        w->dbgMei->SelectRow(2);
        if (how == QLatin1String("select")) {
            QTest::mouseClick(w->bbtnOk, Qt::LeftButton);
        } else if (how == QLatin1String("double")) {
            // Row 2 is template 3; the column only serves to find a spot inside the row.
            const QRect cell = w->dbgMei->visualRect(w->dbgMei->Model()->index(2, 1));
            // An item view receives its mouse events on the viewport, so the click goes there with
            // viewport coordinates. A single click comes first, as it does with a real double
            // click.
            QTest::mouseClick(w->dbgMei->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(w->dbgMei->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            QTest::mouseClick(w->bbtnCancel, Qt::LeftButton);
        }
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), Fetch<int>("result"));
        QCOMPARE(w->FMTNO, Fetch<int>("mtno"));
    }

    void standardTemplate_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("copies");
        // Two agreed clicks insert the text twice: the button does not look whether the template
        // is already there.
        QTest::newRow("twice") << QList<bool>{true, true} << 2;
        QTest::newRow("declined") << QList<bool>{false} << 0;
    }
    void standardTemplate()
    {
        SummaryFixture::Summary(1, 1);
        QFETCH(QList<bool>, answers);
        MessageRecorder rec;
        rec.answers = answers;
        auto e = summaryEditor();
        // One click for each prepared answer, so the number of questions recorded below equals the
        // number of clicks.
        for (int i = 0; i < answers.size(); ++i)
            QTest::mouseClick(e->bbtnSTpl, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList(answers.size(), QStringLiteral("入院までの経過に標準テンプレートを反映させますか？")));
        const int copies = Fetch<int>("copies");
        // Each copy goes in front of what the memo already holds. With two copies "経過前" still
        // stands last; with none the text is unchanged.
        QCOMPARE(MemoText(e->memNYUBEFKEIKA), StandardTemplate().repeated(copies) + QStringLiteral("経過前"));
        if (copies > 0)
            QCOMPARE(e->focusWidget(), e->memNYUBEFKEIKA);
    }

    void personalTemplate_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("after");
        // A line break is added after the template even when nothing follows it, so the result
        // ends in CR LF.
        QTest::newRow("into an empty text") << "" << true << "b1\r\nb2\r\n";
        QTest::newRow("in front of the text") << "経過前" << true << "b1\r\nb2\r\n経過前";
        QTest::newRow("list cancelled") << "経過前" << false << "経過前";
    }
    void personalTemplate()
    {
        threeOfDr1();
        // The starting text is written to the row before the editor opens, so it arrives in the
        // memo by the normal load.
        SummaryFixture::Summary(1, 1, QStringLiteral("\"NYUBEFKEIKA\"='%1'").arg(Fetch<QString>("before")));
        QFETCH(bool, choose);
        QFETCH(QString, after);
        MessageRecorder rec;
        auto e = summaryEditor();
        OnNextModal<TFrmMyTemple>(
            [choose](TFrmMyTemple* w) {
                // Returning without a choice leaves the list open; AfterAct::Reject then closes
                // it, which plays the cancelled case.
                if (!choose)
                    return;
                w->dbgMei->Locate(QStringLiteral("MTNO"), 2);
                QTest::mouseClick(w->bbtnOk, Qt::LeftButton);
            },
            5000, AfterAct::Reject);
        QTest::mouseClick(e->bbtnKTpl, Qt::LeftButton);
        QCOMPARE(MemoText(e->memNYUBEFKEIKA), after);
        // Numbers the user does not hold change nothing.
        e->InsertPersonalTemplate(5);
        e->InsertPersonalTemplate(9);
        QCOMPARE(MemoText(e->memNYUBEFKEIKA), after);
        // Saving shows that the inserted text reaches the row with its CR LF intact and without a
        // message. In the cancelled case the old text has to be stored again unchanged.
        QTest::mouseClick(e->bbtnUpdate, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(storedSummaryText(), after);
    }

    void buttonsFollowEditability_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("editable");
        // An empty SET list leaves the summary as the fixture creates it, without further marks.
        QTest::newRow("being written") << QString() << true;
        QTest::newRow("completed") << SummaryFixture::Marks(QStringLiteral("WSK")) << false;
    }
    void buttonsFollowEditability()
    {
        SummaryFixture::Summary(1, 1, Fetch<QString>("set"));
        MessageRecorder rec;
        auto e = summaryEditor();
        QFETCH(bool, editable);
        // Both template buttons would change the text, so they have to be off as soon as the
        // completed version is opened, not only refuse when clicked.
        QCOMPARE(e->bbtnSTpl->isEnabled(), editable);
        QCOMPARE(e->bbtnKTpl->isEnabled(), editable);
    }
};

// Runs the slots with an application object that supports widgets, since the tests open real
// windows.
QTEST_MAIN(TestTemplates)
#include "test_templates.moc"
