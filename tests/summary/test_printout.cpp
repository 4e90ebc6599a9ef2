// The A4 discharge summary printout: data read for it and its layout.
#include "FrmDlgTyPrnSetU.h"
#include "FrmMainU.h"
#include "PlPrev.h"
#include "PrintChecks.h"
#include "PrintFonts.h"
#include "SummaryPrintU.h"
#include "TestDb.h"
#include "fixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Texts come back in the order the preview recorded them, which title() relies on when it takes
// the first entry. Pages count from 0, and any negative page selects the whole document.
QStringList texts(const TplPrev& p, int page = -1)
{
    QStringList out;
    for (const auto& r : p.TextRecords())
        if (page < 0 || r.page == page)
            out << r.text;
    return out;
}

// Looks for one horizontal line with exactly these ends, x 170 to 1930, so shorter rules inside a
// table don't match. The page index counts from 0 and must exist in the document.
bool hasLineAcrossAt(const TplPrev& p, int page, int y)
{
    for (const auto& op : p.Pages().at(page))
        if (op.kind == koru::print::PrintOp::Kind::Line && op.line.y1() == y && op.line.y2() == y && op.line.x1() == 170
            && op.line.x2() == 1930)
            return true;
    return false;
}

// Runs `act` on the next modal window of type W once it shows; records its
// caption in `seen` ("" when none came in time).
template <typename W> void whenModal(QStringList& seen, std::function<void(W&)> act, int waitMs = 5000)
{
    // The timer and the deadline live on the heap because this function returns before the window
    // opens. `seen` is held by reference and must outlive the polling, while `act` is copied into
    // the handler.
    auto* poll = new QTimer;
    auto* deadline = new QDeadlineTimer(waitMs);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, &seen, act] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        // A modal window of another type counts as not there yet, so polling goes on until W shows
        // or the time is up.
        if (!w && !deadline->hasExpired())
            return;
        // The timer must stop before `act` runs: `act` may open another modal window with its own
        // event loop, and a further tick there would use the deleted deadline.
        poll->stop();
        poll->deleteLater();
        delete deadline;
        // The caption is stored before `act` runs, so when `act` arms a second wait for a nested
        // window, the captions end up in opening order.
        seen << (w ? w->windowTitle() : QString());
        if (w)
            act(*w);
    });
    poll->start(20);
}

// A current version 1 of a discharged patient. The birthday, 1 April, falls after the discharge on
// 20 March 2024, so the age is 48 for the stay but higher on later print dates. The blank doctor
// entries let header() check that gaps are skipped.
SummaryDocument basic()
{
    SummaryDocument d;
    d.version.kno = 1;
    d.version.verno = 1;
    d.version.actkbn = 1;
    d.version.id = 1001;
    d.patient.name = QStringLiteral("山田　花子");
    d.patient.birth = QDate(1975, 4, 1);
    d.patient.sex = 1;
    d.version.header.ndte = QDate(2024, 3, 1);
    d.version.header.tdte = QDate(2024, 3, 20);
    d.version.header.nsyu = 0;
    d.version.header.nyucnt = 2;
    d.names.doctors = {QString(), QStringLiteral("医師一"), QString(), QStringLiteral("医師三"), QString()};
    return d;
}
}

class TestPrintout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Row heights and cell limits are measured from glyphs, so the fonts have to be registered
        // before the first test composes a page.
        koru::print::RegisterPrintFonts();
        TestDb::Init();
    }

    void title_data()
    {
        QTest::addColumn<int>("act");
        QTest::addColumn<int>("del");
        QTest::addColumn<QString>("title");
        QTest::newRow("current") << 1 << 0 << "退院時要約";
        QTest::newRow("older version") << 0 << 0 << "退院時要約 【旧version】";
        // This row has both the current flag off and the deleted flag on, and expects the deleted
        // title: deletion takes precedence over being an older version.
        QTest::newRow("deleted") << 0 << 1 << "退院時要約 【削除済】";
    }
    void title()
    {
        QFETCH(int, act);
        QFETCH(int, del);
        QFETCH(QString, title);
        SummaryDocument d = basic();
        d.version.actkbn = act;
        d.version.delkbn = del;
        TplPrev p;
        // The last argument asks for the print time. The time 9:05:07 is chosen so that the
        // expected text shows each part padded to two digits.
        ComposeSummary(p, d, QDateTime(QDate(2024, 4, 1), QTime(9, 5, 7)), false, true);
        QCOMPARE(texts(p).first(), title);
        QVERIFY(texts(p).contains(QStringLiteral("2024/04/01 09:05:07")));
    }

    void header()
    {
        TplPrev p;
        SummaryDocument d = basic();
        ComposeSummary(p, d, QDateTime::currentDateTime(), false, false);
        const QStringList t = texts(p);
        // The era year is the Western year less 1925 for this era, so 1975 gives 50. The date
        // itself is written without leading zeros.
        QVERIFY(t.contains(QStringLiteral("(昭和50) 1975/4/1")));
        // Composed with the current time as print time, yet the age stays 48, because it is
        // counted to the stay and not to the day of printing.
        QVERIFY(t.contains(QStringLiteral("48 歳")));
        QVERIFY(t.contains(QStringLiteral("女")));
        QVERIFY(t.contains(QStringLiteral("2024/3/20")));
        QVERIFY(t.contains(QStringLiteral("定例")));
        QVERIFY(t.contains(QStringLiteral("2回目入院")));
        // Only positions 1 and 3 of the doctor list are filled. Blank names leave no stray slash
        // between or around the others.
        QVERIFY(t.contains(QStringLiteral("医師一/医師三")));
        // The basic document has no K mark and no version date, so the version number is followed
        // by the note that completion is still unconfirmed.
        QVERIFY(t.contains(QStringLiteral("1版(完成確認前)")));
        QVERIFY(t.contains(QStringLiteral("未")));
        // Without the choice no time and no facility is printed.
        QCOMPARE(p.PageCount(), 1);
    }

    // No value crosses the rules of its cell or runs into another: the
    // version date, the era birth date, table dates in the Mincho font, long
    // allergens, two-character sub-marks, the chief-complaint label and the
    // postal code before the address.
    void valuesStayInTheirCells()
    {
        SummaryDocument d = basic();
        d.patient.birth = QDate(1948, 12, 28);
        d.patient.kana = QStringLiteral("やまだ　はなこ");
        d.patient.post = QStringLiteral("123-4567");
        d.patient.adr1 = QStringLiteral("東京都千代田区丸の内１－２－３");
        d.patient.adr2 = QStringLiteral("コルマンション１０１号室");
        d.patient.tel = QStringLiteral("03-1234-5678");
        d.version.verno = 2;
        // With this mark set and the version date below, the header prints the date in the
        // brackets after the version number, where header() finds the unconfirmed note instead.
        d.version.marks[static_cast<size_t>(MarkKind::K)].flag = 1;
        d.version.verdte = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        d.version.header.ndte = QDate(2026, 12, 1);
        d.version.header.tdte = QDate(2026, 12, 28);
        d.version.header.nyuriyu = QStringLiteral("胸痛");
        d.names.department = QStringLiteral("循環器内科");
        d.names.doctors = {QString(), QStringLiteral("医師一"), QStringLiteral("医師二"), QStringLiteral("医師三"),
            QStringLiteral("記載　医師")};
        // Allergen and symptom are each 32 full-width characters, long enough to run into the next
        // cell if the layout didn't hold them back. The second row has ordinary lengths and the
        // other values in the last two fields.
        d.aryAlle = {TrecAlle{1, QDate(2026, 12, 28), QString(32, QChar(0x85AC)), QString(32, QChar(0x75B9)),
                         QStringLiteral("20261200"), QStringLiteral("要注意"), 1, 0},
            TrecAlle{2, QDate(2026, 12, 28), QStringLiteral("アモキシシリン水和物"), QStringLiteral("蕁麻疹"),
                QStringLiteral("20261228"), QString(), 0, 1}};
        d.aryDevi = {TrecDevi{QDate(2026, 12, 28), QStringLiteral("植込み型除細動器"), QStringLiteral("左前胸部")}};
        TrecByo b;
        b.SNO = 12;
        // Both sub-marks are two full-width characters next to a two-digit number, which makes the
        // number cell as crowded as this test needs it.
        b.SNO1 = QStringLiteral("※※");
        b.SNO2 = QStringLiteral("ａｂ");
        b.BYONM = QStringLiteral("急性心筋梗塞");
        b.ICD102013 = QStringLiteral("I219");
        b.HJIKI = QStringLiteral("20261228");
        b.ADDDTE = QDate(2026, 12, 28);
        b.TENKI = 1;
        d.aryByo = {b};
        TrecOpe o;
        o.OPEDTE = QDate(2026, 12, 28);
        o.OPENM = QStringLiteral("経皮的冠動脈ステント留置術");
        o.KCODE = QStringLiteral("K549-2");
        o.OPEDR1NM = QStringLiteral("執刀　一郎");
        o.JYO1NM = QStringLiteral("助手　二郎");
        d.aryOpe = {o};
        TplPrev p;
        ComposeSummary(p, d, QDateTime(QDate(2026, 12, 28), QTime(9, 0)), true, true);
        const QStringList t = texts(p);
        QVERIFY(t.contains(QStringLiteral("2版(2026/12/15)")));
        // December 1948 is era year 23 (1948 less 1925). A two-digit month and day make this the
        // longest form of the birth date.
        QVERIFY(t.contains(QStringLiteral("(昭和23) 1948/12/28")));
        QVERIFY(t.contains(QStringLiteral("主訴または入院理由")));
        // Faults() returns one text for each problem it finds, so comparing with an empty list
        // makes a failure print what was wrong.
        QCOMPARE(PrintChecks::Faults(p), QStringList());
        // Setting KORU_PRINT_PDF_DIR keeps this crowded page as summary.pdf in that folder for
        // viewing. The folder must be writable, since a failed save fails the test.
        if (qEnvironmentVariableIsSet("KORU_PRINT_PDF_DIR"))
            QVERIFY(p.SavePdf(qEnvironmentVariable("KORU_PRINT_PDF_DIR") + QStringLiteral("/summary.pdf")));
    }

    void notDischarged()
    {
        TplPrev p;
        SummaryDocument d = basic();
        // 1899-12-30 is the zero date stored when there is no discharge. It has to be treated as
        // empty, both in the printed dates and when the age is worked out, for which the admission
        // date takes over.
        d.version.header.tdte = QDate(1899, 12, 30);
        ComposeSummary(p, d, QDateTime::currentDateTime(), false, false);
        const QStringList t = texts(p);
        QVERIFY(!t.join(QString()).contains(QStringLiteral("1899")));
        QVERIFY(t.contains(QStringLiteral("48 歳"))); // at admission: 2024-03-01
    }

    void allergyNoneAndGroups()
    {
        SummaryDocument d = basic();
        // A single row of kind 0 records that the patient has no allergies. It prints as "なし"
        // together with the date it was recorded, unlike an empty list, which holds no such
        // statement.
        d.aryAlle = {TrecAlle{0, QDate(2024, 3, 2), {}, {}, {}, {}, 0, 0}};
        TplPrev none;
        ComposeSummary(none, d, QDateTime::currentDateTime(), false, false);
        QVERIFY(texts(none).contains(QStringLiteral("なし")));
        QVERIFY(texts(none).contains(QStringLiteral("2024/3/2")));

        // Kinds 1 and 2 give the groups "あり" and "不詳". The two rows also swap their last two
        // flags, so that both staff remarks, reported and confirmed, must appear.
        d.aryAlle = {TrecAlle{1, QDate(2024, 3, 2), QStringLiteral("ペニシリン"), QStringLiteral("発疹"),
                         QStringLiteral("20230500"), QStringLiteral("要注意"), 1, 0},
            TrecAlle{2, QDate(2024, 3, 3), QStringLiteral("卵"), QString(), QStringLiteral("00000000"), QString(), 0, 1}};
        TplPrev groups;
        ComposeSummary(groups, d, QDateTime::currentDateTime(), false, false);
        const QStringList t = texts(groups);
        QVERIFY(t.contains(QStringLiteral("あり")));
        QVERIFY(t.contains(QStringLiteral("不詳")));
        // The list compares whole entries, so this fails only if "なし" stands as a text of its own,
        // as it would if the no-allergy wording were printed beside real groups.
        QVERIFY(!t.contains(QStringLiteral("なし")));
        QVERIFY(t.contains(QStringLiteral("2023年5月頃")));
        QVERIFY(t.contains(QStringLiteral("不明")));
        QVERIFY(t.contains(QStringLiteral("医療従事者申告")));
        QVERIFY(t.contains(QStringLiteral("医療従事者確認")));
        QVERIFY(t.contains(QStringLiteral("要注意")));
    }

    // Onset dates are eight digits, YYYYMMDD, with zeros for the parts that aren't known. The text
    // gets as precise as the digits allow: 20230500 has a month but no day and becomes "2023年5月頃".
    void onsetText_data()
    {
        QTest::addColumn<QString>("hjiki");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << "00000000"
                                 << "不明";
        QTest::newRow("year") << "20230000"
                              << "2023年頃";
        QTest::newRow("month") << "20230500"
                               << "2023年5月頃";
        QTest::newRow("day") << "20230515"
                             << "2023/5/15";
        // An empty onset prints nothing, while eight zeros print "不明": not entered and entered as
        // unknown are kept apart.
        QTest::newRow("not given") << ""
                                   << "";
    }
    void onsetText()
    {
        QFETCH(QString, hjiki);
        QFETCH(QString, text);
        QCOMPARE(PrintOnsetText(hjiki), text);
    }

    void longTextContinuesOnTheNextPage()
    {
        SummaryDocument d = basic();
        QStringList lines;
        for (int i = 0; i < 120; ++i)
            lines << QStringLiteral("第%1行　入院後は抗菌薬の点滴を開始し、解熱を確認した。").arg(i + 1);
        // 120 numbered lines here and 140 more in the next field are too much for two pages, so
        // the text must break at least twice. The numbers let the checks below trace single lines
        // over the breaks.
        d.version.texts.nyukeika = lines.join(QStringLiteral("\r\n"));
        // Descenders and the bottom strokes of kana on every page's last row.
        QStringList more;
        for (int i = 0; i < 140; ++i)
            more << QStringLiteral("gjpqy ぐげじ 処方%1").arg(i + 1);
        d.version.texts.taijouho = more.join(QStringLiteral("\r\n"));
        TplPrev p;
        ComposeSummary(p, d, QDateTime::currentDateTime(), true, false);
        QVERIFY(p.PageCount() >= 3);
        // Page index 1 is the second page. A continued block has to open there with a full-width
        // line at y 180, so that its frame is closed at the top.
        QVERIFY(hasLineAcrossAt(p, 1, 180));
        QCOMPARE(PrintChecks::Faults(p, false), QStringList());
        // Every line is printed exactly once, in order, across the pages.
        const QStringList all = texts(p);
        // The filter matches part of a text, but "第1行" can't match "第10行" or "第120行", as the
        // closing character must follow the 1 directly.
        QCOMPARE(all.filter(QStringLiteral("第1行")).size(), 1);
        QCOMPARE(all.filter(QStringLiteral("第120行")).size(), 1);
        // A QRegularExpression given to indexOf has to match the whole entry, hence the trailing
        // ".*". Both lines were found above, so neither index is -1 here.
        QVERIFY(all.indexOf(QRegularExpression(QStringLiteral("^第120行.*")))
            > all.indexOf(QRegularExpression(QStringLiteral("^第1行.*"))));
    }

    // Where a text block breaks, its rows must end on the line that closes the
    // page, whatever row offset the block starts at.
    void rowsEndOnTheLineThatClosesThePage_data()
    {
        // The number of diagnoses is only a means to move the text block: each table row pushes
        // its start down, so its rows meet the page end at a different offset, as the row names
        // tell.
        QTest::addColumn<int>("diagnoses");
        QTest::newRow("offset 28, a row would cross") << 0;
        QTest::newRow("offset 18, a row would cross") << 1;
        QTest::newRow("offset 7") << 2;
        QTest::newRow("offset 28 again") << 3;
    }
    void rowsEndOnTheLineThatClosesThePage()
    {
        QFETCH(int, diagnoses);
        SummaryDocument d = basic();
        for (int i = 0; i < diagnoses; ++i) {
            TrecByo b;
            b.SNO = i + 1;
            b.BYONM = QStringLiteral("肺炎");
            d.aryByo << b;
        }
        d.version.texts.nyubefkeika = QStringLiteral("経過");
        QStringList lines;
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("第%1行").arg(i + 1);
        d.version.texts.nyukeika = lines.join(QStringLiteral("\r\n"));
        TplPrev p;
        ComposeSummary(p, d, QDateTime::currentDateTime(), false, false);
        QVERIFY(p.PageCount() >= 2);

        // Finds the lowest full-width line on the first page, which is the one that closes it.
        // Lines higher up and shorter cell rules don't count.
        int closing = 0;
        for (const auto& op : p.Pages().at(0))
            if (op.kind == koru::print::PrintOp::Kind::Line && op.line.y1() == op.line.y2() && op.line.x1() == 170
                && op.line.x2() == 1930)
                closing = std::max(closing, int(op.line.y1()));
        // The page closes just under the last row's full height (descenders
        // included), within a row of the lowest line a page may close at.
        QVERIFY2(closing <= 2810 && closing > 2810 - 32, qPrintable(QString::number(closing)));
        // The lowest point reached by any printed text on the page. Empty texts are skipped
        // because they put nothing on the paper.
        qreal lowest = 0;
        for (const auto& op : p.Pages().at(0))
            if (op.kind == koru::print::PrintOp::Kind::Text && !op.text.isEmpty())
                lowest = std::max(lowest, PrintChecks::TextExtent(op, true).bottom());
        // Two conditions in one: no text may reach below the closing line, and the gap above the
        // line must be under one unit. A line placed too low fails as well as one that cuts a row.
        QVERIFY2(lowest <= closing && closing - lowest < 1, qPrintable(QStringLiteral("%1 %2").arg(lowest).arg(closing)));
        QCOMPARE(PrintChecks::Faults(p, false), QStringList());
        // Nothing is lost or printed twice over the break.
        const QStringList all = texts(p);
        // count() compares whole entries, so "第1行" isn't counted again for "第10行". A line dropped
        // at the break gives 0 and one repeated on the next page gives 2.
        for (int i = 1; i <= 100; ++i)
            QCOMPARE(all.count(QStringLiteral("第%1行").arg(i)), 1);
    }

    // Tables longer than a page go on over the pages instead of running off
    // the paper; no cell reaches below the lowest line a page may close at.
    void longTablesStayOnThePaper_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("comment");
        // The heading expected after the table is where the checking loop stops, so it must be a
        // text that doesn't occur in the records before it.
        QTest::addColumn<QString>("next"); // what follows the table
        const QString chief = QStringLiteral("主訴または入院理由");
        QTest::newRow("allergies") << "allergy"
                                   << "" << chief;
        QTest::newRow("allergies with comments") << "allergy"
                                                 << "注意" << chief;
        QTest::newRow("diagnoses") << "diagnosis"
                                   << "" << chief;
        QTest::newRow("diagnoses with comments") << "diagnosis"
                                                 << "右側" << chief;
        QTest::newRow("operations") << "operation"
                                    << ""
                                    << "退院時状況";
    }
    void longTablesStayOnThePaper()
    {
        QFETCH(QString, section);
        QFETCH(QString, comment);
        QFETCH(QString, next);
        SummaryDocument d = basic();
        // 70 rows fill more than one page. The numbered item text goes into the field that each
        // table prints as its main column, so that one counter serves the three sections.
        for (int i = 1; i <= 70; ++i) {
            const QString item = QStringLiteral("項目%1").arg(i);
            if (section == QLatin1String("allergy")) {
                d.aryAlle << TrecAlle{1, QDate(2024, 3, 2), item, {}, {}, comment, 0, 0};
            } else if (section == QLatin1String("diagnosis")) {
                TrecByo b;
                b.BNO = b.SNO = i;
                b.BYONM = item;
                b.BIKO = comment;
                b.ADDDTE = QDate(2024, 3, 2);
                d.aryByo << b;
            } else {
                TrecOpe o;
                o.OPEDTE = QDate(2024, 3, 2);
                o.OPENM = item;
                o.COMM = comment;
                d.aryOpe << o;
            }
        }
        TplPrev p;
        ComposeSummary(p, d, QDateTime::currentDateTime(), false, false);
        int printed = 0;
        for (const auto& r : p.TextRecords()) {
            // Stops at the first heading after the table, so that later sections don't enter the
            // check on the lower edge or the count.
            if (r.text == next)
                break;
            QVERIFY2(r.rect.bottom() <= 2810,
                qPrintable(QStringLiteral("%1 on page %2 ends at %3").arg(r.text).arg(r.page + 1).arg(r.rect.bottom())));
            if (r.text.startsWith(QStringLiteral("項目")))
                ++printed;
        }
        // The count shows that the rows carried over a page break were neither dropped nor printed
        // twice.
        QCOMPARE(printed, 70);
    }

    // The wrapped pieces of one name are collected from the page and joined again. A piece lost or
    // repeated while wrapping would change the length of 200.
    void longDiseaseNameIsWrappedOnce()
    {
        SummaryDocument d = basic();
        TrecByo b;
        b.SNO = 1;
        b.BYONM = QString(200, QChar(0x75C5)); // 病 × 200
        d.aryByo = {b};
        TplPrev p;
        ComposeSummary(p, d, QDateTime::currentDateTime(), false, false);
        QString printed;
        // Takes only texts made up entirely of the test character. The check for empty texts is
        // needed because for them both counts are 0 and would agree.
        for (const QString& t : texts(p))
            if (!t.isEmpty() && t.count(QChar(0x75C5)) == t.size())
                printed += t;
        QCOMPARE(printed, b.BYONM);
    }

    void readsOnlyWhatTheSummaryShows()
    {
        TestDb::Truncate();
        // Two revisions of the same patient: the one with ACTKBN 1 carries the name to be printed,
        // the other is history.
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\",\"RNO\",\"ACTKBN\",\"DELKBN\",\"KNJNAME\",\"BIRTH\",\"SEX\") VALUES "
            "(1,1,0,0,'旧名',TO_TIMESTAMP('19800101','YYYYMMDD'),0),(1,2,1,0,'新名',TO_TIMESTAMP('19800101','YYYYMMDD'),0)"));
        // Summary 1 has a discharge date and summary 2 has the zero date, so the same patient data
        // can be read once with an upper limit and once without.
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\",\"VERNO\",\"ACTKBN\",\"DELKBN\",\"ID\",\"NDTE\",\"TDTE\") VALUES "
            "(1,1,1,0,1,TO_TIMESTAMP('20240301','YYYYMMDD'),TO_TIMESTAMP('20240320','YYYYMMDD')),"
            "(2,1,1,0,1,TO_TIMESTAMP('20240301','YYYYMMDD'),TO_TIMESTAMP('18991230','YYYYMMDD'))"));
        // One allergy recorded on the day of discharge, one a day later and one deleted. For
        // summary 1 the discharge day still counts, so just the first remains.
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"M_ALLERGY\" (\"ID\",\"RNO\",\"HKBN\",\"ADDDTE\",\"ALLEHIN\",\"DELKBN\") VALUES "
            "(1,1,1,TO_TIMESTAMP('20240320','YYYYMMDD'),'当日',0),(1,2,1,TO_TIMESTAMP('20240321','YYYYMMDD'),'翌日',0),"
            "(1,3,1,TO_TIMESTAMP('20240301','YYYYMMDD'),'削除済',1)"));
        // Disease 1 has a deleted revision and a live one, disease 2 has just a deleted one. Both
        // are linked below, but only the live revision may be read, which leaves a single
        // diagnosis.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_KANBYO\" (\"ID\",\"BNO\",\"RNO\",\"BYONM\",\"DELKBN\") VALUES "
                                    "(1,1,1,'旧病名',1),(1,1,2,'肺炎',0),(1,2,1,'取消',1)"));
        TestDb::Exec(
            QStringLiteral("INSERT INTO \"KORU\".\"D_TAIBYO\" (\"KNO\",\"VERNO\",\"BNO\",\"SNO\") VALUES (1,1,1,1),(1,1,2,2)"));
        TestDb::Exec(
            QStringLiteral("INSERT INTO \"KORU\".\"D_KANOPE\" (\"ID\",\"ONO\",\"RNO\",\"OPEDTE\",\"OPENM\",\"DELKBN\") VALUES "
                           "(1,1,1,TO_TIMESTAMP('20240305','YYYYMMDD'),'虫垂切除術',0)"));
        // The operation was unlinked (RNO 1) and linked again (RNO 2). The deleted link must not
        // hide the live one or add a second row.
        TestDb::Exec(QStringLiteral(
            "INSERT INTO \"KORU\".\"D_TAIOPE\" (\"KNO\",\"VERNO\",\"ONO\",\"RNO\",\"DELKBN\") VALUES (1,1,1,1,1),(1,1,1,2,0)"));

        const std::optional<SummaryDocument> d = SummaryDocumentReader::Read(1, 1);
        QVERIFY(d);
        QCOMPARE(d->patient.name, QStringLiteral("新名"));
        QCOMPARE(d->aryAlle.size(), 1);
        QCOMPARE(d->aryAlle.first().ALLEHIN, QStringLiteral("当日"));
        QCOMPARE(d->aryByo.size(), 1);
        QCOMPARE(d->aryByo.first().BYONM, QStringLiteral("肺炎"));
        QCOMPARE(d->aryOpe.size(), 1);

        const std::optional<SummaryDocument> open = SummaryDocumentReader::Read(2, 1);
        QVERIFY(open);
        QCOMPARE(open->aryAlle.size(), 2); // not discharged: every live allergy

        // For a summary number that isn't stored the reader returns an empty optional instead of a
        // blank document.
        QVERIFY(!SummaryDocumentReader::Read(9, 1));
    }

    void missingSummaryIsReported()
    {
        MessageRecorder rec;
        TplPrev p;
        // An unknown summary ends with a message and a false result before anything is composed,
        // so the preview keeps zero pages.
        QVERIFY(!PrintSummary(999, 1, true, false, &p));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("この患者IDは存在しません。")});
        QCOMPARE(p.PageCount(), 0);
    }

    void writesPdf()
    {
        TplPrev p;
        // Prints the summary that readsOnlyWhatTheSummaryShows() left in the database. The tests
        // run in the order of declaration and nothing clears the tables between these two, so this
        // one can't be moved ahead of it or run on an empty database.
        QVERIFY(PrintSummary(1, 1, true, true, &p));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("summary.pdf"));
        QVERIFY(p.SavePdf(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
    }

    // The print command: nothing without rows; the dialog shows the selected
    // row, Cancel prints nothing, OK shows the preview.
    void printCommandAsksThenPreviews()
    {
        using namespace SummaryFixture;
        Base();
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, false);
        // Replaces the login window with one that succeeds at once. Otherwise the main window
        // would wait for input that no test gives.
        TFrmMain::LoginRunner() = [](QWidget*) { return true; };
        TFrmMain m;
        m.show();
        QDeadlineTimer ready(10000);
        // The main window finishes its setup after it is shown, so events must be processed before
        // the print button is used.
        while (!m.SetupDone() && !ready.hasExpired())
            QTest::qWait(10);

        QStringList seen;
        // Any dialog at all would be caught here, cancelled and recorded by its caption. When the
        // second is over with none shown, an empty caption is recorded, which is the expected
        // result.
        whenModal<QDialog>(
            seen, [](QDialog& w) { w.reject(); }, 1000);
        QTest::mouseClick(m.findChild<QPushButton*>(QStringLiteral("bbtnPrint")), Qt::LeftButton);
        QTRY_COMPARE(seen, QStringList{QString()}); // empty list: no dialog at all

        Summary(7, 1);
        m.RunListQuery();
        QStringList shown;
        // The starting values are the opposite of what is expected for the hospital and time boxes
        // and for the width check, so the test can't pass if the dialog code is not reached.
        bool hosp = false, dtm = true, datesFit = false;
        seen.clear();
        // Must be armed before the click: the dialog runs its own event loop inside the click, and
        // nothing below it executes until the dialog is closed. The labels are therefore read
        // while it is open.
        whenModal<TFrmDlgTyPrnSet>(seen, [&](TFrmDlgTyPrnSet& dlg) {
            shown = QStringList{
                dlg.lblID->text(), dlg.lblKNJNM->text(), dlg.lblKANM->text(), dlg.lblNDTE->text(), dlg.lblTDTE->text()};
            datesFit = true;
            for (QLabel* l : {dlg.lblNDTE, dlg.lblTDTE})
                datesFit = datesFit && l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(l->text());
            hosp = dlg.cbPrnHosp->isChecked();
            dtm = dlg.cbPrnDtm->isChecked();
            QTest::mouseClick(dlg.bbtnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(m.findChild<QPushButton*>(QStringLiteral("bbtnPrint")), Qt::LeftButton);
        QTRY_COMPARE(seen, QStringList{QStringLiteral("退院サマリ作成支援")});
        QCOMPARE(shown,
            (QStringList{QStringLiteral("1001"), QStringLiteral("山田 花子"), QStringLiteral("内科"),
                QStringLiteral("2024/04/01"), QStringLiteral("2024/04/10")}));
        QVERIFY(datesFit);
        QVERIFY(hosp);
        QVERIFY(!dtm);
        // After Cancel no further window may be open, which shows that the preview was not
        // started.
        QVERIFY(!QApplication::activeModalWidget());

        seen.clear();
        QString pages;
        whenModal<TFrmDlgTyPrnSet>(seen, [&](TFrmDlgTyPrnSet& dlg) {
            // The wait for the preview is armed inside the first dialog's handler, before OK is
            // clicked, because the preview is modal too and would block any code after the click.
            whenModal<QDialog>(seen, [&](QDialog& preview) {
                pages = preview.findChild<QLabel*>(QStringLiteral("lblPage"))->text();
                preview.accept();
            });
            QTest::mouseClick(dlg.bbtnOk, Qt::LeftButton);
        });
        QTest::mouseClick(m.findChild<QPushButton*>(QStringLiteral("bbtnPrint")), Qt::LeftButton);
        QTRY_COMPARE(seen, (QStringList{QStringLiteral("退院サマリ作成支援"), QStringLiteral("退院サマリー印刷")}));
        QCOMPARE(pages, QStringLiteral("1 / 1"));
    }
};

QTEST_MAIN(TestPrintout)
#include "test_printout.moc"
