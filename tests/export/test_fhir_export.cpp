// The FHIR discharge-summary export: the document checked by the shared
// validator (R4 schema, base rules, the JP profiles' invariants), what goes
// into it, what is refused, the hospital window's institution code, the main
// window's menu item, the export window and KoruExportCli.
#include "../summary/fixtures.h"
#include "../summary/windows.h"
#include "FhirSummary.h"
#include "FrmMntHospU.h"
#include "FrmOutFhirU.h"
#include "HospitalMaster.h"
#include "KoruWidgets.h"
#include "TestDb.h"
#include "UntDM.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace SummaryFixture;

// Checks the discharge-summary export from three sides: calls to FhirSummary::Export in this
// process, the Qt windows, and the console program started as a child process. A shared hospital
// fixture is written to the test database before each test or data row, and a test then changes a
// few rows, exports, and reads the resulting JSON through small lookup helpers. The same fixture
// values are expected again in the assertions, so a change to one usually needs a change to the
// other. Whole documents also go through an external validator script, which must be found through
// an environment variable before the tests start. Tests run in this process share one login
// session and its hospital zone, so a test that changes the zone has to put it back.
Q_DECLARE_METATYPE(FhirPayer)

namespace {
// Read in the 2-1-7 split that the hospital window's message describes, this is 13, 1 and 2345678.
// The "kind 4" row of the hospital window test differs from it only in the third digit.
const QString kCode = QStringLiteral("1312345678");
// Stored as STR1 of M_SYSTEM code 22 by hospital(), and expected back as the system of the
// procedure's coding.
const QString kKCodeSystem = QStringLiteral("https://www.koru-hospital.example.jp/fhir/CodeSystem/kcode");
// The false selects insurance rather than a public payer. The value holds insurer, symbol, number
// and branch, parted by colons. The symbol is in full-width digits, and documentContent() expects
// the whole value unchanged in the patient's identifier.
const FhirPayer kInsurance{false, QStringLiteral("06139999:１２３:4567:01")};

// Summary 1/1 of patient 1001, completed, with every section filled: three
// diagnoses (#1, a suspected #2a and a free-text #2b-1), an operation by two
// doctors, an allergy, a device, texts with markup characters and line
// breaks. Summary 2/1 is written but not completed.
void hospital()
{
    // Must run first: the UPDATEs of M_USER and M_KANJA below change rows that nothing in this
    // function inserts, and an UPDATE that matches no row does nothing without an error.
    Base();
    // The rows inserted below have fixed keys, and tests delete or change rows in several of these
    // tables. Emptying them lets each test start from the same state.
    TestDb::Truncate({QStringLiteral("M_NMAIN"), QStringLiteral("D_KANBYO"), QStringLiteral("D_KANOPE"),
        QStringLiteral("M_ALLERGY"), QStringLiteral("M_DEVICE"), QStringLiteral("M_HOSP"), QStringLiteral("M_SYSTEM")});
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_HOSP\" (\"HOSPNO\",\"HOSPNM\",\"POSTCD\",\"HOSPADR\",\"TEL\",\"FAX\")"
                                " VALUES (1,'コル総合病院','100-0001','東京都千代田区千代田1-1','03-1111-2222','03-1111-3333')"));
    // Code 20 is the institution code and 22 the K code system. Code 21, the time zone, is left
    // out on purpose of the window test, which expects Asia/Tokyo to be shown when no such row
    // exists.
    TestDb::Exec(
        QStringLiteral("INSERT INTO \"KORU\".\"M_SYSTEM\" (\"CODE\",\"STR1\",\"STR2\") VALUES (20,'%1','保険医療機関コード'),"
                       "(22,'%2','手術Kコード体系URI')")
            .arg(kCode, kKCodeSystem));
    // The blank is what lets the export split the kana into family イシ and given イチ, unlike the
    // doctor's written name, which has none.
    TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_USER\" SET \"USERKANA\"='イシ イチ' WHERE \"USERID\" = 'dr1'"));
    // Both names hold a full-width blank. Without one the export refuses the patient, and
    // documentContent() expects it as an ordinary blank in the name's text.
    TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_KANJA\" SET \"KNJNAME\"='山田　花子',\"KNJKANA\"='ヤマダ　ハナコ',"
                                "\"POSTCD\"='150-0001',\"ADR1\"='東京都渋谷区神宮前1-2-3',\"ADR2\"='コルハイツ101',"
                                "\"TEL\"='03-9999-0000' WHERE \"ID\" = 1001"));
    // The E'' strings make PostgreSQL turn the backslash sequences into real line breaks. Both CR
    // LF and a lone LF occur, so both have to end up as one break in the narratives. The K in the
    // marks is what makes this summary completed.
    Summary(1, 1,
        QStringLiteral("\"TANDR1\"='dr2',\"NYURIYU\"='発熱と<咳>',"
                       "\"NYUBEFKEIKA\"=E'3日前から発熱\\r\\n市販薬で改善せず',"
                       "\"NYUKEIKA\"=E'抗菌薬 & 輸液で加療\\r\\n<b>軽快</b>',\"TAIJOUHO\"='独歩で退院',"
                       "\"TAIYAKU\"=E'アモキシシリン 250mg\\n3回/日',\"TAIHOU\"='外来で経過観察',")
            + Marks(QStringLiteral("WSK")));
    // No K mark here, so this one cannot be exported. It also gets no diagnoses, which the menu
    // test relies on: once K is set, the only item the refusal names is 退院時診断.
    Summary(2, 1, QStringLiteral("\"NDTE\"=TO_TIMESTAMP('20240501','YYYYMMDD'),") + Marks(QStringLiteral("WS")));
    // One ICD code is stored with a dot and one without, since C16.9 must go out as C169. The
    // pneumonia has a second code, J17, which adds a further coding to its Condition.
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_NMAIN\" (\"BKNO\",\"BYONM\",\"ICD102013\",\"ICD102013H\") VALUES "
                                "('20050001','胃癌','C16.9',''),('20050002','肺炎','J189','J17')"));
    // The dates cover the partial cases: 20240300 has no day and becomes 2024-03, 00000000 gives
    // no onset at all, and the timestamp 1899-12-30 stands for no date. DISTKBN 1 marks the
    // suspected disease, and the empty BKNO makes the third one free text.
    TestDb::Exec(QStringLiteral(
        "INSERT INTO \"KORU\".\"D_KANBYO\" (\"ID\",\"BNO\",\"RNO\",\"ADDDTE\",\"BKNO\",\"BYONM\",\"DISTKBN\",\"HJIKI\","
        "\"ENDDTE\",\"TENKI\",\"BIKO\",\"DELKBN\") VALUES "
        "(1001,1,1,TO_TIMESTAMP('20240401','YYYYMMDD'),'20050001','胃癌',0,'20240300',"
        "TO_TIMESTAMP('18991230','YYYYMMDD'),1,'',0),"
        "(1001,2,1,TO_TIMESTAMP('20240402','YYYYMMDD'),'20050002','肺炎',1,'00000000',"
        "TO_TIMESTAMP('20240409','YYYYMMDD'),1,'',0),"
        "(1001,3,1,TO_TIMESTAMP('20240402','YYYYMMDD'),'','右足の痛み & しびれ',0,'20231015',"
        "TO_TIMESTAMP('18991230','YYYYMMDD'),0,'経過観察',0)"));
    // Inserted as diseases 3, 1, 2, so the expected order #1, #2a, #2b-1 cannot come from the
    // order of insertion. The label is put together from the last three columns: 2, b and -1 give
    // #2b-1.
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIBYO\" (\"KNO\",\"VERNO\",\"BNO\",\"SNO\",\"SNO1\",\"SNO2\") VALUES "
                                "(1,1,3,2,'b','-1'),(1,1,1,1,'',''),(1,1,2,2,'a','')"));
    // OPEDR1 and JYO1 become the two performers of the Procedure. The K code contains a blank,
    // which must survive the export.
    TestDb::Exec(QStringLiteral(
        "INSERT INTO \"KORU\".\"D_KANOPE\" (\"ID\",\"ONO\",\"RNO\",\"OPEDTE\",\"OPENM\",\"KCODE\",\"OPEDR1\",\"JYO1\","
        "\"COMM\",\"DELKBN\") VALUES (1001,1,1,TO_TIMESTAMP('20240403','YYYYMMDD'),'腹腔鏡下胃切除術','K655-2 1',"
        "'dr1','dr2','',0)"));
    // Ties the operation to version 1 of summary 1. The D_KANOPE row itself carries only the
    // patient's ID, not a summary number.
    TestDb::Exec(
        QStringLiteral("INSERT INTO \"KORU\".\"D_TAIOPE\" (\"KNO\",\"VERNO\",\"ONO\",\"RNO\",\"DELKBN\") VALUES (1,1,1,1,0)"));
    // KAHOSP is 1 here. In the allergies test this flag is what separates a confirmed from an
    // unconfirmed substance when HKBN is 1.
    TestDb::Exec(QStringLiteral(
        "INSERT INTO \"KORU\".\"M_ALLERGY\" (\"ID\",\"RNO\",\"HKBN\",\"ADDDTE\",\"ALLEHIN\",\"HANNOU\",\"HJIKI\",\"KAFAMY\","
        "\"KAHOSP\",\"COMM\",\"DELKBN\") VALUES (1001,1,1,TO_TIMESTAMP('20240301','YYYYMMDD'),'ペニシリン','発疹',"
        "'20100000',1,1,'',0)"));
    // One row, from which the export makes two resources: a Device and a DeviceUseStatement.
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_DEVICE\" (\"ID\",\"RNO\",\"ADDDTE\",\"DEVICE\",\"COMM\",\"DELKBN\") "
                                "VALUES (1001,1,TO_TIMESTAMP('20240302','YYYYMMDD'),'ペースメーカー','2019年植込み',0)"));
}

// Exports and parses in one step for tests that look only at content. The defaults are the
// completed summary and the insurance payer.
QJsonObject exported(int kno = 1, int verno = 1, const FhirPayer& payer = kInsurance)
{
    // A refusal is only logged here, so that the comparison which then fails in the caller has its
    // cause in the test log.
    const FhirSummary::Outcome out = FhirSummary::Export(kno, verno, payer);
    if (!out.refusal.isEmpty())
        qWarning("refused: %s", qPrintable(out.refusal));
    // The JSON of a refused export is empty, which parses to a null document and so yields an
    // empty object. Callers then see missing values.
    return QJsonDocument::fromJson(out.json).object();
}

// With the variable unset the path starts at /fhir, and initTestCase() stops the run unless a file
// exists there.
QString validator() { return qEnvironmentVariable("KORU_SHARED_DIR") + QStringLiteral("/fhir/validate/validate.sh"); }

// Runs the shared validator on the document; its report when it fails.
QString validationFailure(const QByteArray& json)
{
    // The directory is deleted when the function returns, so the validator has to finish before
    // that.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bundle.json"));
    QFile f(path);
    // The number of bytes is compared too, so a partly written bundle is not passed on to the
    // validator as if it were the export's fault.
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size())
        return QStringLiteral("cannot write the bundle");
    // Closing flushes Qt's write buffer. Without it the child process could read a cut-off file.
    f.close();
    QProcess p;
    // Puts the validator's error output into the same stream, so that the one readAll() below
    // collects the complete report.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // If bash cannot be started, waitForFinished() below returns false as well, so that case is
    // reported as not finished.
    p.start(QStringLiteral("bash"), {validator(), path});
    // The first run installs the validator's npm packages.
    if (!p.waitForFinished(900000))
        return QStringLiteral("validator did not finish");
    const QString report = QString::fromUtf8(p.readAll());
    // The exit status is tested first because the exit code means nothing after a crash.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString() : report;
}

struct CliRun {
    // Stays -1 when the program does not start or runs out of time. The tests expect 0, 1 or 2, so
    // such a run cannot match.
    int exitCode = -1;
    QString err;
    QByteArray file; // empty when none was written
};

// Runs KoruExportCli as the clients' user, in the machine zone `tz` (empty:
// the test's own).
CliRun runCli(QStringList args, const QString& tz = QString())
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.json"));
    // The argument lists are built before the temporary directory exists, so they carry
    // placeholders that are filled in here. The list is passed by value, and the caller's copy
    // keeps its placeholders for the next run.
    args.replaceInStrings(QStringLiteral("{dsn}"), TestDb::Dsn());
    args.replaceInStrings(QStringLiteral("{out}"), out);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in the child's environment, while the user name is added as an argument
    // below.
    env.insert(QStringLiteral("KORU_DB_PASSWORD"), TestDb::AppPassword());
    // Set for the child process alone, so the zone of the test process does not change.
    if (!tz.isEmpty())
        env.insert(QStringLiteral("TZ"), tz);
    QProcess p;
    p.setProcessEnvironment(env);
    // The user option is appended to every argument list, also to those that test a usage error.
    p.start(QStringLiteral(KORU_EXPORT_CLI), args + QStringList{QStringLiteral("--db-user"), TestDb::AppUser()});
    CliRun run;
    // After a minute the defaults are returned, and the QProcess destructor kills a child that is
    // still running.
    if (!p.waitForFinished(60000))
        return run;
    run.exitCode = p.exitCode();
    run.err = QString::fromUtf8(p.readAllStandardError());
    QFile f(out);
    // Not being able to open the file is the normal result of a refused export. The field then
    // stays empty, and the tests read that as nothing written.
    if (f.open(QIODevice::ReadOnly))
        run.file = f.readAll();
    return run;
}

// A summary number without a version asks for the current version. The deleted-diagnosis test and
// the time zone test both reuse this list.
const QStringList kExportSummary1{"--dsn", "{dsn}", "--summary", "1", "--insurance", "06139999:123:4567:01", "-o", "{out}"};

// Keeps the order of the bundle, which the checks by position rely on. Callers use value(0), which
// gives an empty object when there is no such resource instead of reading past the end.
QVector<QJsonObject> resources(const QJsonObject& bundle, const QString& type)
{
    QVector<QJsonObject> out;
    for (const QJsonValue e : bundle[QStringLiteral("entry")].toArray())
        if (e[QStringLiteral("resource")][QStringLiteral("resourceType")].toString() == type)
            out << e[QStringLiteral("resource")].toObject();
    return out;
}

QJsonObject section(const QJsonObject& bundle, const QString& code)
{
    // Relies on the Composition being the first entry. The coded sections sit one level down,
    // inside the Composition's first section, so a search in the outer list would not find them.
    const QJsonObject composition = bundle[QStringLiteral("entry")][0][QStringLiteral("resource")].toObject();
    for (const QJsonValue s : composition[QStringLiteral("section")][0][QStringLiteral("section")].toArray())
        if (s[QStringLiteral("code")][QStringLiteral("coding")][0][QStringLiteral("code")].toString() == code)
            return s.toObject();
    // An unknown code gives an empty object, whose reason and text lookups come out empty or as a
    // failed parse.
    return {};
}

// The plain text of an XHTML narrative, line breaks as "\n"; "<not XML>"
// when it does not parse.
QString narrativeText(const QJsonObject& s)
{
    // Parsing resolves the entities, so &amp; comes back as & and the result can be compared with
    // the text as it was typed.
    QXmlStreamReader xml(s[QStringLiteral("text")][QStringLiteral("div")].toString());
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement() && xml.name() == QLatin1String("br"))
            text += u'\n';
        else if (xml.isStartElement() && xml.name() == QLatin1String("p") && !text.isEmpty())
            text += u'|';
    }
    // A parse error also ends the loop above, so it has to be told apart here from a normal end.
    return xml.hasError() ? QStringLiteral("<not XML>") : text;
}

// Returns the first code of the given system, so a second ICD code such as J17 is not seen and
// must be checked by the number of codings. No match gives an empty string, which is what the
// free-text diagnosis expects for ICD.
QString codingCode(const QJsonObject& codeable, const QString& system)
{
    for (const QJsonValue c : codeable[QStringLiteral("coding")].toArray())
        if (c[QStringLiteral("system")].toString() == system)
            return c[QStringLiteral("code")].toString();
    return QString();
}

// Empty when the section has no such element, which is the expected result for sections that do
// have content.
QString emptyReason(const QJsonObject& s)
{
    return s[QStringLiteral("emptyReason")][QStringLiteral("coding")][0][QStringLiteral("code")].toString();
}
}

// Qt Test calls init() before each data row as well as before each plain test. Every row therefore
// starts from a fresh fixture, whatever SQL the row before it ran.
class TestFhirExport : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes Qt Test skip all the tests, so a missing validator is reported once
    // with its path.
    void initTestCase()
    {
        TestDb::Init();
        QVERIFY2(QFile::exists(validator()), qPrintable(QStringLiteral("no validator at ") + validator()));
    }

    void init()
    {
        // The tests act as dr1, who is also a doctor of the operation in the fixture.
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"));
        hospital();
    }

    void fullSummaryPassesTheValidator()
    {
        const FhirSummary::Outcome out = FhirSummary::Export(1, 1, kInsurance);
        // Compared before validating, so that a refused export fails with its own text and not
        // with the validator's complaint about an empty file.
        QCOMPARE(out.refusal, QString());
        const QString failure = validationFailure(out.json);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void documentContent()
    {
        const QJsonObject b = exported();
        const QJsonArray entries = b[QStringLiteral("entry")].toArray();
        QCOMPARE(
            entries[0][QStringLiteral("resource")][QStringLiteral("resourceType")].toString(), QStringLiteral("Composition"));
        // Three parts joined by carets: institution code, year, and DS- with a ten-digit number.
        // The same number is the proposed file name, 0000001001.json.
        QCOMPARE(
            b[QStringLiteral("identifier")][QStringLiteral("value")].toString(), kCode + QStringLiteral("^2024^DS-0000001001"));

        const QJsonObject patient = resources(b, QStringLiteral("Patient")).value(0);
        // The payer's identifier is the second one of the patient. The tests for the public payer
        // and the export window read it at the same index.
        QCOMPARE(patient[QStringLiteral("identifier")][1][QStringLiteral("value")].toString(), kInsurance.value);
        // The full-width blank of the stored name becomes an ordinary one. The export window, by
        // contrast, shows the name as stored.
        QCOMPARE(patient[QStringLiteral("name")][0][QStringLiteral("text")].toString(), QStringLiteral("山田 花子"));
        QCOMPARE(patient[QStringLiteral("name")][1][QStringLiteral("family")].toString(), QStringLiteral("ヤマダ"));

        // One Condition per diagnosis in "#" order: codes from the disease
        // master, the ICD-10 code without its dot, the free-text name as
        // 99999999, the suspected one unconfirmed, only #1 principal.
        const QVector<QJsonObject> conditions = resources(b, QStringLiteral("Condition"));
        // A failed QCOMPARE leaves the function, so the loop below does not index past a shorter
        // list.
        QCOMPARE(conditions.size(), 3);
        const QString medis = QStringLiteral("http://medis.or.jp/CodeSystem/master-disease-keyNumber");
        const QString icd = QStringLiteral("http://jpfhir.jp/fhir/core/mhlw/CodeSystem/ICD10-2013-full");
        const QStringList names{QStringLiteral("胃癌"), QStringLiteral("肺炎"), QStringLiteral("右足の痛み & しびれ")};
        const QStringList keys{QStringLiteral("20050001"), QStringLiteral("20050002"), QStringLiteral("99999999")};
        const QStringList icds{QStringLiteral("C169"), QStringLiteral("J189"), QString()};
        const QStringList verification{QStringLiteral("confirmed"), QStringLiteral("unconfirmed"), QStringLiteral("confirmed")};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject c = conditions[i];
            QCOMPARE(c[QStringLiteral("code")][QStringLiteral("text")].toString(), names[i]);
            QCOMPARE(codingCode(c[QStringLiteral("code")].toObject(), medis), keys[i]);
            QCOMPARE(codingCode(c[QStringLiteral("code")].toObject(), icd), icds[i]);
            QCOMPARE(c[QStringLiteral("verificationStatus")][QStringLiteral("coding")][0][QStringLiteral("code")].toString(),
                verification[i]);
            // Of the three, only the principal diagnosis carries an extension.
            QCOMPARE(c.contains(QStringLiteral("extension")), i == 0);
        }
        // The disease master's key makes the first coding, and the two ICD codes make the other
        // two. codingCode() above would not notice a lost J17.
        QCOMPARE(conditions[1][QStringLiteral("code")][QStringLiteral("coding")].toArray().size(), 3); // J189 and J17
        // Stored as 20240300. The day 00 is unknown and is dropped, not turned into the first of
        // the month.
        QCOMPARE(conditions[0][QStringLiteral("onsetDateTime")].toString(), QStringLiteral("2024-03"));
        QVERIFY(!conditions[1].contains(QStringLiteral("onsetDateTime")));
        QCOMPARE(conditions[1][QStringLiteral("abatementDateTime")].toString(), QStringLiteral("2024-04-09"));
        // The line breaks come from the narrative's markup, and the suspected diagnosis is marked
        // （疑い） behind its name. In the Condition itself the same fact is the verification status,
        // and the name stays plain.
        QCOMPARE(narrativeText(section(b, QStringLiteral("344"))),
            QStringLiteral("#1 胃癌\n#2a 肺炎（疑い）\n#2b-1 右足の痛み & しびれ"));

        const QJsonObject encounter = resources(b, QStringLiteral("Encounter")).value(0);
        QCOMPARE(encounter[QStringLiteral("period")][QStringLiteral("end")].toString(), QStringLiteral("2024-04-10"));
        // The suspected diagnosis is linked to the stay too.
        QCOMPARE(encounter[QStringLiteral("diagnosis")].toArray().size(), 3);
        // This is a plain JSON string, so the angle brackets stay as typed. Escaping belongs only
        // in the XHTML narratives.
        QCOMPARE(encounter[QStringLiteral("reasonCode")][0][QStringLiteral("text")].toString(), QStringLiteral("発熱と<咳>"));

        const QJsonObject procedure = resources(b, QStringLiteral("Procedure")).value(0);
        QCOMPARE(procedure[QStringLiteral("code")][QStringLiteral("text")].toString(), QStringLiteral("腹腔鏡下胃切除術"));
        QCOMPARE(procedure[QStringLiteral("code")][QStringLiteral("coding")][0][QStringLiteral("code")].toString(),
            QStringLiteral("K655-2 1"));
        QCOMPARE(
            procedure[QStringLiteral("code")][QStringLiteral("coding")][0][QStringLiteral("system")].toString(), kKCodeSystem);
        // One performer for OPEDR1 and one for JYO1.
        QCOMPARE(procedure[QStringLiteral("performer")].toArray().size(), 2);
        QCOMPARE(resources(b, QStringLiteral("Practitioner")).size(), 2); // dr1 and dr2, once each
        // A staff name without a blank goes as its text, not as a family name;
        // the kana name of the user record is there too.
        const QJsonArray dr1 = resources(b, QStringLiteral("Practitioner")).value(0)[QStringLiteral("name")].toArray();
        QCOMPARE(dr1.size(), 2);
        QCOMPARE(dr1[0][QStringLiteral("text")].toString(), QStringLiteral("医師一"));
        QVERIFY(!dr1[0].toObject().contains(QStringLiteral("family")));
        // SYL marks a name as written in syllables, here the kana.
        QCOMPARE(dr1[1][QStringLiteral("extension")][0][QStringLiteral("valueCode")].toString(), QStringLiteral("SYL"));
        QCOMPARE(dr1[1][QStringLiteral("family")].toString(), QStringLiteral("イシ"));
        QCOMPARE(dr1[1][QStringLiteral("given")][0].toString(), QStringLiteral("イチ"));
        QCOMPARE(resources(b, QStringLiteral("AllergyIntolerance")).size(), 1);
        QCOMPARE(resources(b, QStringLiteral("Device")).size(), 1);
        QCOMPARE(resources(b, QStringLiteral("DeviceUseStatement")).size(), 1);

        // Narratives: markup characters escaped, line breaks kept, a missing
        // text says so with the reason.
        QCOMPARE(narrativeText(section(b, QStringLiteral("333"))), QStringLiteral("抗菌薬 & 輸液で加療\n<b>軽快</b>"));
        // The parsed text cannot show how the characters were written, so the raw markup is
        // checked as well. The stored CR LF must become a single <br/>, and <b> must arrive as
        // text, not as an element.
        QVERIFY(section(b, QStringLiteral("333"))[QStringLiteral("text")][QStringLiteral("div")].toString().contains(
            QStringLiteral("&amp; 輸液で加療<br/>&lt;b&gt;軽快&lt;/b&gt;")));
        QCOMPARE(narrativeText(section(b, QStringLiteral("352"))), QStringLiteral("発熱と<咳>"));
        QCOMPARE(narrativeText(section(b, QStringLiteral("444"))), QStringLiteral("アモキシシリン 250mg\n3回/日"));
        QCOMPARE(narrativeText(section(b, QStringLiteral("614"))), QStringLiteral("独歩で退院"));
        // Nothing was entered for this section, so it must carry a reason in place of content.
        QCOMPARE(emptyReason(section(b, QStringLiteral("342"))), QStringLiteral("unavailable"));
        // The course goes out a second time as a base64 attachment. That copy is the original
        // text: it keeps CR LF and has no XML escaping, unlike section 333.
        const QString course = QString::fromUtf8(QByteArray::fromBase64(
            resources(b, QStringLiteral("DocumentReference"))
                .value(0)[QStringLiteral("content")][0][QStringLiteral("attachment")][QStringLiteral("data")]
                .toString()
                .toLatin1()));
        QCOMPARE(course, QStringLiteral("抗菌薬 & 輸液で加療\r\n<b>軽快</b>"));
    }

    void identifiersStablePerVersion()
    {
        const QJsonObject first = exported();
        const QJsonObject second = exported();
        // The document's identifiers are derived from the summary and must not change from one
        // export to the next.
        QCOMPARE(second[QStringLiteral("identifier")], first[QStringLiteral("identifier")]);
        const auto composition = [](const QJsonObject& b) {
            return b[QStringLiteral("entry")][0][QStringLiteral("resource")][QStringLiteral("identifier")].toObject();
        };
        QCOMPARE(composition(second), composition(first));
        QStringList urls;
        // The URLs of both exports go into one list, so the checks below cover repeats within a
        // document and between the two.
        for (const QJsonObject& b : {first, second})
            for (const QJsonValue e : b[QStringLiteral("entry")].toArray())
                urls << e[QStringLiteral("fullUrl")].toString();
        static const QRegularExpression uuid(
            QStringLiteral("^urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        for (const QString& u : urls)
            QVERIFY2(uuid.match(u).hasMatch(), qPrintable(u));
        // A set drops duplicates. If one URL occurred twice, the set would be smaller than the
        // list.
        QCOMPARE(QSet<QString>(urls.begin(), urls.end()).size(), urls.size());
    }

    void allergies_data()
    {
        // Values in the order ID, RNO, HKBN, ALLEHIN, HANNOU, DELKBN. In these rows HKBN is 0 for
        // なし, 1 for present and 2 for 不詳.
        QTest::addColumn<QString>("rows"); // M_ALLERGY after the fixture's row is removed
        QTest::addColumn<int>("resources");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("verification"); // of each resource
        QTest::addColumn<QStringList>("substances"); // of each resource: substance/reaction
        // No row at all differs from a row saying なし: the first gives notasked, the second
        // nilknown.
        QTest::newRow("none recorded") << QString() << 0 << "notasked"
                                       << "記録なし" << QStringList() << QStringList();
        QTest::newRow("なし") << "(1001,2,0,'','',0)" << 0 << "nilknown"
                              << "なし" << QStringList() << QStringList();
        QTest::newRow("不詳") << "(1001,2,2,'','',0)" << 0 << "unavailable"
                              << "不詳" << QStringList() << QStringList();
        // The third substance has DELKBN 1 and must not appear in the resources or the text. Only
        // 卵 gets KAHOSP 1 in the test below, so そば stays unconfirmed.
        QTest::newRow("two present, one deleted")
            << "(1001,2,1,'卵','',0),(1001,3,1,'そば','',0),(1001,4,1,'古い','',1)" << 2 << ""
            << "卵\nそば" << QStringList{"confirmed", "unconfirmed"} << QStringList{"卵/", "そば/"};
        // A substance recorded as 不詳 is sent, not confirmed, with its reaction.
        QTest::newRow("不詳 substance") << "(1001,2,2,'造影剤','蕁麻疹の疑い',0)" << 1 << ""
                                        << "造影剤：蕁麻疹の疑い（不詳）" << QStringList{"unconfirmed"}
                                        << QStringList{"造影剤/蕁麻疹の疑い"};
        // The last row is 不詳 without a substance. It gives the reason unavailable when it stands
        // alone, but beside named substances it adds nothing.
        QTest::newRow("present and 不詳 substances")
            << "(1001,2,1,'卵','',0),(1001,3,2,'造影剤','',0),(1001,4,2,'','',0)" << 2 << ""
            << "卵\n造影剤（不詳）" << QStringList{"confirmed", "unconfirmed"} << QStringList{"卵/", "造影剤/"};
    }
    void allergies()
    {
        QFETCH(QString, rows);
        TestDb::Truncate({QStringLiteral("M_ALLERGY")});
        if (!rows.isEmpty()) {
            TestDb::Exec(
                QStringLiteral("INSERT INTO \"KORU\".\"M_ALLERGY\" (\"ID\",\"RNO\",\"HKBN\",\"ALLEHIN\",\"HANNOU\",\"DELKBN\") "
                               "VALUES ")
                + rows);
            // 造影剤 gets the flag as well, yet its rows expect unconfirmed, so the flag does not
            // override an HKBN of 2.
            TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_ALLERGY\" SET \"KAHOSP\" = 1 WHERE \"ALLEHIN\" IN ('卵','造影剤')"));
            // Gives each row its own date, rising with RNO: row 2 becomes 3 March 2024 and row 3
            // becomes 4 March.
            TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_ALLERGY\" SET \"ADDDTE\" = "
                                        "TO_TIMESTAMP('20240301','YYYYMMDD') + \"RNO\" * INTERVAL '1 day'"));
        }
        const FhirSummary::Outcome out = FhirSummary::Export(1, 1, kInsurance);
        const QJsonObject b = QJsonDocument::fromJson(out.json).object();
        // The cast is needed because QTEST compares values of the same type, and the column was
        // declared as int.
        QTEST(int(resources(b, QStringLiteral("AllergyIntolerance")).size()), "resources");
        QTEST(emptyReason(section(b, QStringLiteral("510"))), "reason");
        QTEST(narrativeText(section(b, QStringLiteral("510"))), "text");
        QStringList verification;
        for (const QJsonObject& a : resources(b, QStringLiteral("AllergyIntolerance")))
            verification
                << a[QStringLiteral("verificationStatus")][QStringLiteral("coding")][0][QStringLiteral("code")].toString();
        QTEST(verification, "verification");
        QStringList substances;
        // Substance and reaction are joined by a slash, so a substance without a reaction ends in
        // one, as in "卵/".
        for (const QJsonObject& a : resources(b, QStringLiteral("AllergyIntolerance")))
            substances << a[QStringLiteral("code")][QStringLiteral("text")].toString() + QLatin1Char('/')
                    + a[QStringLiteral("reaction")][0][QStringLiteral("manifestation")][0][QStringLiteral("text")].toString();
        QTEST(substances, "substances");
        // Run for each row, because the sections without resources have to satisfy the schema and
        // the profiles too.
        const QString failure = validationFailure(out.json);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<FhirPayer>("payer");
        QTest::addColumn<QStringList>("expected"); // lines the refusal holds
        // The %1 takes the assignments. The condition on KNO leaves summary 2 alone.
        const QString summary = QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET %1 WHERE \"KNO\" = 1");
        QTest::newRow("not completed") << summary.arg(QStringLiteral("\"KFLG\"=0")) << kInsurance
                                       << QStringList{"完成確認済の退院サマリーではないため出力できません。"};
        QTest::newRow("superseded") << summary.arg(QStringLiteral("\"ACTKBN\"=0")) << kInsurance
                                    << QStringList{"削除済または旧バージョンの退院サマリーは出力できません。"};
        QTest::newRow("no discharge date") << summary.arg(QStringLiteral("\"TDTE\"=TO_TIMESTAMP('18991230','YYYYMMDD')"))
                                           << kInsurance << QStringList{"次の項目がないため出力できません。", "退院日"};
        QTest::newRow("no discharge diagnosis") << QStringLiteral("DELETE FROM \"KORU\".\"D_TAIBYO\"") << kInsurance
                                                << QStringList{"次の項目がないため出力できません。", "退院時診断"};
        // Here all diseases are deleted, so no diagnosis is left and the export is refused. When
        // only some are deleted it goes ahead and lists them as omissions, as
        // deletedDiagnosisIsNamed() checks.
        QTest::newRow("diagnosis whose disease was deleted")
            << QStringLiteral("UPDATE \"KORU\".\"D_KANBYO\" SET \"DELKBN\"=1") << kInsurance
            << QStringList{"次の項目がないため出力できません。", "退院時診断"};
        QTest::newRow("no attending doctor") << summary.arg(QStringLiteral("\"SYUDR\"=''")) << kInsurance
                                             << QStringList{"次の項目がないため出力できません。", "主治医"};
        // Two statements joined by a semicolon, which refusals() splits again. The missing items
        // must all be named in one refusal, in the order date, diagnosis, doctor.
        QTest::newRow("all three missing") << summary.arg(
                                                  QStringLiteral("\"SYUDR\"='',\"TDTE\"=TO_TIMESTAMP('18991230','YYYYMMDD')"))
                + QStringLiteral(";DELETE FROM \"KORU\".\"D_TAIBYO\"")
                                           << kInsurance
                                           << QStringList{"次の項目がないため出力できません。", "退院日", "退院時診断", "主治医"};
        QTest::newRow("no institution code") << QStringLiteral("DELETE FROM \"KORU\".\"M_SYSTEM\"") << kInsurance
                                             << QStringList{"保険医療機関コード（10桁）が登録されていないため出力できません。",
                                                    "施設情報メンテで登録してください。"};
        // Has ten characters but ends in a letter, so checking the length alone would let it
        // through. The refusal quotes the stored value.
        QTest::newRow("malformed institution code")
            << QStringLiteral("UPDATE \"KORU\".\"M_SYSTEM\" SET \"STR1\"='131234567X'") << kInsurance
            << QStringList{"施設情報の保険医療機関コード「131234567X」が正しくないため出力できません。",
                   "施設情報メンテで10桁の保険医療機関コードを登録してください。"};
        // One part is an empty string and the other NULL, and both count as missing.
        QTest::newRow("patient without address") << QStringLiteral("UPDATE \"KORU\".\"M_KANJA\" SET \"ADR1\"='',\"ADR2\"=NULL")
                                                 << kInsurance << QStringList{"次の項目がないため出力できません。", "患者の住所"};
        QTest::newRow("name without a blank")
            << QStringLiteral("UPDATE \"KORU\".\"M_KANJA\" SET \"KNJNAME\"='山田花子'") << kInsurance
            << QStringList{"患者の次の項目が姓と名に分かれていないため出力できません。", "氏名「山田花子」",
                   "患者登録で姓と名の間に空白を入れてください。"};
        // Written in half-width kana, which the message must quote just as stored.
        QTest::newRow("kana without a blank")
            << QStringLiteral("UPDATE \"KORU\".\"M_KANJA\" SET \"KNJKANA\"='ﾔﾏﾀﾞﾊﾅｺ'") << kInsurance
            << QStringList{"患者の次の項目が姓と名に分かれていないため出力できません。", "フリガナ「ﾔﾏﾀﾞﾊﾅｺ」",
                   "患者登録で姓と名の間に空白を入れてください。"};
        // The payer rows have no SQL: the summary is left exportable, so the refusal can only come
        // from the payer.
        QTest::newRow("insurer of six digits") << QString() << FhirPayer{false, QStringLiteral("061399:1:2:")}
                                               << QStringList{"保険者番号は半角数字8桁で入力してください。"};
        // The blank here is a full-width one, between 2 and 3.
        QTest::newRow("blank in the number") << QString() << FhirPayer{false, QStringLiteral("06139999:1:2　3:")}
                                             << QStringList{"被保険者番号に空白は使えません。"};
        QTest::newRow("caret in the symbol") << QString() << FhirPayer{false, QStringLiteral("06139999:12^3:4567:")}
                                             << QStringList{"被保険者記号に「^」は使えません。"};
        QTest::newRow("caret in the number") << QString() << FhirPayer{false, QStringLiteral("06139999:123:45^67:")}
                                             << QStringList{"被保険者番号に「^」は使えません。"};
        QTest::newRow("no-break space in the symbol") << QString() << FhirPayer{false, QStringLiteral("06139999:12\u00a03:4567:")}
                                                      << QStringList{"被保険者記号に空白は使えません。"};
        // A branch may be left out altogether, as the rows ending in a colon show, but one that is
        // given needs two digits.
        QTest::newRow("branch of one digit") << QString() << FhirPayer{false, QStringLiteral("06139999:1:23:1")}
                                             << QStringList{"枝番は半角数字2桁で入力してください。"};
        // The true makes this a public payer, which is checked as one number of eight digits with
        // no colons.
        QTest::newRow("public payer not 8 digits") << QString() << FhirPayer{true, QStringLiteral("1234567")}
                                                   << QStringList{"公費負担者番号は半角数字8桁で入力してください。"};
    }
    void refusals()
    {
        QFETCH(QString, sql);
        QFETCH(FhirPayer, payer);
        QFETCH(QStringList, expected);
        // Skipping empty parts means that an empty SQL column runs nothing.
        for (const QString& statement : sql.split(u';', Qt::SkipEmptyParts))
            TestDb::Exec(statement);
        const FhirSummary::Outcome out = FhirSummary::Export(1, 1, payer);
        // The whole list is compared, so an extra line in the refusal fails as well as a missing
        // one.
        QCOMPARE(out.refusal.split(QStringLiteral("\r\n")), expected);
        QVERIFY(out.json.isEmpty());
    }

    void publicPayerIdentifier()
    {
        // The blanks around the number are typed on purpose: the identifier below must hold the
        // eight digits alone.
        const QJsonObject patient
            = resources(exported(1, 1, FhirSummary::PublicPayer(QStringLiteral(" 12345678 "))), QStringLiteral("Patient"))
                  .value(0);
        QCOMPARE(patient[QStringLiteral("identifier")][1][QStringLiteral("system")].toString(),
            QStringLiteral("http://jpfhir.jp/fhir/clins/Idsystem/JP_PublicPayer_memberID"));
        QCOMPARE(patient[QStringLiteral("identifier")][1][QStringLiteral("value")].toString(), QStringLiteral("12345678"));
    }

    void hospitalWindowKeepsTheInstitutionCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("stored"); // STR1 of code 20 afterwards; null: no row
        // Starts with a zero, which would be lost if the code were handled as a number.
        QTest::newRow("valid") << "0113456789"
                               << "更新しました。" << QVariant(QStringLiteral("0113456789"));
        // Clearing the field removes the row, so the stored value is null and not an empty string.
        QTest::newRow("emptied") << ""
                                 << "更新しました。" << QVariant();
        QTest::newRow("nine digits")
            << "131234567"
            << "保険医療機関コードは10桁の数字（都道府県2桁・点数表1桁・医療機関7桁）で入力してください。" << QVariant(kCode);
        // Has the right length and only digits, so it is the third digit, 4, that gets it refused.
        // The old code must stay stored.
        QTest::newRow("kind 4") << "1342345678"
                                << "保険医療機関コードは10桁の数字（都道府県2桁・点数表1桁・医療機関7桁）で入力してください。"
                                << QVariant(kCode);
    }
    void hospitalWindowKeepsTheInstitutionCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QVariant, stored);
        MessageRecorder rec;
        {
            // The inner block closes the window before the message and the database are checked.
            TFrmMntHosp w;
            QCOMPARE(w.edtInstCode->text(), kCode);
            w.edtInstCode->setText(typed);
            w.bbtnInsert->click();
        }
        QCOMPARE(rec.last(), message);
        const QVariant now = TestDb::Scalar(QStringLiteral("SELECT \"STR1\" FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = 20"));
        // Whether a row exists is compared first, because as strings a missing row and an empty
        // value would look the same.
        QCOMPARE(now.isNull(), stored.isNull());
        if (!stored.isNull()) {
            QCOMPARE(now.toString(), stored.toString());
            // Saving must not lose the description that stands beside the code.
            QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"STR2\" FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = 20")).toString(),
                QStringLiteral("保険医療機関コード"));
        }
    }

    // A diagnosis whose disease was deleted after it was linked is left out
    // only with the user's say: the export names it, the window asks before
    // writing, the console form writes only with --allow-omissions.
    void deletedDiagnosisIsNamed()
    {
        // Disease 2 is the suspected 肺炎, linked as #2a. The other two stay, so the export is still
        // possible.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_KANBYO\" SET \"DELKBN\"=1 WHERE \"BNO\" = 2"));
        const QStringList omitted{QStringLiteral("#2a 肺炎（病名が削除されています）")};
        const FhirSummary::Outcome out = FhirSummary::Export(1, 1, kInsurance);
        QCOMPARE(out.refusal, QString());
        QCOMPARE(out.omissions, omitted);
        const QJsonObject b = QJsonDocument::fromJson(out.json).object();
        QCOMPARE(resources(b, QStringLiteral("Condition")).size(), 2);
        // The remaining labels keep their numbers: #2b-1 does not move up to #2a.
        QCOMPARE(narrativeText(section(b, QStringLiteral("344"))), QStringLiteral("#1 胃癌\n#2b-1 右足の痛み & しびれ"));
        const QString failure = validationFailure(out.json);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // Without the option the program names the omission, ends with 1 and writes nothing. With
        // it the omission is still named, but the file is written and the exit code is 0.
        const CliRun refused = runCli(kExportSummary1);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(omitted[0]), qPrintable(refused.err));
        QVERIFY(refused.file.isEmpty());
        const CliRun allowed = runCli(kExportSummary1 + QStringList{QStringLiteral("--allow-omissions")});
        QCOMPARE(allowed.exitCode, 0);
        QVERIFY2(allowed.err.contains(omitted[0]), qPrintable(allowed.err));
        QCOMPARE(resources(QJsonDocument::fromJson(allowed.file).object(), QStringLiteral("Condition")).size(), 2);

        QTemporaryDir dir;
        const QString path = dir.filePath(FhirSummary::FileName(1, 1));
        // No has to come before yes. Both rounds use the same path, and a file written in the
        // first round would make the check for no file fail.
        for (const bool yes : {false, true}) {
            MessageRecorder rec;
            rec.answers = {yes};
            SaveDialogRecorder save(path);
            TFrmOutFhir w;
            // The reader's result is dereferenced without a test, which the fixture allows because
            // version 1 of summary 1 exists.
            w.Load(*SummaryDocumentReader::Read(1, 1));
            w.edtInsurer->setText(QStringLiteral("06139999"));
            w.edtNumber->setText(QStringLiteral("4567"));
            w.bbtnOut->click();
            // Looks at the first message only, since a successful export reports again afterwards.
            QCOMPARE(rec.messages.value(0).first, Msg::Kind::Question);
            QCOMPARE(rec.messages.value(0).second,
                QStringLiteral("次の退院時診断は出力されません。\r\n") + omitted[0]
                    + QStringLiteral("\r\nこのまま出力しますか？"));
            // The save dialog opens only after a yes, so a user who declines is not asked for a
            // path.
            QCOMPARE(save.asked, yes);
            QCOMPARE(QFile::exists(path), yes);
        }
    }

    // The course in hospital must be referenced even when nothing was
    // written: the reference then carries the section's note.
    void emptyCourseStillReferenced()
    {
        // Two blanks, not an empty string: a text made of blanks alone must count as not written.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET \"NYUKEIKA\"='  ' WHERE \"KNO\" = 1"));
        const FhirSummary::Outcome out = FhirSummary::Export(1, 1, kInsurance);
        const QJsonObject b = QJsonDocument::fromJson(out.json).object();
        const QJsonObject attachment = resources(b, QStringLiteral("DocumentReference"))
                                           .value(0)[QStringLiteral("content")][0][QStringLiteral("attachment")]
                                           .toObject();
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(attachment[QStringLiteral("data")].toString().toLatin1())),
            QStringLiteral("記載なし"));
        QCOMPARE(narrativeText(section(b, QStringLiteral("333"))), QStringLiteral("記載なし"));
        const QString failure = validationFailure(out.json);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Days are the hospital's whatever zone the exporting machine runs in: a
    // batch machine in UTC or west of it writes the same document as one in
    // Japan, down to the document identifier's year around New Year.
    void sameDocumentInEveryMachineZone()
    {
        // 08:30 on 1 January 2025 in Japan is 23:30 on 31 December 2024 in UTC, so a document
        // dated in the machine's zone would carry 2024 in its identifier.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET \"KDTM\"=TO_TIMESTAMP('20250101083000','YYYYMMDDHH24MISS'),"
                                    "\"VERDTE\"=TO_TIMESTAMP('20250101083000','YYYYMMDDHH24MISS') WHERE \"KNO\" = 1"));
        // These two patterns cover what differs between any two exports: the generated URLs and
        // the times of writing. They are replaced by fixed text so that the rest can be compared
        // character by character.
        static const QRegularExpression uuid(QStringLiteral("urn:uuid:[0-9a-f-]{36}"));
        static const QRegularExpression stamp(QStringLiteral("\"(lastUpdated|timestamp)\": \"[^\"]*\""));
        const auto normalised = [](QByteArray json) {
            return QString::fromUtf8(json)
                .replace(uuid, QStringLiteral("urn:uuid:-"))
                .replace(stamp, QStringLiteral("\"\\1\": \"-\""));
        };
        QStringList documents;
        // Tokyo runs first and is the reference that the other two are compared with at the end.
        for (const QString& tz : {QStringLiteral("Asia/Tokyo"), QStringLiteral("UTC"), QStringLiteral("America/Los_Angeles")}) {
            const CliRun run = runCli(kExportSummary1, tz);
            QVERIFY2(run.exitCode == 0, qPrintable(tz + QLatin1Char(' ') + run.err));
            documents << normalised(run.file);
            // Equal documents could still be wrong in the same way, so the dates themselves are
            // checked once, on a machine zone that differs from the hospital's.
            if (tz == QLatin1String("UTC")) {
                const QJsonObject b = QJsonDocument::fromJson(run.file).object();
                QCOMPARE(b[QStringLiteral("identifier")][QStringLiteral("value")].toString(),
                    kCode + QStringLiteral("^2025^DS-0000001001"));
                QCOMPARE(b[QStringLiteral("entry")][0][QStringLiteral("resource")][QStringLiteral("date")].toString(),
                    QStringLiteral("2025-01-01T08:30:00+09:00"));
                QVERIFY(b[QStringLiteral("timestamp")].toString().endsWith(QStringLiteral("+09:00")));
                // A pure date shows the same slip: midnight in Japan is still the day before in
                // UTC, which would give 1950-02-28.
                QCOMPARE(resources(b, QStringLiteral("Patient")).value(0)[QStringLiteral("birthDate")].toString(),
                    QStringLiteral("1950-03-01"));
                QCOMPARE(resources(b, QStringLiteral("Encounter"))
                             .value(0)[QStringLiteral("period")][QStringLiteral("start")]
                             .toString(),
                    QStringLiteral("2024-04-01"));
                // One validation is enough, as the other two documents must equal this one.
                const QString failure = validationFailure(run.file);
                QVERIFY2(failure.isEmpty(), qPrintable(failure));
            }
        }
        QCOMPARE(documents[1], documents[0]);
        QCOMPARE(documents[2], documents[0]);
    }

    void hospitalWindowKeepsZoneAndCodeSystem_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("kcodeSystem");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("storedZone"); // STR1 of code 21 afterwards; null: no row
        QTest::addColumn<QVariant>("storedSystem"); // STR1 of code 22 afterwards
        const QString badZone
            = QStringLiteral("タイムゾーン「Mars/Olympus」は使えません。Asia/Tokyo のような地域名で入力してください。");
        const QString badUri = QStringLiteral(
            "手術Kコード体系URIは病院のドメインのURL（http://… または https://…）かurn:oid:… で入力してください。");
        QTest::newRow("another zone, an oid")
            << "Asia/Seoul"
            << "urn:oid:1.2.392.999.1"
            << "更新しました。" << QVariant(QStringLiteral("Asia/Seoul")) << QVariant(QStringLiteral("urn:oid:1.2.392.999.1"));
        // Both fields are cleared, so both rows are gone afterwards and the session falls back to
        // Asia/Tokyo.
        QTest::newRow("default zone, none") << ""
                                            << ""
                                            << "更新しました。" << QVariant() << QVariant();
        // The code system field is emptied as well, yet its stored value stays. A refused entry
        // must change neither setting.
        QTest::newRow("unknown zone") << "Mars/Olympus"
                                      << "" << badZone << QVariant() << QVariant(kKCodeSystem);
        // Here the zone is acceptable and the URI is not, and again neither is stored.
        QTest::newRow("not a uri") << "Asia/Tokyo"
                                   << "KCode" << badUri << QVariant() << QVariant(kKCodeSystem);
        QTest::newRow("the guide's own space") << "Asia/Tokyo"
                                               << "ftp://jpfhir.jp/x" << badUri << QVariant() << QVariant(kKCodeSystem);
    }
    void hospitalWindowKeepsZoneAndCodeSystem()
    {
        QFETCH(QString, zone);
        QFETCH(QString, kcodeSystem);
        QFETCH(QString, message);
        QFETCH(QVariant, storedZone);
        QFETCH(QVariant, storedSystem);
        MessageRecorder rec;
        {
            TFrmMntHosp w;
            // No row for code 21 exists at this point, so this is the default being shown.
            QCOMPARE(w.edtZone->text(), QStringLiteral("Asia/Tokyo"));
            QCOMPARE(w.edtKCodeSystem->text(), kKCodeSystem);
            w.edtZone->setText(zone);
            w.edtKCodeSystem->setText(kcodeSystem);
            w.bbtnInsert->click();
        }
        QCOMPARE(rec.last(), message);
        const auto stored = [](int code) {
            return TestDb::Scalar(QStringLiteral("SELECT \"STR1\" FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = %1").arg(code));
        };
        QCOMPARE(stored(21), storedZone);
        QCOMPARE(stored(22), storedSystem);
        // A new zone is the session's at once, without a new login.
        QCOMPARE(
            dmMAIN->HospitalZone().id(), (storedZone.isNull() ? QStringLiteral("Asia/Tokyo") : storedZone.toString()).toLatin1());
        // The session holds the zone apart from the table, so deleting the row is not enough. It
        // is applied again to bring the default back for the tests that follow.
        TestDb::Exec(QStringLiteral("DELETE FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = 21"));
        dmMAIN->ApplyHospitalZone();
    }

    void menuOnlyForCompletedCurrentSummary()
    {
        auto m = SummaryWindows::openMain();
        QVERIFY(m->SetupDone());
        QVERIFY(m->dbgMei->Locate(QStringLiteral("KNO"), 1));
        // Called directly for the first summary. After the second Locate() there is no such call,
        // so moving in the list must update the item by itself.
        m->UpdateFhirMenu();
        QVERIFY(m->mnuFhir->isEnabled());
        QCOMPARE(m->mnuFhir->text(), QStringLiteral("退院時サマリー (FHIR) 出力"));
        QVERIFY(m->dbgMei->Locate(QStringLiteral("KNO"), 2));
        QVERIFY(!m->mnuFhir->isEnabled());
        // A summary completed elsewhere since the list was read is offered
        // once the list shows it; a refusal still names what is missing.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET ") + Marks(QStringLiteral("K"))
            + QStringLiteral(" WHERE \"KNO\" = 2"));
        // The list still holds the old marks until it is read again, so the menu item can only
        // follow after this.
        m->RequeryAndLocate(2, 1);
        QVERIFY(m->mnuFhir->isEnabled());
        MessageRecorder rec;
        // The item is enabled by the completion marks and does not look for missing diagnoses.
        // Those are found when the export runs, and the refusal is the one message shown.
        m->mnuFhir->trigger();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("次の項目がないため出力できません。\r\n退院時診断")});
    }

    void exportWindowWritesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(FhirSummary::FileName(1, 1));
        MessageRecorder rec;
        SaveDialogRecorder save(path);
        TFrmOutFhir w;
        w.Load(*SummaryDocumentReader::Read(1, 1));
        // The window has to be visible and active, because QApplication::focusWidget() returns
        // nothing useful otherwise.
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.lblKNJNM->text(), QStringLiteral("山田　花子"));
        // Two digits short, so the first attempt must stop before the save dialog and put the
        // focus back into this field.
        w.edtInsurer->setText(QStringLiteral("061399"));
        w.edtNumber->setText(QStringLiteral("4567"));
        w.bbtnOut->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("保険者番号は半角数字8桁で入力してください。")});
        QVERIFY(!save.asked);
        QCOMPARE(QApplication::focusWidget(), w.edtInsurer);

        // Drops the first refusal, so that the next comparison sees only the messages of the
        // second attempt.
        rec.clear();
        w.edtInsurer->setText(QStringLiteral("06139999"));
        w.bbtnOut->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("出力しました。")});
        QCOMPARE(save.proposed, QStringLiteral("0000001001.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject b = QJsonDocument::fromJson(f.readAll()).object();
        // The symbol and the branch were left empty, but their colons stay: 06139999, nothing,
        // 4567, nothing gives 06139999::4567:.
        QCOMPARE(
            resources(b, QStringLiteral("Patient")).value(0)[QStringLiteral("identifier")][1][QStringLiteral("value")].toString(),
            QStringLiteral("06139999::4567:"));
    }

    void cli_data()
    {
        QTest::addColumn<QStringList>("args"); // "{dsn}" the test data source, "{out}" the file
        // The rows use three codes: 0 when the file is written, 1 when the export is refused, and
        // 2 for a mistake in the command line.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err"); // text standard error holds
        QTest::newRow("current version") << QStringList{"--dsn", "{dsn}", "--summary", "1", "--insurance", "06139999:123:4567:01",
            "-o", "{out}"} << 0 << QString();
        // Names the version after the colon, where the row above leaves it to the program.
        QTest::newRow("version, public payer")
            << QStringList{"--dsn", "{dsn}", "--summary", "1:1", "--public-payer", "12345678", "-o", "{out}"} << 0 << QString();
        QTest::newRow("not completed") << QStringList{"--dsn", "{dsn}", "--summary", "2", "--insurance",
            "06139999:123:4567:", "-o", "{out}"}
                                       << 1 << "完成確認済の退院サマリーではないため出力できません。";
        QTest::newRow("no such summary") << QStringList{"--dsn", "{dsn}", "--summary", "9:1", "--insurance",
            "06139999:123:4567:", "-o", "{out}"}
                                         << 1 << "退院サマリーが見つかりません。";
        // The payer's parts are complete, so this passes the command line and is refused by the
        // same check as in refusals_data(), with code 1 and not 2.
        QTest::newRow("bad insurer") << QStringList{"--dsn", "{dsn}", "--summary", "1", "--insurance", "1:2:3:", "-o", "{out}"}
                                     << 1 << "保険者番号は半角数字8桁で入力してください。";
        QTest::newRow("both payers") << QStringList{"--dsn", "{dsn}", "--summary", "1", "--insurance",
            "06139999:1:2:", "--public-payer", "12345678", "-o", "{out}"}
                                     << 2 << "exactly one";
        QTest::newRow("no payer") << QStringList{"--dsn", "{dsn}", "--summary", "1", "-o", "{out}"} << 2 << "exactly one";
        // The version is not a number. The message must show the expected form.
        QTest::newRow("bad summary") << QStringList{"--dsn", "{dsn}", "--summary", "1:x", "--public-payer", "12345678", "-o",
            "{out}"} << 2 << "KNO:VERNO";
        // Has no {out}, so the file that runCli() looks for cannot exist.
        QTest::newRow("no output") << QStringList{"--dsn", "{dsn}", "--summary", "1", "--public-payer", "12345678"} << 2
                                   << "--output is required.";
        QTest::newRow("unknown option") << QStringList{"--dsn", "{dsn}", "--bogus"} << 2 << "bogus";
    }
    void cli()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const CliRun run = runCli(args);
        // An empty expected text is contained in every string, so the successful rows do not check
        // the error output here.
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        QCOMPARE(run.exitCode, exitCode);
        // Ties the two together: a file must be there after 0 and must not be there after a
        // refusal or a usage error.
        QCOMPARE(!run.file.isEmpty(), exitCode == 0);
        if (exitCode == 0)
            QCOMPARE(QJsonDocument::fromJson(run.file)[QStringLiteral("type")].toString(), QStringLiteral("document"));
    }
};

// Supplies main() with the application object that the window tests need.
QTEST_MAIN(TestFhirExport)
#include "test_fhir_export.moc"
