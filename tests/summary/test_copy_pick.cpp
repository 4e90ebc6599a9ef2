// Copying texts from an earlier summary, and taking the stay from an
// admission of the nursing-care system, driven through the real windows.
#include "CommonU.h"
#include "FrmSelNyuU.h"
#include "FrmSelOldCopyU.h"
#include "FrmUpdTaiyouU.h"
#include "KoruWidgets.h"
#include "NextModal.h"
#include "TestDb.h"
#include "fixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <memory>

using namespace SummaryFixture;

namespace {
// An SQL expression for midnight of the given day in the connection's zone. day("18991230") is the
// zero date that stands for no discharge.
QString day(const char* yyyymmdd) { return QStringLiteral("TO_TIMESTAMP('%1','YYYYMMDD')").arg(QLatin1String(yyyymmdd)); }

// Starts and ends with the || operator, so it has to stand between two quoted SQL literals:
// '前1'||CHR(13)||CHR(10)||'続き'. It stores a two-line text as CR LF.
const QString kCrLf = QStringLiteral("||CHR(13)||CHR(10)||");

// Summaries of patient 1001: 1/1 current and completed; 2/1 superseded and
// 2/2 current (the one being edited); 3/1 deleted; 4/1 superseded and 4/2
// current, not discharged, unscheduled and without texts. 6/1 is patient 1002's.
void copySources()
{
    // The two-line texts serve two checks: the list has to flatten them onto one line and the memo
    // has to show them as two.
    Summary(1, 1,
        Marks(QStringLiteral("WSK")) + QStringLiteral(",\"NDTE\"=") + day("20230110") + QStringLiteral(",\"NYUBEFKEIKA\"='前1'")
            + kCrLf + QStringLiteral("'続き',\"NYUKEIKA\"='経過1'") + kCrLf
            + QStringLiteral("'二行目',\"TAIJOUHO\"='状況1',\"TAIYAKU\"='投薬1',\"TAIHOU\"='方針1'"));
    Summary(2, 1, Marks(QStringLiteral("WSK")) + QStringLiteral(",\"ACTKBN\"=0"));
    Summary(2, 2);
    // Its admission in 2022 is earlier than the one of 1/1 in 2023, yet the list shows 3/1 before
    // 1/1. That tells an order by summary number from one by admission day.
    Summary(3, 1, QStringLiteral("\"ACTKBN\"=0,\"DELKBN\"=1,\"NDTE\"=") + day("20220101"));
    Summary(4, 1, QStringLiteral("\"ACTKBN\"=0,\"NDTE\"=") + day("20240801"));
    // The zero date in TDTE and the NULL texts have to show as empty cells, and copying from this
    // version has to empty a memo.
    Summary(4, 2,
        QStringLiteral("\"NDTE\"=") + day("20240801") + QStringLiteral(",\"TDTE\"=") + day("18991230")
            + QStringLiteral(",\"NSYU\"=1,\"NYUBEFKEIKA\"=NULL,\"NYUKEIKA\"=NULL,\"TAIJOUHO\"=NULL,"
                             "\"TAIYAKU\"=NULL,\"TAIHOU\"=NULL"));
    // It belongs to patient 1002, so it must stay out of the list until that number is typed.
    Summary(6, 1, QStringLiteral("\"ID\"=1002"));
}

// "KNO/VERNO" of every listed row, in the list's order.
QString keys(const TKoruGrid* g)
{
    QStringList out;
    for (int r = 0; r < g->RowCount(); ++r)
        out << QStringLiteral("%1/%2")
                   .arg(g->RowSet().value(r, QStringLiteral("KNO")).toInt())
                   .arg(g->RowSet().value(r, QStringLiteral("VERNO")).toInt());
    return out.join(u' ');
}

// Returns -1 when the key is not listed, for example for a superseded version while the box for
// such rows is not ticked.
int rowOf(const TKoruGrid* g, const QString& key)
{
    for (int r = 0; r < g->RowCount(); ++r)
        if (QStringLiteral("%1/%2")
                .arg(g->RowSet().value(r, QStringLiteral("KNO")).toInt())
                .arg(g->RowSet().value(r, QStringLiteral("VERNO")).toInt())
            == key)
            return r;
    return -1;
}

// Takes the display text from the model, so dates, marks and flattened texts are compared as the
// user sees them. keys() reads the raw values of the row set instead.
QStringList cells(const TKoruGrid* g, int row)
{
    QStringList out;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        out << g->model()->index(row, c).data().toString();
    return out;
}

QStringList titles(const TKoruGrid* g)
{
    QStringList out;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        out << g->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Shows the window as the active one, so that it takes the focus.
template <typename W> std::unique_ptr<W> activate(std::unique_ptr<W> w)
{
    w->show();
    w->activateWindow();
    // A window that does not become active only gives a warning and the test goes on. When a check
    // on focus fails later, this warning is the first thing to look for.
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("window not active");
    return w;
}

std::unique_ptr<TFrmSelOldCopy> openCopyWindow(qint64 id, int kno)
{
    // FID and FKNO are set before activate() shows the window. FKNO is the summary being edited,
    // whose versions the list leaves out; 0 leaves out none.
    auto w = std::make_unique<TFrmSelOldCopy>();
    w->FID = id;
    w->FKNO = kno;
    return activate(std::move(w));
}

std::unique_ptr<TFrmUpdTaiyou> openEditor(int kno, int verno)
{
    // KNO 0 with version 1 opens a new, still unsaved summary; other numbers open the stored one.
    auto e = std::make_unique<TFrmUpdTaiyou>();
    e->KNO = kno;
    e->VERNO = verno;
    return activate(std::move(e));
}

void typeInto(QLineEdit* edit, const QString& text, QWidget* next)
{
    // Typing alone is not enough: a line edit reports the end of editing when it loses the focus.
    // So the focus moves on to `next`, and the events are processed before the caller looks at the
    // result.
    edit->setFocus();
    QApplication::processEvents();
    edit->clear();
    QTest::keyClicks(edit, text);
    next->setFocus();
    QApplication::processEvents();
}

// A new summary's editor with the patient number typed in.
std::unique_ptr<TFrmUpdTaiyou> editorFor(const QString& id)
{
    auto e = openEditor(0, 1);
    typeInto(e->nedtID, id, e->edtNYURIYU);
    return e;
}

// Clicks `button` and runs `act` on the window of type W it opens; false
// when none opened.
template <typename W> bool clickAndHandle(QPushButton* button, std::function<void(W*)> act)
{
    // The handler has to be armed before the click, because the click does not return while the
    // modal window is open. `act` must therefore close the window itself, by a button or by
    // reject(). The flag is read only afterwards, when the handler has had its chance to run.
    auto ran = OnNextModal<W>(std::move(act));
    QTest::mouseClick(button, Qt::LeftButton);
    return *ran;
}

// Clicks near the left edge, where the box is drawn. A check box reacts only on its indicator and
// caption, so the middle of a wide one could miss both.
void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

QStringList memoTexts(const TFrmUpdTaiyou* e)
{
    // The order is the same as that of the five flags in copyTexts. toPlainText() gives line
    // breaks as \n, so a stored CR LF is expected as a single \n.
    QStringList out;
    for (const QPlainTextEdit* m : {e->memNYUBEFKEIKA, e->memNYUKEIKA, e->memTAIJOUHO, e->memTAIYAKU, e->memTAIHOU})
        out << m->toPlainText();
    return out;
}

QDate serverToday()
{
    // The server's date, so that the expected age is reckoned from the same day whatever the clock
    // of the test machine says.
    return QDate::fromString(
        TestDb::Scalar(QStringLiteral("SELECT TO_CHAR(NOW(),'YYYYMMDD')")).toString(), QStringLiteral("yyyyMMdd"));
}

const QString kCopyQuestion
    = QStringLiteral("選択した情報を現在のサマリに複写しますか？\r\n※現在入力されている情報がある場合は上書きされます");

// The nursing-care system's schema with the tables the admission pick reads,
// in that system's own types, readable by the client's role.
void createNursingSchema()
{
    // Removes what the test before, or an interrupted run, has left behind, so the creation below
    // never meets existing tables.
    TestDb::Exec(QStringLiteral("DROP SCHEMA IF EXISTS \"PAVO\" CASCADE"));
    TestDb::Exec(QStringLiteral("CREATE SCHEMA \"PAVO\""));
    TestDb::Exec(QStringLiteral("CREATE TABLE \"PAVO\".\"D_NTDATA\" (\"ID\" bigint, \"NKBN\" integer,"
                                " \"NYUDTM\" timestamp, \"TAIDTM\" timestamp, \"KACD\" integer)"));
    TestDb::Exec(QStringLiteral("CREATE TABLE \"PAVO\".\"M_KA\" (\"KACD\" integer, \"KANM\" varchar(40))"));
    // Department 99 has a name here only. The list of admissions can show リハ科, while the editor
    // has no such entry to select.
    TestDb::Exec(QStringLiteral("INSERT INTO \"PAVO\".\"M_KA\" VALUES (10,'内科'),(20,'外科'),(99,'リハ科')"));
    // Admissions of patient 1001; 99 is a department this system does not
    // know. NKBN 2 and patient 1002 are not offered.
    TestDb::Exec(QStringLiteral("INSERT INTO \"PAVO\".\"D_NTDATA\" VALUES"
                                " (1001,1,'2024-05-01 23:30','2024-05-20 00:10',20),"
                                " (1001,1,'2024-06-01 09:00',NULL,10),"
                                " (1001,1,'2024-03-01 08:00','2024-03-10 10:00',99),"
                                " (1001,1,'2024-07-01 00:00','1899-12-30 00:00',20),"
                                " (1001,2,'2024-08-01 00:00',NULL,20),"
                                " (1002,1,'2024-09-01 00:00',NULL,20)"));
    // Dropping the schema took the earlier rights with it, so they are granted anew on each build,
    // after the tables exist.
    TestDb::GrantClientRights();
}
}

// Each test gets fresh summaries, a doctor logged in and a newly built nursing schema. Tests of
// the copy add their sources with copySources(), and tests of the pick drop the schema when they
// need it missing.
class TestCopyPick : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }
    // The schema exists only for these tests. Left in place, it would make the pick button appear
    // in other tests on the same database.
    void cleanupTestCase() { TestDb::Exec(QStringLiteral("DROP SCHEMA IF EXISTS \"PAVO\" CASCADE")); }

    void init()
    {
        Base();
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, false);
        // The links are shared by all editors. Resetting them here keeps a search function set by
        // one test out of the next, even if that test stopped halfway.
        TFrmUpdTaiyou::Links() = TEditorLinks();
        createNursingSchema();
    }

    // ---- choosing the source ----

    void sourceList()
    {
        copySources();
        MessageRecorder rec;
        auto w = openCopyWindow(1001, 2);
        TKoruGrid* g = w->dbgMei;
        QCOMPARE(titles(g),
            (QStringList{"№", "Ver", "入院日", "退院日", "診療科", "入院種別", "主訴・入院理由", "入院までの経過", "主治医",
                "記載", "承認", "完了"}));
        // No caption is cut by its column ("入院種別" was).
        for (int c = 0; c < g->horizontalHeader()->count(); ++c)
            QVERIFY2(g->columnWidth(c) >= g->horizontalHeader()->sectionSizeHint(c), qPrintable(titles(g).value(c)));
        // The summary being edited is never its own source, old versions included.
        QCOMPARE(keys(g), QStringLiteral("4/2 1/1"));
        // The box adds 4/1 and 3/1, but not 2/1: the edited summary stays out although that
        // version is superseded.
        tick(w->cbDispDel);
        QCOMPARE(keys(g), QStringLiteral("4/2 4/1 3/1 1/1"));
        // CR and LF each become a blank, hence two blanks in "前1  続き". All three marks are set,
        // hence 済 three times.
        QCOMPARE(cells(g, rowOf(g, QStringLiteral("1/1"))),
            (QStringList{"1", "1", "2023/01/10", "2024/04/10", "内科", "定例", "発熱", "前1  続き", "医師一", "済", "済", "済"}));
        // The zero discharge date and the NULL text both show as nothing, and NSYU 1 shows as 予定外.
        QCOMPARE(cells(g, rowOf(g, QStringLiteral("4/2"))),
            (QStringList{"4", "2", "2024/08/01", "", "内科", "予定外", "発熱", "", "医師一", "", "", ""}));
        tick(w->cbDispDel);
        QCOMPARE(keys(g), QStringLiteral("4/2 1/1"));
        QCOMPARE(rec.texts(), QStringList{});
    }

    void rowColours_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QColor>("unselected"); // invalid: white
        QTest::addColumn<QColor>("selected"); // invalid: navy
        // An invalid colour means that MarkColour() returns none and the grid's own colours apply.
        // A completed row gives up its sky blue when selected, while superseded and deleted rows
        // report the same grey either way.
        QTest::newRow("current") << "4/2" << QColor() << QColor();
        QTest::newRow("completed") << "1/1" << KoruColor::SkyBlue() << QColor();
        QTest::newRow("superseded") << "4/1" << KoruColor::LightGrey() << KoruColor::LightGrey();
        QTest::newRow("deleted") << "3/1" << KoruColor::Silver() << KoruColor::Silver();
    }
    void rowColours()
    {
        copySources();
        auto w = openCopyWindow(1001, 2);
        // Without this the superseded and deleted rows are not listed, and rowOf() would give -1.
        w->cbDispDel->setChecked(true);
        const int row = rowOf(w->dbgMei, Fetch<QString>("key"));
        // value_or() turns "no colour" into an invalid QColor, so that both cases compare with the
        // table.
        QCOMPARE(w->dbgMei->MarkColour(row, false).value_or(QColor()), Fetch<QColor>("unselected"));
        QCOMPARE(w->dbgMei->MarkColour(row, true).value_or(QColor()), Fetch<QColor>("selected"));
        // Selected, the row's white text stands out from what is painted
        // behind it (contrast of at least 4.5 to 1).
        w->dbgMei->selectRow(row);
        const QRect cell = w->dbgMei->visualRect(w->dbgMei->model()->index(row, 0));
        // Grabs the viewport, because visualRect() is in viewport coordinates; the whole grid
        // would be shifted by its headers. One pixel in from the cell's corner shows the
        // background rather than the text.
        const QColor painted = w->dbgMei->viewport()->grab().toImage().pixelColor(cell.left() + 1, cell.top() + 1);
        // Relative luminance as WCAG defines it: each channel is made linear first, then weighted
        // by how bright the eye sees it. The result runs from 0 for black to 1 for white.
        const auto luminance = [](const QColor& c) {
            const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        // White has luminance 1, hence 1.05 on top. Navy (0, 0, 128) has about 0.016 and gives
        // 1.05 / 0.066, about 16. The limit of 4.5 is reached with a luminance of about 0.183, so
        // anything lighter fails.
        const double contrast = 1.05 / (luminance(painted) + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1 on white: %2").arg(painted.name()).arg(contrast)));
    }

    void patientHeaderAndSearch()
    {
        copySources();
        qint64 found = 0;
        // The function reads `found` by reference, so the test can change the result between two
        // clicks. It is set before the window opens, because the search button is enabled only
        // when there is such a function.
        TFrmUpdTaiyou::Links().searchPatient = [&found](QWidget*) { return found; };
        MessageRecorder rec;
        auto w = openCopyWindow(1001, 2);
        QCOMPARE(w->nedtID->Value(), 1001);
        QCOMPARE(w->lblKNJKANA->text(), QStringLiteral("カナ"));
        QCOMPARE(w->lblKNJNAME->text(), QStringLiteral("山田 花子"));
        QCOMPARE(w->lblSEX->text(), QStringLiteral("女性"));
        // The age changes with the calendar, so it is computed from the server's today and not
        // written down as a number.
        QCOMPARE(w->lblAGE->text(), QString::number(CalcAge(serverToday(), QDate(1950, 3, 1))));
        // Shōwa 25 is 1950, as Shōwa 1 was 1926.
        QCOMPARE(w->lblBIRTH->text(), QStringLiteral("1950/3/1 (昭和25年3月1日)"));
        // Another number typed: its summaries, and no header for a deleted patient.
        typeInto(w->nedtID, QStringLiteral("1002"), w->dbgMei);
        // Only the header is blank for this patient. The summary is listed all the same.
        QCOMPARE(keys(w->dbgMei), QStringLiteral("6/1"));
        for (QLabel* l : {w->lblKNJKANA, w->lblKNJNAME, w->lblSEX, w->lblAGE, w->lblBIRTH})
            QCOMPARE(l->text(), QString());
        // A search that returns nothing keeps the number.
        QVERIFY(w->bbtnIdSrc->isEnabled());
        QTest::mouseClick(w->bbtnIdSrc, Qt::LeftButton);
        QCOMPARE(w->nedtID->Value(), 1002);
        found = 1001;
        // The search now returns 1001, and header and list follow without typing. Summary 2 is
        // still left out, as FKNO has not changed.
        QTest::mouseClick(w->bbtnIdSrc, Qt::LeftButton);
        QCOMPARE(w->lblKNJNAME->text(), QStringLiteral("山田 花子"));
        QCOMPARE(keys(w->dbgMei), QStringLiteral("4/2 1/1"));
        QCOMPARE(rec.texts(), QStringList{});
        // With the links empty again, a newly opened window has nothing to search with and its
        // button is disabled.
        TFrmUpdTaiyou::Links() = TEditorLinks();
        QVERIFY(!openCopyWindow(1001, 2)->bbtnIdSrc->isEnabled());
    }

    void okNeedsASource()
    {
        copySources();
        MessageRecorder rec;
        // Patient 1003 has no summaries, so the list is empty and no row can be selected. OK then
        // has to give the message and leave the window open.
        auto w = openCopyWindow(1003, 0);
        QCOMPARE(w->dbgMei->RowCount(), 0);
        QTest::mouseClick(w->bbtnOk, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("複写元が選択されていません。")});
        QVERIFY(w->isVisible());
        // The texts are offered ticked; diagnoses and procedures are not offered.
        for (QCheckBox* c : {w->cbNBEF, w->cbNKEI, w->cbTJOU, w->cbTYAKU, w->cbTHOU})
            QVERIFY(c->isChecked() && c->isVisible());
        for (QCheckBox* c : {w->cbBYO, w->cbOPE})
            QVERIFY(!c->isChecked() && !c->isVisible());
    }

    // ---- the copy in the editor ----

    void copyButtonFollowsEditing_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("open for writing") << "" << true;
        QTest::newRow("completed") << Marks(QStringLiteral("WSK")) << false;
    }
    void copyButtonFollowsEditing()
    {
        Summary(1, 1, Fetch<QString>("set"));
        MessageRecorder rec;
        // The editor lives until the end of the statement, which is enough to read the button.
        // With all three marks set the summary is closed for writing, and so is the copy.
        QCOMPARE(openEditor(1, 1)->bbtnCopy->isEnabled(), Fetch<bool>("enabled"));
    }

    void copyTexts_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("ticked"); // the five flags as 0 and 1
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("goneMeanwhile");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("messages");
        // The texts of 2/2 itself. They are expected wherever a flag is not ticked and wherever
        // the copy does not take place.
        const QStringList own{"経過前", "経過", "状況", "投薬", "方針"};
        const QStringList asked{kCopyQuestion};
        // Flags and texts run in the same order, so "01000" replaces the second text alone and the
        // other four stay as they were.
        QTest::newRow("only 入院経過") << "1/1"
                                       << "01000" << true << false
                                       << QStringList{"経過前", "経過1\n二行目", "状況", "投薬", "方針"} << asked;
        QTest::newRow("all five") << "1/1"
                                  << "11111" << true << false
                                  << QStringList{"前1\n続き", "経過1\n二行目", "状況1", "投薬1", "方針1"} << asked;
        // An empty source is copied like any other text and does not mean "leave alone": flags 1
        // and 5 are ticked, and the first and last memos end up empty.
        QTest::newRow("an empty source text empties the memo")
            << "4/2"
            << "10001" << true << false << QStringList{"", "経過", "状況", "投薬", ""} << asked;
        QTest::newRow("answered no") << "1/1"
                                     << "11111" << false << false << own << asked;
        QTest::newRow("source gone meanwhile")
            << "1/1"
            << "11111" << true << true << own << QStringList{kCopyQuestion, QStringLiteral("複写元情報の取得に失敗しました。")};
    }
    void copyTexts()
    {
        copySources();
        QFETCH(QString, source);
        QFETCH(QString, ticked);
        MessageRecorder rec;
        // The answer is queued before the question appears, because the question is asked inside
        // the click on OK.
        rec.answers << Fetch<bool>("yes");
        // Deletes summary 1 while the question is on the screen. The source is thus missing after
        // a yes, and the editor must report this and keep all five texts.
        if (Fetch<bool>("goneMeanwhile"))
            rec.whileAsking = [] { TestDb::Exec(QStringLiteral("DELETE FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = 1")); };
        auto e = openEditor(2, 2);
        // The strings are captured by value. The handler sets every flag, including those already
        // ticked by default, then selects the source and confirms.
        QVERIFY(clickAndHandle<TFrmSelOldCopy>(e->bbtnCopy, [source, ticked](TFrmSelOldCopy* w) {
            QCheckBox* flags[5] = {w->cbNBEF, w->cbNKEI, w->cbTJOU, w->cbTYAKU, w->cbTHOU};
            for (int i = 0; i < 5; ++i)
                flags[i]->setChecked(ticked[i] == u'1');
            w->dbgMei->SelectRow(rowOf(w->dbgMei, source));
            QTest::mouseClick(w->bbtnOk, Qt::LeftButton);
        }));
        QCOMPARE(memoTexts(e.get()), Fetch<QStringList>("texts"));
        // The messages are compared in order: the question first, then the failure if there was
        // one. Answering no adds nothing.
        QCOMPARE(rec.texts(), Fetch<QStringList>("messages"));
        // Nothing reaches the database before the save.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"NYUKEIKA\" FROM \"KORU\".\"D_TAIYOU\""
                                               " WHERE \"KNO\" = 2 AND \"VERNO\" = 2"))
                     .toString(),
            QStringLiteral("経過"));
    }

    void cancelledCopyChangesNothing()
    {
        copySources();
        MessageRecorder rec;
        auto e = openEditor(2, 2);
        QVERIFY(clickAndHandle<TFrmSelOldCopy>(
            e->bbtnCopy, [](TFrmSelOldCopy* w) { QTest::mouseClick(w->bbtnCancel, Qt::LeftButton); }));
        QCOMPARE(memoTexts(e.get()), (QStringList{"経過前", "経過", "状況", "投薬", "方針"}));
        // No question appears either, since cancelling closes the window before anything is to be
        // copied.
        QCOMPARE(rec.texts(), QStringList{});
    }

    // ---- the admission pick ----

    void pickButtonNeedsTheAdmissionTable_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("nursing-care system present") << true;
        QTest::newRow("no nursing-care system") << false;
    }
    void pickButtonNeedsTheAdmissionTable()
    {
        // init() has built the schema, so the case without it drops it again. This has to happen
        // before the editor opens, which is when it decides whether to show the button.
        if (!Fetch<bool>("present"))
            TestDb::Exec(QStringLiteral("DROP SCHEMA \"PAVO\" CASCADE"));
        MessageRecorder rec;
        auto e = openEditor(0, 1);
        QCOMPARE(e->bbtnSrcNyu->isVisible(), Fetch<bool>("present"));
        QCOMPARE(rec.texts(), QStringList{});
    }

    void pickNeedsAPatient()
    {
        MessageRecorder rec;
        auto e = openEditor(0, 1);
        // Should the window open after all, the handler closes it so that the click can return,
        // and the flag then fails the test. The wait of 400 ms is longer than the 300 given here,
        // so a late window is noticed too.
        auto opened = OnNextModal<TFrmSelNyu>([](TFrmSelNyu* w) { w->reject(); }, 300);
        QTest::mouseClick(e->bbtnSrcNyu, Qt::LeftButton);
        QTest::qWait(400);
        QVERIFY(!*opened);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("患者ID未入力です。")});
    }

    void pickAdmission_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QDate>("ndte");
        QTest::addColumn<QDate>("tdte"); // invalid: unchecked
        QTest::addColumn<QString>("department");
        // The stored times are 23:30 and 00:10, close to midnight on purpose of the check: a shift
        // by nine hours in either direction would move one of the two days. The pick must give
        // 05-01 and 05-20. Rows are counted from the latest admission, so May is row 2.
        QTest::newRow("with end: both days, its department") << 2 << false << QDate(2024, 5, 1) << QDate(2024, 5, 20) << "外科";
        QTest::newRow("by double click") << 2 << true << QDate(2024, 5, 1) << QDate(2024, 5, 20) << "外科";
        QTest::newRow("without end: unchecked, department kept") << 1 << false << QDate(2024, 6, 1) << QDate() << "内科";
        // This admission is in 外科, yet the 内科 chosen before stays: without an end the department
        // is not taken over. The end stored as 1899-12-30 is treated like NULL.
        QTest::newRow("zero end counts as none") << 0 << false << QDate(2024, 7, 1) << QDate() << "内科";
        // Department 99 is missing from the editor's list, so the box is left without a selection
        // and its text is empty. The earlier 内科 must not remain.
        QTest::newRow("unknown department selects none") << 3 << false << QDate(2024, 3, 1) << QDate(2024, 3, 10) << "";
    }
    void pickAdmission()
    {
        QFETCH(int, row);
        QFETCH(bool, doubleClick);
        MessageRecorder rec;
        auto e = editorFor(QStringLiteral("1001"));
        // Department, check mark and date are given values that differ from most expected ones, so
        // a pick that changed nothing would show. This comes after the patient number, whose entry
        // may fill fields itself.
        e->cmbKA->setCurrentIndex(e->cmbKA->findText(QStringLiteral("内科")));
        e->dtpTDTE->SetChecked(true);
        e->dtpTDTE->SetDate(QDate(2024, 12, 31));
        // Kept to show at the end that the pick leaves NYUCNT alone.
        const qint64 count = e->nedtNYUCNT->Value();
        QStringList listed;
        // `listed` can be captured by reference because the handler runs inside the click, before
        // this call returns. The rows are collected there, since the window is gone afterwards.
        QVERIFY(clickAndHandle<TFrmSelNyu>(e->bbtnSrcNyu, [&listed, row, doubleClick](TFrmSelNyu* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("退院サマリ作成支援"));
            QCOMPARE(titles(w->dbgMei), (QStringList{"入院日", "退院日", "診療科"}));
            for (int r = 0; r < w->dbgMei->RowCount(); ++r)
                listed << cells(w->dbgMei, r).join(u'|');
            QVERIFY(w->bbtnOk->isEnabled());
            w->dbgMei->SelectRow(row);
            if (doubleClick) {
                // The middle of the row's first cell, in the coordinates of the viewport, which is
                // the widget that receives the mouse events.
                const QRect r = w->dbgMei->visualRect(w->dbgMei->model()->index(row, 0));
                QTest::mouseClick(w->dbgMei->viewport(), Qt::LeftButton, {}, r.center());
                QTest::mouseDClick(w->dbgMei->viewport(), Qt::LeftButton, {}, r.center());
            } else {
                QTest::mouseClick(w->bbtnOk, Qt::LeftButton);
            }
        }));
        // Latest admission first, and an end that is NULL or the zero date is blank. The name リハ科
        // comes from the nursing system's own department table. The NKBN 2 row and patient 1002's
        // row are absent.
        QCOMPARE(listed,
            (QStringList{"2024/07/01||外科", "2024/06/01||内科", "2024/05/01|2024/05/20|外科", "2024/03/01|2024/03/10|リハ科"}));
        QCOMPARE(e->dtpNDTE->Date(), Fetch<QDate>("ndte"));
        QFETCH(QDate, tdte);
        // An invalid date in the table means the discharge date has to be unchecked. The date
        // behind an unchecked field is not compared.
        QCOMPARE(e->dtpTDTE->Checked(), tdte.isValid());
        if (tdte.isValid())
            QCOMPARE(e->dtpTDTE->Date(), tdte);
        QCOMPARE(e->cmbKA->currentText(), Fetch<QString>("department"));
        QCOMPARE(e->nedtNYUCNT->Value(), count);
        QCOMPARE(rec.texts(), QStringList{});
    }

    void noAdmissionsAndCancel()
    {
        MessageRecorder rec;
        auto e = editorFor(QStringLiteral("1003"));
        const QDate admitted = e->dtpNDTE->Date();
        // Starts as true, so the check below can only pass when the handler really ran and found
        // the button disabled.
        bool okEnabled = true;
        QVERIFY(clickAndHandle<TFrmSelNyu>(e->bbtnSrcNyu, [&okEnabled](TFrmSelNyu* w) {
            okEnabled = w->bbtnOk->isEnabled();
            QTest::mouseClick(w->bbtnCancel, Qt::LeftButton);
        }));
        QVERIFY(!okEnabled);
        QCOMPARE(e->dtpNDTE->Date(), admitted);
        QCOMPARE(rec.texts(), QStringList{});
    }

    // The schema removed after the editor opened: the pick reports the
    // error and stays open.
    void queryErrorKeepsTheWindowOpen()
    {
        MessageRecorder rec;
        auto e = editorFor(QStringLiteral("1001"));
        // Dropped only now, after the editor has found the table and shown its button. Done
        // earlier, there would be no button to click.
        TestDb::Exec(QStringLiteral("DROP SCHEMA \"PAVO\" CASCADE"));
        bool stayedOpen = false;
        QVERIFY(clickAndHandle<TFrmSelNyu>(e->bbtnSrcNyu, [&stayedOpen, &rec](TFrmSelNyu* w) {
            // Checked inside the handler, while the window is open: it is visible, without rows,
            // with OK disabled, and exactly one message has come, an error. The cancel after it
            // closes the window so that the click returns.
            stayedOpen = w->isVisible() && w->dbgMei->RowCount() == 0 && !w->bbtnOk->isEnabled() && rec.messages.size() == 1
                && rec.messages[0].first == Msg::Kind::Error;
            QTest::mouseClick(w->bbtnCancel, Qt::LeftButton);
        }));
        QVERIFY(stayedOpen);
        // The text has to name the table that could not be read, and it is printed when the check
        // fails.
        QVERIFY2(rec.last().contains(QStringLiteral("D_NTDATA")), qPrintable(rec.last()));
    }
};

QTEST_MAIN(TestCopyPick)
#include "test_copy_pick.moc"
