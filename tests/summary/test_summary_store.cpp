// The summary's own layer without any window: the version store and the
// document reader against a real database.
#include "SummaryDocument.h"
#include "SummaryLinks.h"
#include "SummaryStore.h"
#include "TestDb.h"
#include "TransactionGuard.h"
#include "UntDM.h"
#include "fixtures.h"

#include <QtTest>

using namespace SummaryFixture;

// Declares the enum to Qt's metatype system, so that saveOutcomes_data can use it as a column type
// and QFETCH can read it back.
Q_DECLARE_METATYPE(SaveOutcome)

namespace {
QString scalar(const QString& sql) { return TestDb::Scalar(sql).toString(); }

// The links of a version as "BNO:SNO:SNO1:SNO2" and "ONO:RNO:DELKBN", by number.
QString diagnosisLinks(int verno)
{
    // CONCAT_WS skips NULL but keeps empty strings, so a link with two empty texts reads "5:1::",
    // while NULLs there would give "5:1". With no link rows STRING_AGG yields NULL, which arrives
    // as an empty string; nextVersionCopiesLinks relies on that for a version that must not exist.
    return scalar(QStringLiteral("SELECT STRING_AGG(CONCAT_WS(':',\"BNO\",\"SNO\",\"SNO1\",\"SNO2\"),' ' ORDER BY \"BNO\")"
                                 " FROM \"KORU\".\"D_TAIBYO\" WHERE \"KNO\" = 1 AND \"VERNO\" = %1")
                      .arg(verno));
}
QString procedureLinks(int verno)
{
    // One ONO can have several RNO rows, so both columns are in the sort; otherwise the order of
    // the joined text could vary between runs.
    return scalar(QStringLiteral("SELECT STRING_AGG(CONCAT_WS(':',\"ONO\",\"RNO\",\"DELKBN\"),' ' ORDER BY \"ONO\",\"RNO\")"
                                 " FROM \"KORU\".\"D_TAIOPE\" WHERE \"KNO\" = 1 AND \"VERNO\" = %1")
                      .arg(verno));
}

// Adds a disease of patient 1001. The two texts go into one arg call, which fills %3 and %4 in a
// single pass, so a percent sign in a name is not taken for a placeholder. They are passed in
// column order, BKNO before the name, the reverse of the parameter order. HJIKI is stored as the
// plain string '20240300', unlike the two dates that go through TO_TIMESTAMP.
void disease(int bno, int rno, int delkbn, const QString& name, const QString& bkno = QString())
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_KANBYO\" (\"ID\",\"BNO\",\"RNO\",\"ADDDTE\",\"BKNO\",\"DISTKBN\","
                                "\"BYONM\",\"HJIKI\",\"ENDDTE\",\"TENKI\",\"DELKBN\") VALUES (1001,%1,%2,"
                                "TO_TIMESTAMP('20240402','YYYYMMDD'),'%3',1,'%4','20240300',"
                                "TO_TIMESTAMP('20240409','YYYYMMDD'),1,%5)")
                     .arg(bno)
                     .arg(rno)
                     .arg(bkno, name)
                     .arg(delkbn));
}

// Adds an operation whose day and code come from its number: 1 gives 20240401 and K1. The number
// must therefore be a single digit from 1 to 9, or the date string no longer fits its format.
void operation(int ono, const QString& name, const QString& staff)
{
    // `staff` needs exactly three commas, as four parts are read without a check. split keeps
    // empty parts, so "dr1,,," gives one ID and three empty ones.
    const QStringList ids = staff.split(u',');
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_KANOPE\" (\"ID\",\"ONO\",\"RNO\",\"OPEDTE\",\"OPENM\",\"KCODE\","
                                "\"OPEDR1\",\"OPEDR2\",\"JYO1\",\"JYO2\",\"DELKBN\") VALUES (1001,%1,1,"
                                "TO_TIMESTAMP('2024040%1','YYYYMMDD'),'%2','K%1','%3','%4','%5','%6',0)")
                     .arg(ono)
                     .arg(name, ids[0], ids[1], ids[2], ids[3]));
}

// Both arguments are finished VALUES lists, each tuple starting with KNO and VERNO. Neither may be
// empty, because "VALUES" with nothing after it is a syntax error.
void links(const QString& diagnoses, const QString& procedures)
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIBYO\" (\"KNO\",\"VERNO\",\"BNO\",\"SNO\",\"SNO1\",\"SNO2\") "
                                "VALUES %1")
                     .arg(diagnoses));
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIOPE\" (\"KNO\",\"VERNO\",\"ONO\",\"RNO\",\"DELKBN\") "
                                "VALUES %1")
                     .arg(procedures));
}
}

// All tests work on the same database rows, mostly summary number 1, version 1 of patient 1001.
// They do not depend on each other's order, because init sets the tables up anew.
class TestSummaryStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    // Qt Test calls this before each test function and again before each row of a data table, so
    // every row of saveOutcomes_data starts from the same state. The tables emptied here are on
    // top of what Base prepares; without that, rows added by documentGathersWholeSummary would
    // meet the same keys on a later insert.
    void init()
    {
        Base();
        TestDb::Truncate({QStringLiteral("D_KANBYO"), QStringLiteral("D_KANOPE"), QStringLiteral("M_NMAIN"),
            QStringLiteral("M_ALLERGY"), QStringLiteral("M_DEVICE"), QStringLiteral("M_HOSP")});
    }

    // What a save writes is what a read gives back; a row changed after the
    // read is never overwritten, and the outcome says why.
    void saveOutcomes_data()
    {
        QTest::addColumn<QString>("elsewhere"); // SET list run after the read
        QTest::addColumn<SaveOutcome>("outcome");
        QTest::newRow("saved") << "" << SaveOutcome::Saved;
        QTest::newRow("texts saved elsewhere") << "\"NYUKEIKA\"='他端末'" << SaveOutcome::ChangedElsewhere;
        // Another user's approval alone only makes the read stale. The next row adds the K mark,
        // and then the answer changes to NotEditable: a version closed to editing is reported as
        // such, although its row has changed as well.
        QTest::newRow("approved elsewhere") << Marks(QStringLiteral("WS")) << SaveOutcome::ChangedElsewhere;
        QTest::newRow("completed elsewhere") << Marks(QStringLiteral("WSK")) << SaveOutcome::NotEditable;
        QTest::newRow("superseded elsewhere") << "\"ACTKBN\"=0" << SaveOutcome::NotEditable;
        QTest::newRow("deleted elsewhere") << "\"ACTKBN\"=0,\"DELKBN\"=1" << SaveOutcome::NotEditable;
    }
    void saveOutcomes()
    {
        QFETCH(QString, elsewhere);
        QFETCH(SaveOutcome, outcome);
        Summary(1, 1);
        // The read comes before the change from elsewhere, so `loaded` carries the row sum of the
        // untouched row. In the other order the save would find nothing stale.
        const std::optional<SummaryVersion> loaded = SummaryStore::Read(1, 1);
        QVERIFY(loaded);
        if (!elsewhere.isEmpty())
            TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET %1 WHERE \"KNO\" = 1").arg(elsewhere));
        // Casting the row itself to text covers all its columns, so a refused save that wrote even
        // one of them is noticed. The snapshot is taken after the change from elsewhere, which has
        // to survive.
        const QString before = scalar(QStringLiteral("SELECT CAST(\"D_TAIYOU\" AS TEXT) FROM \"KORU\".\"D_TAIYOU\""));

        SummaryVersion v = *loaded;
        v.header = SummaryHeader{20, QDate(2024, 4, 2), ZeroDateTime().date(), 1, 3, QStringLiteral("胸痛"),
            {QStringLiteral("dr2"), QStringLiteral("dr1"), QString(), QString(), QStringLiteral("dr2")}};
        // The texts include a CR LF and an empty value, since both have to come back from the
        // database as they were given.
        v.texts = SummaryTexts{
            QStringLiteral("一\r\n二"), QString(), QStringLiteral("状況"), QStringLiteral("投薬"), QStringLiteral("方針")};
        const QDateTime at(QDate(2024, 4, 12), QTime(10, 11, 12));
        // The buttons are applied against the version as read, with a fixed user and time, so that
        // the S mark can be compared exactly after the save.
        ApplyMarkButtons(v, *loaded, {true, true, false}, QStringLiteral("dr1"), at);
        QCOMPARE(SummaryStore::Save(v, QStringLiteral("dr1")), outcome);

        // For a refused save the unchanged row is the whole result; the checks below only make
        // sense for a stored one.
        if (outcome != SaveOutcome::Saved) {
            QCOMPARE(scalar(QStringLiteral("SELECT CAST(\"D_TAIYOU\" AS TEXT) FROM \"KORU\".\"D_TAIYOU\"")), before);
            return;
        }
        const std::optional<SummaryVersion> stored = SummaryStore::Read(1, 1);
        QVERIFY(stored);
        QVERIFY(SameEdits(*stored, v));
        QCOMPARE(stored->Mark(MarkKind::S), (MarkValue{1, QStringLiteral("dr1"), at}));
        // The header was saved with ZeroDateTime().date() as its third value; read back, that has
        // to count as not discharged.
        QVERIFY(!stored->Discharged());
        // `v` still holds the row sum of the first read. The stored one must differ, or the second
        // save below could not be recognised as stale.
        QVERIFY(stored->rowSum != loaded->rowSum);
        // The read it was saved from is stale now.
        QCOMPARE(SummaryStore::Save(v, QStringLiteral("dr1")), SaveOutcome::ChangedElsewhere);
    }

    // Another workstation creates the same patient, department and
    // admission day after this one's duplicate check: the database refuses
    // the second current, live row, whether created or saved onto.
    void duplicateAdmissionMeanwhile_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("create") << false;
        QTest::newRow("save") << true;
    }
    void duplicateAdmissionMeanwhile()
    {
        QFETCH(bool, save);
        // The stored row is in department 20, so the other workstation's row for department 10 can
        // be inserted without a clash.
        Summary(1, 1, QStringLiteral("\"KACD\"=20"));
        std::optional<SummaryVersion> v = SummaryStore::Read(1, 1);
        QVERIFY(v);
        // Only the object in memory moves to department 10. The clash with summary number 2
        // therefore arises when this version is written, not earlier.
        v->header.kacd = 10;
        OtherWorkstation other;
        other.Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\", \"VERNO\", \"ACTKBN\", \"DELKBN\", \"KACD\","
                                  " \"ID\", \"NDTE\") VALUES (2, 1, 1, 0, 10, 1001, TO_TIMESTAMP('20240401','YYYYMMDD'))"));
        // Joins all summary rows in number order, so that the comparison at the end shows a
        // changed row as well as an added one.
        const QString before = scalar(QStringLiteral("SELECT STRING_AGG(CAST(\"D\" AS TEXT), '|' ORDER BY \"KNO\")"
                                                     " FROM \"KORU\".\"D_TAIYOU\" \"D\""));
        // Save names the reason as Duplicate, whereas Create only reports failure. Neither may
        // leave a trace in the table.
        if (save)
            QCOMPARE(SummaryStore::Save(*v, QStringLiteral("dr1")), SaveOutcome::Duplicate);
        else
            QVERIFY(!SummaryStore::Create(*v, QStringLiteral("dr1")));
        QCOMPARE(scalar(QStringLiteral("SELECT STRING_AGG(CAST(\"D\" AS TEXT), '|' ORDER BY \"KNO\")"
                                       " FROM \"KORU\".\"D_TAIYOU\" \"D\"")),
            before);
    }

    void createdVersionReadsBack()
    {
        // Number 7 belongs to a row that is deleted and not current, so a number search limited to
        // live rows would not arrive at 8.
        Summary(7, 1, QStringLiteral("\"ACTKBN\"=0,\"DELKBN\"=1"));
        SummaryVersion v;
        v.id = 1001;
        // The reason is padded with blanks on purpose: the stored one is expected without them.
        v.header = SummaryHeader{10, QDate(2024, 5, 1), QDate(2024, 5, 9), 0, 2, QStringLiteral("  発熱 "),
            {QStringLiteral("dr1"), QString(), QString(), QString(), QStringLiteral("dr2")}};
        QVERIFY(SummaryStore::Create(v, QStringLiteral("dr1")));
        QCOMPARE(v.kno, 8); // deleted rows count for the number
        SummaryNames names;
        const std::optional<SummaryVersion> stored = SummaryStore::Read(8, 1, &names);
        QVERIFY(stored);
        // The expectation starts from `v` as Create left it, including the number it filled in.
        // Just two values are replaced: the trimmed reason, and the row sum, which is taken from
        // the stored row. Any other difference between object and row fails the comparison.
        SummaryVersion expected = v;
        expected.header.nyuriyu = QStringLiteral("発熱");
        expected.rowSum = SummaryStore::RowSum(8, 1);
        QCOMPARE(*stored, expected);
        QCOMPARE(names.department, QStringLiteral("内科"));
        QCOMPARE(names.doctors[AttendingDoctor], QStringLiteral("医師一"));
        QCOMPARE(names.doctors[WritingDoctor], QStringLiteral("医師二"));
    }

    void nextVersionCopiesLinks()
    {
        Summary(1, 1, Marks(QStringLiteral("WSK")));
        // Procedure 3 has a removed link (RNO 1, DELKBN 1) and a live one (RNO 2), so the copy has
        // to decide by row and not by procedure.
        links(QStringLiteral("(1,1,5,1,'',''),(1,1,6,2,'a','b')"), QStringLiteral("(1,1,3,1,1),(1,1,3,2,0),(1,1,4,1,0)"));
        const std::optional<SummaryVersion> completed = SummaryStore::Read(1, 1);
        QVERIFY(SummaryStore::MakeNextVersion(1, 1, QStringLiteral("dc1")));
        // MakeNextVersion opens a transaction of its own on the shared connection and must have
        // ended it, or the next call that needs one would be refused.
        QVERIFY(!dmMAIN->inTransaction());

        const std::optional<SummaryVersion> next = SummaryStore::Read(1, 2);
        QVERIFY(next);
        QCOMPARE(next->header, completed->header);
        QCOMPARE(next->texts, completed->texts);
        // Header and texts carry over, but the marks start blank, so the new version can be edited
        // while the completed one keeps its marks and merely stops being current.
        QCOMPARE(next->marks, SummaryVersion().marks);
        QCOMPARE(next->actkbn, 1);
        QCOMPARE(SummaryStore::ReadState(1, 1)->actkbn, 0);
        QCOMPARE(SummaryStore::Read(1, 1)->marks, completed->marks);
        QCOMPARE(diagnosisLinks(2), QStringLiteral("5:1:: 6:2:a:b"));
        // The copied links keep their RNO: 3:2 stays 3:2 although 3:1 was left behind.
        QCOMPARE(procedureLinks(2), QStringLiteral("3:2:0 4:1:0"));

        // The superseded version gets no second successor.
        QVERIFY(!SummaryStore::MakeNextVersion(1, 1, QStringLiteral("dc1")));
        // Two rows in the table and no links for version 3 show that the refused call left nothing
        // half done.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"D_TAIYOU\"")), QStringLiteral("2"));
        QCOMPARE(diagnosisLinks(3), QString());
    }

    // Statements that need a transaction of their own refuse while another
    // is open, and leave everything as it was.
    void busyConnectionRefuses()
    {
        Summary(1, 1, Marks(QStringLiteral("WSK")));
        links(QStringLiteral("(1,1,5,1,'',''),(1,1,6,2,'','')"), QStringLiteral("(1,1,3,1,0)"));
        {
            // Holds a transaction open on the shared connection for this block. The checks after
            // the block then read outside it.
            TransactionGuard other;
            QVERIFY_THROWS_EXCEPTION(TransactionBusy, SummaryStore::MakeNextVersion(1, 1, QStringLiteral("dr1")));
            QVERIFY_THROWS_EXCEPTION(TransactionBusy, SummaryLinkStore::RaiseDiagnosis(SummaryLinkKey{1001, 1, 1}, 6));
            // The refused calls must not end the transaction they ran into, since it belongs to
            // someone else.
            QVERIFY(dmMAIN->inTransaction());
        }
        QCOMPARE(diagnosisLinks(1), QStringLiteral("5:1:: 6:2::"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"D_TAIYOU\"")), QStringLiteral("1"));
    }

    void documentGathersWholeSummary()
    {
        // The text has blanks on both sides, which the reader must keep. Marks W and S get
        // different users and K none, so a name put in the wrong place shows.
        Summary(1, 1,
            QStringLiteral("\"TANDR2\"='dr2',\"NYUKEIKA\"=' 経過 ',\"WFLG\"=1,\"WUSERID\"='dc1',"
                           "\"SFLG\"=1,\"SUSERID\"='dr2'"));
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_KANJA\" SET \"POSTCD\"='100-0001',\"ADR1\"='東京都',"
                                    "\"ADR2\"='千代田区',\"TEL\"='03-1111',\"KEITAI\"='090-2222' WHERE \"ID\" = 1001"));
        TestDb::Exec(
            QStringLiteral("INSERT INTO \"KORU\".\"M_HOSP\" (\"HOSPNO\",\"HOSPNM\",\"POSTCD\",\"HOSPADR\",\"TEL\",\"FAX\")"
                           " VALUES (1,' 中央病院 ','100-0002','東京都港区','03-3333','03-4444')"));
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"M_ALLERGY\" (\"ID\",\"RNO\",\"HKBN\",\"ADDDTE\",\"ALLEHIN\",\"HANNOU\",\"HJIKI\",\"KAFAMY\","
            "\"KAHOSP\",\"COMM\",\"DELKBN\") VALUES "
            "(1001,1,1,TO_TIMESTAMP('20240405','YYYYMMDD'),'ペニシリン','発疹','20230500',1,0,'要注意',0),"
            "(1001,2,2,TO_TIMESTAMP('20240411','YYYYMMDD'),'退院後','','',0,0,'',0)"));
        // Both devices have the same date, so only DELKBN can account for the second one being
        // left out.
        TestDb::Exec(
            QStringLiteral("INSERT INTO \"KORU\".\"M_DEVICE\" (\"ID\",\"RNO\",\"ADDDTE\",\"DEVICE\",\"COMM\",\"DELKBN\") VALUES "
                           "(1001,1,TO_TIMESTAMP('20240403','YYYYMMDD'),'ペースメーカー','右胸',0),"
                           "(1001,2,TO_TIMESTAMP('20240403','YYYYMMDD'),'外した','',1)"));
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_NMAIN\" (\"BKNO\",\"BYONM\",\"ICD102013\") VALUES "
                                    "('B001','肺炎','J189')"));
        disease(1, 1, 0, QStringLiteral("肺炎"), QStringLiteral("B001"));
        disease(2, 1, 1, QStringLiteral("削除された病名"));
        // The four staff IDs cover different cases: two doctors, "drold", who still has a name to
        // show, and "gone", for whom no name is found and only the ID remains.
        operation(1, QStringLiteral("胃切除術"), QStringLiteral("dr1,dr2,drold,gone"));
        // The operation itself is not deleted; only its link, inserted next, has DELKBN 1. The
        // disease above is the opposite case, deleted itself but still linked.
        operation(2, QStringLiteral("外した処置"), QStringLiteral("dr1,,,"));
        links(QStringLiteral("(1,1,1,1,'a',''),(1,1,2,2,'','')"), QStringLiteral("(1,1,1,1,0),(1,1,2,1,1)"));

        const std::optional<SummaryDocument> d = SummaryDocumentReader::Read(1, 1);
        QVERIFY(d);
        QCOMPARE(d->version, *SummaryStore::Read(1, 1));
        QCOMPARE(d->version.texts.nyukeika, QStringLiteral(" 経過 "));
        QCOMPARE(d->names.department, QStringLiteral("内科"));
        // Doctors keep their positions and an unset one gives an empty name. 'dr2' in TANDR2
        // appears at index 2, not moved up to index 1.
        QCOMPARE(d->names.doctors,
            (std::array<QString, 5>{
                QStringLiteral("医師一"), QString(), QStringLiteral("医師二"), QString(), QStringLiteral("医師一")}));
        QCOMPARE(d->names.markUsers, (std::array<QString, 3>{QStringLiteral("事務一"), QStringLiteral("医師二"), QString()}));
        QCOMPARE(d->patient.name, QStringLiteral("山田 花子"));
        QCOMPARE(d->patient.sex, 1);
        QCOMPARE(d->patient.birth, QDate(1950, 3, 1));
        QCOMPARE((QStringList{d->patient.post, d->patient.adr1, d->patient.adr2, d->patient.tel, d->patient.keitai}),
            (QStringList{"100-0001", "東京都", "千代田区", "03-1111", "090-2222"}));
        // Allergies registered after the discharge day are not the summary's.
        QCOMPARE(d->aryAlle.size(), 1);
        const TrecAlle& a = d->aryAlle.first();
        QCOMPARE((QStringList{a.ALLEHIN, a.HANNOU, a.HJIKI, a.COMM}), (QStringList{"ペニシリン", "発疹", "20230500", "要注意"}));
        // Two flags in one comparison: KAFAMY 1 and KAHOSP 0 give 10, while swapped values would
        // give 1.
        QCOMPARE(a.KAFAMY * 10 + a.KAHOSP, 10);
        QCOMPARE(d->aryDevi.size(), 1);
        QCOMPARE(d->aryDevi.first().DEVICE, QStringLiteral("ペースメーカー"));
        QCOMPARE(d->aryDevi.first().ADDDTE, QDate(2024, 4, 3));
        // A diagnosis whose disease was deleted is left out.
        QCOMPARE(d->aryByo.size(), 1);
        const TrecByo& b = d->aryByo.first();
        QCOMPARE(
            (QStringList{b.SNO1, b.BYONM, b.BKNO, b.ICD102013, b.HJIKI}), (QStringList{"a", "肺炎", "B001", "J189", "20240300"}));
        QCOMPARE(b.ENDDTE, QDate(2024, 4, 9));
        // Same packing as for the allergy: DISTKBN 1 and TENKI 1 give 11.
        QCOMPARE(b.DISTKBN * 10 + b.TENKI, 11);
        // A removed procedure link is left out; the staff come with IDs and names.
        QCOMPARE(d->aryOpe.size(), 1);
        const TrecOpe& o = d->aryOpe.first();
        QCOMPARE((QStringList{o.OPENM, o.KCODE, o.OPEDR1, o.OPEDR1NM, o.OPEDR2NM, o.JYO1, o.JYO1NM, o.JYO2, o.JYO2NM}),
            (QStringList{"胃切除術", "K1", "dr1", "医師一", "医師二", "drold", "旧医師", "gone", ""}));
        // The hospital name was stored with a blank on each side and comes back trimmed, unlike
        // the summary texts.
        QCOMPARE(d->facility.name, QStringLiteral("中央病院"));
        QCOMPARE(d->facility.fax, QStringLiteral("03-4444"));
    }
};

// Supplies main(), which creates the application object and runs the slots. The class is declared
// in this source, so its moc output has to be included below it.
QTEST_MAIN(TestSummaryStore)
#include "test_summary_store.moc"
