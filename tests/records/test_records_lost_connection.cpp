// The server connection is lost under an open window: every button press
// shows a message and the client goes on, under the programs' own
// application class.
#include "DbError.h"
#include "FrmMntKanbyoU.h"
#include "FrmUpdKanbyoU.h"
#include "KoruTestMain.h"
#include "LostConnection.h"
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
