// The summary editor driven as a user drives it, against a real database.
#include "AutosaveFiles.h"
#include "CommonU.h"
#include "DbError.h"
#include "FrmUpdTaiyouU.h"
#include "KoruWidgets.h"
#include "TestDb.h"
#include "TransactionGuard.h"
#include "UntDM.h"
#include "fixtures.h"
#include "windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

using namespace SummaryFixture;
using namespace SummaryWindows;

namespace {
// Another workstation's connection, made in the thread that uses it.
QSqlDatabase otherWorkstation(const QString& name)
{
    // Qt lets a connection be used only by the thread that created it, so the rival threads call
    // this themselves instead of being handed a connection. Each caller passes a name of its own,
    // opens the returned handle, and removes the name from Qt's registry when done.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    db.setDatabaseName(TestDb::Dsn());
    db.setUserName(QStringLiteral("postgres"));
    db.setPassword(TestDb::Password());
    return db;
}

// Types a patient ID as a user does and leaves the field.
void typePatient(TFrmUpdTaiyou* e, const QString& id)
{
    // The ID field has to hold the focus first, or moving to edtNYURIYU at the end would not count
    // as leaving it, which is what makes the window look the patient up. Events are processed
    // after both focus changes so that their handlers have run before the caller reads the window.
    // Clearing first lets a test type a second ID in the same window, and an empty id leaves the
    // field blank.
    e->nedtID->setFocus();
    QApplication::processEvents();
    e->nedtID->clear();
    QTest::keyClicks(e->nedtID, id);
    e->edtNYURIYU->setFocus();
    QApplication::processEvents();
}

// Reads one SQL expression from one summary version, as text. The expression is pasted in
// unquoted, so it can be a column, a CONCAT_WS or an aggregate, but it must not contain markers
// such as %2, which the later arg calls would fill. A NULL comes back as an empty string, while
// COUNT(*) gives "0" for a version that does not exist.
QString column(int kno, int verno, const QString& expr)
{
    return TestDb::Scalar(QStringLiteral("SELECT %1 FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = %2 AND \"VERNO\" = %3")
                              .arg(expr)
                              .arg(kno)
                              .arg(verno))
        .toString();
}

// Takes the prefix of the mark's columns, so "W" reads WDTM. The result has 14 digits down to the
// second; a mark that is not set reads 18991230000000, the stored form of no date.
QString markTime(const QString& m, int kno = 1, int verno = 1)
{
    return column(kno, verno, QStringLiteral("TO_CHAR(\"%1DTM\",'YYYYMMDDHH24MISS')").arg(m));
}

// The index must be 0 to 4 and follows the order of the texts column in saveChecks_data, which is
// also the order in which the save asks about empty texts.
QPlainTextEdit* memoAt(TFrmUpdTaiyou* e, int i)
{
    QPlainTextEdit* m[5] = {e->memNYUBEFKEIKA, e->memNYUKEIKA, e->memTAIJOUHO, e->memTAIYAKU, e->memTAIHOU};
    return m[i];
}

// Expects W, S or K; whatever is neither W nor S ends at the K button.
QPushButton* markButton(TFrmUpdTaiyou* e, QChar c) { return c == u'W' ? e->spbWFLG : c == u'S' ? e->spbSFLG : e->spbKFLG; }

// The darkest grey level a label paints inside its frame: about 0 where it
// shows black text, far higher where the text is greyed out.
int DarkestGrey(QLabel* w)
{
    // Only the contents rectangle is grabbed, because a dark frame line would otherwise count as
    // text. The search starts at 255, so a label without any dark pixel reports its background.
    const QImage img = w->grab(w->contentsRect()).toImage();
    int darkest = 255;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            darkest = std::min(darkest, qGray(img.pixel(x, y)));
    return darkest;
}

// The mean lightness a button paints, caption included.
int MeanLightness(QPushButton* b)
{
    // The sum is kept in 64 bits and the divisor is at least 1, so an empty image gives 0 instead
    // of a division by zero. The result is rounded down to a whole grey level from 0 to 255.
    const QImage img = b->grab().toImage();
    qint64 sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qGray(img.pixel(x, y));
    return int(sum / std::max<qint64>(1, qint64(img.width()) * img.height()));
}

// The tests compare message texts exactly, line breaks included, so any change of wording in the
// editor has to be repeated here.
const QString kUnsaved = QStringLiteral(
    "変更された情報がありますが「登録」ボタンが押されていません。\r\nこのままだと更新されずに終了しますがよろしいですか？");
const QString kNoDiagnosis = QStringLiteral("退院時診断が入力されていません。\r\n登録してよろしいですか？");
}

// Qt Test runs each private slot as a test, once per row of the slot with the same name plus
// _data. The tests share one database, one login and the static editor links, and init() puts
// these back before each row. Most tests store a summary, open the editor on it, work its widgets,
// and then check both the recorded messages and the stored row.
class TestSummaryEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    // Runs before every test and again before every data row, so no row may count on what an
    // earlier one stored. The row counts and summary numbers expected below hold only from this
    // starting state.
    void init()
    {
        Base();
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, false);
        // The links are static and outlive a window. Without this reset, the search function set
        // in patientSearchLink could still be there in a later test.
        TFrmUpdTaiyou::Links() = TEditorLinks();
    }

    void basicRegistration_data()
    {
        // An existing value of "none" stores nothing, while an empty one stores the fixture's
        // summary unchanged. An empty message means that the registration must succeed, and an
        // empty focus means that the focus is not checked. The ka value is an index into the
        // department list, with -1 for no choice.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("ka");
        QTest::addColumn<bool>("dischargeBefore");
        QTest::addColumn<QString>("existing"); // SET list of a summary 1/1 of patient 1001, or "none"
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no patient") << "" << 0 << false << "none"
                                    << "患者IDが入力されていません。"
                                    << "nedtID";
        QTest::newRow("no department") << "1001" << -1 << false << "none"
                                       << "診療科が選択されていません。"
                                       << "cmbKA";
        QTest::newRow("discharge before admission") << "1001" << 0 << true << "none"
                                                    << "入院日が退院日より後に設定されています。"
                                                    << "dtpNDTE";
        QTest::newRow("unknown patient") << "9999" << 0 << false << "none"
                                         << "未登録患者IDです。"
                                         << "nedtID";
        QTest::newRow("deleted patient") << "1002" << 0 << false << "none"
                                         << "未登録患者IDです。"
                                         << "nedtID";
        QTest::newRow("patient only in history") << "1003" << 0 << false << "none"
                                                 << "未登録患者IDです。"
                                                 << "nedtID";
        // The fixture's summary is for patient 1001, admitted on 2024-04-01 in department 10, the
        // first in the list. Index 0 with the same date therefore collides, and index 1,
        // department 20, does not. The two rows with ACTKBN 0 show that only a current summary
        // blocks the registration.
        QTest::newRow("same patient, department and day") << "1001" << 0 << false << ""
                                                          << "同一入院日・診療科で既に登録されています。"
                                                          << "";
        QTest::newRow("same day in another department") << "1001" << 1 << false << ""
                                                        << ""
                                                        << "";
        QTest::newRow("same day against a superseded version") << "1001" << 0 << false << "\"ACTKBN\"=0"
                                                               << ""
                                                               << "";
        QTest::newRow("same day against a deleted summary") << "1001" << 0 << false << "\"ACTKBN\"=0,\"DELKBN\"=1"
                                                            << ""
                                                            << "";
    }
    void basicRegistration()
    {
        QFETCH(QString, existing);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        if (existing != QLatin1String("none"))
            Summary(1, 1, existing);
        MessageRecorder rec;
        auto e = openEditor(0, 1);
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        // Number 0 opens an empty window for a new summary. Until its basic data is registered
        // there is no row to save to, so the save, the marks and the text panels must all be out
        // of reach.
        QCOMPARE(e->focusWidget(), e->nedtID);
        QVERIFY(!e->bbtnUpdate->isEnabled());
        QVERIFY(!e->spbWFLG->isEnabled() && !e->spbSFLG->isEnabled() && !e->spbKFLG->isEnabled());
        QVERIFY(!e->pnlLeft->isVisible() && !e->pnlRight->isVisible());
        typePatient(e.get(), Fetch<QString>("id"));
        e->cmbKA->setCurrentIndex(Fetch<int>("ka"));
        e->dtpNDTE->SetDate(QDate(2024, 4, 1));
        // The discharge date counts only while its box is checked. 31 March is one day before the
        // admission of 1 April, the smallest difference that must be refused.
        if (Fetch<bool>("dischargeBefore")) {
            e->dtpTDTE->SetChecked(true);
            e->dtpTDTE->SetDate(QDate(2024, 3, 31));
        }
        QTest::mouseClick(e->bbtnBase, Qt::LeftButton);
        // The number of summaries stored beforehand. A refusal must leave the table at this count,
        // and a success must take the next number, so with one summary stored the new one becomes
        // number 2.
        const int before = existing == QLatin1String("none") ? 0 : 1;
        if (!message.isEmpty()) {
            QCOMPARE(rec.texts(), QStringList{message});
            QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"D_TAIYOU\"")).toInt(), before);
            QVERIFY(e->bbtnBase->isVisible());
            // The date control passes the focus to its inner editor, so that is the widget to
            // compare with. The casts give all branches one pointer type, and an unlisted name
            // yields null, which skips the check.
            QWidget* expected = focus == QLatin1String("nedtID") ? static_cast<QWidget*>(e->nedtID)
                : focus == QLatin1String("cmbKA")                ? static_cast<QWidget*>(e->cmbKA)
                : focus == QLatin1String("dtpNDTE")              ? static_cast<QWidget*>(e->dtpNDTE->Editor())
                                                                 : nullptr;
            if (expected)
                QCOMPARE(e->focusWidget(), expected);
            return;
        }
        QCOMPARE(rec.texts(), QStringList{});
        // A successful registration keeps the window open and unlocks it in place: the register
        // button goes, the texts, marks and save become usable, and the patient can no longer be
        // changed.
        QCOMPARE(e->KNO, before + 1);
        QCOMPARE(column(e->KNO, 1, QStringLiteral("\"ID\"")), QStringLiteral("1001"));
        QVERIFY(!e->bbtnBase->isVisible());
        QVERIFY(e->pnlLeft->isVisible() && e->pnlRight->isVisible());
        QVERIFY(e->bbtnUpdate->isEnabled());
        QVERIFY(e->spbWFLG->isEnabled() && e->spbSFLG->isEnabled() && e->spbKFLG->isEnabled());
        QVERIFY(!e->nedtID->isEnabled());
        QCOMPARE(e->lblKNO->text(), QString::number(e->KNO));
    }

    void numbering_data()
    {
        // Each stored row takes four numbers from the flat list. In the second case the highest
        // KNO is 7, found only in superseded and deleted rows, and the new summary must still
        // become 8. Its admission count is 3, one more than the 2 in the fixture's rows; with an
        // empty table it is 1.
        QTest::addColumn<QList<int>>("existing"); // KNO, VERNO, ACTKBN, DELKBN per row
        QTest::addColumn<int>("expected");
        QTest::newRow("empty table") << QList<int>{} << 1;
        QTest::newRow("deleted and superseded rows raise the number")
            << QList<int>{3, 1, 1, 0, 5, 1, 0, 1, 7, 1, 0, 0, 7, 2, 0, 1} << 8;
    }
    void numbering()
    {
        QFETCH(QList<int>, existing);
        // The stored rows are moved to an admission in 2023, so that none of them is taken for the
        // same admission as the one registered below.
        for (int i = 0; i < existing.size(); i += 4)
            Summary(existing[i], existing[i + 1],
                QStringLiteral("\"ACTKBN\"=%1,\"DELKBN\"=%2,\"NDTE\"=TO_TIMESTAMP('20230101','YYYYMMDD')")
                    .arg(existing[i + 2])
                    .arg(existing[i + 3]));
        MessageRecorder rec;
        auto e = openEditor(0, 1);
        typePatient(e.get(), QStringLiteral("1001"));
        e->cmbKA->setCurrentIndex(1);
        e->dtpNDTE->SetDate(QDate(2024, 4, 1));
        // Basic registration is expected to store this without the spaces on either side. The
        // later save differs: in textsAsStored a trailing space stays.
        e->edtNYURIYU->setText(QStringLiteral("  胸痛  "));
        e->cmbNSYU->setCurrentIndex(1);
        e->bbtnBase->click();
        QCOMPARE(rec.texts(), QStringList{});
        const int kno = Fetch<int>("expected");
        QCOMPARE(e->KNO, kno);
        // CONCAT_WS leaves out NULL arguments together with their separator, so a NULL column
        // would shift the fields after it. The text expected to be NULL is therefore turned into
        // the word null. The 18991230 in the middle is the discharge date that was not entered.
        QCOMPARE(column(kno, 1,
                     QStringLiteral("CONCAT_WS('|',\"ACTKBN\",\"DELKBN\",\"KACD\",\"ID\",TO_CHAR(\"NDTE\",'YYYYMMDD'),"
                                    "TO_CHAR(\"TDTE\",'YYYYMMDD'),\"NSYU\",\"NYURIYU\",\"WDR\",\"WFLG\",\"SFLG\","
                                    "\"KFLG\",\"INSUSERID\",COALESCE(\"NYUKEIKA\",'null'))")),
            QStringLiteral("1|0|20|1001|20240401|18991230|1|胸痛|dr1|0|0|0|dr1|null"));
        // Typing the patient proposed the next admission count of the patient.
        QCOMPARE(column(kno, 1, QStringLiteral("\"NYUCNT\"")), QString::number(existing.isEmpty() ? 1 : 3));
    }

    void marksAsSaved_data()
    {
        // Loaded marks are stored as set by dr2 on 2024-04-11 at 09:30:15, and the save is made by
        // dr1, so the user and time show whether a mark was kept or set anew. In "approve", W is
        // loaded and S is clicked: W stays with dr2, S goes to dr1, and K stays unset, giving
        // "knc".
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("outcome"); // per W, S, K: k kept, n new, c cleared/never set
        QTest::newRow("release writing completed") << "W"
                                                   << "W"
                                                   << "ccc";
        QTest::newRow("approve") << "W"
                                 << "S"
                                 << "knc";
        // Saving without touching the marks must not sign them over to the user who saves.
        QTest::newRow("re-save approved unchanged by another user") << "WS"
                                                                    << ""
                                                                    << "kkc";
        QTest::newRow("complete") << "WS"
                                  << "K"
                                  << "kkn";
        QTest::newRow("all three at once") << ""
                                           << "WSK"
                                           << "nnn";
        QTest::newRow("release approval") << "WS"
                                          << "S"
                                          << "kcc";
    }
    void marksAsSaved()
    {
        QFETCH(QString, loaded);
        QFETCH(QString, clicks);
        QFETCH(QString, outcome);
        Summary(1, 1, loaded.isEmpty() ? QString() : Marks(loaded));
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, false);
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        for (const QChar c : clicks)
            markButton(e.get(), c)->click();
        e->bbtnUpdate->click();
        QCOMPARE(e->result(), int(QDialog::Accepted));
        QVERIFY(!e->isVisible());
        // The day is read from the database server and not from this machine, and only the day is
        // compared for a new mark, as the exact second of the save is not known.
        const QString now = TestDb::Scalar(QStringLiteral("SELECT TO_CHAR(NOW(),'YYYYMMDD')")).toString();
        QString newTime;
        for (int i = 0; i < 3; ++i) {
            const QString m = QString(QStringLiteral("WSK")[i]);
            const QString state = column(1, 1, QStringLiteral("CONCAT_WS('|',\"%1FLG\",\"%1USERID\")").arg(m));
            const QString time = markTime(m);
            // The letters are those of the outcome column. A mark that is not set must have an
            // empty user name and not NULL: CONCAT_WS gives "0|" for the empty string but would
            // give "0" for NULL.
            switch (outcome[i].toLatin1()) {
            case 'k':
                QCOMPARE(state, QStringLiteral("1|dr2"));
                QCOMPARE(time, QStringLiteral("20240411093015"));
                break;
            case 'n':
                QCOMPARE(state, QStringLiteral("1|dr1"));
                QVERIFY2(time.startsWith(now), qPrintable(time));
                // The first new mark only sets the time to compare with. In the row with all three
                // marks, S and K must then match W to the second.
                if (!newTime.isEmpty())
                    QCOMPARE(time, newTime); // marks set in one save share their time
                newTime = time;
                break;
            default:
                QCOMPARE(state, QStringLiteral("0|"));
                QCOMPARE(time, QStringLiteral("18991230000000"));
            }
        }
        const QString verdte = column(1, 1, QStringLiteral("TO_CHAR(\"VERDTE\",'YYYYMMDDHH24MISS')"));
        // The version date follows 完成確認 alone: without K it is the no-date value, and with K it
        // equals that mark's own time, whether K was loaded or has just been set.
        QCOMPARE(verdte, outcome[2] == u'c' ? QStringLiteral("18991230000000") : markTime(QStringLiteral("K")));
        QCOMPARE(column(1, 1, QStringLiteral("\"UPDUSERID\"")), QStringLiteral("dr1"));
    }

    // Marks can be set only in the order W, S, K and taken back only in the reverse order. For
    // "KKS" on a loaded WS, the first K sets the mark, the second releases it, and S can then be
    // released too, which leaves W.
    void markOrder_data()
    {
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("down"); // marks down afterwards
        QTest::newRow("完成確認 before approval") << ""
                                                  << "K" << QStringList{"承認前です"} << "";
        QTest::newRow("承認 before writing completed") << ""
                                                       << "S" << QStringList{"記載完了前です"} << "";
        QTest::newRow("in order") << ""
                                  << "WSK" << QStringList{} << "WSK";
        QTest::newRow("release 記載完了 while approved") << ""
                                                         << "WSW" << QStringList{"既に承認済みです"} << "WS";
        QTest::newRow("release 承認 while completed") << "WS"
                                                      << "KS" << QStringList{"既に完成確認済みです"} << "WSK";
        QTest::newRow("release 完成確認, then 承認") << "WS"
                                                     << "KKS" << QStringList{} << "W";
    }
    void markOrder()
    {
        QFETCH(QString, loaded);
        QFETCH(QString, down);
        Summary(1, 1, loaded.isEmpty() ? QString() : Marks(loaded));
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        for (const QChar c : Fetch<QString>("clicks"))
            QTest::mouseClick(markButton(e.get(), c), Qt::LeftButton);
        // A checkable button changes its state by itself when clicked, so after a refusal the
        // editor has to put it back. The state is therefore checked along with the message.
        QCOMPARE(rec.texts(), Fetch<QStringList>("messages"));
        for (const QChar c : QStringLiteral("WSK"))
            QCOMPARE(markButton(e.get(), c)->isChecked(), down.contains(c));
    }

    // A pressed mark reads differently from a raised one, in its caption and
    // its colour, whether it was loaded as set or pressed just now; released,
    // it shows its caption again.
    void pressedMarksStandOut()
    {
        // One mark is loaded as set and the next is raised, so a single window covers both ways
        // for a button to become pressed.
        Summary(1, 1, Marks(QStringLiteral("W")));
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        QPushButton* written = e->spbWFLG;
        QPushButton* approve = e->spbSFLG;
        QVERIFY(written->isChecked() && !approve->isChecked());
        QCOMPARE(approve->text(), QStringLiteral("承　認"));
        // The pressed caption has to contain the plain one but differ from it, so the state can be
        // read without relying on colour. What is added to the caption is left open.
        QVERIFY2(written->text() != QStringLiteral("記載完了") && written->text().contains(QStringLiteral("記載完了")),
            qPrintable(written->text()));
        // The raised button's lightness is taken before it is pressed and serves as the reference
        // for the rest of the test: pressed buttons must be more than 80 of 255 levels darker, and
        // the released one must return to exactly this value.
        const int up = MeanLightness(approve);
        QVERIFY2(up - MeanLightness(written) > 80, qPrintable(QStringLiteral("%1 / %2").arg(up).arg(MeanLightness(written))));
        QTest::mouseClick(approve, Qt::LeftButton);
        QVERIFY(approve->isChecked());
        QVERIFY(approve->text() != QStringLiteral("承　認") && approve->text().contains(QStringLiteral("承　認")));
        QVERIFY(up - MeanLightness(approve) > 80);
        QTest::mouseClick(approve, Qt::LeftButton);
        QCOMPARE(approve->text(), QStringLiteral("承　認"));
        QCOMPARE(MeanLightness(approve), up);
        QVERIFY(rec.texts().isEmpty());
    }

    void saveChecks_data()
    {
        // texts: "=" keeps the stored text, "#n" is n characters, else as given.
        QTest::addColumn<QStringList>("texts");
        // Says whether 記載完了 is pressed in the window before saving. Most checks apply only then,
        // because an unfinished summary may be saved with gaps.
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("attending");
        QTest::addColumn<bool>("writer");
        // Answers for the questions in the order they come. Where the list is empty or used up, a
        // question counts as answered Yes, as the row with six questions and no listed answers
        // shows.
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("focus");
        const QStringList keep{"=", "=", "=", "=", "="};
        const QStringList none{"", "", "", "", ""};
        // Builds the question for one empty text from the heading of its memo; the rest of the
        // wording is the same for all five.
        auto q = [](const char* name) {
            return QString::fromUtf8(name) + QStringLiteral("が入力されていません。\r\n登録してよろしいですか？");
        };
        QTest::newRow("2000 characters accepted") << QStringList{"#2000", "=", "=", "=", "="} << false << 2 << true << true
                                                  << QList<bool>{} << QStringList{} << true << "";
        // The length limit holds even without 記載完了. The text used here lies on the second tab, so
        // the refusal also has to bring that tab to the front before it can set the focus.
        QTest::newRow("2001 characters refused")
            << QStringList{"=", "=", "=", "#2001", "="} << false << 2 << true << true << QList<bool>{}
            << QStringList{"退院時投薬には2000文字までしか入力できません。\r\n（現在2001文字）"} << false << "memTAIYAKU";
        QTest::newRow("count 0 without 記載完了")
            << keep << false << 0 << true << true << QList<bool>{} << QStringList{} << true << "";
        QTest::newRow("count 0 with 記載完了") << keep << true << 0 << true << true << QList<bool>{}
                                               << QStringList{"入院回数が入力されていません。"} << false << "nedtNYUCNT";
        QTest::newRow("no attending doctor") << keep << true << 2 << false << true << QList<bool>{}
                                             << QStringList{"主治医が選択されていません。"} << false << "cmbSYUDR";
        QTest::newRow("no writing doctor") << keep << true << 2 << true << false << QList<bool>{}
                                           << QStringList{"記載医が選択されていません。"} << false << "cmbWDR";
        QTest::newRow("empty texts without 記載完了 ask nothing")
            << none << false << 2 << true << true << QList<bool>{} << QStringList{} << true << "";
        // A text of only spaces, line breaks and full-width spaces counts as empty. The questions
        // come in the order of the memos, with the missing diagnosis last.
        QTest::newRow("empty texts with 記載完了, all Yes")
            << QStringList{"", " \n　", "", "", ""} << true << 2 << true << true << QList<bool>{}
            << QStringList{q("入院までの経過"), q("入院経過"), q("退院時状況"), q("退院時投薬"), q("退院時方針"), kNoDiagnosis}
            << true << "";
        // The first No ends the save. Two texts are empty here, but only the question about the
        // first is asked, and the focus goes to that memo.
        QTest::newRow("empty text answered No") << QStringList{"=", "", "=", "=", ""} << true << 2 << true << true
                                                << QList<bool>{false} << QStringList{q("入院経過")} << false << "memNYUKEIKA";
        QTest::newRow("no diagnosis answered No")
            << keep << true << 2 << true << true << QList<bool>{false} << QStringList{kNoDiagnosis} << false << "";
    }
    void saveChecks()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, focus);
        QFETCH(bool, saved);
        Summary(1, 1);
        MessageRecorder rec;
        rec.answers = Fetch<QList<bool>>("answers");
        auto e = openEditor(1, 1);
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        for (int i = 0; i < 5; ++i) {
            const QString& t = texts[i];
            if (t == QLatin1String("="))
                continue;
            // "#2001" becomes 2001 times the same character, and an empty entry really empties the
            // memo, whereas "=" was skipped above.
            memoAt(e.get(), i)->setPlainText(t.startsWith(u'#') ? QString(t.mid(1).toInt(), QChar(u'あ')) : t);
        }
        if (Fetch<bool>("written"))
            e->spbWFLG->click();
        e->nedtNYUCNT->SetValue(Fetch<int>("count"));
        // Index 0 is the blank entry at the top of the doctor lists.
        if (!Fetch<bool>("attending"))
            e->cmbSYUDR->setCurrentIndex(0);
        if (!Fetch<bool>("writer"))
            e->cmbWDR->setCurrentIndex(0);
        e->bbtnUpdate->click();
        QCOMPARE(rec.texts(), Fetch<QStringList>("messages"));
        QCOMPARE(e->isVisible(), !saved);
        // The fixture's row carries no updating user, so this column tells whether the save
        // reached the database: dr1 if it did, still empty if it was refused.
        QCOMPARE(column(1, 1, QStringLiteral("\"UPDUSERID\"")), saved ? QStringLiteral("dr1") : QString());
        if (!focus.isEmpty()) {
            QCOMPARE(e->focusWidget()->objectName(), focus);
            if (focus.startsWith(QLatin1String("mem")))
                QCOMPARE(e->pgcText->currentIndex(), focus == QLatin1String("memNYUKEIKA") ? 0 : 1);
        }
    }

    void textsAsStored()
    {
        Summary(1, 1);
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        // The two leading line breaks and the ordinary space go, but the full-width space after
        // them stays. On saving, each remaining line break becomes a carriage return and a line
        // feed, and on loading it becomes a single line feed again.
        e->memNYUBEFKEIKA->setPlainText(QStringLiteral("\n\n 　一行目\n二行目\n"));
        e->edtNYURIYU->setText(QStringLiteral("  主訴 "));
        // An unchecked discharge date is stored as 18991230 and not as NULL.
        e->dtpTDTE->SetChecked(false);
        e->bbtnUpdate->click();
        QCOMPARE(rec.texts(), QStringList{});
        // The full-width space indents the paragraph and is kept.
        QCOMPARE(column(1, 1, QStringLiteral("\"NYUBEFKEIKA\"")), QStringLiteral("　一行目\r\n二行目\r\n"));
        QCOMPARE(column(1, 1, QStringLiteral("\"NYURIYU\"")), QStringLiteral("主訴 "));
        QCOMPARE(column(1, 1, QStringLiteral("TO_CHAR(\"TDTE\",'YYYYMMDD')")), QStringLiteral("18991230"));
        // Opened again, a summary without discharge date shows admission + 3, unchecked.
        auto again = openEditor(1, 1);
        QVERIFY(!again->dtpTDTE->Checked());
        QCOMPARE(again->dtpTDTE->Date(), QDate(2024, 4, 4));
        QCOMPARE(again->memNYUBEFKEIKA->toPlainText(), QStringLiteral("　一行目\n二行目\n"));
    }

    // A text of a long paragraph and many short lines put in a memo on the
    // tab not shown, as the stored texts on opening or a copied summary
    // later: the memo holds it at once, shows it whole once its tab is
    // chosen, the paragraph wrapped at the memo's width (no sideways
    // scrolling, and no line break added to the text), and takes typing at
    // its start.
    void longTextOnTheOtherTab_data()
    {
        // False stores the text in the database before the window opens, so the memo is filled
        // while its tab has never been shown. True visits the tab, leaves it, and only then sets
        // the text, so the memo has already been laid out once.
        QTest::addColumn<bool>("tabSeenBefore");
        QTest::newRow("on opening") << false;
        QTest::newRow("after the tab was seen") << true;
    }
    void longTextOnTheOtherTab()
    {
        QFETCH(bool, tabSeenBefore);
        Summary(1, 1);
        // One paragraph of 1500 characters followed by 200 lines of one character, 201 paragraphs
        // in all.
        const QString text = QString(1500, QChar(0x75C5)) + QStringLiteral("\n行").repeated(200);
        if (!tabSeenBefore)
            TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET \"TAIJOUHO\" = '%1' WHERE \"KNO\" = 1").arg(text));
        auto e = openEditor(1, 1);
        QCOMPARE(e->pgcText->currentIndex(), 0);
        if (tabSeenBefore) {
            e->pgcText->setCurrentIndex(1);
            QApplication::processEvents();
            e->pgcText->setCurrentIndex(0);
            QApplication::processEvents();
            setMemoText(e->memTAIJOUHO, text);
        }
        // Checked before the tab is chosen, because a save may read the memo without the tab ever
        // being shown.
        QCOMPARE(e->memTAIJOUHO->toPlainText(), text);
        e->pgcText->setCurrentIndex(1);
        QApplication::processEvents();
        QCOMPARE(e->memTAIJOUHO->horizontalScrollBar()->maximum(), 0);
        // The number of screen lines the long paragraph takes. It depends on the font and the
        // memo's width, so it is measured, and only after the tab is shown and events have run.
        const int wrapped = e->memTAIJOUHO->document()->firstBlock().layout()->lineCount();
        QVERIFY2(wrapped > 1, qPrintable(QString::number(wrapped)));
        // A plain text edit scrolls vertically in lines, so the maximum plus one page is the total
        // number of lines. With the paragraph wrapped to 30 lines, for example, the sum must be
        // 230; a smaller sum would mean that the end of the text cannot be reached.
        QCOMPARE(e->memTAIJOUHO->verticalScrollBar()->maximum() + e->memTAIJOUHO->verticalScrollBar()->pageStep(), 200 + wrapped);
        QCOMPARE(MemoText(e->memTAIJOUHO), QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        e->memTAIJOUHO->setFocus();
        // Typing with no cursor movement also shows that the cursor stands at the start of the
        // text, and not at its end, after the memo is filled.
        QTest::keyClicks(e->memTAIJOUHO, QStringLiteral("A"));
        QCOMPARE(e->memTAIJOUHO->toPlainText(), QStringLiteral("A") + text);
    }

    void closing_data()
    {
        // A newly registered summary counts as having unsaved input even if nothing more was
        // typed, so closing it by the button asks.
        QTest::addColumn<bool>("fresh"); // new summary after basic registration
        QTest::addColumn<bool>("modified"); // a text typed into a loaded summary
        QTest::addColumn<QString>("how"); // "button", "escape" or "title bar"
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        // What the close leaves of an earlier tick's set: "deleted", "kept",
        // or "written" anew with the window's texts.
        QTest::addColumn<QString>("files");
        QTest::newRow("new summary asks, No keeps it open")
            << true << false << "button" << QList<bool>{false} << true << false << "kept";
        QTest::newRow("new summary asks, Yes closes")
            << true << false << "button" << QList<bool>{true} << true << true << "deleted";
        // The ways of closing treat an earlier autosave differently. With nothing changed, the
        // button deletes it, while Esc and the title bar leave it as it was. After a Yes, the
        // button deletes it too, but Esc writes the window's texts to it.
        QTest::newRow("unchanged closes at once") << false << false << "button" << QList<bool>{} << false << true << "deleted";
        QTest::newRow("changed, Esc, No") << false << true << "escape" << QList<bool>{false} << true << false << "kept";
        QTest::newRow("changed, Esc, Yes writes the files")
            << false << true << "escape" << QList<bool>{true} << true << true << "written";
        QTest::newRow("unchanged, Esc") << false << false << "escape" << QList<bool>{} << false << true << "kept";
        // Autosave runs: the title-bar close keeps the input in the files
        // without a question.
        QTest::newRow("changed, title bar writes the files")
            << false << true << "title bar" << QList<bool>{} << false << true << "written";
        QTest::newRow("new summary, title bar writes the files")
            << true << false << "title bar" << QList<bool>{} << false << true << "written";
        QTest::newRow("unchanged, title bar") << false << false << "title bar" << QList<bool>{} << false << true << "kept";
    }
    void closing()
    {
        QFETCH(bool, fresh);
        MessageRecorder rec;
        std::unique_ptr<TFrmUpdTaiyou> e;
        if (fresh) {
            e = openEditor(0, 1);
            typePatient(e.get(), QStringLiteral("1001"));
            e->cmbKA->setCurrentIndex(0);
            e->bbtnBase->click();
            QCOMPARE(rec.texts(), QStringList{});
        } else {
            Summary(1, 1);
            e = openEditor(1, 1);
            e->memNYUKEIKA->setFocus();
            if (Fetch<bool>("modified"))
                QTest::keyClicks(e->memNYUKEIKA, QStringLiteral("x"));
        }
        // The autosave timer has to be running, since the title-bar rows expect a close without a
        // question only in that case.
        QVERIFY(e->timWrite->isActive());
        // An earlier tick's set, told apart from one the close writes.
        QVERIFY(QDir().mkpath(AppDataFolder()));
        const QString folder = autosaveFolder();
        // Number 77 belongs to none of the summaries here, so a set read back after the close with
        // 77 is the earlier one, and any other number means that the window wrote its own.
        AutosaveSet earlier;
        earlier.kno = 77;
        earlier.owner = sessionOwner();
        QVERIFY(AutosaveFiles::Write(folder, earlier, nullptr));
        // The answers are set only now, so they are all there for the question asked on closing.
        rec.answers = Fetch<QList<bool>>("answers");
        const QString how = Fetch<QString>("how");
        // Esc pressed wherever the focus is.
        if (how == QLatin1String("escape"))
            QTest::keyClick(e->focusWidget() ? e->focusWidget() : static_cast<QWidget*>(e.get()), Qt::Key_Escape);
        else if (how == QLatin1String("title bar"))
            e->close();
        else
            e->bbtnClose->click();
        QCOMPARE(rec.texts(), Fetch<bool>("asked") ? QStringList{kUnsaved} : QStringList{});
        QCOMPARE(!e->isVisible(), Fetch<bool>("closed"));
        // However the window closes, it reports Rejected; Accepted is left to a successful save,
        // so the caller can tell the two apart.
        if (!e->isVisible())
            QCOMPARE(e->result(), int(QDialog::Rejected));
        const QString files = Fetch<QString>("files");
        QCOMPARE(AutosaveFiles::MarkerExists(folder), files != QLatin1String("deleted"));
        if (files == QLatin1String("written")) {
            // The window is only hidden at this point and still owned by this test, so its number
            // and memo can be compared with the files.
            const AutosaveSet now = AutosaveFiles::Read(folder);
            QCOMPARE(now.kno, e->KNO);
            const QString typed = MemoText(e->memNYUKEIKA);
            // The files hold a text with one more line break at its end, except that an empty text
            // stays empty.
            QCOMPARE(now.nyukeika, typed.isEmpty() ? typed : typed + QStringLiteral("\r\n"));
        } else if (files == QLatin1String("kept")) {
            QCOMPARE(AutosaveFiles::Read(folder).kno, 77);
        }
        AutosaveFiles::Delete(folder);
    }

    // Opening and closing changes nothing, whatever the stored row carries
    // beside what the user can change: no question.
    void openAndCloseAsksNothing_data()
    {
        // Each set puts something into the row that the window does not show or cannot offer for
        // selection, such as a version date without its mark or a writer missing from the doctor
        // list. A comparison that took these for user input would ask on every close.
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("clerk");
        const QString t = QStringLiteral("TO_TIMESTAMP('20240411','YYYYMMDD')");
        QTest::newRow("version date without 完成確認") << QStringLiteral("\"VERDTE\"=") + t << false;
        QTest::newRow("released mark keeps its user and time") << QStringLiteral("\"WUSERID\"='dr2',\"WDTM\"=") + t << false;
        QTest::newRow("completed, writer not a doctor")
            << Marks(QStringLiteral("WSK")) + QStringLiteral(",\"WDR\"='dc1'") << false;
        QTest::newRow("read-only, writer missing") << Marks(QStringLiteral("W")) + QStringLiteral(",\"WDR\"='gone'") << true;
    }
    void openAndCloseAsksNothing()
    {
        Summary(1, 1, Fetch<QString>("set"));
        if (Fetch<bool>("clerk"))
            TestDb::LoginAs(QStringLiteral("dc1"), QStringLiteral("事務一"), 1, false, false, false, false);
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        // Checked right after opening, so that a difference is traced to loading the row and not
        // to closing the window.
        QVERIFY(!e->IsModified());
        e->bbtnClose->click();
        QVERIFY(!e->isVisible());
        // Only questions matter here. The message list is not compared, because a stored doctor
        // who cannot be found may bring a warning on opening, as in missingDoctors.
        QCOMPARE(rec.harmlessAnswers.size(), 0);
    }

    // Every summary of the demo opens and closes as its doctor sees it:
    // no warning about its doctors and no question.
    void demoSummariesOpenQuietly()
    {
        // The demo script brings its own master data, so the fixture's rows have to go first. Of
        // M_SYSTEM only two codes are removed; its other rows stay.
        TestDb::Truncate({QStringLiteral("M_HOSP"), QStringLiteral("M_DRKA"), QStringLiteral("D_KANBYO"),
            QStringLiteral("M_KANJA"), QStringLiteral("M_KA"), QStringLiteral("M_USER")});
        TestDb::Exec(QStringLiteral("DELETE FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" IN (20, 22)"));
        QFile f(QStringLiteral(KORU_DEMO_SQL));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString sql = QString::fromUtf8(f.readAll());
        sql.replace(QStringLiteral(":PWHASH"), QStringLiteral("x"));
        // Splits the script at semicolons that end a line, so one inside a line does not cut a
        // statement. Leading comment lines are then taken off one at a time; a part made up only
        // of comments ends up empty and is skipped.
        for (QString part : sql.split(QStringLiteral(";\n"))) {
            part = part.trimmed();
            while (part.startsWith(QStringLiteral("--")))
                part = part.section(QLatin1Char('\n'), 1).trimmed();
            if (!part.isEmpty())
                TestDb::Exec(part);
        }
        TestDb::LoginAs(QStringLiteral("doc1"), QStringLiteral("内科　太郎"), 0, true, true, false, false);
        // Collects all summaries as one string such as "1/1,1/2,2/1", which is split at the commas
        // here and at the slashes in the loop.
        const QStringList keys
            = TestDb::Scalar(QStringLiteral("SELECT STRING_AGG(\"KNO\" || '/' || \"VERNO\", ',' ORDER BY \"KNO\", \"VERNO\") "
                                            "FROM \"KORU\".\"D_TAIYOU\""))
                  .toString()
                  .split(u',');
        // An empty result would still split into one empty key, so the size check makes sure that
        // the demo data was really loaded.
        QVERIFY(keys.size() >= 5);
        for (const QString& key : keys) {
            // A recorder for each summary keeps the messages apart, so a failure names the summary
            // that caused it.
            MessageRecorder rec;
            auto e = openEditor(key.section(u'/', 0, 0).toInt(), key.section(u'/', 1, 1).toInt());
            e->bbtnClose->click();
            QVERIFY2(!e->isVisible(), qPrintable(key));
            QVERIFY2(rec.messages.isEmpty(), qPrintable(key + QStringLiteral(": ") + rec.texts().join(u'|')));
        }
        AutosaveFiles::Delete(autosaveFolder());
    }

    void readOnlyStates_data()
    {
        // The button for the next version may appear only on a completed summary that is still
        // current. It does so even for a user with no editing rights, and the two other states
        // show a label instead.
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("nextVersion");
        QTest::newRow("completed current") << Marks(QStringLiteral("WSK")) << "" << true;
        QTest::newRow("superseded completed")
            << Marks(QStringLiteral("WSK")) + QStringLiteral(",\"ACTKBN\"=0") << "旧Version" << false;
        QTest::newRow("deleted") << QStringLiteral("\"ACTKBN\"=0,\"DELKBN\"=1") << "削除済" << false;
    }
    void readOnlyStates()
    {
        Summary(1, 1, Fetch<QString>("set"));
        TestDb::LoginAs(QStringLiteral("dc1"), QStringLiteral("事務一"), 1, false, false, false, false);
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        QFETCH(QString, label);
        QCOMPARE(e->lblDelOld->isVisible(), !label.isEmpty());
        if (!label.isEmpty())
            QCOMPARE(e->lblDelOld->text(), label);
        QCOMPARE(e->bbtnAftUpd->isVisible(), Fetch<bool>("nextVersion"));
        QVERIFY(!e->bbtnUpdate->isEnabled());
        QVERIFY(!e->spbWFLG->isEnabled() && !e->spbSFLG->isEnabled() && !e->spbKFLG->isEnabled());
        QVERIFY(e->memNYUKEIKA->isReadOnly());
        QVERIFY(!e->cmbKA->isEnabled());
        QVERIFY(e->pnlLeft->isVisible());
        // The patient stays readable: black text, not the greyed one.
        for (QLabel* l : {e->lblKNJNAME, e->lblAGE, e->lblBIRTH}) {
            // An empty label would have no text to measure, so its content is checked first. Black
            // text comes out near 0 and greyed text far higher, with 64 as the dividing line.
            QVERIFY(!l->text().isEmpty());
            QVERIFY2(DarkestGrey(l) < 64, qPrintable(l->objectName()));
        }
    }

    void permissionLimitsEditing()
    {
        // Written but not approved: a writer without approval rights reads
        // it only, yet may still take back 記載完了 (the save stays off).
        Summary(1, 1, Marks(QStringLiteral("W")));
        TestDb::LoginAs(QStringLiteral("dc1"), QStringLiteral("事務一"), 1, true, false, false, false);
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        QVERIFY(e->memNYUKEIKA->isReadOnly());
        QVERIFY(!e->bbtnUpdate->isEnabled());
        QVERIFY(e->spbWFLG->isEnabled());
        QVERIFY(!e->spbSFLG->isEnabled() && !e->spbKFLG->isEnabled());
        // The status lines show the stored mark in readable form: the user ID dr2 becomes the
        // doctor's name and the time is formatted, while a mark that is not set shows 未.
        QCOMPARE(e->lblWSTS->text(), QStringLiteral("済"));
        QCOMPARE(e->lblWUSER->text(), QStringLiteral("医師二"));
        QCOMPARE(e->lblWDTM->text(), QStringLiteral("2024/04/11 09:30:15"));
        QCOMPARE(e->lblSSTS->text(), QStringLiteral("未"));
        QVERIFY(e->spbWFLG->isChecked());
    }

    void nextVersion()
    {
        Summary(1, 1, Marks(QStringLiteral("WSK")));
        // Two diagnoses and three operation rows, the first of those deleted. The new version must
        // get both diagnoses but only the two operation rows that are not deleted.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIBYO\" VALUES (1,1,5,1,'',''),(1,1,6,2,'a','b')"));
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIOPE\" (\"KNO\",\"VERNO\",\"ONO\",\"RNO\",\"DELKBN\") "
                                    "VALUES (1,1,3,1,1),(1,1,3,2,0),(1,1,4,1,0)"));
        TestDb::LoginAs(QStringLiteral("dc1"), QStringLiteral("事務一"), 1, false, false, false, false);
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        QVERIFY(e->bbtnAftUpd->isVisible());
        // Only the first question has an answer listed, No, and it must leave the database alone.
        // The second click finds the list used up and so counts as Yes, which is why the same
        // question is expected twice.
        rec.answers = {false};
        e->bbtnAftUpd->click();
        QCOMPARE(column(1, 2, QStringLiteral("COUNT(*)")), QStringLiteral("0"));

        e->bbtnAftUpd->click();
        QCOMPARE(rec.texts(),
            QStringList(2,
                QStringLiteral("既に完成確認済です。\r\n修正する場合はVersionが上がり、\r\n"
                               "記載完了前の状態となりますがよろしいですか？")));
        // The same window moves on to the new version and becomes editable; it is not closed and
        // opened again.
        QCOMPARE(e->VERNO, 2);
        QCOMPARE(e->lblVERNO->text(), QStringLiteral("2"));
        QVERIFY(!e->bbtnAftUpd->isVisible());
        QVERIFY(!e->memNYUKEIKA->isReadOnly());
        QVERIFY(e->bbtnUpdate->isEnabled());
        QVERIFY(!e->spbWFLG->isChecked());
        const QString copied = QStringLiteral(
            "CONCAT_WS('|',\"ACTKBN\",\"DELKBN\",\"KACD\",\"ID\",TO_CHAR(\"NDTE\",'YYYYMMDD'),"
            "TO_CHAR(\"TDTE\",'YYYYMMDD'),\"NYUCNT\",\"NYURIYU\",\"NYUBEFKEIKA\",\"NYUKEIKA\",\"TAIJOUHO\",\"TAIYAKU\","
            "\"TAIHOU\",\"SYUDR\",\"WDR\",\"WFLG\",\"SFLG\",\"KFLG\",\"INSUSERID\")");
        // The contents are carried over unchanged, and the new version is current with all three
        // marks off. Its creator is dc1, who pressed the button, and not the user who made version
        // 1.
        QCOMPARE(column(1, 2, copied),
            QStringLiteral("1|0|10|1001|20240401|20240410|2|発熱|経過前|経過|状況|投薬|方針|dr1|dr1|0|0|0|dc1"));
        // The completed version keeps its marks and only stops being current.
        QCOMPARE(column(1, 1, QStringLiteral("CONCAT_WS('|',\"ACTKBN\",\"WFLG\",\"SFLG\",\"KFLG\",\"KUSERID\",\"UPDUSERID\")")),
            QStringLiteral("0|1|1|1|dr2|dc1"));
        QCOMPARE(column(1, 1, QStringLiteral("TO_CHAR(\"VERDTE\",'YYYYMMDDHH24MISS')")), QStringLiteral("20240411093015"));
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT STRING_AGG(CONCAT_WS(',',\"BNO\",\"SNO\",\"SNO1\",\"SNO2\"),'/' "
                                               "ORDER BY \"BNO\") FROM \"KORU\".\"D_TAIBYO\" WHERE \"VERNO\" = 2"))
                     .toString(),
            QStringLiteral("5,1,,/6,2,a,b"));
        // Operation rows keep their numbers when copied: with row 1 of operation 3 deleted, the
        // copy starts at row 2 and is not renumbered.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT STRING_AGG(CONCAT_WS(',',\"ONO\",\"RNO\",\"DELKBN\",\"INSUSERID\"),"
                                               "'/' ORDER BY \"ONO\") FROM \"KORU\".\"D_TAIOPE\" WHERE \"VERNO\" = 2"))
                     .toString(),
            QStringLiteral("3,2,0,dc1/4,1,0,dc1"));
    }

    void nextVersionRefusedWhileBusy()
    {
        Summary(1, 1, Marks(QStringLiteral("WSK")));
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        {
            // An open transaction in this process stands for other work in progress. The editor
            // must refuse and not join it. The guard ends with this block, before the table is
            // read, so the checks see what remains once that transaction is over.
            TransactionGuard open;
            e->bbtnAftUpd->click();
        }
        QCOMPARE(rec.last(), QStringLiteral("データ使用中のため登録できません。"));
        QCOMPARE(column(1, 2, QStringLiteral("COUNT(*)")), QStringLiteral("0"));
        QCOMPARE(column(1, 1, QStringLiteral("\"ACTKBN\"")), QStringLiteral("1"));
    }

    void concurrentChanges_data()
    {
        QTest::addColumn<QStringList>("elsewhere");
        QTest::addColumn<QString>("message");
        // Shown when the row was changed but can still be edited, which includes an approval. The
        // other message is for a summary that was completed, deleted or replaced by a newer
        // version, where saving again would not be possible anyway.
        const QString lost = QStringLiteral("この退院サマリは画面を開いた後に他の端末で登録されています。\r\n"
                                            "上書きを防ぐため登録できません。入力内容を控えてから開き直してください。");
        const QString stale
            = QStringLiteral("この退院サマリは他の端末で完成確認・版の更新・削除のいずれかが行われたため登録できません。\r\n"
                             "入力内容を控えてから開き直してください。");
        const QString upd = QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET %1 WHERE \"KNO\" = 1 AND \"VERNO\" = 1");
        QTest::newRow("texts saved elsewhere")
            << QStringList{upd.arg(QStringLiteral("\"NYUKEIKA\"='他端末',\"UPDUSERID\"='dr2'"))} << lost;
        QTest::newRow("approved elsewhere") << QStringList{upd.arg(Marks(QStringLiteral("WS")))} << lost;
        QTest::newRow("completed elsewhere") << QStringList{upd.arg(Marks(QStringLiteral("WSK")))} << stale;
        QTest::newRow("deleted elsewhere") << QStringList{upd.arg(QStringLiteral("\"ACTKBN\"=0,\"DELKBN\"=1"))} << stale;
        QTest::newRow("next version elsewhere") << QStringList{upd.arg(QStringLiteral("\"ACTKBN\"=0")),
            QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\",\"VERNO\",\"ACTKBN\",\"DELKBN\") "
                           "VALUES (1,2,1,0)")} << stale;
    }
    void concurrentChanges()
    {
        Summary(1, 1);
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        e->memNYUKEIKA->setPlainText(QStringLiteral("この端末の入力"));
        // The whole row is cast to text, so one comparison covers every column, including any
        // added later.
        const QString before = column(1, 1, QStringLiteral("CAST(\"D_TAIYOU\" AS TEXT)"));
        for (const QString& sql : Fetch<QStringList>("elsewhere"))
            TestDb::Exec(sql);
        const QString after = column(1, 1, QStringLiteral("CAST(\"D_TAIYOU\" AS TEXT)"));
        e->bbtnUpdate->click();
        QCOMPARE(rec.texts(), QStringList{Fetch<QString>("message")});
        QVERIFY(e->isVisible());
        // The message tells the user to note down the input, so the refusal must leave it in the
        // window.
        QCOMPARE(e->memNYUKEIKA->toPlainText(), QStringLiteral("この端末の入力"));
        // Makes sure that the change from elsewhere really took place; without it, the last
        // comparison would prove nothing.
        QVERIFY(before != after);
        QCOMPARE(column(1, 1, QStringLiteral("CAST(\"D_TAIYOU\" AS TEXT)")), after);
    }

    void missingDoctors()
    {
        // Three cases in one row: drold exists but is not valid for this admission, dr2 is valid,
        // and gone does not exist. The first and the last bring a warning each and leave their
        // lists at the blank entry.
        Summary(1, 1, QStringLiteral("\"SYUDR\"='drold',\"TANDR1\"='dr2',\"TANDR2\"='gone'"));
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        const QString tail = QStringLiteral(")が削除または有効期限変更等の理由により存在しません。");
        QCOMPARE(rec.texts(),
            (QStringList{QStringLiteral("主治医(ユーザーID:drold") + tail, QStringLiteral("担当医2(ユーザーID:gone") + tail}));
        QCOMPARE(e->cmbSYUDR->currentIndex(), 0);
        QCOMPARE(e->cmbTANDR1->currentText(), QStringLiteral("医師二"));
        QCOMPARE(e->cmbWDR->currentText(), QStringLiteral("医師一"));
        rec.clear();
        e->bbtnUpdate->click();
        QCOMPARE(rec.texts(), QStringList{});
        // The doctors who could not be selected are saved as NULL, replacing the stored IDs.
        // COALESCE keeps them visible, since CONCAT_WS would leave them out. The save asks nothing
        // about the attending doctor because 記載完了 is not set.
        QCOMPARE(column(1, 1,
                     QStringLiteral("CONCAT_WS('|',COALESCE(\"SYUDR\",'null'),\"TANDR1\","
                                    "COALESCE(\"TANDR2\",'null'))")),
            QStringLiteral("null|dr2|null"));
    }

    void doctorListsFollowTheAdmission_data()
    {
        QTest::addColumn<QString>("ndte");
        QTest::addColumn<QString>("tdte");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("2024") << "20240401"
                              << "20240410" << QStringList{"", "医師一", "医師二"};
        QTest::newRow("2009") << "20090401"
                              << "20090410" << QStringList{"", "医師一", "医師二", "旧医師"};
        // The day of admission decides. 旧医師 is still listed for an admission on 2010-12-30 with no
        // discharge date, but no longer for one on 2011-01-01.
        QTest::newRow("stay across the end of validity") << "20101230"
                                                         << "18991230" << QStringList{"", "医師一", "医師二", "旧医師"};
        QTest::newRow("admitted after the end of validity") << "20110101"
                                                            << "18991230" << QStringList{"", "医師一", "医師二"};
    }
    void doctorListsFollowTheAdmission()
    {
        Summary(1, 1,
            QStringLiteral("\"NDTE\"=TO_TIMESTAMP('%1','YYYYMMDD'),\"TDTE\"=TO_TIMESTAMP('%2','YYYYMMDD')")
                .arg(Fetch<QString>("ndte"), Fetch<QString>("tdte")));
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        for (QComboBox* c : {e->cmbSYUDR, e->cmbTANDR1, e->cmbTANDR2, e->cmbTANDR3, e->cmbWDR}) {
            QStringList names;
            for (int i = 0; i < c->count(); ++i)
                names << c->itemText(i);
            // Sorted because the order in the list is not what is tested; the expected names are
            // written in this sorted order, with the blank entry first.
            names.sort();
            QCOMPARE(names, Fetch<QStringList>("names"));
        }
    }

    void patientHeaderAndCount()
    {
        Summary(1, 1, QStringLiteral("\"NYUCNT\"=4"));
        MessageRecorder rec;
        auto e = openEditor(0, 1);
        QCOMPARE(e->nedtNYUCNT->Value(), 1);
        QCOMPARE(e->cmbWDR->currentText(), QStringLiteral("医師一"));
        // Set before the patient is typed, because the proposed count depends on both. The stored
        // admission of 2024-04-01 has count 4, so one in June is proposed as 5.
        e->dtpNDTE->SetDate(QDate(2024, 6, 1));
        typePatient(e.get(), QStringLiteral("1001"));
        QCOMPARE(e->lblKNJNAME->text(), QStringLiteral("山田 花子"));
        QCOMPARE(e->lblSEX->text(), QStringLiteral("女性"));
        QCOMPARE(e->lblBIRTH->text(), QStringLiteral("1950(昭和25)年3月1日生"));
        // The age is worked out from the database server's date, so a differing clock on this
        // machine does not matter.
        const QDate today = QDate::fromString(
            TestDb::Scalar(QStringLiteral("SELECT TO_CHAR(NOW(),'YYYYMMDD')")).toString(), QStringLiteral("yyyyMMdd"));
        QCOMPARE(e->lblAGE->text(), QString::number(CalcAge(today, QDate(1950, 3, 1))));
        QCOMPARE(e->nedtNYUCNT->Value(), 5);
        // Moving the admission date onto the earlier admission proposes its count.
        e->dtpNDTE->Editor()->setFocus();
        // The focus goes into the date field and out again around the change, as when a user edits
        // it, and events are processed so that the count is proposed before it is read.
        QApplication::processEvents();
        e->dtpNDTE->SetDate(QDate(2024, 4, 1));
        e->edtNYURIYU->setFocus();
        QApplication::processEvents();
        QCOMPARE(e->nedtNYUCNT->Value(), 4);
        // A deleted patient clears the header without a message while typing. The refusal comes
        // only when the user tries to register, as in basicRegistration.
        typePatient(e.get(), QStringLiteral("1002"));
        QCOMPARE(e->lblKNJNAME->text(), QString());
        QCOMPARE(rec.texts(), QStringList{});
    }

    void patientSearchLink()
    {
        // The link takes the parent window and returns the chosen patient ID. The result must fill
        // the header just as typing the ID does, with no need to leave the field.
        TFrmUpdTaiyou::Links().searchPatient = [](QWidget*) { return qint64(1001); };
        MessageRecorder rec;
        auto e = openEditor(0, 1);
        QVERIFY(e->bbtnIdSrc->isEnabled());
        e->bbtnIdSrc->click();
        QCOMPARE(e->nedtID->Value(), 1001);
        QCOMPARE(e->lblKNJNAME->text(), QStringLiteral("山田 花子"));
        // A window opened without the link must have its search button disabled.
        TFrmUpdTaiyou::Links() = TEditorLinks();
        auto plain = openEditor(0, 1);
        QVERIFY(!plain->bbtnIdSrc->isEnabled());
    }

    void numberTakenMeanwhile()
    {
        Summary(1, 1);
        // Another workstation takes number 2 between this one's number read
        // and its insert: its row is uncommitted while this window inserts.
        std::atomic<bool> inserted{false};
        std::atomic<bool> committed{false};
        std::thread rival([&inserted, &committed] {
            {
                // The inner block destroys the connection and its query before removeDatabase is
                // called, as Qt requires that nothing uses a connection when it is removed.
                QSqlDatabase db = otherWorkstation(QStringLiteral("RIVAL"));
                if (db.open() && db.transaction()) {
                    QSqlQuery q(db);
                    q.exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\",\"VERNO\",\"ACTKBN\",\"DELKBN\",\"ID\") "
                                          "VALUES (2,1,1,0,1001)"));
                    inserted = true;
                    // Keeps the row uncommitted long enough for the window to register. The window
                    // sees 1 as the highest number and tries 2, its insert waits on the key until
                    // this commit and then fails, and the editor must go on to 3 without showing
                    // an error.
                    QThread::msleep(1500);
                    committed = db.commit();
                }
                // Set again here so that the main thread does not wait forever if the connection
                // could not be opened.
                inserted = true;
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("RIVAL"));
        });
        while (!inserted)
            QThread::msleep(10);
        MessageRecorder rec;
        auto e = openEditor(0, 1);
        typePatient(e.get(), QStringLiteral("1001"));
        e->cmbKA->setCurrentIndex(1);
        e->bbtnBase->click();
        // Joined before the first check, because a failed QVERIFY returns from the function, and
        // destroying a thread that is still joinable ends the program.
        rival.join();
        QVERIFY(committed);
        QCOMPARE(rec.texts(), QStringList{});
        QCOMPARE(e->KNO, 3);
        QCOMPARE(column(3, 1, QStringLiteral("\"KACD\"")), QStringLiteral("20"));
        QVERIFY(e->bbtnUpdate->isEnabled());
    }

    // A server restart ends this workstation's session. The next action
    // reopens it and works with what the window holds. A transaction is
    // never retried silently: where one was open, its error shows, nothing of
    // it stays, and pressing again works.
    void reconnectsAfterLostConnection_data()
    {
        QTest::addColumn<bool>("transaction");
        QTest::newRow("save") << false;
        QTest::newRow("完成後修正 in a transaction") << true;
    }
    void reconnectsAfterLostConnection()
    {
        QFETCH(bool, transaction);
        // The button for a new version needs a completed summary, while the plain save needs one
        // that is still open.
        Summary(1, 1, transaction ? Marks(QStringLiteral("WSK")) : QString());
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        e->memNYUKEIKA->setPlainText(QStringLiteral("再接続後も残る"));
        {
            OtherWorkstation other;
            other.DropClientConnection();
        }
        QPushButton* action = transaction ? e->bbtnAftUpd : e->bbtnUpdate;
        action->click();
        // Collects the messages that are not questions, since 完成後修正 asks for confirmation each
        // time and this is no error.
        const auto errors = [&rec] {
            QStringList out;
            for (const auto& m : rec.messages)
                if (m.first != Msg::Kind::Question)
                    out << m.second;
            return out;
        };
        // Both outcomes are accepted: the loss is noticed before the transaction begins and the
        // action simply works, or it shows exactly one error. In the second case the window must
        // still be on version 1, and a second press must succeed.
        if (transaction && !errors().isEmpty()) {
            QCOMPARE(errors().size(), 1);
            QCOMPARE(errors().first(), DbError::ConnectionLostText());
            QCOMPARE(e->VERNO, 1);
            rec.clear();
            action->click();
        }
        QCOMPARE(errors(), QStringList{});
        if (transaction) {
            QCOMPARE(e->VERNO, 2);
            // Exactly two rows: the completed version and one new one. A third would mean that the
            // interrupted attempt had left something behind.
            QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"D_TAIYOU\"")).toInt(), 2);
            QCOMPARE(column(1, 1, QStringLiteral("\"ACTKBN\"")), QStringLiteral("0"));
            QCOMPARE(column(1, 2, QStringLiteral("\"ACTKBN\"")), QStringLiteral("1"));
        } else {
            QCOMPARE(e->result(), int(QDialog::Accepted));
            QCOMPARE(column(1, 1, QStringLiteral("\"NYUKEIKA\"")), QStringLiteral("再接続後も残る"));
        }
    }

    // 完成後修正 pressed on two workstations at once: the other one's new
    // version is not committed yet when this one's starts. This one waits
    // for it, then refuses with its message instead of the key's error.
    void nextVersionOnTwoWorkstations()
    {
        Summary(1, 1, Marks(QStringLiteral("WSK")));
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        // The other thread watches this session for a lock that is not granted, so the window has
        // to run its statements on the connection that answers here.
        const int clientPid = TestDb::Scalar(QStringLiteral("SELECT PG_BACKEND_PID()")).toInt();
        std::atomic<bool> ready{false};
        std::atomic<bool> committed{false};
        std::thread other([&ready, &committed, clientPid] {
            {
                QSqlDatabase db = otherWorkstation(QStringLiteral("OTHERNEXT"));
                if (db.open() && db.transaction()) {
                    QSqlQuery q(db);
                    // The old version is retired and version 2 added in a transaction that stays
                    // open, so this workstation still reads version 1 as current when its button
                    // is clicked.
                    q.exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET \"ACTKBN\" = 0 WHERE \"KNO\" = 1"));
                    q.exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\",\"VERNO\",\"ACTKBN\",\"DELKBN\",\"ID\","
                                          "\"KACD\",\"NDTE\") SELECT 1, 2, 1, 0, \"ID\", \"KACD\", \"NDTE\""
                                          " FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = 1"));
                    ready = true;
                    // Commits once this workstation's statement waits for it.
                    for (int i = 0; i < 1000; ++i) {
                        // Looks up to 1000 times, 10 ms apart, so for about ten seconds at least,
                        // and then commits in any case. Waiting for the lock instead of a fixed
                        // time makes sure that the two actions really overlap.
                        q.exec(QStringLiteral("SELECT COUNT(*) FROM PG_LOCKS WHERE PID = %1 AND NOT GRANTED").arg(clientPid));
                        if (q.next() && q.value(0).toInt() > 0)
                            break;
                        QThread::msleep(10);
                    }
                    committed = db.commit();
                }
                // Also reached when the connection fails, so the loop in the main thread always
                // ends.
                ready = true;
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("OTHERNEXT"));
        });
        while (!ready)
            QThread::msleep(10);
        e->bbtnAftUpd->click();
        other.join();
        QVERIFY(committed);
        // The first message is the confirmation question and is skipped.
        QCOMPARE(rec.texts().mid(1),
            QStringList{QStringLiteral("この退院サマリは他の端末で版の更新または削除が行われたため修正できません。")});
        QCOMPARE(e->VERNO, 1);
        // Version 1 and the other workstation's version 2; this one must not have added a row.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"D_TAIYOU\"")).toInt(), 2);
    }

    void missingRow()
    {
        MessageRecorder rec;
        // No summary 77 exists. The window reports this but still opens, with no patient in it, so
        // the save stops at its first check and writes nothing.
        auto e = openEditor(77, 1);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("データ矛盾が発生しました。再登録が必要です。")});
        rec.clear();
        e->bbtnUpdate->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("患者IDが入力されていません。")});
    }
};

// Provides a main function that creates the QApplication the widgets need and runs the class. The
// moc file is included because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestSummaryEditor)
#include "test_summary_editor.moc"
