// Taking patients over from the nursing-care system's schema PAVO, and the
// main menu item that switches the link.
#include "FrmMainU.h"
#include "FrmMntKanjaU.h"
#include "PatientFixtures.h"
#include "PatientLink.h"
#include "PatientLinkU.h"
#include "UntDM.h"

#include "KoruWidgets.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace PatientFixture;

namespace {
// The defaults describe a current row that is not deleted, the kind that is taken over. ADR2 and
// BIKO are empty texts while FAX and MAIL are NULL, so both forms of a missing value get tested.
// The name goes in last, so a percent sign with a digit in it is not replaced by a later arg().
// Its place in the statement has no quotes; lit has to bring them.
void insertSource(qint64 id, const QString& name, int act = 1, int del = 0)
{
    TestDb::Exec(
        QStringLiteral("INSERT INTO \"PAVO\".\"M_KANJA\" (\"ID\", \"ACTKBN\", \"DELKBN\", \"KANA\", \"NAME\", \"SEX\", \"BIRTH\","
                       " \"POSTCD\", \"ADR1\", \"ADR2\", \"TEL\", \"FAX\", \"MAIL\", \"BIKO\")"
                       " VALUES (%1, %2, %3, 'ｶﾝｼﾞｬ', %4, 1, '1950-03-05', '100-0001', '東京都', '', '03-1', NULL, NULL, '')")
            .arg(id)
            .arg(act)
            .arg(del)
            .arg(lit(name)));
}

// The local copy of the source row above.
Row localCopy(qint64 id, const QString& name)
{
    // Fields that are not named keep the defaults of Row. The names must follow the order in which
    // Row declares them, or the initializer does not compile.
    return {.id = id,
        .name = name,
        .kana = QStringLiteral("ｶﾝｼﾞｬ"),
        .sex = 1,
        .tel = QStringLiteral("03-1"),
        .adr1 = QStringLiteral("東京都"),
        .post = QStringLiteral("100-0001")};
}

// Loads one patient in a window that is gone on return, for tests that look only at what the load
// left in the database.
void load(qint64 id)
{
    TFrmMntKanja w;
    w.nedtID->SetValue(id);
    w.LoadPatient(id);
}
}

// The tests put a row into PAVO, in many cases also one into the local table, load the patient and
// look at which local row remains. The link flag is global state: init() switches it on before
// each test, and a test that needs it off does so itself.
class TestPatientLink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The login comes before the tests because they expect u1 as the user who inserted or
        // updated a row. A PAVO schema left by a broken run is dropped first, since creating it
        // again would fail.
        TestDb::Init();
        TestDb::LoginAs(QStringLiteral("u1"));
        TestDb::Exec(QStringLiteral("DROP SCHEMA IF EXISTS \"PAVO\" CASCADE"));
        TestDb::Exec(QStringLiteral("CREATE SCHEMA \"PAVO\""));
        // The nursing-care system's own types: a plain date and texts.
        TestDb::Exec(
            QStringLiteral("CREATE TABLE \"PAVO\".\"M_KANJA\" (\"ID\" bigint NOT NULL, \"RNO\" integer DEFAULT 1,"
                           " \"ACTKBN\" integer, \"DELKBN\" integer, \"KANA\" varchar(50), \"NAME\" varchar(50), \"SEX\" integer,"
                           " \"BIRTH\" date, \"POSTCD\" varchar(10), \"ADR1\" varchar(60), \"ADR2\" varchar(60),"
                           " \"TEL\" varchar(20), \"FAX\" varchar(20), \"MAIL\" varchar(50), \"BIKO\" varchar(128))"));
        // The client's role reads PAVO as the setup tool lets it.
        TestDb::GrantClientRights();
    }

    void cleanupTestCase()
    {
        // The schema and the flag would outlast this class, so both are taken back.
        TestDb::Exec(QStringLiteral("DROP SCHEMA IF EXISTS \"PAVO\" CASCADE"));
        G().pavoLink = false;
    }

    void init()
    {
        // M_SYSTEM is emptied too, because the menu test expects exactly one row with code 10
        // after its switching.
        TestDb::Truncate({QStringLiteral("M_KANJA"), QStringLiteral("M_SYSTEM")});
        TestDb::Exec(QStringLiteral("TRUNCATE \"PAVO\".\"M_KANJA\""));
        G().pavoLink = true;
    }

    void flagOffReadsNothing()
    {
        // init() has just switched the link on. With it off the source row must stay unread, and
        // the local table is still empty after the load.
        G().pavoLink = false;
        insertSource(9999999999LL, QStringLiteral("元"));
        load(9999999999LL);
        QCOMPARE(Count(QStringLiteral("TRUE")), 0);
    }

    void newPatientIsTakenOver()
    {
        insertSource(9999999999LL, QStringLiteral("新規"));
        TFrmMntKanja w;
        // isHidden() asks whether the label was hidden itself. isVisible() would be false here in
        // any case, since the window is not shown.
        QVERIFY(!w.lblKLinkMes->isHidden());
        w.nedtID->SetValue(9999999999LL);
        w.LoadPatient(9999999999LL);
        QCOMPARE(w.edtName->text(), QStringLiteral("新規"));
        QCOMPARE(w.edtKana->text(), QStringLiteral("ｶﾝｼﾞｬ"));
        QVERIFY(w.Existing());
        // The empty texts of the source, ADR2 and BIKO, arrive as NULL, as does KEITAI, for which
        // the source has no column. The number needs more than 32 bits.
        QCOMPARE(Count(QStringLiteral("\"ID\" = 9999999999 AND \"RNO\" = 1 AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"
                                      " AND \"SEX\" = 1 AND \"INSUSERID\" = 'u1' AND \"INSDTM\" IS NOT NULL"
                                      " AND \"KEITAI\" IS NULL AND \"ADR2\" IS NULL AND \"FAX\" IS NULL"
                                      " AND \"BIKO\" IS NULL AND \"POSTCD\" = '100-0001'")),
            1);
        // Compares the date part, yyyy-mm-dd, and leaves out whatever follows it.
        QCOMPARE(Value(QStringLiteral("BIRTH"), QStringLiteral("TRUE")).left(10), QStringLiteral("1950-03-05"));
    }

    // A source patient without a name keeps its kana in the window, also
    // when it replaces a patient with a name.
    void kanaOfANamelessPatientIsShown()
    {
        insertSource(5, QStringLiteral("名前"));
        insertSource(6, QString());
        // One window loads both patients, so the name of patient 5 has to be cleared by loading 6,
        // and clearing it must not take the kana along.
        TFrmMntKanja w;
        w.nedtID->SetValue(5);
        w.LoadPatient(5);
        QCOMPARE(w.edtName->text(), QStringLiteral("名前"));
        w.nedtID->SetValue(6);
        w.LoadPatient(6);
        QCOMPARE(w.edtName->text(), QString());
        QCOMPARE(w.edtKana->text(), QStringLiteral("ｶﾝｼﾞｬ"));
    }

    void changedPatientIsOverwrittenInPlace()
    {
        insertSource(5, QStringLiteral("新しい名前"));
        // The local row differs in its name, carries a mobile number and is already version 2, so
        // the result shows which of these the source replaces.
        Row local = localCopy(5, QStringLiteral("古い名前"));
        local.keitai = QStringLiteral("090-1");
        local.rno = 2;
        Insert(local);
        load(5);
        QCOMPARE(Count(QStringLiteral("TRUE")), 1);
        // The row keeps version 2 and gets an update stamp; no version 3 is added. The mobile
        // number is lost, because overwriting takes the whole patient from a source that has none.
        QCOMPARE(Count(QStringLiteral("\"RNO\" = 2 AND \"ACTKBN\" = 1 AND \"KNJNAME\" = '新しい名前'"
                                      " AND \"KEITAI\" IS NULL AND \"UPDUSERID\" = 'u1' AND \"UPDDTM\" IS NOT NULL")),
            1);
    }

    void equalPatientIsLeftAlone()
    {
        insertSource(5, QStringLiteral("同じ"));
        Row local = localCopy(5, QStringLiteral("同じ"));
        local.keitai = QStringLiteral("090-1"); // the source has no mobile number to compare
        Insert(local);
        load(5);
        // No update stamp means that nothing was written. The mobile number is left out of the
        // comparison; otherwise this patient would count as changed on each load and lose it.
        QCOMPARE(Count(QStringLiteral("\"UPDDTM\" IS NULL AND \"KEITAI\" = '090-1'")), 1);
    }

    void deletedLocallyComesBackAsNewVersion()
    {
        insertSource(5, QStringLiteral("連携"));
        Insert(localCopy(5, QStringLiteral("連携")));
        MessageRecorder rec;
        TFrmMntKanja w;
        w.nedtID->SetValue(5);
        w.LoadPatient(5);
        QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        // The deletion marks version 1 and keeps it. The source still has the patient, so it is
        // taken over again as version 2, and the window then shows an existing patient, not an
        // empty form.
        QCOMPARE(Count(QStringLiteral("\"RNO\" = 1 AND \"DELKBN\" = 1")), 1);
        QCOMPARE(Count(QStringLiteral("\"RNO\" = 2 AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0")), 1);
        QCOMPARE(w.lblSts->text(), QStringLiteral("更　新"));
    }

    void missingOrDeletedSourceLeavesLocal_data()
    {
        QTest::addColumn<int>("sourceAct");
        QTest::addColumn<int>("sourceDel");
        // Both rows have ACTKBN 0, and one is also marked as deleted. Neither may replace the
        // local name.
        QTest::newRow("deleted in the source") << 0 << 1;
        QTest::newRow("older row only") << 0 << 0;
    }
    void missingOrDeletedSourceLeavesLocal()
    {
        QFETCH(int, sourceAct);
        QFETCH(int, sourceDel);
        insertSource(5, QStringLiteral("元"), sourceAct, sourceDel);
        Insert(localCopy(5, QStringLiteral("手入力")));
        load(5);
        QCOMPARE(Count(QStringLiteral("\"KNJNAME\" = '手入力' AND \"UPDDTM\" IS NULL")), 1);
    }

    void failedWriteIsRolledBackSilently()
    {
        // Longer than the local column: the write fails and nothing stays open.
        insertSource(5, QString(50, QChar(u'長')));
        TestDb::Exec(QStringLiteral("UPDATE \"PAVO\".\"M_KANJA\" SET \"ADR1\" = '%1'").arg(QString(60, QChar(u'住'))));
        // The source column has to be widened first, as its own 128 characters would refuse the
        // 129 written next.
        TestDb::Exec(QStringLiteral("ALTER TABLE \"PAVO\".\"M_KANJA\" ALTER \"BIKO\" TYPE varchar(200)"));
        TestDb::Exec(QStringLiteral("UPDATE \"PAVO\".\"M_KANJA\" SET \"BIKO\" = '%1'").arg(QString(129, QChar(u'x'))));
        MessageRecorder rec;
        // Called directly, without a window, so that an error message could come only from the
        // transfer itself.
        SyncLinkedPatient(5);
        QCOMPARE(rec.texts(), QStringList{});
        // A transaction left open after the error would make the statements that follow on this
        // connection fail.
        QVERIFY(!dmMAIN->inTransaction());
        QCOMPARE(Count(QStringLiteral("TRUE")), 0);
        // Gives the table its old form back for the other tests. LEFT is needed because PostgreSQL
        // refuses to shorten the column while a longer text is in it.
        TestDb::Exec(
            QStringLiteral("ALTER TABLE \"PAVO\".\"M_KANJA\" ALTER \"BIKO\" TYPE varchar(128) USING LEFT(\"BIKO\", 128)"));
    }

    void menuItemSwitchesTheStoredFlag()
    {
        MessageRecorder rec;
        TFrmMain w;
        // setChecked() sets the starting state without triggering the item. Each trigger() then
        // turns the check mark over: first off, then on again.
        w.mnuPavo->setChecked(true);
        w.mnuPavo->trigger();
        QVERIFY(!w.mnuPavo->isChecked());
        QVERIFY(!G().pavoLink);
        w.mnuPavo->trigger();
        QVERIFY(G().pavoLink);
        QCOMPARE(rec.texts(),
            (QStringList{QStringLiteral("今後PAVOと患者情報連携しません。"), QStringLiteral("今後PAVOと患者情報連携します。")}));
        // Two switches leave one row, so the second one updates what the first one stored.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = 10")).toInt(), 1);
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"NUM1\" FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = 10")).toInt(), 1);
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"STR1\" FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = 10")).toString(),
            QStringLiteral("PAVO患者属性連携フラグ"));
        // The function can also be called without the menu and stores 0 for off.
        PAVOLinkClick(false);
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"NUM1\" FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = 10")).toInt(), 0);
    }
};

// The tests open windows, so they need the full application object and not the one without a GUI.
QTEST_MAIN(TestPatientLink)
#include "test_patient_link.moc"
