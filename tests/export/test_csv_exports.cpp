// The summary, allergy and device CSV exports: what the files hold, read back
// as a spreadsheet would, from a small hospital in a real database.
#include "../summary/fixtures.h"
#include "CsvU.h"
#include "DbError.h"
#include "FrmOutCsvRecordU.h"
#include "FrmOutCsvU.h"
#include "KoruWidgets.h"
#include "ProgressWatch.h"
#include "SummaryCsv.h"
#include "TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace SummaryFixture;

namespace {
// The fields of one CSV line: commas outside double quotes separate, a
// doubled quote inside stands for one. Quotes are kept so a test can tell
// a quoted empty text from an empty number.
QStringList fields(const QString& line)
{
    // An odd number of quotes seen so far means the position is inside a quoted field. For
    // `"""乳"""` the first quote opens, the next two are a pair, 乳 follows, then another pair, and
    // the last quote closes.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                // Both quotes stay in the field, so that it compares as it stands in the file;
                // unquoted() later turns the pair into one. The extra step of `i` keeps the second
                // quote from being taken as the closing one.
                cur += QStringLiteral("\"\"");
                ++i;
                continue;
            }
            quoted = !quoted;
            cur += c;
        } else if (c == u',' && !quoted) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field has no comma after it and is added here. An empty line therefore gives one
    // empty field, and `a,` gives two.
    out << cur;
    return out;
}

// The file as a spreadsheet on a Japanese workstation reads it: code page
// 932, lines ended by CR LF.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // A file of the wrong form comes back as one marker line, so the caller's comparison fails
    // with the reason in its output. An empty file ends up here too, since it has no CR LF at its
    // end.
    if (bytes.startsWith("\xEF\xBB\xBF") || !bytes.endsWith("\r\n"))
        return {QStringLiteral("<no byte-order mark, CR LF at the end expected>")};
    QStringDecoder dec("CP932");
    QString text = dec.decode(bytes);
    // Without this the split would give one more, empty line after the last record, and the line
    // counts in the tests would be one too high.
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// The text a field stands for. The outer quotes go first and the pairs after: the other way round,
// the empty field `""` would turn into a single quote and stay one. The size check keeps a lone
// quote from counting as both the opening and the closing one.
QString unquoted(const QString& f)
{
    QString t = f;
    if (t.startsWith(u'"') && t.endsWith(u'"') && t.size() >= 2)
        t = t.mid(1, t.size() - 2);
    return t.replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

// Summary 1/1 of patient 1001: six diagnoses, three procedures, texts with
// quotes, commas and line breaks; summary 2/1 without discharge date;
// summary 3 superseded (3/1) and deleted (3/2).
void hospital()
{
    Base();
    // recordFiles() inserts the same allergy and device keys for each of its data rows, and the
    // diagnoses and procedures below have fixed keys as well, so these tables must be empty before
    // every run.
    TestDb::Truncate({QStringLiteral("M_NMAIN"), QStringLiteral("D_KANBYO"), QStringLiteral("D_KANOPE"),
        QStringLiteral("M_ALLERGY"), QStringLiteral("M_DEVICE")});
    // The three texts each try one rule of the export: a comma inside with a line break at the
    // end, double quotes, and nothing but spaces. summaryFile() expects `a\nb`, the quotes
    // doubled, and an empty quoted field.
    Summary(1, 1,
        QStringLiteral("\"NYUKEIKA\"=E'a,b\\r\\n', \"TAIHOU\"='彼は\"大丈夫\"と', \"NYURIYU\"='  ', ")
            + Marks(QStringLiteral("WS")));
    // Half a day and a day and a half before 2024/04/10, the discharge date. The days between are
    // cut towards zero, so summaryFile() expects 0 and -1, not -1 and -2.
    TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET \"WDTM\" = TO_TIMESTAMP('2024040912','YYYYMMDDHH24'),"
                                " \"SDTM\" = TO_TIMESTAMP('2024040812','YYYYMMDDHH24') WHERE \"KNO\" = 1"));
    // 1899/12/30 stands for no date: the export leaves the discharge date and the days since
    // discharge empty, and a filter on the discharge date lets this summary through.
    Summary(2, 1, QStringLiteral("\"TDTE\"=TO_TIMESTAMP('18991230','YYYYMMDD'),\"NDTE\"=TO_TIMESTAMP('20240501','YYYYMMDD')"));
    Summary(3, 1, QStringLiteral("\"ACTKBN\"=0,\"NDTE\"=TO_TIMESTAMP('20240601','YYYYMMDD')"));
    // Both versions of summary 3 have ACTKBN 0 and are written as 旧Version; only this one, with
    // DELKBN 1, is written as 削除済 too.
    Summary(3, 2, QStringLiteral("\"ACTKBN\"=0,\"DELKBN\"=1,\"NDTE\"=TO_TIMESTAMP('20240601','YYYYMMDD')"));
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_NMAIN\" (\"BKNO\",\"BYONM\",\"ICD102013\") VALUES "
                                "('B001','肺炎','J189'),('B002','胃炎','K297')"));
    QStringList diseases, links;
    // Diagnosis 1 alone has code B001 (J189), and diagnosis 2, with B002 (K297), is the only main
    // one (DISTKBN 1). So a search for K29 among main diagnoses finds summary 1, and one for J18
    // does not, although the summary has such a diagnosis.
    for (int b = 1; b <= 6; ++b) {
        diseases << QStringLiteral("(1001,%1,1,TO_TIMESTAMP('20240402','YYYYMMDD'),'%2','病名%1',%3,'20230500',%4,"
                                   "E'備考\\r\\n%1',0)")
                        .arg(b)
                        .arg(b == 1 ? QStringLiteral("B001") : QStringLiteral("B002"))
                        .arg(b == 2 ? 1 : 0)
                        .arg(b == 1 ? 1 : 0);
        // Numbered 6..1 so the order comes from "#", not from the disease.
        links << QStringLiteral("(1,1,%1,%2,'%3','')").arg(b).arg((7 - b + 1) / 2).arg(b % 2 ? QString() : QStringLiteral("a"));
    }
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_KANBYO\" (\"ID\",\"BNO\",\"RNO\",\"ADDDTE\",\"BKNO\",\"BYONM\","
                                "\"DISTKBN\",\"HJIKI\",\"TENKI\",\"BIKO\",\"DELKBN\") VALUES ")
        + diseases.join(u','));
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIBYO\" (\"KNO\",\"VERNO\",\"BNO\",\"SNO\",\"SNO1\",\"SNO2\") VALUES ")
        + links.join(u','));
    // The dates run against the numbers: procedure 2 is the earliest, then 1, then 3. A file with
    // procedure 2 first and 1 second shows that the date decides the order, and that the third is
    // left out.
    TestDb::Exec(QStringLiteral(
        "INSERT INTO \"KORU\".\"D_KANOPE\" (\"ID\",\"ONO\",\"RNO\",\"OPEDTE\",\"OPENM\",\"KCODE\",\"OPEDR1\",\"COMM\","
        "\"DELKBN\") VALUES (1001,1,1,TO_TIMESTAMP('20240405','YYYYMMDD'),'術\"A\"','K001','dr1','c,1',0),"
        "(1001,2,1,TO_TIMESTAMP('20240403','YYYYMMDD'),'術B','K002','dr2','',0),"
        "(1001,3,1,TO_TIMESTAMP('20240406','YYYYMMDD'),'術C','K003','','',0)"));
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIOPE\" (\"KNO\",\"VERNO\",\"ONO\",\"RNO\",\"DELKBN\") VALUES "
                                "(1,1,1,1,0),(1,1,2,1,0),(1,1,3,1,0)"));
}

// Exports through the window as a user does, into `path`.
QStringList exportSummaries(const QString& path, const std::function<void(TFrmOutCsv&)>& set)
{
    // This must exist before the button is pressed, because the export asks for its file name
    // during the click, and it has to last until the export is over.
    SaveDialogRecorder save(path);
    TFrmOutCsv w;
    w.show();
    set(w);
    // The file is read as soon as click() returns, so the tests count on the whole export, with
    // its closing message, running inside the click.
    w.bbtnCSV->click();
    return readLines(path);
}

// The position of a column by its heading, so the tests need not count through 114 columns.
// Headings carry their quotes, hence the pair added to the name. A name that is not there gives
// -1, which is no valid index into a line's fields.
int column(const char* name)
{
    const QStringList header = SummaryCsv::HeaderLines(SummaryCsvFilter()).last();
    return int(header.indexOf(QStringLiteral("\"%1\"").arg(QString::fromUtf8(name))));
}
}

// Tests of the exports against the hospital that init() sets up. Most press the CSV button of the
// real window, with recorders standing in for the save dialog and the message boxes, and then take
// the file apart with readLines() and fields(). The failure test calls the reader and the file
// writer directly, since it has to break the database between two batches.
class TestCsvExports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    // Qt Test calls this before each data row as well as before each test. summaryExportProgress()
    // and recordFiles() rely on that, as they insert the same keys once per row.
    void init()
    {
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, false);
        hospital();
    }

    void summaryFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.csv"));
        MessageRecorder rec;
        const QStringList lines = exportSummaries(path, [](TFrmOutCsv& w) { w.dtpDate->SetDate(QDate(2024, 4, 20)); });
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("2件出力しました。")});
        // Fourteen lines come before the data: the title, the filter settings and, last of them at
        // index 13, the column headings. Data lines start at index 14.
        QCOMPARE(lines.size(), 14 + 2);
        QCOMPARE(lines[0], QStringLiteral("\"退院サマリ情報CSV\""));
        QCOMPARE(lines[1], QStringLiteral("\"患者ID\",\"全て\""));
        QCOMPARE(lines[9], QStringLiteral("\"退院日\",\"2000/01/01 ～ 2099/12/31\""));
        QCOMPARE(lines[11], QStringLiteral("\"経過日数算出日付\",2024/04/20"));
        const QStringList header = fields(lines[13]);
        QCOMPARE(header.size(), 114);
        for (int i = 14; i < lines.size(); ++i)
            QCOMPARE(fields(lines[i]).size(), 114);
        // Newest number first: summary 2, then summary 1.
        const QStringList two = fields(lines[14]);
        const QStringList one = fields(lines[15]);
        QCOMPARE(two[0], QStringLiteral("2"));
        QCOMPARE(two[column("退院日")], QString());
        QCOMPARE(two[column("退院後経過日数")], QString());
        QCOMPARE(one[0], QStringLiteral("1"));
        QCOMPARE(one[column("退院日")], QStringLiteral("2024/04/10"));
        // From 2024/04/10 to the date set in the window, 2024/04/20. Left at another date, the
        // window would give another number here.
        QCOMPARE(one[column("退院後経過日数")], QStringLiteral("10"));
        // Prepared texts: trimmed, breaks and commas as \n, quotes doubled;
        // a blank text is an empty quoted field.
        QCOMPARE(one[column("入院経過")], QStringLiteral("\"a\\nb\""));
        QCOMPARE(one[column("退院時方針")], QStringLiteral("\"彼は\"\"大丈夫\"\"と\""));
        QCOMPARE(one[column("主訴・入院理由")], QStringLiteral("\"\""));
        // Marks: less than a day before discharge is 0, more is negative;
        // an unset mark is three empty quoted fields and two empty ones.
        QCOMPARE(one[column("記載完了まで経過日数")], QStringLiteral("0"));
        QCOMPARE(one[column("承認まで経過日数")], QStringLiteral("-1"));
        // The five columns from 完成確認 on belong to the mark that Marks("WS") did not set.
        QCOMPARE(one.mid(column("完成確認"), 5), (QStringList{"\"\"", "\"\"", "\"\"", QString(), QString()}));
        // Four of six diagnoses by "#" and sub-mark; two of three procedures.
        const int d = column("#1");
        // Each diagnosis takes 11 columns, the number first and the sub-mark next to it. The
        // number is written without quotes and the sub-mark with them, so only the latter needs
        // unquoting.
        QStringList marks;
        for (int s = 0; s < 4; ++s)
            marks << one[d + s * 11] + unquoted(one[d + s * 11 + 1]);
        // hospital() gives diagnosis b the number (8 - b) / 2 and an `a` where b is even: 5 and 6
        // become 1 and 1a, 3 and 4 become 2 and 2a. Diagnoses 1 and 2 would be 3 and 3a, but only
        // four fit. The first place thus holds 病名5.
        QCOMPARE(marks, (QStringList{"1", "1a", "2", "2a"}));
        QCOMPARE(unquoted(one[d + 5]), QStringLiteral("病名5"));
        QCOMPARE(unquoted(one[d + 6]), QString());
        // Stored as 20230500: a day of 00 means only the month is known, and the text says
        // "around" that month instead of naming a day.
        QCOMPARE(unquoted(one[d + 7]), QStringLiteral("2023年05月頃"));
        // CR LF counts as one break and gives one \n, not two.
        QCOMPARE(unquoted(one[d + 9]), QStringLiteral("備考\\n5"));
        const int p = column("手術日");
        QCOMPARE(one[p], QStringLiteral("2024/04/03"));
        // Each procedure takes 12 columns, so the second one, procedure 1, starts at p + 12, and p
        // + 22 is its remark `c,1` with the comma turned into \n.
        QCOMPARE(one[p + 12], QStringLiteral("2024/04/05"));
        QCOMPARE(unquoted(one[p + 13]), QStringLiteral("術\"A\""));
        QCOMPARE(one[p + 22], QStringLiteral("\"c\\n1\""));
        // A summary without procedures still fills their columns, with an empty date and an empty
        // quoted name, so every data line keeps its 114 fields.
        QCOMPARE(two.mid(p, 2), (QStringList{QString(), "\"\""}));
    }

    // Which summaries a filter lets through.
    void summaryFilters_data()
    {
        // The first word of a setting tells summaryFilters() which control to change. Only `byonm`
        // and `icd` also use the second word; `2030` and `main` are there for the reader, as the
        // code sets that date and that check box by itself. An empty setting changes nothing.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("numbers"); // 管理番号 and Version of the data lines
        QTest::newRow("current only") << "" << QStringList{"2/1", "1/1"};
        QTest::newRow("with deleted and old versions") << "deleted" << QStringList{"3/2", "3/1", "2/1", "1/1"};
        QTest::newRow("discharge range passes the empty discharge date") << "discharge 2030" << QStringList{"2/1"};
        QTest::newRow("disease name, several matching diagnoses, one line") << "byonm 病名" << QStringList{"1/1"};
        QTest::newRow("ICD10 only among main diagnoses") << "icd K29 main" << QStringList{"1/1"};
        QTest::newRow("ICD10 of no main diagnosis") << "icd J18 main" << QStringList{};
        // Taken as a pattern, % would match every disease name and bring back summary 1/1; no name
        // holds the character itself, so nothing may be found.
        QTest::newRow("a wildcard typed is searched as typed") << "byonm %" << QStringList{};
        QTest::newRow("completed only") << "completed" << QStringList{};
    }
    void summaryFilters()
    {
        QFETCH(QString, setting);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.csv"));
        MessageRecorder rec;
        const QStringList lines = exportSummaries(path, [setting](TFrmOutCsv& w) {
            const QStringList s = setting.split(u' ');
            if (s[0] == QLatin1String("deleted"))
                w.cbDispDel->setChecked(true);
            if (s[0] == QLatin1String("discharge"))
                w.dtpTdteF->SetDate(QDate(2030, 1, 1));
            if (s[0] == QLatin1String("byonm"))
                w.edtByonm->setText(s[1]);
            if (s[0] == QLatin1String("icd")) {
                w.edtICD10->setText(s[1]);
                w.cbOnlySyu->setChecked(true);
            }
            if (s[0] == QLatin1String("completed"))
                w.cmbSts->setCurrentIndex(4);
        });
        QFETCH(QStringList, numbers);
        // With nothing to export there is a message but no file, so the test has to end here,
        // before it looks at any lines.
        if (numbers.isEmpty()) {
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("対象となるデータは抽出されませんでした。")});
            QVERIFY(!QFile::exists(path));
            return;
        }
        QStringList got;
        for (int i = 14; i < lines.size(); ++i) {
            const QStringList f = fields(lines[i]);
            got << f[0] + u'/' + f[1];
            // Both versions of summary 3 are old, and the second of the two status columns tells
            // the deleted one from the other.
            if (f[0] == QLatin1String("3"))
                QCOMPARE(f.mid(3, 2),
                    f[1] == QLatin1String("2") ? (QStringList{"\"旧Version\"", "\"削除済\""})
                                               : (QStringList{"\"旧Version\"", "\"\""}));
        }
        QCOMPARE(got, numbers);
    }

    // A database error once lines are on their way leaves an earlier file
    // as it was, and no temporary file beside it.
    void summaryFailureKeepsEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.csv"));
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        // Called without the window, the reader gets the wide date ranges from here; they are the
        // ones the window shows in its header for the discharge date.
        SummaryCsvFilter f;
        f.ndteFrom = QDate(2000, 1, 1);
        f.ndteTo = QDate(2099, 12, 31);
        f.tdteFrom = f.ndteFrom;
        f.tdteTo = f.ndteTo;
        bool failed = false;
        {
            // The block ends the life of the file object before the folder is looked at. Nothing
            // here tells the file to complete itself, so its end must drop the line already added
            // and leave the earlier file in place.
            TCsvFile file;
            QVERIFY(file.Open(path, nullptr));
            int batches = 0;
            try {
                // The last argument makes each batch a single summary. Summaries 2/1 and 1/1 then
                // come in two batches, and the table can vanish after the first has been added to
                // the file and before the second is read.
                SummaryCsv::Read(
                    f,
                    [&](const QVector<TrecCsv>& rows) {
                        for (const TrecCsv& r : rows)
                            file.AddRow(SummaryCsv::Line(r, QDate(2024, 4, 20)));
                        // The next batch cannot read its procedures.
                        if (++batches == 1)
                            TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"D_TAIOPE\" RENAME TO \"D_TAIOPE_X\""));
                        return true;
                    },
                    1);
            } catch (const DbError&) {
                failed = true;
            }
            // The table gets its name back before any check is made: a failed QVERIFY returns from
            // the function at once, and every later test would then miss the table.
            TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"D_TAIOPE_X\" RENAME TO \"D_TAIOPE\""));
        }
        QVERIFY(failed);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("s.csv")});
    }

    // A long export shows the wait cursor and how many summaries are written
    // so far, and ends by naming the count; 中止 pressed once a first part
    // is written leaves no file, not even a part of one, and says so.
    void summaryExportProgress_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("to the end") << false;
        QTest::newRow("中止") << true;
    }
    void summaryExportProgress()
    {
        QFETCH(bool, stop);
        // 2,500 more current summaries, each on an admission day of its own.
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\",\"VERNO\",\"ACTKBN\",\"DELKBN\",\"KACD\",\"ID\",\"NDTE\","
            "\"TDTE\",\"NSYU\",\"NYUCNT\",\"NYURIYU\",\"NYUBEFKEIKA\",\"NYUKEIKA\",\"TAIJOUHO\",\"TAIYAKU\","
            "\"TAIHOU\",\"SYUDR\",\"WDR\",\"WFLG\",\"WUSERID\",\"WDTM\",\"SFLG\",\"SUSERID\",\"SDTM\",\"KFLG\","
            "\"KUSERID\",\"KDTM\",\"VERDTE\",\"INSDTM\",\"INSUSERID\") SELECT 100 + g,1,1,0,10,1001,"
            "TIMESTAMP '2000-01-01' + g * INTERVAL '1 day',TIMESTAMP '2000-01-05' + g * INTERVAL '1 day',0,1,'発熱',"
            "'経過前','経過','状況','投薬','方針','dr1','dr1',0,'',TIMESTAMP '1899-12-30',0,'',TIMESTAMP '1899-12-30',"
            "0,'',TIMESTAMP '1899-12-30',TIMESTAMP '1899-12-30',NOW(),'dr1' FROM generate_series(1, 2500) AS g"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.csv"));
        MessageRecorder rec;
        // The export runs inside click(), so the test itself cannot look at the window or press 中止
        // meanwhile. The watch must be in place before the export starts.
        ProgressWatch watch(stop);
        const QStringList lines = exportSummaries(path, [](TFrmOutCsv&) {});
        QVERIFY(watch.waitCursor);
        // The wait cursor has to be gone after a stopped export too, so this is checked ahead of
        // the split between the two cases.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY2(watch.counts.contains(QStringLiteral("1,000件")), qPrintable(watch.counts.join(u' ')));
        if (stop) {
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("中止しました。ファイルは作成していません。")});
            // Hidden and system files are listed as well, so a temporary file left behind would
            // show up whatever its name.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
            return;
        }
        // The 2,500 added summaries and 2/1 and 1/1 of the hospital; the old versions of summary 3
        // are not counted. The count is written with a thousands separator.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("2,502件出力しました。")});
        QCOMPARE(lines.size(), 14 + 2502);
    }

    void recordFiles_data()
    {
        // An id of 0 asks for all patients. 1001/2 is deleted for both allergies and devices, so
        // it may appear only where deleted records are asked for.
        QTest::addColumn<bool>("allergy");
        QTest::addColumn<bool>("withDeleted");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QStringList>("rows"); // 患者番号/管理連番
        QTest::newRow("allergies, current") << true << false << qint64(0) << QStringList{"1001/1", "1001/3", "1002/1"};
        QTest::newRow("allergies, one patient") << true << false << qint64(1002) << QStringList{"1002/1"};
        QTest::newRow("allergies with deleted") << true << true << qint64(1001) << QStringList{"1001/1", "1001/2", "1001/3"};
        QTest::newRow("devices with deleted") << false << true << qint64(0) << QStringList{"1001/1", "1001/2"};
    }
    void recordFiles()
    {
        QFETCH(bool, allergy);
        // Allergy 1001/1 has every field filled and is compared column by column below; 1001/2 is
        // deleted and has quotes in its name; the other two only show which records are let
        // through.
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"M_ALLERGY\" (\"ID\",\"RNO\",\"HKBN\",\"ADDDTE\",\"ALLEHIN\",\"HANNOU\",\"HJIKI\","
            "\"KAFAMY\",\"KAHOSP\",\"COMM\",\"DELKBN\",\"INSDTM\",\"INSUSERID\",\"DELDTM\",\"DELUSERID\") VALUES "
            "(1001,1,1,TO_TIMESTAMP('20240301','YYYYMMDD'),'卵','発疹','00000000',1,1,E'一\\r\\n二,三',0,"
            "TO_TIMESTAMP('20240301093015','YYYYMMDDHH24MISS'),'dr1',NULL,''),"
            "(1001,2,0,TO_TIMESTAMP('20240302','YYYYMMDD'),'\"乳\"','','',0,0,'',1,"
            "TO_TIMESTAMP('20240302','YYYYMMDD'),'dr1',TO_TIMESTAMP('20240303101010','YYYYMMDDHH24MISS'),'dr2'),"
            "(1001,3,2,TO_TIMESTAMP('20240304','YYYYMMDD'),'そば','','',0,0,'',0,NOW(),'dr1',NULL,''),"
            "(1002,1,9,TO_TIMESTAMP('20240304','YYYYMMDD'),'小麦','','',0,0,'',0,NOW(),'dr1',NULL,'')"));
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"M_DEVICE\" (\"ID\",\"RNO\",\"ADDDTE\",\"DEVICE\",\"COMM\",\"DELKBN\",\"INSDTM\","
            "\"INSUSERID\") VALUES (1001,1,TO_TIMESTAMP('20240301','YYYYMMDD'),'ペースメーカー','c',0,NOW(),'dr1'),"
            "(1001,2,TO_TIMESTAMP('20240301','YYYYMMDD'),'ステント','',1,NOW(),'dr1')"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.csv"));
        MessageRecorder rec;
        SaveDialogRecorder save(path);
        // The two windows share the base class, so everything from the patient number to the
        // button press is the same code for both exports.
        std::unique_ptr<TFrmOutCsvRecord> w;
        if (allergy)
            w = std::make_unique<TFrmOutCsvAle>();
        else
            w = std::make_unique<TFrmOutCsvDev>();
        w->nedtID->SetValue(Fetch<qint64>("id"));
        w->cbDispDel->setChecked(Fetch<bool>("withDeleted"));
        w->bbtnCSV->click();
        QFETCH(QStringList, rows);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("%1件出力しました。").arg(rows.size())});
        QCOMPARE(
            save.proposed, allergy ? QStringLiteral("患者アレルギー情報CSV.csv") : QStringLiteral("患者デバイス情報CSV.csv"));
        const QStringList lines = readLines(path);
        const int width = allergy ? 19 : 14;
        // Only three lines come before the headings here, against thirteen in the summary file, so
        // data lines start at index 4.
        QCOMPARE(fields(lines[3]).size(), width);
        QStringList got;
        for (int i = 4; i < lines.size(); ++i) {
            const QStringList f = fields(lines[i]);
            QCOMPARE(f.size(), width);
            got << f[0] + u'/' + f[3];
            // The column checks below fit allergy 1001/1 alone; other lines are checked for their
            // width and their key only.
            if (!allergy || f[3] != QLatin1String("1") || f[0] != QLatin1String("1001"))
                continue;
            // The code 1 is written as あり, a date of all zeros as 不明 and a set flag as 〇. In the
            // remark the line break and the comma both become \n.
            QCOMPARE(f.mid(4, 8),
                (QStringList{
                    "\"あり\"", "2024/03/01", "\"卵\"", "\"発疹\"", "\"不明\"", "\"〇\"", "\"〇\"", "\"一\\n二\\n三\""}));
            // The seven remaining columns, which with the twelve before them make the 19. For a
            // record not deleted, the deletion time is empty without quotes and the texts are
            // empty with them.
            QCOMPARE(f.mid(12), (QStringList{"\"\"", "2024/03/01 09:30:15", "\"dr1\"", "\"医師一\"", QString(), "\"\"", "\"\""}));
        }
        QCOMPARE(got, Fetch<QStringList>("rows"));
        // One data row gets here, allergies of patient 1001 with deleted ones. Its lines are
        // 1001/1, 1001/2 and 1001/3, so index 5 is the deleted record.
        if (allergy && Fetch<bool>("withDeleted")) {
            const QStringList deleted = fields(lines[5]);
            // The name itself holds quotes: each is doubled, and the field's own pair goes around
            // them, which makes three on either side.
            QCOMPARE(deleted[6], QStringLiteral("\"\"\"乳\"\"\""));
            QCOMPARE(deleted.mid(12),
                (QStringList{"\"削除済\"", "2024/03/02 00:00:00", "\"dr1\"", "\"医師一\"", "2024/03/03 10:10:10", "\"dr2\"",
                    "\"医師二\""}));
        }
    }
};

QTEST_MAIN(TestCsvExports)
#include "test_csv_exports.moc"
