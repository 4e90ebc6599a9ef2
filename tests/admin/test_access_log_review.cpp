// アクセスログ照会 against a fixture of log rows: its conditions, order and
// count, its printout, its CSV file, its help page and who may open it.
#include "AccessLog.h"
#include "FrmAccessLogU.h"
#include "FrmMntMenuU.h"
#include "HelpU.h"
#include "KoruDateEdit.h"
#include "KoruEdits.h"
#include "KoruGrid.h"
#include "PlPrev.h"
#include "PrintChecks.h"
#include "TestDb.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// One row at a time of the hospital's day: the fixture sets what the server
// stamps, so the stamping trigger is off while it writes.
void LogRow(const QString& at, const QString& user, int kind, qint64 id, const QString& detail, int kno = 0)
{
    // The time is read as Tokyo time whatever the time zone of the session. Each further arg fills
    // the lowest placeholder left, so the calls must keep the order of the columns. An id or kno
    // of 0 is stored as NULL, and VERNO is 1 exactly when a kno is given. The texts go into the
    // statement unescaped, so they must not contain an apostrophe.
    TestDb::Exec(
        QStringLiteral("INSERT INTO \"KORU\".\"D_ACCESSLOG\" (\"LOGDTM\", \"DBUSER\", \"TERMADDR\", \"USERID\", \"LOGKBN\","
                       " \"ID\", \"KNO\", \"VERNO\", \"DETAIL\") VALUES ('%1'::timestamp AT TIME ZONE 'Asia/Tokyo', 'koru_app',"
                       " '192.168.0.5', '%2', %3, %4, %5, %6, '%7')")
            .arg(at, user)
            .arg(kind)
            .arg(id > 0 ? QString::number(id) : QStringLiteral("NULL"))
            .arg(kno > 0 ? QString::number(kno) : QStringLiteral("NULL"))
            .arg(kno > 0 ? QStringLiteral("1") : QStringLiteral("NULL"))
            .arg(detail));
}

// Reads the rows behind the grid in their listed order. Every fixture row has its own DETAIL, so
// this one column shows both which rows were found and how they are sorted.
QStringList Shown(const TFrmAccessLog& w)
{
    QStringList out;
    for (int r = 0; r < w.dbgMei->RowCount(); ++r)
        out << w.dbgMei->RowSet().value(r, QStringLiteral("DETAIL")).toString();
    return out;
}
}

// All tests share the rows written once in initTestCase, which Qt Test runs first. The CSV test
// adds a log row of its own that stays in the table, so a new test that counts rows has to allow
// for it.
class TestAccessLogReview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestDb::Init();
        TestDb::LoginAs(QStringLiteral("adm"), QStringLiteral("管理者"), 9, true, true, true, true);
        TestDb::Truncate({QStringLiteral("D_ACCESSLOG"), QStringLiteral("M_USER"), QStringLiteral("M_KANJA")});
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"M_USER\" (\"USERID\", \"USERNM\") VALUES ('dr1', '医師一'), ('dr2', '医師二')"));
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"DELKBN\", \"KNJNAME\")"
                                    " VALUES (1001, 1, 1, 0, '山田 花子'), (1002, 1, 1, 0, '鈴木 一郎')"));
        TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"D_ACCESSLOG\" DISABLE TRIGGER \"D_ACCESSLOG_STAMP\""));
        LogRow(QStringLiteral("2026-03-31 23:59:59"), QStringLiteral("dr1"), 1, 1001, QStringLiteral("before"));
        // The rows are written out of time order, "last" before "first", so a list that merely
        // kept the order of insertion would fail.
        LogRow(QStringLiteral("2026-04-30 23:59:59"), QStringLiteral("dr1"), 5, 1002, QStringLiteral("last"));
        // Midnight in Tokyo is 15:00 of March 31 in UTC. Day limits taken in UTC would lose this
        // row from April.
        LogRow(QStringLiteral("2026-04-01 00:00:00"), QStringLiteral("dr1"), 2, 1001, QStringLiteral("first"), 5);
        LogRow(QStringLiteral("2026-04-15 12:00:00"), QStringLiteral("dr2"), 3, 1002, QStringLiteral("middle"));
        // This row has no patient, and its user is missing from M_USER. It must still be listed,
        // so the search may not depend on finding either master row.
        LogRow(QStringLiteral("2026-04-10 08:00:00"), QStringLiteral("nobody"), 9, 0, QStringLiteral("refused"));
        LogRow(QStringLiteral("2026-05-01 00:00:00"), QStringLiteral("dr1"), 1, 1001, QStringLiteral("after"));
        // The trigger must be back before the tests run, since the CSV export writes a real log
        // row.
        TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"D_ACCESSLOG\" ENABLE TRIGGER \"D_ACCESSLOG_STAMP\""));
    }

    // Each condition narrows the list; the days are whole days of the
    // hospital, the rows in time order, the count beside them.
    void filters_data()
    {
        // The names and types here must match the QFETCH calls exactly; that is why the patient
        // values below are cast to qint64.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("user");
        QTest::addColumn<qint64>("patient");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("shown");
        // An empty user, patient 0 and kind 0 leave those conditions open. "before" ends one
        // second ahead of April and "after" starts at the first second of May, so both limits are
        // tested to the second.
        QTest::newRow("a month") << "20260401"
                                 << "20260430"
                                 << "" << qint64(0) << 0 << QStringList{"first", "refused", "middle", "last"};
        // With the same day at both ends the row of 23:59:59 is still found, so the end date
        // covers its whole day.
        QTest::newRow("a day") << "20260331"
                               << "20260331"
                               << "" << qint64(0) << 0 << QStringList{"before"};
        QTest::newRow("a user") << "20260401"
                                << "20260430"
                                << "dr1" << qint64(0) << 0 << QStringList{"first", "last"};
        QTest::newRow("a patient over years") << "20160101"
                                              << "20261231"
                                              << "" << qint64(1001) << 0 << QStringList{"before", "first", "after"};
        // Two conditions together: patient 1002 has "middle" of kind 3 and "last" of kind 5, and
        // only the latter meets both.
        QTest::newRow("a kind") << "20160101"
                                << "20261231"
                                << "" << qint64(1002) << 5 << QStringList{"last"};
        QTest::newRow("nothing") << "20260401"
                                 << "20260430"
                                 << "dr3" << qint64(0) << 0 << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, user);
        QFETCH(qint64, patient);
        QFETCH(int, kind);
        QFETCH(QStringList, shown);
        MessageRecorder rec;
        TFrmAccessLog w;
        w.show();
        w.dtpFrom->SetDate(QDate::fromString(from, QStringLiteral("yyyyMMdd")));
        w.dtpTo->SetDate(QDate::fromString(to, QStringLiteral("yyyyMMdd")));
        w.edtUSERID->setText(user);
        w.nedtID->SetValue(patient);
        // The kind is looked up by the value stored with the item, not by its position, so
        // reordering the box does not disturb the test. A kind without an item would give -1 and
        // clear the selection.
        w.cmbKind->setCurrentIndex(w.cmbKind->findData(kind));
        QTest::mouseClick(w.bbtnSearch, Qt::LeftButton);
        QCOMPARE(Shown(w), shown);
        QCOMPARE(w.lblKENSU->text(), QString::number(shown.size()));
        QCOMPARE(w.bbtnPrint->isEnabled(), !shown.isEmpty());
        // No message may appear, not even for the search that finds nothing; the count of 0 and
        // the disabled print button are the only signs.
        QCOMPARE(rec.texts(), QStringList());
    }

    // The printout shows the rows as listed, with the conditions; the CSV
    // file holds them in code page 932 with CR LF, quoted as the other
    // exports, and its writing is itself logged.
    void printAndCsv()
    {
        MessageRecorder rec;
        TFrmAccessLog w;
        w.show();
        w.dtpFrom->SetDate(QDate(2026, 4, 1));
        w.dtpTo->SetDate(QDate(2026, 4, 30));
        w.edtUSERID->setText(QStringLiteral("dr1"));
        QTest::mouseClick(w.bbtnSearch, Qt::LeftButton);
        TplPrev doc;
        // The list is drawn into a document held by the test, so its pages and texts can be
        // examined without a printer.
        QVERIFY(w.PrintList(&doc));
        QCOMPARE(doc.PageCount(), 1);
        const QStringList texts = PrintChecks::Texts(doc);
        QVERIFY(texts.contains(QStringLiteral("2026/04/01 00:00:00")));
        QVERIFY(texts.contains(QStringLiteral("1001 山田 花子")));
        // Summary number and version in one text: KNO 5 fills seven digits and VERNO 1 three,
        // giving 0000005 and 001. Only the row "first" has them.
        QVERIFY(texts.contains(QStringLiteral("0000005001")));
        // Conditions left open are printed as 全て. The two rows counted are "first" and "last", the
        // April rows of dr1.
        QVERIFY(texts.contains(QStringLiteral("期間 2026/04/01～2026/04/30　ユーザーID dr1　患者ID 全て　種別 全て　2件")));
        const QStringList faults = PrintChecks::Faults(doc);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        // Must exist before the click: it answers the save dialog with this path and keeps the
        // file name the window proposed.
        SaveDialogRecorder save(path);
        QTest::mouseClick(w.bbtnCSV, Qt::LeftButton);
        QCOMPARE(save.proposed, QStringLiteral("アクセスログ.csv"));
        QFile f(path);
        // Opened without the text flag, so the CR LF pairs reach the comparison unchanged.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QStringDecoder cp932("CP932");
        const QString text = cp932.decode(bytes);
        // The patient ID is the one value without quotes. Empty values are written as a quoted
        // empty text, as for the summary of "last", which has no KNO.
        QCOMPARE(text,
            QStringLiteral(
                "\"アクセスログ\"\r\n\"期間\",\"2026/04/01～2026/04/30\"\r\n\"ユーザーID\",\"dr1\"\r\n\"患者ID\",\"全て\"\r\n"
                "\"種別\",\"全て\"\r\n\"日時\",\"ユーザーID\",\"ユーザー名\",\"種別\",\"患者ID\",\"患者氏名\",\"サマリ\","
                "\"内容\",\"DBユーザー\",\"端末アドレス\",\"端末時刻（保留分）\"\r\n"
                "\"2026/04/01 00:00:00\",\"dr1\",\"医師一\",\"サマリ編集\",1001,\"山田 花子\",\"0000005001\",\"first\","
                "\"koru_app\",\"192.168.0.5\",\"\"\r\n"
                "\"2026/04/30 23:59:59\",\"dr1\",\"医師一\",\"印刷\",1002,\"鈴木 一郎\",\"\",\"last\",\"koru_app\","
                "\"192.168.0.5\",\"\"\r\n"));
        QCOMPARE(rec.last(), QStringLiteral("2件出力しました。"));
        // The fixture has no row of user adm, so the single hit can only be this export. Its
        // detail must also carry the number of rows written.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"D_ACCESSLOG\" WHERE \"USERID\" = 'adm'"
                                               " AND \"LOGKBN\" = 6 AND \"DETAIL\" LIKE 'アクセスログCSV 2件 %'"))
                     .toInt(),
            1);
    }

    // Only maintenance users reach it; F1 opens its own page of the manual.
    void menuAndHelp()
    {
        // The menu is built after each login because its buttons are judged for the user logged in
        // at that time. The first menu lives in its own block and is gone before the user changes.
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, false);
        {
            TFrmMntMenu menu;
            menu.show();
            QVERIFY(!menu.bbtn10->isEnabled());
        }
        TestDb::LoginAs(QStringLiteral("adm"), QStringLiteral("管理者"), 9, true, true, true, true);
        TFrmMntMenu menu;
        menu.show();
        QVERIFY(menu.bbtn10->isEnabled());
        // Both halves are needed: the window must be mapped to its page, and the page must really
        // be among the manual's files.
        QCOMPARE(Help::PageOf(QStringLiteral("FrmAccessLog")), QStringLiteral("accesslog.html"));
        QVERIFY(QFile::exists(QStringLiteral(KORU_MANUAL_DIR "/accesslog.html")));
    }
};

// Creates a full QApplication, which the windows opened here need.
QTEST_MAIN(TestAccessLogReview)
#include "test_access_log_review.moc"
