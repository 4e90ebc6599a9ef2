/*
 * Tests the printing code from font choice and line wrapping up to the saved PDF and the preview
 * window. The wrapping and shrinking tables use a measuring function with fixed widths, so their
 * results can be worked out by hand; other tests compose pages on a TplPrev and read back its text
 * records, replayed pixels or saved file. Composing follows one order: BeginDoc, font and drawing
 * calls with NewPage between pages, then EndDoc before anything is read, replayed or saved. No two
 * tests share a TplPrev; the fonts registered at the start are common to them.
 */
#include "LineWrap.h"
#include "PageReplay.h"
#include "PlPrev.h"
#include "PreviewWindow.h"
#include "PrintFonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace koru::print;

namespace {

const QString kMincho = QStringLiteral("ＭＳ Ｐ明朝");
const QString kMonoMincho = QStringLiteral("ＭＳ 明朝"); // every full-width character 1 em wide

// Searches the raw bytes of the PDF for page objects, so these have to stand uncompressed in the
// file. A file that can't be opened gives -1, which equals no expected count.
int PdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The lookahead keeps the page tree out of the count: "/Type /Page" matches, "/Type /Pages"
    // does not, because a letter follows.
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    const QString pdf = QString::fromLatin1(file.readAll());
    int count = 0;
    for (auto it = pageObject.globalMatch(pdf); it.hasNext(); it.next())
        ++count;
    return count;
}

QString RowsOf(const QList<WrappedRow>& rows)
{
    QStringList texts;
    for (const WrappedRow& row : rows)
        texts.append(row.text);
    return texts.join(u'|');
}

// A small document of three pages using both fonts and every kind of drawing.
void ComposeThreePages(TplPrev& prev)
{
    prev.SetTitle(QStringLiteral("退院サマリー印刷"));
    prev.BeginDoc();
    for (int page = 0; page < 3; ++page) {
        // BeginDoc already provides the first page, so NewPage runs only before the second and
        // third; calling it every time would give four pages.
        if (page > 0)
            prev.NewPage();
        prev.SetFontName(kMincho);
        prev.SetFontSize(12);
        prev.TextRect(170, 200, 1000, 250, QStringLiteral("退院時要約"), TplPrev::HAlign::Left, TplPrev::VAlign::Top);
        prev.SetBrushColor(QColor(192, 192, 192));
        prev.Rectangle(170, 250, 300, 293);
        prev.FillRect(300, 250, 610, 293);
        prev.FrameRect(170, 250, 1930, 465);
        prev.Line(170, 700, 1930, 700);
        prev.SetFontName(QStringLiteral("ＭＳ Ｐゴシック"));
        prev.SetFontSize(9);
        prev.TextAt(1930, 2900, QStringLiteral("%1ページ").arg(page + 1), TplPrev::Corner::BottomRight);
    }
    prev.EndDoc();
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, because the tests ask for the fonts by family name.
    void initTestCase() { RegisterPrintFonts(); }

    void windowsFontNamesUseIpaFonts_data();
    void windowsFontNamesUseIpaFonts();
    void wrapLine_data();
    void wrapLine();
    void shrinkToFit_data();
    void shrinkToFit();
    void shrinkToFitMeasuresThePageFont();
    void printLinesKeepsTheRestForTheNextPage();
    void printLinesWrapsJapaneseProseWithinTheBox();
    void spreadRowEndsAtTheBoxEdgeAtAnyResolution_data();
    void spreadRowEndsAtTheBoxEdgeAtAnyResolution();
    void pdfHasOnePagePerComposedPage();
    void previewWindowPagesZoomsAndSavesPdf();
    void showPreviewIsModalWithTheTitleAsCaption();
};

void TestPrint::windowsFontNamesUseIpaFonts_data()
{
    QTest::addColumn<QString>("windowsName");
    QTest::addColumn<QString>("installed");
    QTest::newRow("proportional mincho") << QStringLiteral("ＭＳ Ｐ明朝") << QStringLiteral("IPAPMincho");
    QTest::newRow("proportional gothic") << QStringLiteral("ＭＳ Ｐゴシック") << QStringLiteral("IPAPGothic");
    QTest::newRow("mincho") << QStringLiteral("ＭＳ 明朝") << QStringLiteral("IPAMincho");
    QTest::newRow("gothic") << QStringLiteral("ＭＳ ゴシック") << QStringLiteral("IPAGothic");
}

// The Windows names draw with the copies of the IPA fonts that keep "～" in
// the PDF's text layer ("KRP" for "IPA"): the same glyphs and advances.
void TestPrint::windowsFontNamesUseIpaFonts()
{
    QFETCH(QString, windowsName);
    QFETCH(QString, installed);
    const QFont font = PageFont(windowsName, 10);
    // mid(3) drops "IPA", so "IPAPMincho" becomes "KRPPMincho". QFontInfo reports the family
    // actually matched, so a silent fallback to another font shows up here.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("KRP") + installed.mid(3));
    QCOMPARE(QFontInfo(font).pixelSize(), 35); // 10 × 254 ÷ 72 = 35.3
    QFont original(installed);
    original.setPixelSize(35);
    original.setHintingPreference(QFont::PreferNoHinting);
    const QString sample = QStringLiteral("退院時要約 2026/12/28 (昭和23) ～");
    QCOMPARE(QFontMetricsF(font).horizontalAdvance(sample), QFontMetricsF(original).horizontalAdvance(sample));
}

void TestPrint::wrapLine_data()
{
    // Every character is 10 wide; the box is `characters` wide.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("characters");
    QTest::addColumn<QString>("rows");
    QTest::newRow("fits") << QStringLiteral("あいうえお") << 5 << QStringLiteral("あいうえお");
    QTest::newRow("breaks between kana") << QStringLiteral("あいうえおかき") << 5 << QStringLiteral("あいうえお|かき");
    // Four characters would put the cut before "っ", which may not start a row, so "え" moves down
    // with it: three characters, then three.
    QTest::newRow("small kana not first") << QStringLiteral("あいうえっと") << 4 << QStringLiteral("あいう|えっと");
    QTest::newRow("prolonged sound not first") << QStringLiteral("あいコー") << 3 << QStringLiteral("あい|コー");
    // The cut after three characters would put "、" first, so "う" goes down too. "う、え" then fills
    // the second row and leaves "お".
    QTest::newRow("comma not first") << QStringLiteral("あいう、えお") << 3 << QStringLiteral("あい|う、え|お");
    QTest::newRow("full stop not first") << QStringLiteral("あいう。えお") << 3 << QStringLiteral("あい|う。え|お");
    QTest::newRow("full stop and bracket not first")
        << QStringLiteral("あいう。」えお") << 3 << QStringLiteral("あい|う。」|えお");
    QTest::newRow("closing bracket not first") << QStringLiteral("あい「うえ」お") << 5 << QStringLiteral("あい「う|え」お");
    QTest::newRow("opening bracket not last") << QStringLiteral("あいう「えお」") << 4 << QStringLiteral("あいう|「えお」");
    QTest::newRow("fullwidth tilde not first") << QStringLiteral("あいう～か") << 3 << QStringLiteral("あい|う～か");
    QTest::newRow("sentence") << QStringLiteral("入院経過は良好であり、退院となった。") << 10
                              << QStringLiteral("入院経過は良好であ|り、退院となった。");
    // Twelve characters reach just past the space after "world"; the break falls there and the
    // space is in neither row's text.
    QTest::newRow("latin at spaces") << QStringLiteral("hello world foo") << 12 << QStringLiteral("hello world|foo");
    QTest::newRow("run longer than the box") << QStringLiteral("abcdefghij") << 4 << QStringLiteral("abcd|efgh|ij");
    QTest::newRow("line of three boxes") << QStringLiteral("あいうえおかきくけこさしすせそたち") << 5
                                         << QStringLiteral("あいうえお|かきくけこ|さしすせそ|たち");
    // Nothing fits into a width of 0, yet each row takes one character; without that minimum,
    // wrapping could not advance.
    QTest::newRow("box narrower than a character") << QStringLiteral("あい") << 0 << QStringLiteral("あ|い");
    QTest::newRow("empty line") << QString() << 5 << QString();
}

void TestPrint::wrapLine()
{
    QFETCH(QString, line);
    QFETCH(int, characters);
    QFETCH(QString, rows);

    const QList<WrappedRow> wrapped = WrapLine(line, characters * 10, [](const QString& t) { return t.size() * 10.0; });

    QCOMPARE(RowsOf(wrapped), rows);
    for (qsizetype i = 0; i < wrapped.size(); ++i) {
        QCOMPARE(wrapped[i].full, i + 1 < wrapped.size());
        // start is the row's index in the unwrapped line. A row with the right text but a wrong
        // start would make a caller resume at the wrong place.
        QVERIFY(line.mid(wrapped[i].start).startsWith(wrapped[i].text));
    }
}

void TestPrint::shrinkToFit_data()
{
    // The text is 10 wide per point.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("startSize");
    QTest::addColumn<int>("size");
    QTest::newRow("fits at the start size") << 100 << 10 << 10;
    QTest::newRow("exactly as wide fits") << 90 << 9 << 9;
    // Sizes go down one by one: 10 needs 100, 9 needs 90, and 8 needs 80, which fits.
    QTest::newRow("lowered until it fits") << 80 << 10 << 8;
    QTest::newRow("other start size") << 115 << 12 << 11;
    // Even 6 needs 60 against a width of 10: the result stops at 6 and the text stays wider than
    // the box.
    QTest::newRow("never below 6") << 10 << 10 << 6;
}

void TestPrint::shrinkToFit()
{
    QFETCH(int, width);
    QFETCH(int, startSize);
    QFETCH(int, size);
    QCOMPARE(ShrinkToFitSize(width, QStringLiteral("x"), startSize, [](const QString&, int s) { return s * 10.0; }), size);
}

void TestPrint::shrinkToFitMeasuresThePageFont()
{
    TplPrev prev;
    const QString name = QStringLiteral("山田　太郎左衛門之助");
    prev.SetFontName(kMincho);
    prev.SetFontSize(8);
    const int widthAt8 = prev.TextWidth(name);
    // ShrinkToFit is given no font. The name's width in kMincho at 8 is just enough for 8, so the
    // result is right only when its own measuring agrees with that font.
    QCOMPARE(ShrinkToFit(widthAt8, name), 8);
    QCOMPARE(ShrinkToFit(widthAt8, name, 12), 8);
    QCOMPARE(ShrinkToFit(10 * widthAt8, name), 10);
}

void TestPrint::printLinesKeepsTheRestForTheNextPage()
{
    TplPrev prev;
    prev.BeginDoc();
    prev.SetFontName(kMonoMincho);
    prev.SetFontSize(10);
    // The row widths below rest on this: a full-width character is 35 wide at 10 points, so ten
    // take 350.
    QCOMPARE(prev.TextWidthF(QStringLiteral("あ")), 35.0);

    // 360 wide: ten characters (350) to a row, the rows spread by 10.
    const QString a10(10, u'あ');
    QStringList lines{QString(25, u'あ'), QStringLiteral("いいい")};
    // The limit of 132 applies to the top of a row: rows start at 100 and 132, and a third at 164
    // would be past it. That 164 is returned as the place to go on, and the 20 printed characters
    // are taken out of the list itself.
    QCOMPARE(prev.PrintLines(lines, 100, 100, 460, 132, 32), 164);
    QCOMPARE(lines, (QStringList{QString(5, u'あ'), QStringLiteral("いいい")}));

    // The start is already past the limit, so nothing is printed: 2900 comes back and both lines
    // stay in the list.
    QCOMPARE(prev.PrintLines(lines, 100, 2900, 460, 2800, 32), 2900);
    QCOMPARE(lines.size(), 2);

    prev.NewPage();
    QCOMPARE(prev.PrintLines(lines, 100, 200, 460, 2800, 32), 264);
    QVERIFY(lines.isEmpty());
    prev.EndDoc();

    const QList<TextRecord> records = prev.TextRecords();
    QCOMPARE(records.size(), 4);
    // The 350 wide row has to reach 360, and ten characters have nine gaps, so each gap gets 10 /
    // 9. The last row of a line keeps its natural spacing, even when the line began on the page
    // before.
    const struct {
        int page;
        QRectF rect;
        QString text;
        qreal letterSpacing;
    } expected[] = {
        {0, QRectF(100, 100, 360, 32), a10, 10.0 / 9},
        {0, QRectF(100, 132, 360, 32), a10, 10.0 / 9},
        {1, QRectF(100, 200, 360, 32), QString(5, u'あ'), 0},
        {1, QRectF(100, 232, 360, 32), QStringLiteral("いいい"), 0},
    };
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(records[i].page, expected[i].page);
        QCOMPARE(records[i].rect, expected[i].rect);
        QCOMPARE(records[i].text, expected[i].text);
    }
    QCOMPARE(prev.Pages()[0][0].letterSpacing, expected[0].letterSpacing);
    QCOMPARE(prev.Pages()[1][0].letterSpacing, 0.0);
}

void TestPrint::printLinesWrapsJapaneseProseWithinTheBox()
{
    const QString text
        = QStringLiteral("２０２４年４月１日、胸部不快感（労作時）を主訴に当院を受診した。心電図でＳＴ上昇を認め、"
                         "緊急カテーテル検査を施行したところ、左前下行枝に９９％狭窄を認めたため、ステント留置術を行った。"
                         "術後経過は良好で、リハビリテーションを継続し「独歩で退院可能」と判断した。");
    TplPrev prev;
    prev.BeginDoc();
    prev.SetFontName(kMincho);
    prev.SetFontSize(10);
    QStringList lines{text};
    const int bottom = prev.PrintLines(lines, 180, 500, 780, 2800, 32);
    prev.EndDoc();

    const QList<TextRecord> rows = prev.TextRecords();
    QVERIFY(rows.size() > 3);
    QCOMPARE(bottom, 500 + 32 * int(rows.size()));
    QString joined;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString& row = rows[i].text;
        const qreal natural = prev.TextWidthF(row);
        QVERIFY2(natural <= 600, qPrintable(row));
        QVERIFY2(!IsLineStartForbidden(row.front().unicode()), qPrintable(row));
        QVERIFY2(!IsLineEndForbidden(row.back().unicode()), qPrintable(row));
        // A row of n characters has n - 1 gaps. Item i of the page is row i, since nothing but
        // PrintLines drew on it.
        const qreal spread = prev.Pages()[0][i].letterSpacing * (row.size() - 1);
        if (i + 1 < rows.size())
            QVERIFY2(qAbs(natural + spread - 600) < 0.01, qPrintable(row));
        else
            QCOMPARE(spread, 0.0);
        joined += row;
    }
    QCOMPARE(joined, text);
}

void TestPrint::spreadRowEndsAtTheBoxEdgeAtAnyResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("screen") << 96;
    QTest::newRow("high-density screen") << 144;
    QTest::newRow("pdf") << 600;
}

void TestPrint::spreadRowEndsAtTheBoxEdgeAtAnyResolution()
{
    QFETCH(int, dpi);
    TplPrev prev;
    prev.BeginDoc();
    prev.SetFontName(kMonoMincho);
    prev.SetFontSize(10);
    QStringList lines{QString(11, u'■')}; // ten to the first row, spread by 10 over 360
    prev.PrintLines(lines, 100, 100, 460, 2800, 32);
    prev.EndDoc();

    // Half a pixel per page unit.
    QImage image(1050, 1485, QImage::Format_RGB32);
    // Changes the resolution the image reports, not its pixels. A font size or spacing that
    // followed the device's dpi would move the end of the row, while the expected edge is the same
    // for all three resolutions.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    ReplayPage(painter, prev.Pages()[0], prev.PageSize(), QRectF(0, 0, 1050, 1485));
    painter.end();

    int rightmostInk = -1;
    // The first row's box runs from 100 to 132 in page units, so pixel rows 50 to 65 cover it and
    // leave out the eleventh character below.
    for (int y = 50; y < 66; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                rightmostInk = std::max(rightmostInk, x);
        }
    }
    // Back to page units, with + 1 for the right edge of the last dark pixel. Without spreading,
    // the ten characters would end at 450, so a larger value shows the spreading; 462 allows one
    // pixel beyond the box edge at 460.
    const int right = (rightmostInk + 1) * 2;
    QVERIFY2(right > 450 && right <= 462, qPrintable(QString::number(right)));
}

void TestPrint::pdfHasOnePagePerComposedPage()
{
    TplPrev prev;
    ComposeThreePages(prev);
    QCOMPARE(prev.PageCount(), 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("summary.pdf"));
    QVERIFY(prev.SavePdf(path));
    QCOMPARE(PdfPageCount(path), 3);
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray content = pdf.readAll();
    QVERIFY(content.contains("KRPPMincho"));
    QVERIFY(content.contains("KRPPGothic"));

    // Has to come before the save, and the test fails if this warning does not appear. The folder
    // "missing" does not exist, so painting can't begin and SavePdf returns false.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY(!prev.SavePdf(dir.filePath(QStringLiteral("missing/summary.pdf"))));
}

void TestPrint::previewWindowPagesZoomsAndSavesPdf()
{
    TplPrev prev;
    ComposeThreePages(prev);
    PreviewWindow window(prev);
    window.resize(800, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* page = window.findChild<QLabel*>(QStringLiteral("lblPage"));
    // Checks that the button is enabled first, because a click on a disabled one does nothing and
    // the failure would only show in a later comparison.
    auto click = [&window](const char* name) {
        auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(button && button->isEnabled(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    auto enabled = [&window](const char* name) { return window.findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled(); };
    QCOMPARE(page->text(), QStringLiteral("1 / 3"));
    QVERIFY(!enabled("btnFirst") && !enabled("btnPrior"));
    click("btnNext");
    QCOMPARE(page->text(), QStringLiteral("2 / 3"));
    click("btnLast");
    QCOMPARE(page->text(), QStringLiteral("3 / 3"));
    QVERIFY(!enabled("btnNext") && !enabled("btnLast"));
    click("btnPrior");
    QCOMPARE(window.CurrentPage(), 1);
    click("btnFirst");
    QCOMPARE(window.CurrentPage(), 0);

    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("scrollPage"));
    QWidget* sheet = scroll->widget();
    QVERIFY(sheet->height() <= scroll->viewport()->height());
    const qreal whole = window.Scale();
    click("btnZoomIn");
    QCOMPARE(window.Scale(), whole * 1.25);
    click("btnZoomOut");
    click("btnZoomOut");
    // One step in and two out: whole × 1.25 ÷ 1.25 ÷ 1.25. QCOMPARE tolerates the rounding of
    // floating-point values.
    QCOMPARE(window.Scale(), whole / 1.25);
    click("btnPageWidth");
    QVERIFY(sheet->width() <= scroll->viewport()->width());
    QVERIFY(sheet->height() > scroll->viewport()->height());
    click("btnWholePage");
    QCOMPARE(window.Scale(), whole);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preview.pdf"));
    QString suggested;
    // Answers the request for a path without a user. The lambda refers to local variables of this
    // test, so the previous asker has to be put back before they go out of scope.
    const PdfPathAsker previous = SetPdfPathAsker([&](QWidget*, const QString& suggestedPath) {
        suggested = suggestedPath;
        return path;
    });
    click("btnSavePdf");
    SetPdfPathAsker(previous);
    QVERIFY(suggested.endsWith(QStringLiteral("退院サマリー印刷.pdf")));
    QCOMPARE(PdfPageCount(path), 3);

    click("btnClose");
    QVERIFY(!window.isVisible());
}

void TestPrint::showPreviewIsModalWithTheTitleAsCaption()
{
    TplPrev prev;
    ComposeThreePages(prev);
    QString caption;
    QTimer closer;
    closer.setInterval(20);
    // ShowPreview returns only after its window closes, so the timer has to be started before the
    // call and fires inside the window's event loop. It repeats because a tick may come before the
    // modal window is active.
    connect(&closer, &QTimer::timeout, [&caption, &closer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            closer.stop();
            caption = modal->windowTitle();
            modal->close();
        }
    });
    closer.start();
    koru::print::ShowPreview(prev);
    QCOMPARE(caption, QStringLiteral("退院サマリー印刷"));
}

QTEST_MAIN(TestPrint)
#include "test_print.moc"
