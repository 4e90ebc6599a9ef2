// A summary's discharge diagnoses and its operations and procedures: the
// numbering rules on their own, the editor's two grids and commands, and the
// two add windows, against a real database.
#include "DiagnosisNumbering.h"
#include "EditorLinksU.h"
#include "FrmUpdTaiByoU.h"
#include "FrmUpdTaiOpeU.h"
#include "FrmUpdTaiyouU.h"
#include "KoruWidgets.h"
#include "TestDb.h"
#include "UntDM.h"
#include "fixtures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

using namespace SummaryFixture;

namespace {
// Marks written compactly: "bno:sno" or "bno:sno/sub1/sub2", separated by blanks.
QVector<DiagnosisMark> parseMarks(const QString& text)
{
    // "4:3/x/y" splits into disease 4, number 3 and sub-marks x and y. value() yields an empty
    // text for a missing sub-mark, so "4:3" needs no special case, but each item must have its
    // colon.
    QVector<DiagnosisMark> marks;
    for (const QString& item : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList head = item.split(u':');
        const QStringList parts = head[1].split(u'/');
        marks << DiagnosisMark{head[0].toInt(), parts[0].toInt(), parts.value(1), parts.value(2)};
    }
    return marks;
}

QString formatMarks(QVector<DiagnosisMark> marks)
{
    // Sorting a copy by disease makes the result independent of the order in which the marks
    // arrive, so two sets can be compared as plain text.
    std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.bno < b.bno; });
    QStringList out;
    for (const DiagnosisMark& m : marks) {
        QString s = QStringLiteral("%1:%2").arg(m.bno).arg(m.sno);
        // A mark with only the second sub-mark is written with two slashes, as in "4:3//y", which
        // parseMarks() reads back into the same fields.
        if (!m.sno1.isEmpty() || !m.sno2.isEmpty())
            s += u'/' + m.sno1 + (m.sno2.isEmpty() ? QString() : u'/' + m.sno2);
        out << s;
    }
    return out.join(u' ');
}

// The links of a version as stored, in the compact form.
QString storedMarks(int kno, int verno)
{
    // STRING_AGG has no ORDER BY here, so the rows may come in any order and formatMarks() sorts
    // them. COALESCE is needed because joining a NULL sub-mark would make the whole row NULL, and
    // the aggregate leaves out NULLs.
    QVector<DiagnosisMark> marks;
    const QString rows
        = TestDb::Scalar(QStringLiteral("SELECT STRING_AGG(\"BNO\" || ':' || \"SNO\" || ':' || COALESCE(\"SNO1\",'') || ':'"
                                        " || COALESCE(\"SNO2\",''), ' ') FROM \"KORU\".\"D_TAIBYO\""
                                        " WHERE \"KNO\" = %1 AND \"VERNO\" = %2")
                             .arg(kno)
                             .arg(verno))
              .toString();
    for (const QString& r : rows.split(u' ', Qt::SkipEmptyParts)) {
        // Empty parts are kept in this split, so a row without sub-marks, "2:2::", still gives the
        // four fields that are read next.
        const QStringList f = r.split(u':');
        marks << DiagnosisMark{f[0].toInt(), f[1].toInt(), f[2], f[3]};
    }
    return formatMarks(marks);
}

// A disease of patient 1001.
void disease(int bno, int rno, int delkbn, const QString& name, const QString& hjiki,
    const QString& end = QStringLiteral("18991230"), const QString& bkno = QString(), int dist = 0, int tenki = 0,
    const QString& biko = QString())
{
    // One call writes one revision. Tests repeat a `bno` with a higher `rno` to build a history,
    // in which delkbn 1 marks the rows that no longer hold. The default end date is the zero date,
    // meaning the disease has not ended.
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_KANBYO\" (\"ID\",\"BNO\",\"RNO\",\"ADDDTE\",\"BKNO\",\"DISTKBN\","
                                "\"BYONM\",\"HJIKI\",\"ENDDTE\",\"TENKI\",\"BIKO\",\"DELKBN\",\"INSDTM\",\"INSUSERID\")"
                                " VALUES (1001,%1,%2,TO_TIMESTAMP('20240301','YYYYMMDD'),'%3',%4,'%5','%6',"
                                "TO_TIMESTAMP('%7','YYYYMMDD'),%8,'%9',%10,NOW(),'dr1')")
                     .arg(bno)
                     .arg(rno)
                     .arg(bkno)
                     .arg(dist)
                     .arg(name, hjiki, end)
                     .arg(tenki)
                     .arg(biko)
                     .arg(delkbn));
}

// An operation of patient 1001.
void operation(int ono, int rno, int delkbn, const QString& date, const QString& name,
    const QString& kcode = QStringLiteral("K000"), const QString& dr1 = QStringLiteral("dr1"))
{
    // The comment text contains the operation number, so a grid row can be traced to its
    // operation: number 2 gives "コメント2". The second surgeon and first assistant are fixed, with
    // the assistant being the user drold.
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_KANOPE\" (\"ID\",\"ONO\",\"RNO\",\"OPEDTE\",\"OPENM\",\"KCODE\","
                                "\"OPEDR1\",\"OPEDR2\",\"JYO1\",\"JYO2\",\"COMM\",\"DELKBN\",\"INSDTM\",\"INSUSERID\")"
                                " VALUES (1001,%1,%2,TO_TIMESTAMP('%3','YYYYMMDD'),'%4','%5','%6','dr2','drold','',"
                                "'コメント%1',%7,NOW(),'dr1')")
                     .arg(ono)
                     .arg(rno)
                     .arg(date, name, kcode, dr1)
                     .arg(delkbn));
}

// Writes to summary 1 without going through the numbering rules, so tests can set up any state,
// even one with gaps. Missing sub-marks are stored as empty text.
void link(int bno, int sno, const QString& sno1 = QString(), const QString& sno2 = QString(), int verno = 1)
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIBYO\" (\"KNO\",\"VERNO\",\"BNO\",\"SNO\",\"SNO1\",\"SNO2\")"
                                " VALUES (1,%1,%2,%3,'%4','%5')")
                     .arg(verno)
                     .arg(bno)
                     .arg(sno)
                     .arg(sno1, sno2));
}

// `rno` counts the links made between this version and the operation, not the revisions of the
// operation. A removed link stays in the table with delkbn 1.
void opLink(int ono, int rno, int delkbn, int verno = 1)
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIOPE\" (\"KNO\",\"VERNO\",\"ONO\",\"RNO\",\"DELKBN\","
                                "\"INSDTM\",\"INSUSERID\") VALUES (1,%1,%2,%3,%4,NOW(),'dr1')")
                     .arg(verno)
                     .arg(ono)
                     .arg(rno)
                     .arg(delkbn));
}

// The display texts of one column, top to bottom.
QStringList column(const TKoruGrid* grid, const QString& field)
{
    QStringList out;
    for (int r = 0; r < grid->RowCount(); ++r)
        out << TRowSetModel::DisplayText(grid->RowSet().value(r, field));
    return out;
}

// For lists whose order is not under test. Sorting is done on the numbers, because as text 10
// would come before 2.
QString sortedNumbers(const TKoruGrid* grid, const QString& field)
{
    QList<int> n;
    for (int r = 0; r < grid->RowCount(); ++r)
        n << grid->RowSet().value(r, field).toInt();
    std::sort(n.begin(), n.end());
    QStringList s;
    for (int v : n)
        s << QString::number(v);
    return s.join(u' ');
}

// The summary's keys are set before the window is shown, and the tests read its grids as soon as
// this returns. It warns instead of failing because QVERIFY returns without a value and can't be
// used in a function that has a result.
std::unique_ptr<TFrmUpdTaiyou> openEditor(int kno = 1, int verno = 1)
{
    auto e = std::make_unique<TFrmUpdTaiyou>();
    e->KNO = kno;
    e->VERNO = verno;
    e->show();
    if (!QTest::qWaitForWindowExposed(e.get()))
        qWarning("editor not shown");
    return e;
}

// The window is shown without its own modal loop, so the test can go on and inspect it. The keys
// match what disease(), operation(), link() and opLink() write: patient 1001, summary 1, version
// 1.
template <typename T> std::unique_ptr<T> openAddWindow()
{
    auto w = std::make_unique<T>();
    w->FID = 1001;
    w->FKNO = 1;
    w->FVERNO = 1;
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("add window not shown");
    return w;
}

// Runs `act` on the next modal window of type T once it shows.
template <typename T> void onNextModal(std::function<void(T*)> act)
{
    // Call this before the click that opens the window, since that click doesn't return until the
    // window closes. The timer and clock are on the heap because they are used after this function
    // has ended.
    auto* poll = new QTimer;
    auto* started = new QElapsedTimer;
    started->start();
    QObject::connect(poll, &QTimer::timeout, [poll, started, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Polling stops before `act` runs, because `act` may process events and a second tick
            // would use the deleted clock.
            poll->stop();
            poll->deleteLater();
            delete started;
            // After five seconds without such a window the polling ends and `act` is not called,
            // so tests that depend on it must check something that only `act` changes.
            act(w);
        } else if (started->elapsed() > 5000) {
            poll->stop();
            poll->deleteLater();
            delete started;
        }
    });
    poll->start(10);
}
}

// numberingRollsBack() adds this rule to a real table, where it would outlast the test and break
// later writes of #2. IF EXISTS lets the command run when the rule is absent.
const QString kDropNoSecond = QStringLiteral("ALTER TABLE \"KORU\".\"D_TAIBYO\" DROP CONSTRAINT IF EXISTS \"TEST_NO_SECOND\"");

class TestSummaryDiagnoses : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    // Runs before each test function and again for each of its data rows, so a row can't see the
    // links or messages of the one before.
    void init()
    {
        Base();
        TestDb::Truncate({QStringLiteral("D_KANBYO"), QStringLiteral("D_KANOPE"), QStringLiteral("M_NMAIN")});
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, false);
        // The links are set back to empty before they are registered, so the editor starts with
        // exactly what RegisterEditorLinks() provides.
        TFrmUpdTaiyou::Links() = TEditorLinks();
        RegisterEditorLinks();
        // Dropped here as well as in cleanup(), in case an earlier run was broken off before it
        // could clean up.
        TestDb::Exec(kDropNoSecond);
    }
    // Also runs when a test has failed halfway, so the added rule can't reach the next one.
    void cleanup() { TestDb::Exec(kDropNoSecond); }

    // ---- the numbering on its own ----

    void removal_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("bno");
        QTest::addColumn<QString>("expected");
        // Removing disease 2 leaves no #2, so each higher number drops by one: #3 becomes #2 and
        // #4 becomes #3.
        QTest::newRow("the only #2 closes the gap") << "1:1 2:2 3:3 4:4" << 2 << "1:1 3:2 4:3";
        // Disease 3 still holds #2 after the removal. There is no gap, so the higher numbers stay.
        QTest::newRow("one of two #2 renumbers nothing") << "1:1 2:2/a 3:2/b 4:3" << 2 << "1:1 3:2/b 4:3";
        QTest::newRow("the highest number") << "1:1 2:2 3:3" << 3 << "1:1 2:2";
        // With #1 gone, the whole #2 group moves up to #1. Both members keep their sub-marks,
        // which still tell them apart.
        QTest::newRow("the main diagnosis") << "1:1 2:2/a 3:2/b" << 1 << "2:1/a 3:1/b";
        // Removing a disease that the version doesn't have must leave the numbers alone, and not
        // close a gap that isn't there.
        QTest::newRow("a disease not linked") << "1:1 2:2" << 9 << "1:1 2:2";
    }
    void removal()
    {
        QFETCH(QString, rows);
        QFETCH(int, bno);
        QCOMPARE(formatMarks(RemoveDiagnosisMark(parseMarks(rows), bno)), Fetch<QString>("expected"));
    }

    void moveUp_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("bno");
        QTest::addColumn<QString>("expected");
        // Disease 4 is alone on #3 and changes places with the two on #2: they become #3 and it
        // becomes #2. Sub-marks travel with their disease, and #4 is not touched.
        QTest::newRow("#3 swaps with the #2 group, sub-marks kept")
            << "1:1 2:2/a 3:2/b 4:3/x/y 5:4" << 4 << "1:1 2:3/a 3:3/b 4:2/x/y 5:4";
        // The move is for the group and not the single disease: choosing disease 3 takes disease 2
        // along, since both are #2.
        QTest::newRow("a group of two moves together") << "1:1 2:2/a 3:2/b" << 3 << "1:2 2:1/a 3:1/b";
        QTest::newRow("#1 stays") << "1:1 2:2" << 1 << "1:1 2:2";
    }
    void moveUp()
    {
        QFETCH(QString, rows);
        QFETCH(int, bno);
        QCOMPARE(formatMarks(MoveDiagnosisGroupUp(parseMarks(rows), bno)), Fetch<QString>("expected"));
    }

    void canMoveUp_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("sno");
        QTest::addColumn<bool>("expected");
        QTest::newRow("#2 of two") << 2 << 2 << true;
        QTest::newRow("#1") << 3 << 1 << false;
        // Number 2 alone would allow a move, but a single row has nothing to change places with.
        // Both conditions must hold: more than one row and a number above 1.
        QTest::newRow("a single row") << 1 << 2 << false;
        QTest::newRow("empty") << 0 << 0 << false;
    }
    void canMoveUp() { QCOMPARE(CanMoveDiagnosisUp(Fetch<int>("rowCount"), Fetch<int>("sno")), Fetch<bool>("expected")); }

    // An empty message means the diagnosis may be added. The version column holds the marks
    // already present, in the compact form.
    void addRefusal_data()
    {
        QTest::addColumn<bool>("listEmpty");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("sno");
        QTest::addColumn<QString>("sno1");
        QTest::addColumn<QString>("sno2");
        QTest::addColumn<QString>("message");
        const QString dup = QStringLiteral("既に同一の#が存在します。#を変更してください。");
        const QString gap = QStringLiteral("#が値が飛び番号になっています。#の値を正しく設定してください。");
        QTest::newRow("no disease") << true << false << "" << 1 << ""
                                    << ""
                                    << "この患者で登録されている病名がありません。まずは患者病名登録を行ってください。";
        QTest::newRow("already linked") << false << true << "1:1" << 2 << ""
                                        << ""
                                        << "この病名は既に登録されています。";
        QTest::newRow("#0") << false << false << "" << 0 << ""
                            << ""
                            << "#は1以上の値を入力してください。";
        QTest::newRow("first #1") << false << false << "" << 1 << ""
                                  << ""
                                  << "";
        // The next free number is the highest in use plus one. An empty version counts as 0, so
        // only #1 is allowed.
        QTest::newRow("#2 on an empty version is a gap") << false << false << "" << 2 << ""
                                                         << "" << gap;
        // With #2 as the highest, numbers up to 3 are accepted. #4 would leave #3 unused.
        QTest::newRow("#4 after #2 is a gap") << false << false << "1:1 2:2" << 4 << ""
                                              << "" << gap;
        QTest::newRow("#3 after #2") << false << false << "1:1 2:2" << 3 << ""
                                     << ""
                                     << "";
        // Several diseases may share a number as long as the sub-marks differ, here "a" against
        // none.
        QTest::newRow("a second #2 with another sub-mark") << false << false << "1:1 2:2" << 2 << "a"
                                                           << ""
                                                           << "";
        QTest::newRow("the same #2") << false << false << "1:1 2:2" << 2 << ""
                                     << "" << dup;
        // " a" and "b " equal "a" and "b" once trimmed. Without the trimming two entries that look
        // the same could be stored.
        QTest::newRow("sub-marks compare trimmed") << false << false << "1:1 2:2/a/b" << 2 << " a"
                                                   << "b " << dup;
        // Number and both sub-marks are compared together, so a difference in the second one is
        // enough.
        QTest::newRow("second sub-mark differs") << false << false << "1:1 2:2/a/b" << 2 << "a"
                                                 << "c"
                                                 << "";
    }
    void addRefusal()
    {
        QCOMPARE(DiagnosisAddRefusal(Fetch<bool>("listEmpty"), Fetch<bool>("linked"), parseMarks(Fetch<QString>("version")),
                     Fetch<int>("sno"), Fetch<QString>("sno1"), Fetch<QString>("sno2")),
            Fetch<QString>("message"));
    }

    // ---- the editor's grids ----

    void diagnosisGridShowsCurrentDiseases()
    {
        Summary(1, 1);
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_NMAIN\" (\"BKNO\",\"BYONM\",\"ICD102013\") VALUES "
                                    "('B001','肺炎','J189')"));
        // This disease fills every looked-up column: the code B001 leads to the ICD code in the
        // master table, and the values 1 and 1 become the words for suspected and improved.
        disease(1, 1, 0, QStringLiteral("肺炎"), QStringLiteral("20240300"), QStringLiteral("20240409"), QStringLiteral("B001"),
            1, 1, QStringLiteral("備考一"));
        disease(2, 1, 1, QStringLiteral("旧名"), QStringLiteral("20240000"));
        disease(2, 2, 0, QStringLiteral("新名"), QStringLiteral("20240000"));
        disease(3, 1, 1, QStringLiteral("消した病名"), QStringLiteral("00000000"));
        // The links are written in the reverse of the expected order, so the grid can pass only if
        // it sorts by number and then by sub-mark.
        link(3, 2, QStringLiteral("b"));
        link(2, 2, QStringLiteral("a"));
        link(1, 1);
        auto e = openEditor();
        // Disease 2 shows the name of its live revision. Disease 3 has none left, but its link
        // still exists, so the row stays and a fixed text takes the place of the name.
        QCOMPARE(column(e->dbgTAIBYO, QStringLiteral("BYONM")),
            QStringList({QStringLiteral("肺炎"), QStringLiteral("新名"), QStringLiteral("患者病名削除済")}));
        // The sub-mark belongs to the link and not to the disease, so it is shown even for the row
        // whose disease was deleted.
        QCOMPARE(column(e->dbgTAIBYO, QStringLiteral("SNO1")), QStringList({"", "a", "b"}));
        QCOMPARE(column(e->dbgTAIBYO, QStringLiteral("ICD102013")), QStringList({"J189", "", ""}));
        QCOMPARE(column(e->dbgTAIBYO, QStringLiteral("DISTKBNN")), QStringList({"疑い", "", ""}));
        // The editor writes the month with two digits, "03月", while the printout's
        // PrintOnsetText() writes it without the zero. The two formats are separate and tested
        // separately.
        QCOMPARE(column(e->dbgTAIBYO, QStringLiteral("HJIKINM")), QStringList({"2024年03月頃", "2024年頃", ""}));
        QCOMPARE(column(e->dbgTAIBYO, QStringLiteral("ENDDTE")), QStringList({"2024/04/09", "", ""}));
        QCOMPARE(column(e->dbgTAIBYO, QStringLiteral("TENKIN")), QStringList({"軽快", "", ""}));
        QCOMPARE(column(e->dbgTAIBYO, QStringLiteral("BIKO")), QStringList({"備考一", "", ""}));
        // A title click sorts this grid only, descending on the second click.
        e->dbgTAIBYO->TitleClick(4);
        e->dbgTAIBYO->TitleClick(4);
        QCOMPARE(column(e->dbgTAIBYO, QStringLiteral("BYONM")).first(), QStringLiteral("肺炎"));
        // The procedures grid remembers no sort field after the clicks above, so the two grids
        // keep their sorting apart.
        QVERIFY(e->dbgOPE->FOldField().isEmpty());
    }

    void procedureGridShowsLiveLinks()
    {
        Summary(1, 1);
        operation(1, 1, 1, QStringLiteral("20240405"), QStringLiteral("旧手術名"));
        operation(1, 2, 0, QStringLiteral("20240405"), QStringLiteral("胃切除術"), QStringLiteral("K655"));
        operation(2, 1, 0, QStringLiteral("20240402"), QStringLiteral("胃カメラ"), QStringLiteral("D308"), QStringLiteral("dr2"));
        operation(3, 1, 0, QStringLiteral("20240403"), QStringLiteral("外した処置"));
        // Operation 1 has a live link, operation 2 one that was removed and made again, and
        // operation 3 only a removed one, so two rows are expected. Link 1 of operation 1 leads to
        // revision 2 of the operation, since the two RNO counts are independent.
        opLink(1, 1, 0);
        opLink(2, 1, 1);
        opLink(2, 2, 0);
        opLink(3, 1, 1);
        auto e = openEditor();
        // The rows come by operation date, 2 April before 5 April, although operation 1 has the
        // lower number.
        QCOMPARE(
            column(e->dbgOPE, QStringLiteral("OPENM")), QStringList({QStringLiteral("胃カメラ"), QStringLiteral("胃切除術")}));
        QCOMPARE(column(e->dbgOPE, QStringLiteral("OPEDTE")), QStringList({"2024/04/02", "2024/04/05"}));
        QCOMPARE(column(e->dbgOPE, QStringLiteral("KCODE")), QStringList({"D308", "K655"}));
        QCOMPARE(column(e->dbgOPE, QStringLiteral("OPEDR1NM")), QStringList({"医師二", "医師一"}));
        QCOMPARE(column(e->dbgOPE, QStringLiteral("OPEDR2NM")), QStringList({"医師二", "医師二"}));
        QCOMPARE(column(e->dbgOPE, QStringLiteral("JYO1NM")), QStringList({"旧医師", "旧医師"}));
        QCOMPARE(column(e->dbgOPE, QStringLiteral("COMM")), QStringList({"コメント2", "コメント1"}));
    }

    // ---- the editor's commands ----

    void removeDiagnosis_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("bno");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the only #2") << "1:1 2:2 3:3 4:4" << 2 << "退院時診断 #2を削除しますか？"
                                     << "1:1 3:2 4:3";
        // The question names the entry as the user sees it: number and both sub-marks run
        // together, so 2, a and x give "#2ax".
        QTest::newRow("one of two #2") << "1:1 2:2/a/x 3:2/b 4:3" << 2 << "退院時診断 #2axを削除しますか？"
                                       << "1:1 3:2/b 4:3";
    }
    void removeDiagnosis()
    {
        QFETCH(QString, rows);
        QFETCH(int, bno);
        Summary(1, 1);
        for (const DiagnosisMark& m : parseMarks(rows)) {
            disease(m.bno, 1, 0, QStringLiteral("病名%1").arg(m.bno), QStringLiteral("20240401"));
            link(m.bno, m.sno, m.sno1, m.sno2);
        }
        auto e = openEditor();
        MessageRecorder rec;
        // The first question is answered with no. The list is then used up, and the second click
        // below is expected to go through.
        rec.answers = {false};
        // The command works on the grid's current row, so the right row must be selected first.
        QVERIFY(e->dbgTAIBYO->Locate(QStringLiteral("BNO"), bno));
        QTest::mouseClick(e->bbtnTAIBYODEL, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList({Fetch<QString>("question")}));
        // Declining must leave both the link and the numbering of the others as they were.
        QCOMPARE(storedMarks(1, 1), formatMarks(parseMarks(rows)));

        QTest::mouseClick(e->bbtnTAIBYODEL, Qt::LeftButton);
        QCOMPARE(storedMarks(1, 1), Fetch<QString>("expected"));
        QCOMPARE(e->dbgTAIBYO->RowCount(), int(parseMarks(rows).size()) - 1);
    }

    void removeDiagnosisGoneMeanwhile()
    {
        Summary(1, 1);
        disease(1, 1, 0, QStringLiteral("病名1"), QStringLiteral("20240401"));
        disease(2, 1, 0, QStringLiteral("病名2"), QStringLiteral("20240401"));
        link(1, 1);
        link(2, 2);
        auto e = openEditor();
        QVERIFY(e->dbgTAIBYO->Locate(QStringLiteral("BNO"), 2));
        // Takes the link away behind the editor's back, as another user could. The grid still
        // shows the row when the button is pressed.
        TestDb::Exec(QStringLiteral("DELETE FROM \"KORU\".\"D_TAIBYO\" WHERE \"BNO\" = 2"));
        MessageRecorder rec;
        QTest::mouseClick(e->bbtnTAIBYODEL, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("削除対象データが存在しなくなりました。"));
        // The stale row goes from the grid once the loss is reported, so the user sees the stored
        // state again.
        QCOMPARE(e->dbgTAIBYO->RowCount(), 1);
        QCOMPARE(storedMarks(1, 1), QStringLiteral("1:1"));
    }

    void moveDiagnosisUp_data()
    {
        QTest::addColumn<int>("bno");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("expected");
        // Disease 4 on #3 goes to #2 and both diseases on #2 go to #3, each with its own
        // sub-marks.
        QTest::newRow("#3 moves up with its sub-marks") << 4 << true << "1:1 2:3/a 3:3/b 4:2/x/y";
        QTest::newRow("#1 cannot move") << 1 << false << "1:1 2:2/a 3:2/b 4:3/x/y";
    }
    void moveDiagnosisUp()
    {
        QFETCH(int, bno);
        Summary(1, 1);
        const QString rows = QStringLiteral("1:1 2:2/a 3:2/b 4:3/x/y");
        for (const DiagnosisMark& m : parseMarks(rows)) {
            disease(m.bno, 1, 0, QStringLiteral("病名%1").arg(m.bno), QStringLiteral("20240401"));
            link(m.bno, m.sno, m.sno1, m.sno2);
        }
        auto e = openEditor();
        MessageRecorder rec;
        QVERIFY(e->dbgTAIBYO->Locate(QStringLiteral("BNO"), bno));
        QVERIFY(e->TBchg->isVisible());
        // The item stays visible for #1 but is disabled. Visibility follows whether the summary
        // can be edited, and being enabled follows the selected row.
        QCOMPARE(e->TBchg->isEnabled(), Fetch<bool>("enabled"));
        // Called directly, so that the case of #1 also shows the command itself refusing and not
        // just the item being disabled.
        e->TBchgClick();
        QCOMPARE(storedMarks(1, 1), Fetch<QString>("expected"));
        QVERIFY(rec.texts().isEmpty());
        QCOMPARE(e->dbgTAIBYO->RowCount(), 4);
    }

    void numberingRollsBack_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<int>("bno");
        QTest::newRow("removal") << true << 2;
        QTest::newRow("move up") << false << 3;
    }
    // Renumbering takes several statements. If one fails, the earlier ones must be undone, or the
    // version would be left with gaps or double numbers.
    void numberingRollsBack()
    {
        QFETCH(int, bno);
        Summary(1, 1);
        const QString rows = QStringLiteral("1:1 2:2 3:3 4:4");
        for (const DiagnosisMark& m : parseMarks(rows)) {
            disease(m.bno, 1, 0, QStringLiteral("病名%1").arg(m.bno), QStringLiteral("20240401"));
            link(m.bno, m.sno);
        }
        auto e = openEditor();
        // The renumbering's second statement breaks this rule after the first one was written.
        TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"D_TAIBYO\" ADD CONSTRAINT \"TEST_NO_SECOND\""
                                    " CHECK (\"SNO\" <> 2) NOT VALID"));
        MessageRecorder rec;
        QVERIFY(e->dbgTAIBYO->Locate(QStringLiteral("BNO"), bno));
        if (Fetch<bool>("remove"))
            QTest::mouseClick(e->bbtnTAIBYODEL, Qt::LeftButton);
        else
            e->TBchgClick();
        // The message joins the editor's own text and the database's error with a line break, and
        // the database names the broken rule. last() is used because the removal asks its question
        // first.
        QVERIFY(rec.last().contains(QStringLiteral("\r\n")));
        QVERIFY(rec.last().contains(QStringLiteral("TEST_NO_SECOND")));
        // A transaction left open would block or swallow whatever the program writes next on this
        // connection.
        QVERIFY(!dmMAIN->inTransaction());
        QCOMPARE(storedMarks(1, 1), rows);
        QCOMPARE(e->dbgTAIBYO->RowCount(), 4);
    }

    void moveItemNeedsSeveralRows()
    {
        Summary(1, 1);
        disease(1, 1, 0, QStringLiteral("病名1"), QStringLiteral("20240401"));
        // The only row is given #2 on purpose. With #1 the item would be disabled by its number
        // and the row count would go untested.
        link(1, 2);
        auto e = openEditor();
        QVERIFY(!e->TBchg->isEnabled());
    }

    void commandsFollowEditability_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("editable");
        QTest::newRow("open") << "" << true;
        // A summary with the marks W, S and K set counts as completed, and one with ACTKBN 0 is an
        // older version. Either is enough to lock the links.
        QTest::newRow("completed") << Marks(QStringLiteral("WSK")) << false;
        QTest::newRow("older version") << "\"ACTKBN\"=0" << false;
    }
    void commandsFollowEditability()
    {
        QFETCH(bool, editable);
        Summary(1, 1, Fetch<QString>("set"));
        disease(1, 1, 0, QStringLiteral("病名1"), QStringLiteral("20240401"));
        disease(2, 1, 0, QStringLiteral("病名2"), QStringLiteral("20240401"));
        operation(1, 1, 0, QStringLiteral("20240405"), QStringLiteral("胃切除術"));
        link(1, 1);
        link(2, 2);
        opLink(1, 1, 0);
        auto e = openEditor();
        for (QPushButton* b : {e->bbtnTAIBYOADD, e->bbtnTAIBYODEL, e->bbtnOPEADD, e->bbtnOPEDEL})
            QCOMPARE(b->isEnabled(), editable);
        QCOMPARE(e->TBchg->isVisible(), editable);
        if (editable)
            return;
        // A read-only summary's links stay as they are, whatever calls the commands.
        MessageRecorder rec;
        // Disease 2 is #2 of two rows, so on an editable summary it could be both removed and
        // moved. If nothing changes, it is the lock that prevents it.
        QVERIFY(e->dbgTAIBYO->Locate(QStringLiteral("BNO"), 2));
        // The handlers are called directly because a click on a disabled button would not reach
        // them. They need a check of their own.
        e->bbtnTAIBYODELClick();
        e->TBchgClick();
        e->bbtnOPEDELClick();
        e->bbtnTAIBYOADDClick();
        QVERIFY(rec.texts().isEmpty());
        QCOMPARE(storedMarks(1, 1), QStringLiteral("1:1 2:2"));
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"DELKBN\" FROM \"KORU\".\"D_TAIOPE\"")).toInt(), 0);
    }

    void removedProcedureLinkedAgain()
    {
        Summary(1, 1);
        // The name is stored with blanks on both sides, and the question is expected to show it
        // trimmed.
        operation(1, 1, 0, QStringLiteral("20240405"), QStringLiteral(" 胃切除術 "));
        opLink(1, 1, 0);
        auto e = openEditor();
        MessageRecorder rec;
        QCOMPARE(e->dbgOPE->RowCount(), 1);
        QTest::mouseClick(e->bbtnOPEDEL, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList({QStringLiteral("手術・手技「胃切除術」を削除しますか？")}));
        QCOMPARE(e->dbgOPE->RowCount(), 0);
        // Removing a procedure marks its link as deleted and keeps the row, unlike a diagnosis,
        // whose link is gone from the table.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"DELKBN\" FROM \"KORU\".\"D_TAIOPE\" WHERE \"RNO\" = 1")).toInt(), 1);

        // Starts as true so that the check below also fails if the add window never appeared. An
        // operation whose link was removed must be offered again without the silver mark.
        bool silver = true;
        onNextModal<TFrmUpdTaiOpe>([&silver](TFrmUpdTaiOpe* w) {
            w->dbgMei->Locate(QStringLiteral("ONO"), 1);
            silver = w->dbgMei->MarkColour(w->dbgMei->CurrentRow(), false).has_value();
            QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
        });
        QTest::mouseClick(e->bbtnOPEADD, Qt::LeftButton);
        QVERIFY(!silver);
        QCOMPARE(e->dbgOPE->RowCount(), 1);
        // The old link stays deleted as number 1 and the new one gets number 2. Bringing number 1
        // back to life would lose the record of the removal.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT STRING_AGG(\"RNO\" || ':' || \"DELKBN\" || ':' || \"INSUSERID\", ' '"
                                               " ORDER BY \"RNO\") FROM \"KORU\".\"D_TAIOPE\""))
                     .toString(),
            QStringLiteral("1:1:dr1 2:0:dr1"));
    }

    void addDiagnosisFromEditor()
    {
        Summary(1, 1);
        disease(1, 1, 0, QStringLiteral("病名1"), QStringLiteral("20240401"));
        disease(2, 1, 0, QStringLiteral("病名2"), QStringLiteral("20240401"));
        link(1, 1);
        auto e = openEditor();
        MessageRecorder rec;
        int proposed = 0;
        onNextModal<TFrmUpdTaiByo>([&proposed](TFrmUpdTaiByo* w) {
            // The window proposes the highest number in use plus one, here 1 + 1 = 2, so the user
            // need not work it out.
            proposed = int(w->nedtSNO->Value());
            w->dbgMei->Locate(QStringLiteral("BNO"), 2);
            // The blanks around the sub-mark must not reach the table: the stored mark below is
            // "2:2/a".
            w->edtSNO1->setText(QStringLiteral(" a "));
            QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
        });
        QTest::mouseClick(e->bbtnTAIBYOADD, Qt::LeftButton);
        QCOMPARE(proposed, 2);
        QVERIFY(rec.texts().isEmpty());
        QCOMPARE(storedMarks(1, 1), QStringLiteral("1:1 2:2/a"));
        QCOMPARE(column(e->dbgTAIBYO, QStringLiteral("BYONM")), QStringList({"病名1", "病名2"}));
    }

    void linksSurviveNextVersion()
    {
        Summary(1, 1, Marks(QStringLiteral("WSK")));
        disease(1, 1, 0, QStringLiteral("病名1"), QStringLiteral("20240401"));
        disease(2, 1, 0, QStringLiteral("病名2"), QStringLiteral("20240401"));
        operation(1, 1, 0, QStringLiteral("20240405"), QStringLiteral("胃切除術"));
        operation(2, 1, 0, QStringLiteral("20240406"), QStringLiteral("外した処置"));
        link(1, 1);
        link(2, 2, QStringLiteral("a"), QStringLiteral("b"));
        // Operation 1 was removed and linked again, so its live link is number 2. Operation 2 has
        // just a removed link and must not come back with the next version.
        opLink(1, 1, 1);
        opLink(1, 2, 0);
        opLink(2, 1, 1);
        auto e = openEditor();
        MessageRecorder rec;
        QVERIFY(e->bbtnAftUpd->isVisible());
        QTest::mouseClick(e->bbtnAftUpd, Qt::LeftButton);
        // The editor itself changes over to the new version, so the grids and commands below work
        // on version 2 without being opened again.
        QCOMPARE(e->VERNO, 2);
        QCOMPARE(storedMarks(1, 2), QStringLiteral("1:1 2:2/a/b"));
        QCOMPARE(column(e->dbgTAIBYO, QStringLiteral("BYONM")), QStringList({"病名1", "病名2"}));
        QCOMPARE(column(e->dbgOPE, QStringLiteral("OPENM")), QStringList({"胃切除術"}));
        QVERIFY(e->bbtnTAIBYODEL->isEnabled());
        QVERIFY(e->TBchg->isVisible());

        // The new version's links are its own: moving one leaves the old version as it was.
        QVERIFY(e->dbgTAIBYO->Locate(QStringLiteral("BNO"), 2));
        e->TBchgClick();
        // Disease 2 goes from #2 to #1 and takes a and b with it. The next check makes sure that
        // the update was limited to version 2.
        QCOMPARE(storedMarks(1, 2), QStringLiteral("1:2 2:1/a/b"));
        QCOMPARE(storedMarks(1, 1), QStringLiteral("1:1 2:2/a/b"));
        // The removed link may be made again on the new version with the next number.
        QVERIFY(e->dbgOPE->Locate(QStringLiteral("ONO"), 1));
        QTest::mouseClick(e->bbtnOPEDEL, Qt::LeftButton);
        onNextModal<TFrmUpdTaiOpe>([](TFrmUpdTaiOpe* w) {
            w->dbgMei->Locate(QStringLiteral("ONO"), 1);
            QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
        });
        QTest::mouseClick(e->bbtnOPEADD, Qt::LeftButton);
        // Version 2 received just the live link of operation 1, still with number 2. It is now
        // deleted, and the new link continues with 3. No removed links were copied, as 1:1 and 2:1
        // are absent.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT STRING_AGG(\"ONO\" || ':' || \"RNO\" || ':' || \"DELKBN\", ' '"
                                               " ORDER BY \"ONO\", \"RNO\") FROM \"KORU\".\"D_TAIOPE\" WHERE \"VERNO\" = 2"))
                     .toString(),
            QStringLiteral("1:2:1 1:3:0"));
    }

    // ---- the add-diagnosis window ----

    void diseasesDuringTheStay_data()
    {
        QTest::addColumn<QString>("discharge");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("listed");
        // Stay 2024-04-01 to 2024-04-10 (see the fixture below).
        QTest::newRow("discharged") << "20240410" << false << "1 2 5 6 7 8 10";
        // Without a discharge date the stay has no end, so disease 3, which began on 11 April,
        // comes in. Disease 4 still ended too early.
        QTest::newRow("not discharged") << "18991230" << false << "1 2 3 5 6 7 8 10";
        // The box lifts the limits of the stay but not the need for a live revision: disease 9,
        // which has only a deleted one, stays out.
        QTest::newRow("all diseases") << "20240410" << true << "1 2 3 4 5 6 7 8 10";
    }
    void diseasesDuringTheStay()
    {
        Summary(1, 1, QStringLiteral("\"TDTE\"=TO_TIMESTAMP('%1','YYYYMMDD')").arg(Fetch<QString>("discharge")));
        disease(1, 1, 0, QStringLiteral("入院中に始まり終わった"), QStringLiteral("20240403"), QStringLiteral("20240405"));
        disease(2, 1, 0, QStringLiteral("続いている"), QStringLiteral("20230101"));
        disease(3, 1, 0, QStringLiteral("退院後に発生"), QStringLiteral("20240411"));
        disease(4, 1, 0, QStringLiteral("入院前に終了"), QStringLiteral("20230000"), QStringLiteral("20240331"));
        disease(5, 1, 0, QStringLiteral("発生不明で入院日に終了"), QStringLiteral("00000000"), QStringLiteral("20240401"));
        disease(6, 1, 0, QStringLiteral("発生時期なし"), QString());
        // Only the month of onset is known. A partly or wholly unknown onset must not exclude a
        // disease that could have been present during the stay.
        disease(7, 1, 0, QStringLiteral("入院月に発生"), QStringLiteral("20240400"));
        disease(8, 1, 0, QStringLiteral("退院日に発生"), QStringLiteral("20240410"));
        disease(9, 1, 1, QStringLiteral("履歴だけ"), QStringLiteral("20240401"));
        // An end date in 1899 means no end even when it isn't exactly the zero date. Taken
        // literally, it would place the end long before admission.
        disease(10, 1, 0, QStringLiteral("終了日が1899年"), QStringLiteral("20240101"), QStringLiteral("18990101"));
        auto w = openAddWindow<TFrmUpdTaiByo>();
        if (Fetch<bool>("all"))
            w->cbAll->click();
        QCOMPARE(sortedNumbers(w->dbgMei, QStringLiteral("BNO")), Fetch<QString>("listed"));
    }

    void addDiagnosisChecks_data()
    {
        QTest::addColumn<int>("bno");
        QTest::addColumn<int>("sno");
        QTest::addColumn<QString>("sno1");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        const QString before = QStringLiteral("1:1 2:2");
        // Each row tries to add to a version that has #1 and #2. An empty message means success,
        // and then the stored marks must show the new link.
        QTest::newRow("#4 when the highest is 2") << 3 << 4 << ""
                                                  << "#が値が飛び番号になっています。#の値を正しく設定してください。" << before;
        QTest::newRow("the same #2") << 3 << 2 << ""
                                     << "既に同一の#が存在します。#を変更してください。" << before;
        QTest::newRow("a second #2 with a sub-mark") << 3 << 2 << "b"
                                                     << ""
                                                     << "1:1 2:2 3:2/b";
        QTest::newRow("#3") << 3 << 3 << ""
                            << ""
                            << "1:1 2:2 3:3";
        QTest::newRow("already linked") << 2 << 3 << ""
                                        << "この病名は既に登録されています。" << before;
    }
    void addDiagnosisChecks()
    {
        QFETCH(QString, message);
        Summary(1, 1);
        for (int b = 1; b <= 3; ++b)
            disease(b, 1, 0, QStringLiteral("病名%1").arg(b), QStringLiteral("20240401"));
        link(1, 1);
        link(2, 2);
        auto w = openAddWindow<TFrmUpdTaiByo>();
        QCOMPARE(int(w->nedtSNO->Value()), 3);
        // Diseases on the version come after the others, drawn on silver.
        QCOMPARE(column(w->dbgMei, QStringLiteral("BNO")), QStringList({"3", "1", "2"}));
        QVERIFY(!w->dbgMei->MarkColour(0, false).has_value());
        QCOMPARE(w->dbgMei->MarkColour(1, false).value_or(QColor()), KoruColor::Silver());
        QVERIFY(w->dbgMei->Locate(QStringLiteral("BNO"), Fetch<int>("bno")));
        // The button is off for a linked disease, but the handler is called directly below, so the
        // row for an already linked disease also tests the refusal inside the handler.
        QCOMPARE(w->bbtnInsert->isEnabled(), Fetch<int>("bno") == 3);
        w->nedtSNO->SetValue(Fetch<int>("sno"));
        w->edtSNO1->setText(Fetch<QString>("sno1"));
        MessageRecorder rec;
        w->bbtnInsertClick();
        QCOMPARE(rec.last(), message);
        // The window closes as accepted only after a successful insert. On a refusal it must stay
        // open so that the number can be corrected.
        QCOMPARE(w->result() == QDialog::Accepted, message.isEmpty());
        QCOMPARE(storedMarks(1, 1), Fetch<QString>("stored"));
    }

    void addDiagnosisWithoutDiseases()
    {
        Summary(1, 1);
        auto w = openAddWindow<TFrmUpdTaiByo>();
        QCOMPARE(int(w->nedtSNO->Value()), 1);
        // With an empty list the button stays enabled on purpose of the check below: the click is
        // what brings up the advice to register diseases first.
        QVERIFY(w->bbtnInsert->isEnabled());
        MessageRecorder rec;
        QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("この患者で登録されている病名がありません。まずは患者病名登録を行ってください。"));
        QVERIFY(w->isVisible());
    }

    // ---- the add-procedure window ----

    void operationsDuringTheStay_data()
    {
        QTest::addColumn<QString>("discharge");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("listed"); // ONO in the order shown
        // The list is ordered by operation date: 1 April (4), 5 April (1), 10 April (5). The days
        // of admission and discharge both count as part of the stay.
        QTest::newRow("discharged") << "20240410" << false << "4 1 5";
        QTest::newRow("not discharged") << "18991230" << false << "4 1 5 3";
        // With the box ticked, operation 2 from the day before admission comes first by date.
        // Operation 6 has only a deleted revision and is still left out.
        QTest::newRow("all operations") << "20240410" << true << "2 4 1 5 3";
    }
    void operationsDuringTheStay()
    {
        Summary(1, 1, QStringLiteral("\"TDTE\"=TO_TIMESTAMP('%1','YYYYMMDD')").arg(Fetch<QString>("discharge")));
        operation(1, 1, 0, QStringLiteral("20240405"), QStringLiteral("入院中"));
        operation(2, 1, 0, QStringLiteral("20240331"), QStringLiteral("入院前"));
        operation(3, 1, 0, QStringLiteral("20240411"), QStringLiteral("退院後"));
        operation(4, 1, 0, QStringLiteral("20240401"), QStringLiteral("入院日"));
        operation(5, 1, 0, QStringLiteral("20240410"), QStringLiteral("退院日"));
        operation(6, 1, 1, QStringLiteral("20240405"), QStringLiteral("履歴だけ"));
        auto w = openAddWindow<TFrmUpdTaiOpe>();
        if (Fetch<bool>("all"))
            w->cbAll->click();
        QCOMPARE(column(w->dbgMei, QStringLiteral("ONO")).join(u' '), Fetch<QString>("listed"));
    }

    void linkedOperationIsRefused()
    {
        Summary(1, 1);
        operation(1, 1, 0, QStringLiteral("20240405"), QStringLiteral("胃切除術"));
        operation(2, 1, 0, QStringLiteral("20240406"), QStringLiteral("処置"));
        opLink(1, 1, 0);
        auto w = openAddWindow<TFrmUpdTaiOpe>();
        QVERIFY(w->dbgMei->Locate(QStringLiteral("ONO"), 1));
        QVERIFY(!w->bbtnInsert->isEnabled());
        QCOMPARE(w->dbgMei->MarkColour(w->dbgMei->CurrentRow(), true).value_or(QColor()), KoruColor::Silver());
        MessageRecorder rec;
        // Reaches the refusal behind the disabled button, so the rule doesn't depend on the
        // button's state.
        w->bbtnInsertClick();
        QCOMPARE(rec.last(), QStringLiteral("この手術・手技は既に登録されています。"));
        // Linked from another workstation after the list was read: still one live link.
        QVERIFY(w->dbgMei->Locate(QStringLiteral("ONO"), 2));
        QVERIFY(w->bbtnInsert->isEnabled());
        // The window read its list before this link was written, so operation 2 still looks free
        // and the button is enabled. The insert must look at the table again, or there would be
        // two live links.
        opLink(2, 1, 0);
        w->bbtnInsertClick();
        QCOMPARE(rec.last(), QStringLiteral("この手術・手技は既に登録されています。"));
        QVERIFY(w->result() != QDialog::Accepted);
        // Counts deleted links too, so this also shows that the refused insert wrote no row at
        // all.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"D_TAIOPE\" WHERE \"ONO\" = 2")).toInt(), 1);
    }

    void addProcedureWithoutOperations()
    {
        Summary(1, 1);
        auto w = openAddWindow<TFrmUpdTaiOpe>();
        MessageRecorder rec;
        // As with diagnoses, the button can be pressed with an empty list so that the user is told
        // to register operations first.
        QTest::mouseClick(w->bbtnInsert, Qt::LeftButton);
        QCOMPARE(
            rec.last(), QStringLiteral("この患者で登録されている手術・手技がありません。まずは手術・手技登録を行ってください。"));
    }
};

QTEST_MAIN(TestSummaryDiagnoses)
#include "test_summary_diagnoses.moc"
