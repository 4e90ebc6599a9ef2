// The access log as the workstations write it: one row per access, stamped
// by the server, never lost to an open transaction or a server outage, and
// written by the windows where patients' data are seen, printed or exported.
#include "AccessLog.h"
#include "FrmLoginU.h"
#include "FrmMntAllergyU.h"
#include "FrmMntKanjaU.h"
#include "FrmOutCsvRecordU.h"
#include "KoruQuery.h"
#include "LostConnection.h"
#include "NextModal.h"
#include "PasswordHash.h"
#include "PlPrev.h"
#include "PreviewWindow.h"
#include "SummaryPrintU.h"
#include "TransactionGuard.h"
#include "WorkProgressU.h"
#include "fixtures.h"
#include "windows.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
int LogRows(const QString& where = QStringLiteral("TRUE"))
{
    return TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"D_ACCESSLOG\" WHERE %1").arg(where)).toInt();
}

// The rows as "kind|patient|summary|user", oldest first.
QStringList LogLines()
{
    const QString all = TestDb::Scalar(QStringLiteral("SELECT STRING_AGG(CONCAT_WS('|', \"LOGKBN\", COALESCE(\"ID\", 0),"
                                                      " COALESCE(\"KNO\", 0) || '-' || COALESCE(\"VERNO\", 0), \"USERID\"),"
                                                      " ',' ORDER BY \"LOGNO\") FROM \"KORU\".\"D_ACCESSLOG\""))
                            .toString();
    return all.isEmpty() ? QStringList() : all.split(QLatin1Char(','));
}

QString Line(AccessLog::Kind kind, qint64 id, int kno = 0, int verno = 0)
{
    return QStringLiteral("%1|%2|%3-%4|dr1").arg(int(kind)).arg(id).arg(kno).arg(verno);
}
}

class TestAccessLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestDb::Init();
        SummaryFixture::Base();
        SummaryFixture::Summary(1, 1);
        SummaryFixture::Summary(2, 1, SummaryFixture::Marks(QStringLiteral("WSK")) + QStringLiteral(",\"KACD\"=20"));
        TestDb::Truncate({QStringLiteral("M_ALLERGY")});
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_ALLERGY\" (\"ID\", \"RNO\", \"HKBN\", \"ADDDTE\", \"ALLEHIN\","
                                    " \"HANNOU\", \"HJIKI\", \"KAFAMY\", \"KAHOSP\", \"COMM\", \"DELKBN\") VALUES (1001, 1, 1,"
                                    " TO_TIMESTAMP('20230401', 'YYYYMMDD'), '卵', '発疹', '20200500', 1, 0, '', 0)"));
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, true);
    }

    void init()
    {
        TestDb::Truncate({QStringLiteral("D_ACCESSLOG")});
        AccessLog::ForgetKept();
        AccessLog::SetNotice({});
    }

    // The workstation's values as given; time, database user and address from
    // the server. A detail the column cannot hold is stored cut, not refused.
    void oneRowStampedByTheServer()
    {
        const QString longDetail = QStringLiteral("条件") + QString(300, QLatin1Char('x')) + QChar(u'\0');
        QVERIFY(AccessLog::Record(AccessLog::Kind::Export, 1001, 7, 2, longDetail));
        QCOMPARE(LogLines(), QStringList{QStringLiteral("6|1001|7-2|dr1")});
        QCOMPARE(LogRows(QStringLiteral("\"DBUSER\" = '%1' AND \"LOGDTM\" > NOW() - INTERVAL '1 minute'"
                                        " AND \"CLDTM\" IS NULL AND LENGTH(\"DETAIL\") = 200 AND \"DETAIL\" LIKE '条件x%…'")
                             .arg(TestDb::AppUser())),
            1);
    }

    // A row recorded while a transaction is open is not undone with it, and
    // the user is not told about a delay of moments.
    void notUndoneWithATransaction()
    {
        QStringList notices;
        AccessLog::SetNotice([&notices](const QString& t) { notices << t; });
        {
            TransactionGuard tx;
            QVERIFY(!AccessLog::Record(AccessLog::Kind::PatientRecords, 1001));
        }
        QTRY_COMPARE(LogRows(), 1);
        QCOMPARE(AccessLog::KeptCount(), 0);
        QCOMPARE(notices, QStringList());
    }

    // The server is gone while a patient is read: the action goes on, the
    // status bar says so, and the row arrives once the connection is back,
    // with the time the workstation saw it.
    void keptThroughAnOutage()
    {
        QStringList notices;
        AccessLog::SetNotice([&notices](const QString& t) { notices << t; });
        {
            LostConnection lost;
            QVERIFY(!AccessLog::Record(AccessLog::Kind::PatientRecords, 1001));
            QVERIFY(!AccessLog::Record(AccessLog::Kind::SummaryRead, 1001, 1, 1));
            QCOMPARE(AccessLog::KeptCount(), 2);
            QCOMPARE(notices, (QStringList{AccessLog::NotRecordedText, AccessLog::NotRecordedText}));
            lost.AllowConnections();
            // The next statement of any window reopens the connection.
            TKoruQuery q;
            q.Add(QStringLiteral("SELECT 1 AS \"N\""));
            q.Open();
            QTRY_COMPARE(AccessLog::KeptCount(), 0);
        }
        QCOMPARE(LogLines(),
            (QStringList{Line(AccessLog::Kind::PatientRecords, 1001), Line(AccessLog::Kind::SummaryRead, 1001, 1, 1)}));
        QCOMPARE(LogRows(QStringLiteral("\"CLDTM\" > NOW() - INTERVAL '1 minute' AND \"CLDTM\" <= \"LOGDTM\"")), 2);
    }

    // Each access through its window: exactly one row, of the right kind and
    // patient, also when the window reloads after a save.
    void eachAccessOneRow_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("expected");
        QTest::newRow("editor, editable") << "edit" << Line(AccessLog::Kind::SummaryEdit, 1001, 1, 1);
        QTest::newRow("editor, completed") << "read" << Line(AccessLog::Kind::SummaryRead, 1001, 2, 1);
        QTest::newRow("record list") << "records" << Line(AccessLog::Kind::PatientRecords, 1001);
        QTest::newRow("record list printed")
            << "recordsPrint"
            << Line(AccessLog::Kind::PatientRecords, 1001) + QLatin1Char(',') + Line(AccessLog::Kind::Print, 1001);
        QTest::newRow("patient window") << "patient" << Line(AccessLog::Kind::PatientOpen, 1001);
        QTest::newRow("summary printed") << "summaryPrint" << Line(AccessLog::Kind::Print, 1001, 1, 1);
        QTest::newRow("allergy CSV") << "allergyCsv" << Line(AccessLog::Kind::Export, 0);
        QTest::newRow("login") << "login" << Line(AccessLog::Kind::LoginOk, 0);
        QTest::newRow("login refused") << "loginRefused" << Line(AccessLog::Kind::LoginFailed, 0);
    }
    void eachAccessOneRow()
    {
        QFETCH(QString, access);
        QFETCH(QString, expected);
        MessageRecorder rec;
        if (access == QLatin1String("edit") || access == QLatin1String("read")) {
            auto e = SummaryWindows::openEditor(access == QLatin1String("edit") ? 1 : 2, 1);
            QCOMPARE(e->TextsEditable(), access == QLatin1String("edit"));
        } else if (access.startsWith(QLatin1String("records"))) {
            TFrmMntAllergy list;
            list.FID = 1001;
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            // Showing the same patient again is no new access.
            list.ShowPatient();
            if (access == QLatin1String("recordsPrint")) {
                OnNextModal<koru::print::PreviewWindow>(
                    [](koru::print::PreviewWindow* w) { w->accept(); }, 5000, AfterAct::Reject);
                QTest::mouseClick(list.bbtnPrint, Qt::LeftButton);
            }
        } else if (access == QLatin1String("patient")) {
            TFrmMntKanja w;
            w.LoadPatient(1001);
            w.LoadPatient(1001);
        } else if (access == QLatin1String("summaryPrint")) {
            TplPrev target;
            QVERIFY(PrintSummary(1, 1, true, true, &target));
        } else if (access.startsWith(QLatin1String("login"))) {
            TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_USER\" SET \"PASSW\" = '%1' WHERE \"USERID\" = 'dr1'")
                             .arg(PasswordHash::hash(QStringLiteral("pw"))));
            TFrmLogin login;
            login.edtUser->setText(QStringLiteral("dr1"));
            login.edtPass->setText(access == QLatin1String("login") ? QStringLiteral("pw") : QStringLiteral("wrong"));
            login.Button1Click();
            QCOMPARE(rec.texts().isEmpty(), access == QLatin1String("login"));
        } else if (access == QLatin1String("allergyCsv")) {
            QTemporaryDir dir;
            SaveDialogRecorder save(dir.filePath(QStringLiteral("a.csv")));
            TFrmOutCsvRecord w(RecordCsvKind::Allergy, nullptr);
            w.show();
            QTest::mouseClick(w.bbtnCSV, Qt::LeftButton);
            QCOMPARE(rec.last(), WrittenText(1));
            QVERIFY(TestDb::Scalar(QStringLiteral("SELECT \"DETAIL\" FROM \"KORU\".\"D_ACCESSLOG\""))
                        .toString()
                        .startsWith(QStringLiteral("患者アレルギー情報CSV 1件 患者ID:全て 削除済:除外")));
        }
        QCOMPARE(LogLines(), expected.split(QLatin1Char(',')));
    }
};

QTEST_MAIN(TestAccessLog)
#include "test_access_log.moc"
