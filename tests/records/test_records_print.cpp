// The four record list printouts: the rows they read, their layouts checked
// from the recorded page operations, and the print button's path through the
// list windows to the preview.
#include "FrmMntAllergyU.h"
#include "FrmMntDeviceU.h"
#include "FrmMntKanbyoU.h"
#include "FrmMntKanopeU.h"
#include "PlPrev.h"
#include "PreviewWindow.h"
#include "PrintChecks.h"
#include "PrintFonts.h"
#include "RecordFixtures.h"
#include "RecordPrintData.h"
#include "RecordPrintU.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace RecordFixtures;
using namespace PrintChecks;
using koru::print::PrintOp;

namespace {
// RecordsOfEachKind writes 1001 literally into its SQL and pageMarks expects "患者ID 1001" on the
// page, so changing this number alone would leave the rows with another patient.
const qint64 kPatient = 1001;

// A fixed page head for the tests that compose pages straight from memory. Its values are chosen
// for what they print: the birthday falls 13 days after printedAt, so the age is 2026 - 1948 - 1 =
// 77 and not 78, and the hour, minute and second are single digits, to show the padding in
// 09:05:07.
RecordListHead Head()
{
    RecordListHead h;
    h.id = kPatient;
    h.patient.name = QStringLiteral("山田　花子");
    h.patient.kana = QStringLiteral("やまだ　はなこ");
    // Prints as "女", which pageHead looks for.
    h.patient.sex = 1;
    h.patient.birth = QDate(1948, 12, 28);
    h.patient.post = QStringLiteral("123-4567");
    h.patient.adr1 = QStringLiteral("東京都千代田区丸の内１－２－３");
    h.patient.adr2 = QStringLiteral("コルマンション１０１");
    h.patient.tel = QStringLiteral("03-1234-5678");
    h.printedAt = QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7));
    return h;
}

// DISTKBN is left at its default here. A test that wants the name printed with "疑い" after it sets
// the field to 1 itself.
TrecByo Disease(int bno, const QString& name, const QString& biko = QString())
{
    TrecByo b;
    b.BNO = bno;
    b.BYONM = name;
    b.ICD102013 = QStringLiteral("J189");
    b.HJIKI = QStringLiteral("20261228");
    b.ADDDTE = QDate(2026, 12, 28);
    b.TENKI = 1;
    b.BIKO = biko;
    return b;
}

// The four names are two pairs: s1 and s2 are printed before the slash of the staff text, j1 and
// j2 after it. An empty string leaves that place out.
TrecOpe Operation(const QString& s1, const QString& s2, const QString& j1, const QString& j2)
{
    TrecOpe o;
    o.OPEDTE = QDate(2026, 12, 28);
    o.OPENM = QStringLiteral("腹腔鏡下胆嚢摘出術");
    o.KCODE = QStringLiteral("K672-2");
    o.OPEDR1NM = s1;
    o.OPEDR2NM = s2;
    o.JYO1NM = j1;
    o.JYO2NM = j2;
    return o;
}

// The kind decides the section a row is printed in: 0 gives "なし", 1 gives "あり" and 2 gives "不詳".
// The onset "20230500" has day 00, the form for a month without a known day.
TrecAlle Allergy(int hkbn, const QString& what, const QDate& added = QDate(2026, 12, 28))
{
    // The braces fill the members by position, so this list has to follow the order in which
    // TrecAlle declares them.
    return TrecAlle{hkbn, added, what, QStringLiteral("発疹"), QStringLiteral("20230500"), QString(), 1, 0};
}

// With KORU_PRINT_PDF_DIR set, the printout is kept there as a PDF to look at.
void KeepPdf(const TplPrev& p, const QString& name)
{
    // A failed QVERIFY returns from this helper only. The test is marked as failed, but its own
    // remaining lines still run.
    if (qEnvironmentVariableIsSet("KORU_PRINT_PDF_DIR"))
        QVERIFY(p.SavePdf(qEnvironmentVariable("KORU_PRINT_PDF_DIR") + QLatin1Char('/') + name + QStringLiteral(".pdf")));
}

// The first text record that is exactly `text`.
koru::print::TextRecord Find(const TplPrev& p, const QString& text)
{
    // The comparison is on the whole text, so looking for "不詳" passes over "不詳品目" and "病名5" would
    // not find "病名55".
    for (const auto& r : p.TextRecords())
        if (r.text == text)
            return r;
    // Page -1 matches no real page, so a test that compares the page number fails when the text
    // was not printed at all.
    return {-1, {}, {}};
}

// Counts whole texts and not parts of them: "備考1行目" is not counted again for "備考10行目". This is
// what lets the tests demand exactly one copy of a line.
int Count(const QStringList& texts, const QString& text) { return int(texts.count(text)); }

// Runs the preview's `act` once it shows, then closes it.
void WhenPreview(std::function<void(koru::print::PreviewWindow*)> act)
{
    // Has to be called before the click that opens the preview, because the click does not return
    // while the modal window is open. The lambda holds its own copy of `act`, since it runs after
    // this function has returned; what `act` itself captured by reference must still be alive
    // then.
    OnNextModal<koru::print::PreviewWindow>(
        [act](koru::print::PreviewWindow* w) {
            act(w);
            // Closing the window here ends its modal loop and lets the click that opened it
            // return.
            w->accept();
        },
        5000, AfterAct::Reject);
}

// Maps the `kind` column of printButton_data to a window. The caller owns the window, which has no
// parent. A kind that matches none of the three names gives the device window, so a misspelt kind
// would show up as a wrong title and not as an error here.
std::unique_ptr<TRecordListBase> ListWindow(const QString& kind)
{
    if (kind == QLatin1String("disease"))
        return std::make_unique<TFrmMntKanbyo>();
    if (kind == QLatin1String("operation"))
        return std::make_unique<TFrmMntKanope>();
    if (kind == QLatin1String("allergy"))
        return std::make_unique<TFrmMntAllergy>();
    return std::make_unique<TFrmMntDevice>();
}

// The Unicode targets (hex, upper case) of the ToUnicode maps of a PDF, its
// streams inflated where compressed.
QStringList ToUnicodeTargets(const QByteArray& pdf)
{
    // Walks the raw bytes from one stream to the next instead of parsing the PDF's object table.
    // For each stream it finds the bounds, inflates the data if its dictionary says so, and takes
    // codes only from data that looks like a character map.
    QStringList targets;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        qsizetype begin = at + 6;
        // In a PDF the keyword "stream" is followed by CRLF or by LF alone, and the data starts
        // after that. Leaving these bytes in would put them ahead of the zlib header and the data
        // could not be inflated.
        if (pdf.mid(begin, 2) == "\r\n")
            begin += 2;
        else if (pdf.at(begin) == '\n')
            begin += 1;
        else {
            // The word stood somewhere else, with no line end after it. The search goes on just
            // behind it, which also keeps the loop moving forward.
            at = begin;
            continue;
        }
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0)
            break;
        QByteArray data = pdf.mid(begin, end - begin);
        // The nearest " obj" before the keyword opens the object this stream belongs to, so the
        // text between the two is its own dictionary and the filter of another object is not
        // mistaken for this one's.
        const qsizetype object = pdf.lastIndexOf(" obj", at);
        if (pdf.mid(object, at - object).contains("/FlateDecode")) {
            // qUncompress expects the unpacked length as four big-endian bytes ahead of the zlib
            // data, and a PDF stream has none. The bytes 00 40 00 00 make 0x400000, that is
            // 4,194,304.
            QByteArray sized(4, '\0');
            sized[1] = 0x40; // a generous size hint for qUncompress (4 MB)
            data = qUncompress(sized + data);
        }
        // The search for codes starts at the end of the code space range, because the range itself
        // is written as codes too, and an upper bound such as <FFFF> would otherwise be taken for
        // a target. Data that could not be inflated is empty, gives -1 here and is skipped.
        const qsizetype maps = data.indexOf("endcodespacerange");
        if (maps >= 0 && (data.contains("beginbfchar") || data.contains("beginbfrange"))) {
            // The codes named after the code space: the subset's glyph
            // numbers are small, so every code of four digits or more from
            // U+0100 up is a target.
            const QRegularExpression code(QStringLiteral("<([0-9A-Fa-f]{4,})>"));
            // For a map line "<0012> <FF5E>", 0x12 is 18 and is dropped while 0xFF5E is 65374 and
            // is kept. ASCII targets are dropped as well, as with "1" at 0031. A run of digits too
            // long for 32 bits converts to 0 and is left out.
            for (const auto& m : code.globalMatch(QString::fromLatin1(data.mid(maps))))
                if (m.captured(1).toUInt(nullptr, 16) >= 0x100)
                    targets << m.captured(1).toUpper();
        }
        // Steps over the nine letters of "endstream". Otherwise the next search would find the
        // "stream" inside that word.
        at = end + 9;
    }
    return targets;
}

// One current row and one history row of each kind for the patient.
void RecordsOfEachKind()
{
    // DELKBN 1 marks the history row and 0 the current one; here both belong to the same BNO and
    // differ in RNO. The history names in all four tables begin with "旧", and printButton relies
    // on that character to prove that no history row was printed. The current row has DISTKBN '1',
    // which readsCurrentRowsCutBetweenCharacters expects to read back as the number 1.
    TestDb::Exec(QStringLiteral(
        "INSERT INTO \"KORU\".\"D_KANBYO\" (\"ID\",\"BNO\",\"RNO\",\"ADDDTE\",\"BKNO\",\"DISTKBN\",\"BYONM\",\"HJIKI\","
        "\"TENKI\",\"BIKO\",\"DELKBN\") VALUES "
        "(1001,1,1,TO_TIMESTAMP('20240110','YYYYMMDD'),'','0','旧病名','20200503',0,'',1),"
        "(1001,1,2,TO_TIMESTAMP('20240110','YYYYMMDD'),'','1','肺炎','20200503',1,'経過観察',0)"));
    TestDb::Exec(QStringLiteral(
        "INSERT INTO \"KORU\".\"D_KANOPE\" (\"ID\",\"ONO\",\"RNO\",\"OPEDTE\",\"OPENM\",\"KCODE\",\"OPEDR1\",\"DELKBN\")"
        " VALUES (1001,1,1,TO_TIMESTAMP('20240110','YYYYMMDD'),'旧術式','',NULL,1),"
        "(1001,1,2,TO_TIMESTAMP('20240110','YYYYMMDD'),'虫垂切除術','K718','dr1',0)"));
    TestDb::Exec(
        QStringLiteral("INSERT INTO \"KORU\".\"M_ALLERGY\" (\"ID\",\"RNO\",\"HKBN\",\"ADDDTE\",\"ALLEHIN\",\"HANNOU\",\"HJIKI\","
                       "\"KAFAMY\",\"KAHOSP\",\"COMM\",\"DELKBN\") VALUES "
                       "(1001,1,1,TO_TIMESTAMP('20240110','YYYYMMDD'),'旧品','','',0,0,'',1),"
                       "(1001,2,1,TO_TIMESTAMP('20240111','YYYYMMDD'),'ペニシリン','発疹','20230500',1,0,'',0)"));
    TestDb::Exec(
        QStringLiteral("INSERT INTO \"KORU\".\"M_DEVICE\" (\"ID\",\"RNO\",\"ADDDTE\",\"DEVICE\",\"COMM\",\"DELKBN\") VALUES "
                       "(1001,1,TO_TIMESTAMP('20240110','YYYYMMDD'),'旧装置','',1),"
                       "(1001,2,TO_TIMESTAMP('20240111','YYYYMMDD'),'ペースメーカー','左胸部',0)"));
}
} // namespace

// Most tests hand made-up rows straight to a Compose function and examine the recorded page
// operations, so they can state exact positions without a window. The later ones go through the
// database, PrintRecordList or the list windows. Faults() gathers layout errors into a list, and
// an empty list is the passing result.
class TestRecordsPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        koru::print::RegisterPrintFonts();
        TestDb::Init();
    }

    // Qt Test calls this before each test function and before each data row as well. That is why
    // printButton can mark the patient as deleted at its end and still find the patient present
    // for the next kind.
    void init()
    {
        TestDb::Truncate();
        Patient(kPatient, QStringLiteral("記録　太郎"));
        Doctor(QStringLiteral("dr1"), QStringLiteral("執刀　医師"), QStringLiteral("20000101"), QStringLiteral("20991231"));
    }

    // The page head: title, time, and the patient block with the era birth
    // date and the age at the server's date.
    void pageHead()
    {
        TplPrev p;
        ComposeDeviceList(p, Head(), {TrecDevi{QDate(2026, 12, 28), QStringLiteral("ペースメーカー"), QString()}});
        const QStringList t = Texts(p);
        QCOMPARE(t.first(), QStringLiteral("登録デバイス一覧"));
        // The era year is 1948 - 1925 = 23. The texts are compared whole, so the era date, the age
        // with its unit and the page mark must each be a single text record.
        for (const QString& s : {QStringLiteral("2026/12/15 09:05:07"), QStringLiteral("(昭和23)1948/12/28"),
                 QStringLiteral("77 歳"), QStringLiteral("女"), QStringLiteral("〒123-4567"), QStringLiteral("1001"),
                 QStringLiteral("03-1234-5678"), QStringLiteral("1/1")})
            QVERIFY2(t.contains(s), qPrintable(s));
        const auto time = Find(p, QStringLiteral("2026/12/15 09:05:07"));
        // 1930 is also the right end of the lines across the page, so the time sits flush with the
        // right edge of the table.
        QCOMPARE(time.rect.right(), 1930.0);
        QCOMPARE(time.rect.bottom(), 240.0);
        QVERIFY(HasLineAcross(p, 0, 293));
        KeepPdf(p, QStringLiteral("devices"));
    }

    // 70 rows without remarks: the row whose bottom passes 2750 is the first
    // page's last, and the rest start at 200 under a line across.
    void diseasesContinueOnTheNextPage()
    {
        // Without remarks the rows keep one height, which makes the page break computable. Row 54
        // ends at 403 + 54 × 43 = 2725, still short of 2750, so row 55 goes on the same page; it
        // ends at 2768 and the page is full. Rows 56 to 70 are left for the second page.
        QVector<TrecByo> rows;
        for (int i = 1; i <= 70; ++i)
            rows << Disease(i, QStringLiteral("病名%1").arg(i));
        TplPrev p;
        ComposeDiseaseList(p, Head(), rows);
        QCOMPARE(p.PageCount(), 2);
        KeepPdf(p, QStringLiteral("diseases-70"));
        // Rows are 43 high from 403: row 55 ends at 2768, the first past 2750.
        QCOMPARE(Find(p, QStringLiteral("病名55")).page, 0);
        const auto next = Find(p, QStringLiteral("病名56"));
        QCOMPARE(next.page, 1);
        QCOMPARE(next.rect.top(), 200.0);
        QVERIFY(HasLineAcross(p, 1, 200));
        // The line under row 55, at 2768: the table is closed on the first page before it goes on.
        QVERIFY(HasLineAcross(p, 0, 403 + 55 * 43));
        QCOMPARE(Find(p, QStringLiteral("病名70")).page, 1);
        // The column heading is not repeated on the continued page.
        QCOMPARE(Count(Texts(p, 1), QStringLiteral("病名")), 0);
        QCOMPARE(Faults(p), QStringList());
    }

    // A remark longer than the page: the row's frame is closed at the page's
    // last row boundary and reopened under a line at 200; no line is lost.
    void remarkContinuesWithItsFrameClosed()
    {
        QStringList lines;
        for (int i = 1; i <= 100; ++i)
            lines << QStringLiteral("備考%1行目").arg(i);
        TplPrev p;
        ComposeDiseaseList(p, Head(), {Disease(1, QStringLiteral("肺炎"), lines.join(QStringLiteral("\r\n")))});
        QCOMPARE(p.PageCount(), 2);
        // Finds the lowest horizontal line that runs the full width from 170 to 1930 on the first
        // page, which is where the frame was closed. Shorter lines inside the table are ignored.
        int close = 0;
        for (const PrintOp& op : p.Pages().at(0))
            if (op.kind == PrintOp::Kind::Line && op.line.y1() == op.line.y2() && op.line.x1() == 170 && op.line.x2() == 1930)
                close = std::max(close, int(op.line.y1()));
        // The closing line must lie below 2778 and no lower than 2810. A frame closed too early
        // would leave room unused, and one closed later would run over the page's end.
        QVERIFY2(close > 2810 - 32 && close <= 2810, qPrintable(QString::number(close)));
        // These are the x positions of the vertical rules, eight rules for seven columns. On the
        // first page each must run without a gap from the top of the row at 403 to the closing
        // line, and on the second it must start again at 200.
        for (int x : {170, 272, 710, 830, 1010, 1180, 1300, 1930}) {
            QVERIFY(HasRule(p, 0, x, 403, close));
            QVERIFY(HasRule(p, 1, x, 200, 205));
        }
        QVERIFY(HasLineAcross(p, 1, 200));
        // The page closes just under the last row's full height, descenders
        // included.
        int bottomLine = 0;
        qreal lowest = 0;
        for (const PrintOp& op : p.Pages().at(0))
            if (op.kind == PrintOp::Kind::Text && !op.text.isEmpty())
                lowest = std::max(lowest, PrintChecks::TextExtent(op, true).bottom());
        QVERIFY2(lowest <= close && close - lowest < 1, qPrintable(QStringLiteral("%1 %2").arg(lowest).arg(close)));
        QCOMPARE(Faults(p, false), QStringList());
        // Here any horizontal line counts, whatever its width, because only the lowest one is
        // wanted: the end of the continued row.
        for (const PrintOp& op : p.Pages().at(1))
            if (op.kind == PrintOp::Kind::Line && op.line.y1() == op.line.y2())
                bottomLine = std::max(bottomLine, int(op.line.y1()));
        int lastText = 0;
        for (const auto& r : p.TextRecords())
            if (r.page == 1 && r.text.startsWith(QStringLiteral("備考")))
                lastText = std::max(lastText, int(r.rect.bottom()));
        // The row ends 5 below its last remark line, so the continued row is as high as the text
        // left over and no higher.
        QCOMPARE(bottomLine, lastText + 5);
        const QStringList t = Texts(p);
        // Exactly one copy of each line shows that the break neither swallowed a line nor printed
        // one on both pages.
        for (const QString& line : lines)
            QCOMPARE(Count(t, line), 1);
        QCOMPARE(Faults(p), QStringList());
        KeepPdf(p, QStringLiteral("diseases-remark"));
    }

    // Each changed field shows one conversion: DISTKBN 1 adds "疑い" to the name, an onset with day
    // 00 prints as "2020年5月頃", and TENKI 4 prints as "死亡".
    void diseaseRowValues()
    {
        TrecByo suspected = Disease(3, QStringLiteral("肺炎"));
        suspected.DISTKBN = 1;
        suspected.HJIKI = QStringLiteral("20200500");
        suspected.TENKI = 4;
        TplPrev p;
        ComposeDiseaseList(p, Head(), {suspected});
        const QStringList t = Texts(p);
        QVERIFY(t.contains(QStringLiteral("肺炎疑い")));
        // `contains` compares whole texts, so "肺炎疑い" does not count as "肺炎". The check rules out a
        // second, bare copy of the name.
        QVERIFY(!t.contains(QStringLiteral("肺炎")));
        QVERIFY(t.contains(QStringLiteral("2020年5月頃")));
        QVERIFY(t.contains(QStringLiteral("2026/12/28")));
        QVERIFY(t.contains(QStringLiteral("死亡")));
        QVERIFY(t.contains(QStringLiteral("J189")));
        // The number is right-aligned, ending 12 short of the rule at 272.
        QCOMPARE(Find(p, QStringLiteral("3")).rect.right(), 260.0);
    }

    // A name too wide even at 7 points wraps at 6 inside its column; the row
    // grows so that every line of it is printed.
    void longDiseaseNameWrapsInItsCell()
    {
        // The expected text is 52 characters: the 50 of the name and the "疑い" that DISTKBN 1 adds.
        // The suffix has to wrap along with the name.
        const QString name = QString(50, QChar(0x75C5)) + QStringLiteral("疑い");
        TrecByo b = Disease(1, QString(50, QChar(0x75C5)));
        b.DISTKBN = 1;
        TplPrev p;
        ComposeDiseaseList(p, Head(), {b, Disease(2, QStringLiteral("次の病名"))});
        QString printed;
        int lastBottom = 0;
        // Collects the wrapped pieces in the order they were recorded. The column heading starts
        // with the same character and is left out by name; the second row begins with "次" and so
        // does not match.
        for (const auto& r : p.TextRecords())
            if (r.text.startsWith(QChar(0x75C5)) && r.text != QStringLiteral("病名")) {
                printed += r.text;
                lastBottom = std::max(lastBottom, int(r.rect.bottom()));
            }
        QCOMPARE(printed, name);
        // The second row may not start above the bottom of the last wrapped piece, which proves
        // that the first row grew.
        QVERIFY(Find(p, QStringLiteral("次の病名")).rect.top() >= lastBottom);
        QCOMPARE(Faults(p), QStringList());
    }

    // The names are given as surgeon, surgeon, assistant, assistant. A space joins the names of a
    // pair and a slash parts the pairs; an empty name leaves no extra space, and without
    // assistants there is no slash.
    void operatingStaff_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("two surgeons") << QStringList{"A", "B", "", ""} << "A B";
        QTest::newRow("and an assistant") << QStringList{"A", "B", "C", ""} << "A B/C";
        QTest::newRow("two assistants") << QStringList{"A", "", "C", "D"} << "A/C D";
        QTest::newRow("names trimmed") << QStringList{" A ", "B  ", "", ""} << "A B";
    }
    void operatingStaff()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        const TrecOpe o = Operation(names[0], names[1], names[2], names[3]);
        QCOMPARE(OperatingStaffText(o), text);
        TplPrev p;
        ComposeOperationList(p, Head(), {o});
        QVERIFY(Texts(p).contains(text));
        QCOMPARE(Texts(p).first(), QStringLiteral("登録手術情報一覧"));
    }

    // A long operation name and comment continue together on the next page.
    void operationNameAndCommentContinue()
    {
        // The two columns have different lengths, 90 and 60 lines, so the shorter one runs out
        // while the other still goes on. The row's end has to follow the longer.
        QStringList name, comm;
        for (int i = 1; i <= 90; ++i)
            name << QStringLiteral("術式%1").arg(i);
        for (int i = 1; i <= 60; ++i)
            comm << QStringLiteral("注記%1").arg(i);
        TrecOpe o = Operation(QStringLiteral("A"), QString(), QString(), QString());
        o.OPENM = name.join(QStringLiteral("\r\n"));
        o.COMM = comm.join(QStringLiteral("\r\n"));
        TplPrev p;
        ComposeOperationList(p, Head(), {o, Operation(QStringLiteral("次"), QString(), QString(), QString())});
        QCOMPARE(p.PageCount(), 2);
        KeepPdf(p, QStringLiteral("operations"));
        const QStringList t = Texts(p);
        QCOMPARE(Count(t, QStringLiteral("術式90")), 1);
        QCOMPARE(Count(t, QStringLiteral("注記60")), 1);
        QCOMPARE(Find(p, QStringLiteral("術式90")).page, 1);
        QCOMPARE(Find(p, QStringLiteral("次")).page, 1);
        // "次" is the staff text of the second operation and marks where that row starts. It must
        // stand below the last line of the name, not merely below the shorter comment.
        QVERIFY(Find(p, QStringLiteral("次")).rect.top() > Find(p, QStringLiteral("術式90")).rect.bottom());
        QCOMPARE(Faults(p), QStringList());
    }

    // A single row of kind 0 prints a box with "なし" and its date, with no item table. The date
    // comes out without padding, "2026/3/2", unlike the two-digit time in the page head.
    void noAllergyBoxAlone()
    {
        TplPrev p;
        ComposeAllergyList(p, Head(), {Allergy(0, QString(), QDate(2026, 3, 2))});
        const QStringList t = Texts(p);
        QVERIFY(t.contains(QStringLiteral("なし")));
        QVERIFY(t.contains(QStringLiteral("2026/3/2")));
        QVERIFY(!t.contains(QStringLiteral("食品・薬物等")));
        QVERIFY(!t.contains(QStringLiteral("あり")));
        // The date's cell runs from 874 to 1046 across and from 360 to 403 down.
        QCOMPARE(Find(p, QStringLiteral("2026/3/2")).rect, QRectF(874, 360, 172, 43));
        QCOMPARE(p.PageCount(), 1);
        QCOMPARE(Faults(p), QStringList());
        KeepPdf(p, QStringLiteral("allergies-none"));
    }

    // "あり" rows first, then "不詳", each section under its own headings.
    void allergySectionsInOrder()
    {
        // The input alternates between kinds 2 and 1, so the order seen on the page can only come
        // from the composer's grouping and not from the rows as given.
        TplPrev p;
        ComposeAllergyList(p, Head(),
            {Allergy(2, QStringLiteral("卵")), Allergy(1, QStringLiteral("ペニシリン")), Allergy(2, QStringLiteral("そば")),
                Allergy(1, QStringLiteral("造影剤"))});
        const QStringList t = Texts(p);
        const int ari = int(t.indexOf(QStringLiteral("あり"))), fusho = int(t.indexOf(QStringLiteral("不詳")));
        QVERIFY(ari >= 0 && fusho > ari);
        // Each of the two sections has its own copy of the headings, hence two of each.
        QCOMPARE(Count(t, QStringLiteral("食品・薬物等")), 2);
        QVERIFY(t.indexOf(QStringLiteral("ペニシリン")) > ari && t.indexOf(QStringLiteral("造影剤")) < fusho);
        QVERIFY(t.indexOf(QStringLiteral("卵")) > fusho && t.indexOf(QStringLiteral("そば")) > fusho);
        QCOMPARE(Count(t, QStringLiteral("医療従事者申告")), 2);
        QCOMPARE(Count(t, QStringLiteral("医療従事者確認")), 2);
        QVERIFY(!t.contains(QStringLiteral("なし")));
        QCOMPARE(Faults(p), QStringList());
        KeepPdf(p, QStringLiteral("allergies"));
    }

    // The second section starts a page once the first passed 2750, and also
    // where its headings and a first row would not fit above the page's end.
    void secondAllergySectionStartsOnThePage_data()
    {
        // The rows start at 446: 446 + 54 × 43 = 2768 is past 2750, while 446 + 53 × 43 = 2725 is
        // not. The first case therefore tests the 2750 limit, and the second the room needed for
        // the headings and one row.
        QTest::addColumn<int>("first");
        QTest::newRow("first section ends at 2768") << 54;
        QTest::newRow("first section ends at 2725") << 53;
    }
    void secondAllergySectionStartsOnThePage()
    {
        QFETCH(int, first);
        QVector<TrecAlle> rows;
        for (int i = 1; i <= first; ++i)
            rows << Allergy(1, QStringLiteral("品目%1").arg(i));
        rows << Allergy(2, QStringLiteral("不詳品目"));
        TplPrev p;
        ComposeAllergyList(p, Head(), rows);
        const auto heading = Find(p, QStringLiteral("不詳"));
        QCOMPARE(heading.page, 1);
        QCOMPARE(heading.rect.top(), 200.0);
        QCOMPARE(Faults(p), QStringList());
    }

    // Every value stays inside the rules of its cell, however long: shrunk
    // down to 6 points, then wrapped inside the cell, the row growing.
    void valuesStayInTheirCells_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("diseases") << "disease";
        QTest::newRow("operations") << "operation";
        QTest::newRow("allergies") << "allergy";
        QTest::newRow("devices") << "device";
    }
    void valuesStayInTheirCells()
    {
        QFETCH(QString, kind);
        // The head is filled with long values too, since the patient block has cells of its own
        // that must hold them.
        RecordListHead h = Head();
        h.patient.name = QString(25, QChar(0x540D));
        h.patient.kana = QString(50, QChar(0x3042));
        h.patient.adr1 = QString(60, QChar(0x4F4F));
        h.patient.adr2 = QString(60, QChar(0x6240));
        h.patient.post = QStringLiteral("1234567890");
        h.patient.tel = QStringLiteral("090-1234-5678-9012345");
        const QString wide = QString(64, QChar(0x5E45));
        TplPrev p;
        if (kind == QLatin1String("disease")) {
            TrecByo b = Disease(99999, QString(50, QChar(0x75C5)));
            // Day 00 with a two-digit month gives the longer form of the month-only onset, one
            // digit more than for May.
            b.HJIKI = QStringLiteral("20261200");
            // A short row follows the tall one, so a row that did not grow enough would collide
            // with it and show up in Faults().
            ComposeDiseaseList(p, h, {b, Disease(2, QStringLiteral("肺炎"))});
        } else if (kind == QLatin1String("operation")) {
            TrecOpe o = Operation(
                QString(32, QChar(0x7532)), QString(32, QChar(0x4E59)), QString(32, QChar(0x4E19)), QString(32, QChar(0x4E01)));
            o.KCODE = QStringLiteral("K000-00 12");
            o.OPENM = QString(100, QChar(0x8853));
            ComposeOperationList(p, h, {o, Operation(QStringLiteral("A"), {}, {}, {})});
        } else if (kind == QLatin1String("allergy")) {
            TrecAlle a = Allergy(1, QString(32, QChar(0x85AC)));
            a.HANNOU = QString(32, QChar(0x75B9));
            a.HJIKI = QStringLiteral("20261200");
            // One row of each kind, so the cells are checked with both sections on the page.
            ComposeAllergyList(p, h, {a, Allergy(2, QStringLiteral("卵"))});
        } else {
            ComposeDeviceList(p, h,
                {TrecDevi{QDate(2026, 12, 28), QString(50, QChar(0x88C5)), QString(50, QChar(0x6CE8))},
                    TrecDevi{QDate(2026, 12, 28), QStringLiteral("次"), QString()}});
        }
        QCOMPARE(Faults(p), QStringList());
        KeepPdf(p, QStringLiteral("cells-") + kind);
    }

    // Every page after the first names the patient; every page says n/N.
    void pageMarks()
    {
        // The first page takes 55 rows. A continued page starts at 200, where 59 rows end at 2737
        // and the 60th at 2780, past 2750. So rows 56 to 115 fill the second page and the last 15
        // make a third.
        QVector<TrecByo> rows;
        for (int i = 1; i <= 130; ++i)
            rows << Disease(i, QStringLiteral("病名%1").arg(i));
        TplPrev p;
        ComposeDiseaseList(p, Head(), rows);
        QCOMPARE(p.PageCount(), 3);
        for (int page = 0; page < 3; ++page) {
            const QStringList t = Texts(p, page);
            QVERIFY(t.contains(QStringLiteral("%1/3").arg(page + 1)));
            // Comparing with `page > 0` checks both ways: the mark must be on pages two and three
            // and must be missing from the first, which has the full patient block.
            QCOMPARE(t.contains(QStringLiteral("患者ID 1001　山田　花子")), page > 0);
        }
        QCOMPARE(Faults(p), QStringList());
    }

    // The PDF's text layer keeps "～" as the fullwidth tilde the user typed,
    // not the wave dash that shares its glyph in the font. KORU_PRINT_PDF_DIR
    // keeps the files for a look.
    void pdfTextLayerKeepsTheFullwidthTilde()
    {
        TrecByo b = Disease(1, QStringLiteral("腰痛～下肢痛"), QStringLiteral("1～3日ごとに観察"));
        TplPrev p;
        ComposeDiseaseList(p, Head(), {b});
        // Removes its directory when the test ends, so it has to live until the PDF has been read
        // back.
        QTemporaryDir tmp;
        const QString dir
            = qEnvironmentVariableIsSet("KORU_PRINT_PDF_DIR") ? qEnvironmentVariable("KORU_PRINT_PDF_DIR") : tmp.path();
        const QString path = dir + QStringLiteral("/diseases.pdf");
        QVERIFY(p.SavePdf(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList maps = ToUnicodeTargets(f.readAll());
        // Without this, a PDF in which no map was found would pass the check below that 301C is
        // absent.
        QVERIFY(!maps.isEmpty());
        QVERIFY2(maps.contains(QStringLiteral("FF5E")), qPrintable(maps.join(QLatin1Char(' '))));
        QVERIFY(!maps.contains(QStringLiteral("301C")));
    }

    // Current rows only, history rows left out, texts held at their bytes
    // but for the remark.
    void readsCurrentRowsCutBetweenCharacters()
    {
        // The name is 1 + 60 × 2 = 121 bytes. The single-byte "a" in front shifts the rest to odd
        // positions, so a limit of 100 bytes falls in the middle of a character. The reader must
        // then drop that character whole and keep 50 characters.
        RecordsOfEachKind();
        // 1 + 49 × 2 = 99 bytes; one more character would need 101.
        const QString name = QLatin1Char('a') + QString(60, QChar(0x75C5));
        // The remark, 200 bytes in code page 932, is printed whole as the
        // summary printout prints it.
        const QString remark = QString(100, QChar(0x5099));
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_KANBYO\" SET \"BYONM\" = '%1', \"BIKO\" = '%2' WHERE \"DELKBN\" = 0")
                         .arg(name, remark));
        const QVector<TrecByo> d = RecordPrintData::Diseases(kPatient);
        // Two rows are stored for the patient, and only the one with DELKBN 0 may come back.
        QCOMPARE(d.size(), 1);
        QCOMPARE(d.first().BYONM, name.left(50));
        QCOMPARE(d.first().BIKO, remark);
        QCOMPARE(d.first().DISTKBN, 1);
        QCOMPARE(RecordPrintData::Operations(kPatient).size(), 1);
        QCOMPARE(RecordPrintData::Operations(kPatient).first().OPEDR1NM, QStringLiteral("執刀　医師"));
        QCOMPARE(RecordPrintData::Allergies(kPatient).first().ALLEHIN, QStringLiteral("ペニシリン"));
        QCOMPARE(RecordPrintData::Devices(kPatient).first().DEVICE, QStringLiteral("ペースメーカー"));
    }

    // An error while the pages are built still ends the document and restores
    // the cursor; the error comes out after the preview.
    void errorWhileComposingEndsTheDocument()
    {
        // A printout whose composer begins the document, draws one line and throws before ending
        // it. Whatever PrintRecordList does to tidy up is therefore the only thing that can end
        // the document.
        const RecordListPrintout failing{QStringLiteral("患者病名印刷"), QMargins(), [](TplPrev& d, const RecordListHead&) {
                                             d.BeginDoc();
                                             d.Line(170, 200, 1930, 200);
                                             throw std::runtime_error("broken");
                                         }};
        TplPrev p;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, PrintRecordList(nullptr, kPatient, failing, &p));
        QVERIFY(!p.IsComposing());
        // The page begun before the error is kept, so what was drawn until then can still be
        // shown.
        QCOMPARE(p.PageCount(), 1);
        QVERIFY(!QApplication::overrideCursor());
    }

    // The print button: with rows, the preview under the window's title at
    // whole-page zoom; without, the warning and no preview; a patient gone
    // since the header was shown, the other warning.
    void printButton_data()
    {
        // The title is expected both as the preview's caption and as the document's title. The
        // left margin differs only for diseases, 51 against 43.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("margin");
        QTest::newRow("diseases") << "disease"
                                  << "患者病名印刷" << 51;
        QTest::newRow("operations") << "operation"
                                    << "手術情報印刷" << 43;
        QTest::newRow("allergies") << "allergy"
                                   << "アレルギー印刷" << 43;
        QTest::newRow("devices") << "device"
                                 << "デバイス印刷" << 43;
    }
    void printButton()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(int, margin);
        MessageRecorder rec;
        auto list = ListWindow(kind);
        list->FID = kPatient;
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        QVERIFY(list->bbtnPrint->isEnabled());

        // The tables are still empty, so loading fails with a message. It is called directly, so
        // no preview has to be handled.
        QVERIFY(!list->LoadPrintData());
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("登録されたデータがありません。")});
        rec.clear();

        // The rows are added after the window was opened on empty tables. The preview can only
        // have a page if the button reads the database again and does not print what the window
        // had loaded.
        RecordsOfEachKind();
        QString caption, page, status;
        // The starting values differ from the expected ones, so the checks pass only if the
        // preview really opened and was read.
        koru::print::PreviewWindow::ZoomMode zoom = koru::print::PreviewWindow::ZoomMode::Free;
        bool maximised = false;
        WhenPreview([&](koru::print::PreviewWindow* w) {
            caption = w->windowTitle();
            page = w->findChild<QLabel*>(QStringLiteral("lblPage"))->text();
            status = w->findChild<QStatusBar*>(QStringLiteral("statusBar"))->currentMessage();
            zoom = w->Zoom();
            maximised = w->windowState().testFlag(Qt::WindowMaximized);
        });
        QTest::mouseClick(list->bbtnPrint, Qt::LeftButton);
        QTRY_COMPARE(caption, title);
        QCOMPARE(page, QStringLiteral("1 / 1"));
        QVERIFY(status.startsWith(QStringLiteral("1ページ / 全1ページ")));
        QCOMPARE(zoom, koru::print::PreviewWindow::ZoomMode::WholePage);
        QVERIFY(maximised);
        QCOMPARE(rec.texts(), QStringList());

        TplPrev p;
        // Printing into a document of the test's own gives access to the title, margins and texts,
        // which the closed preview no longer offers.
        QVERIFY(list->PrintList(&p));
        QCOMPARE(p.Title(), title);
        QCOMPARE(p.Margins().left(), margin);
        // Joining the texts turns this into a search for the character anywhere, since a history
        // name would not stand as "旧" alone.
        QVERIFY(!Texts(p).join(QString()).contains(QStringLiteral("旧")));

        // Marks every patient as deleted while the window still has its FID, so the next print
        // must look the patient up again. Nothing may be composed then, hence the page count of 0.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_KANJA\" SET \"DELKBN\" = 1"));
        TplPrev none;
        QVERIFY(!list->PrintList(&none));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("この患者IDは存在しません。")});
        QCOMPARE(none.PageCount(), 0);
    }
};

// Creates the QApplication that the list windows, the preview and the cursor check need, then runs
// the slots.
QTEST_MAIN(TestRecordsPrint)
#include "test_records_print.moc"
