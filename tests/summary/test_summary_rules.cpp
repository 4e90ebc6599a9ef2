// The summary rules that need no window: marks, access, deletion,
// admission count, keys and the patient header's birth text.
#include "Session.h"
#include "SummaryRules.h"
#include "TestDb.h"
#include "fixtures.h"

#include <QtTest>

// Lets MarkKind be stored in a QTest data column and fetched again. The macro has to stand outside
// any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(MarkKind)

namespace {
// The two times differ in every part, so a result shows clearly whether the loaded or the save
// time was written.
const QDateTime kLoadedTime(QDate(2024, 4, 1), QTime(9, 30, 15));
const QDateTime kSaveTime(QDate(2024, 5, 2), QTime(14, 5, 59));
}

// Checks the rules by handing them plain values and comparing the results, mostly through data
// tables whose expected values are written out by hand. Only the admission count reads rows that
// the test itself stores; there the table is emptied before each case, because this class has no
// init() to do so.
class TestSummaryRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    // The result depends on two things: whether the mark was set when loaded and whether its
    // button is down at saving. A mark that stays set keeps its first user and time, even though
    // someone else saves.
    void markToWrite_data()
    {
        QTest::addColumn<int>("loadedFlag");
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QDateTime>("time");
        // Spelled out and not taken from ZeroDateTime(), so these rows also check which date
        // stands for an unset time.
        const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("kept") << 1 << true << 1 << "first" << kLoadedTime;
        QTest::newRow("released") << 1 << false << 0 << "" << zero;
        QTest::newRow("newly set") << 0 << true << 1 << "saver" << kSaveTime;
        QTest::newRow("never set") << 0 << false << 0 << "" << zero;
    }
    void markToWrite()
    {
        QFETCH(int, loadedFlag);
        QFETCH(bool, down);
        // An unset mark is loaded with an empty user and the zero time, the same form that
        // MarkToWrite must return for a released mark.
        const MarkValue loaded
            = loadedFlag ? MarkValue{1, QStringLiteral("first"), kLoadedTime} : MarkValue{0, QString(), ZeroDateTime()};
        const MarkValue w = MarkToWrite(loaded, down, QStringLiteral("saver"), kSaveTime);
        QCOMPARE(w.flag, Fetch<int>("flag"));
        QCOMPARE(w.user, Fetch<QString>("user"));
        QCOMPARE(w.time, Fetch<QDateTime>("time"));
    }

    // The version date follows the K mark: kept while K stays set, the save time when K is newly
    // set and the zero time when K is up.
    void versionDate_data()
    {
        QTest::addColumn<int>("loadedK");
        QTest::addColumn<bool>("kDown");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("kept keeps the loaded date") << 1 << true << kLoadedTime;
        QTest::newRow("newly completed gets the save time") << 0 << true << kSaveTime;
        QTest::newRow("cleared") << 1 << false << ZeroDateTime();
        QTest::newRow("never set") << 0 << false << ZeroDateTime();
    }
    void versionDate()
    {
        QFETCH(int, loadedK);
        // The user and time are filled in even when the flag is 0. With loadedK 0 and the button
        // down the save time must still win, so a time left beside an unset flag must not be taken
        // for a completion.
        const MarkValue k{loadedK, QStringLiteral("k"), kLoadedTime};
        QCOMPARE(VersionDateToWrite(k, loadedK ? kLoadedTime : ZeroDateTime(), Fetch<bool>("kDown"), kSaveTime),
            Fetch<QDateTime>("expected"));
    }

    // The marks build on each other in the order W, S, K. Pressing one needs the mark before it,
    // and releasing one is refused while the mark after it is set. An empty refusal means the
    // click stands.
    void toggleOrder_data()
    {
        // The state of the three buttons after the click.
        QTest::addColumn<MarkKind>("clicked");
        QTest::addColumn<bool>("w");
        QTest::addColumn<bool>("s");
        QTest::addColumn<bool>("k");
        QTest::addColumn<QString>("refusal");
        // K is already true here because the click has changed the button before the rule is
        // asked. S is false, so the click is refused.
        QTest::newRow("K pressed before approval") << MarkKind::K << true << false << true << "承認前です";
        QTest::newRow("K pressed after approval") << MarkKind::K << true << true << true << "";
        QTest::newRow("K released") << MarkKind::K << true << true << false << "";
        QTest::newRow("S pressed before writing done") << MarkKind::S << false << true << false << "記載完了前です";
        QTest::newRow("S pressed after writing done") << MarkKind::S << true << true << false << "";
        // S has just gone up while K is still down. Letting this pass would leave a completed
        // summary without approval.
        QTest::newRow("S released while completed") << MarkKind::S << true << false << true << "既に完成確認済みです";
        QTest::newRow("S released") << MarkKind::S << true << false << false << "";
        QTest::newRow("W released while approved") << MarkKind::W << false << true << false << "既に承認済みです";
        QTest::newRow("W released") << MarkKind::W << false << false << false << "";
        QTest::newRow("W pressed") << MarkKind::W << true << false << false << "";
    }
    // The three states are passed in the order W, S, K, whichever button was clicked.
    void toggleOrder()
    {
        QFETCH(MarkKind, clicked);
        QCOMPARE(MarkToggleRefusal(clicked, Fetch<bool>("w"), Fetch<bool>("s"), Fetch<bool>("k")), Fetch<QString>("refusal"));
    }

    void access_data()
    {
        // row: actkbn delkbn wflg sflg kflg; perms "WSK" letters held;
        // expected: editable, enabled marks as letters, 完成後修正 shown.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("perms");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<bool>("nextVersion");
        // Editing an open summary needs no right at all; the rights only decide which mark buttons
        // are enabled.
        QTest::newRow("open, no permission") << "10000"
                                             << "" << true << "" << false;
        QTest::newRow("open, all") << "10000"
                                   << "WSK" << true << "WSK" << false;
        // Once written, the text is closed to someone who holds only W, but the W button stays
        // enabled so that the mark can be taken back.
        QTest::newRow("written, writer only") << "10100"
                                              << "W" << false << "W" << false;
        // Holding S keeps a written summary editable, and the row below shows the same for K.
        QTest::newRow("written, approver") << "10100"
                                           << "S" << true << "S" << false;
        QTest::newRow("written, confirmer") << "10100"
                                            << "K" << true << "K" << false;
        // The pattern moves up one step: after approval W and S no longer open the text, and only
        // the S button is left to release the approval. The next row shows that K still allows
        // editing.
        QTest::newRow("approved, approver") << "10110"
                                            << "WS" << false << "S" << false;
        QTest::newRow("approved, confirmer") << "10110"
                                             << "WK" << true << "K" << false;
        // Completion locks the text and all three buttons, even for a user with every right. What
        // remains is the next version, which the row below offers without any right.
        QTest::newRow("completed current") << "10111"
                                           << "WSK" << false << "" << true;
        QTest::newRow("completed, no permission") << "10111"
                                                  << "" << false << "" << true;
        // Only the current version can be followed by a new one. With ACTKBN 0 the same marks
        // offer nothing.
        QTest::newRow("superseded completed") << "00111"
                                              << "WSK" << false << "" << false;
        QTest::newRow("deleted") << "01000"
                                 << "WSK" << false << "" << false;
    }
    void access()
    {
        QFETCH(QString, row);
        QFETCH(QString, perms);
        // The five digits fill the struct in its field order, so "10110" is a current, undeleted
        // summary that is written and approved but not completed.
        const SummaryRowState r{
            row[0].digitValue(), row[1].digitValue(), row[2].digitValue(), row[3].digitValue(), row[4].digitValue()};
        const MarkPermissions p{perms.contains(u'W'), perms.contains(u'S'), perms.contains(u'K')};
        const SummaryAccess a = DecideSummaryAccess(r, p);
        QCOMPARE(a.editable, Fetch<bool>("editable"));
        // The letters are added in the order W, S, K, so the expected strings must keep that order
        // too.
        QString marks;
        if (a.wEnabled)
            marks += u'W';
        if (a.sEnabled)
            marks += u'S';
        if (a.kEnabled)
            marks += u'K';
        QCOMPARE(marks, Fetch<QString>("marks"));
        QCOMPARE(a.showNextVersion, Fetch<bool>("nextVersion"));
    }

    // The checks run from the top down: deleted first, then K, S and W. The first that applies
    // decides, and each row expects either a refusal or a question, never both.
    void deleteLadder_data()
    {
        QTest::addColumn<QString>("row"); // delkbn wflg sflg kflg
        QTest::addColumn<QString>("perms");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("question");
        const QString lead = QStringLiteral("削除後は本処理を取り消すことはできません。\r\n");
        // All marks are set and all rights held, yet the only answer is that the summary is
        // already deleted.
        QTest::newRow("deleted, whatever the rights") << "1111"
                                                      << "WSK"
                                                      << "既に削除されています。"
                                                      << "";
        // W and S are both held, but K is the highest mark and its right is missing, so the lower
        // rights do not help.
        QTest::newRow("completed without K, approver")
            << "0111"
            << "WS"
            << "完成確認済の退院サマリを削除するには完成確認権限が必要です。現在の権限では削除できません。"
            << "";
        QTest::newRow("completed with K") << "0111"
                                          << "K"
                                          << "" << lead + "既に完成確認済ですが削除してもよろしいですか？";
        QTest::newRow("approved without S")
            << "0110"
            << "WK"
            << "承認済の退院サマリを削除するには承認可能権限が必要です。現在の権限では削除できません。"
            << "";
        QTest::newRow("approved with S") << "0110"
                                         << "S"
                                         << "" << lead + "既に承認済ですが削除してもよろしいですか？";
        QTest::newRow("written without W")
            << "0100"
            << "SK"
            << "記載完了済の退院サマリを削除するには記載完了権限が必要です。現在の権限では削除できません。"
            << "";
        QTest::newRow("written with W") << "0100"
                                        << "W"
                                        << "" << lead + "既に記載完了済ですが削除してもよろしいですか？";
        // Without a mark no right is needed, and the question names no state.
        QTest::newRow("no mark, no rights") << "0000"
                                            << ""
                                            << "" << lead + "削除してもよろしいですか？";
    }
    void deleteLadder()
    {
        QFETCH(QString, row);
        QFETCH(QString, perms);
        // The leading 0 is ACTKBN, which these rows leave out. The digits are therefore shifted by
        // one against access(): row[0] is DELKBN here.
        const SummaryRowState r{0, row[0].digitValue(), row[1].digitValue(), row[2].digitValue(), row[3].digitValue()};
        const DeleteDecision d
            = DecideDelete(r, MarkPermissions{perms.contains(u'W'), perms.contains(u'S'), perms.contains(u'K')});
        QCOMPARE(d.refusal, Fetch<QString>("refusal"));
        QCOMPARE(d.question, Fetch<QString>("question"));
    }

    void admissionCount_data()
    {
        // Rows of patient 500 as (NDTE, NYUCNT, ACTKBN, DELKBN); the day asked.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("expected");
        QTest::newRow("first admission") << QStringList{} << QDate(2024, 3, 1) << 1;
        // The highest count, 3, sits on a deleted row and still counts, so the proposal is 3 + 1 =
        // 4. Skipping deleted rows would give 3, and counting the rows would also give 4 only by
        // chance.
        QTest::newRow("highest + 1, deleted and superseded rows count")
            << QStringList{"20200101,1,1,0", "20210101,3,0,1", "20220101,2,0,0"} << QDate(2024, 3, 1) << 4;
        // A row for the very day asked wins over the highest count: the answer is its 2, not 5 + 1
        // = 6.
        QTest::newRow("same admission day proposes its count")
            << QStringList{"20200101,1,1,0", "20240301,2,1,0", "20240401,5,1,0"} << QDate(2024, 3, 1) << 2;
        // Patient 501 has count 7 on the same day. Patient 500 must still get 1, neither 7 nor 8.
        QTest::newRow("other patients do not count") << QStringList{"other"} << QDate(2024, 3, 1) << 1;
    }
    void admissionCount()
    {
        QFETCH(QStringList, rows);
        // Each data row runs this function anew, so rows left from the previous case would
        // otherwise raise the highest count.
        TestDb::Truncate({QStringLiteral("D_TAIYOU")});
        int kno = 1;
        for (const QString& r : rows) {
            if (r == QLatin1String("other")) {
                TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\",\"VERNO\",\"ID\",\"NDTE\","
                                            "\"NYUCNT\",\"ACTKBN\",\"DELKBN\") VALUES (99,1,501,"
                                            "TO_TIMESTAMP('20240301','YYYYMMDD'),7,1,0)"));
                continue;
            }
            const QStringList f = r.split(u',');
            // The first arg() fills %1 with the number; the second fills %2 to %5 from the four
            // fields in one pass. The patient is fixed at 500, and kno grows with each row so that
            // the keys stay distinct.
            TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\",\"VERNO\",\"ID\",\"NDTE\","
                                        "\"NYUCNT\",\"ACTKBN\",\"DELKBN\") VALUES (%1,1,500,"
                                        "TO_TIMESTAMP('%2','YYYYMMDD'),%3,%4,%5)")
                             .arg(kno++)
                             .arg(f[0], f[1], f[2], f[3]));
        }
        QCOMPARE(QueryAdmissionCount(500, Fetch<QDate>("day")), Fetch<int>("expected"));
    }

    // Most rows come in pairs on either side of a change of era, since a limit that is off by one
    // day shows only there. The era year counts from 1: 1989 is year 64 of Showa until 7 January
    // and year 1 of Heisei from 8 January.
    void birthText_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("text");
        QTest::newRow("Showa") << QDate(1950, 3, 1) << "1950(昭和25)年3月1日生";
        QTest::newRow("last day of Showa") << QDate(1989, 1, 7) << "1989(昭和64)年1月7日生";
        QTest::newRow("first day of Heisei") << QDate(1989, 1, 8) << "1989(平成1)年1月8日生";
        QTest::newRow("last day of Heisei") << QDate(2019, 4, 30) << "2019(平成31)年4月30日生";
        QTest::newRow("first day of Reiwa") << QDate(2019, 5, 1) << "2019(令和1)年5月1日生";
        QTest::newRow("last day of Taisho") << QDate(1926, 12, 24) << "1926(大正15)年12月24日生";
        QTest::newRow("first day of Showa") << QDate(1926, 12, 25) << "1926(昭和1)年12月25日生";
        QTest::newRow("last day of Meiji") << QDate(1912, 7, 29) << "1912(明治45)年7月29日生";
        QTest::newRow("first day of Taisho") << QDate(1912, 7, 30) << "1912(大正1)年7月30日生";
        // The zero date stands for no birth date and must give an empty text, not a day in 1899.
        QTest::newRow("empty date") << QDate(1899, 12, 30) << "";
    }
    void birthText() { QCOMPARE(BirthDateText(Fetch<QDate>("birth")), Fetch<QString>("text")); }

    void keysAndTexts()
    {
        // KNO is padded to seven digits and VERNO to three, so 123 and 2 become 0000123 and 002.
        // The fixed width keeps the two parts apart.
        QCOMPARE(SummaryKey(123, 2), QStringLiteral("0000123002"));
        QCOMPARE(SexText(0), QStringLiteral("男性"));
        QCOMPARE(SexText(1), QStringLiteral("女性"));
        QCOMPARE(SexText(2), QStringLiteral("不明"));
    }
};

// Supplies main() for this test program. The moc output included after it is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSummaryRules)
#include "test_summary_rules.moc"
