// The server connection is lost under an open window: every button press
// shows a message and the client goes on, under the programs' own
// application class.
#include "DbError.h"
#include "FrmMntKanbyoU.h"
#include "FrmUpdKanbyoU.h"
#include "KoruTestMain.h"
#include "OnsetEdit.h"
#include "RecordFixtures.h"
#include "UntDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace RecordFixtures;

namespace {
const qint64 kPatient = 1001;

// Ends the server process behind ADOCPOST from a second connection, as a
// server that went down or a broken network would, and keeps the database
// closed to new connections, so the client's one attempt to reconnect fails
// too. Out of scope it opens the database again and connects ADOCPOST anew,
// so that later tests find it.
class LostConnection {
public:
    LostConnection()
    {
        QString pid;
        {
            QSqlQuery own(dmMAIN->ADOCPOST());
            if (!own.exec(QStringLiteral("SELECT pg_backend_pid()")) || !own.next())
                qFatal("cannot read the client's server process");
            pid = own.value(0).toString();
        }
        m_database = TestDb::Scalar(QStringLiteral("SELECT current_database()")).toString();
        OpenMaintenanceConnection();
        QSqlQuery q(QSqlDatabase::database(kOther));
        Run(QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS false").arg(m_database));
        Run(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        // The process ends shortly after the signal; wait until it has.
        for (int i = 0; i < 500; ++i) {
            q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = %1").arg(pid));
            if (q.next() && q.value(0).toInt() == 0)
                break;
            QTest::qWait(10);
        }
    }
    ~LostConnection()
    {
        Run(QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS true").arg(m_database));
        QSqlDatabase::removeDatabase(kOther);
        try {
            TestDb::ConnectClient();
        } catch (const DbError& e) {
            qFatal("cannot connect again: %s", qPrintable(e.displayText()));
        }
    }
    LostConnection(const LostConnection&) = delete;
    LostConnection& operator=(const LostConnection&) = delete;

private:
    // A database cannot be closed to connections from a session inside it, so
    // the second connection goes to the cluster's maintenance database, with
    // the server and driver of the test data source.
    static void OpenMaintenanceConnection()
    {
        QSettings ini(QString::fromLocal8Bit(qgetenv("ODBCINI")), QSettings::IniFormat);
        ini.beginGroup(TestDb::Dsn());
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), kOther);
        other.setDatabaseName(
            QStringLiteral("DRIVER={%1};SERVER=%2;PORT=%3;DATABASE=postgres")
                .arg(ini.value(QStringLiteral("Driver")).toString(), ini.value(QStringLiteral("Servername")).toString(),
                    ini.value(QStringLiteral("Port")).toString()));
        other.setUserName(QStringLiteral("postgres"));
        if (!TestDb::Password().isEmpty())
            other.setPassword(TdmMAIN::QuoteOdbcValue(TestDb::Password()));
        if (!other.open())
            qFatal("cannot open a second connection: %s", qPrintable(other.lastError().text()));
    }
    static void Run(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(kOther));
        if (!q.exec(sql))
            qFatal("cannot run %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    static constexpr const char* kOther = "KoruTestOther";
    QString m_database;
};

// Each message as its kind and first line, the error's class name; the
// driver's own words after it differ between driver versions.
QStringList Shown(const MessageRecorder& rec)
{
    QStringList out;
    for (const auto& [kind, text] : rec.messages) {
        const QString name = kind == Msg::Kind::Warning ? QStringLiteral("warning")
            : kind == Msg::Kind::Error                  ? QStringLiteral("error")
                                                        : QStringLiteral("other");
        out << name + QLatin1Char(' ') + text.section(QStringLiteral("\r\n"), 0, 0);
    }
    return out;
}
// The server's absence in the users' words, whichever statement met it.
const QString kReadFailed = QStringLiteral("error ") + DbError::ConnectionLostText().section(QStringLiteral("\r\n"), 0, 0);
const QString kSaveFailed = QStringLiteral("warning ") + DbError::ConnectionLostText().section(QStringLiteral("\r\n"), 0, 0);
}

class TestRecordsLostConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestDb::Init();
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"));
        TestDb::Truncate({QStringLiteral("M_KANJA"), QStringLiteral("D_KANBYO")});
        Patient(kPatient);
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_KANBYO\" (\"ID\", \"BNO\", \"RNO\", \"BYONM\", \"HJIKI\","
                                    " \"DELKBN\") VALUES (%1, 1, 1, '胃炎', '20200503', 0)")
                         .arg(kPatient));
    }

    void diseaseListGoesOnWithoutTheServer()
    {
        MessageRecorder rec;
        TFrmMntKanbyo list;
        list.FID = kPatient;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.dbgMei->RowCount(), 1);
        {
            LostConnection lost;
            // 登録 opens the edit window: its record and patient cannot be
            // read, and its own 登録 cannot save.
            ViaButton<TFrmUpdKanbyo>(list.bbtnInsert, [&rec](TFrmUpdKanbyo* e) {
                QCOMPARE(Shown(rec), (QStringList{kReadFailed, kReadFailed}));
                e->cbFree->setChecked(true);
                e->edtBYONM->setText(QStringLiteral("胃潰瘍"));
                e->onset->nedtHY->setText(QStringLiteral("2020"));
                e->onset->cmbHM->setCurrentIndex(5);
                e->onset->cmbHD->setCurrentIndex(3);
                QTest::mouseClick(e->bbtnInsert, Qt::LeftButton);
                QVERIFY(e->isVisible());
                QCOMPARE(e->edtBYONM->text(), QStringLiteral("胃潰瘍"));
            });
            QCOMPARE(Shown(rec), (QStringList{kReadFailed, kReadFailed, kSaveFailed}));
            QVERIFY(!dmMAIN->inTransaction());
            // 削除 cannot check the summaries; the history box cannot list.
            list.dbgMei->SelectRow(0);
            QTest::mouseClick(list.bbtnDelete, Qt::LeftButton);
            list.cbRireki->click();
            QCOMPARE(Shown(rec), (QStringList{kReadFailed, kReadFailed, kSaveFailed, kReadFailed, kReadFailed}));
            QVERIFY(list.isVisible());
        }
        // Connected again, the same window carries on.
        rec.clear();
        list.cbRireki->click();
        QCOMPARE(rec.texts(), QStringList{});
        QCOMPARE(list.dbgMei->RowCount(), 1);
        QCOMPARE(Count(QStringLiteral("D_KANBYO"), QStringLiteral("TRUE")), 1);
    }
};

KORU_TEST_MAIN(TestRecordsLostConnection)
#include "test_records_lost_connection.moc"
