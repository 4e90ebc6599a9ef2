// Composes 20 pages of framed, spread Japanese text blocks the way the
// discharge summary lays out its free texts, then writes them as PDF.
// Run with QT_QPA_PLATFORM=offscreen; prints the compose and PDF times.
// Usage: bench_print [output.pdf]  (without a path the PDF goes to a temporary folder)

#include "PlPrev.h"
#include "PrintFonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPages = 20;

const QStringList &Paragraphs()
{
    static const QStringList paragraphs{
        QStringLiteral("２０２４年４月１日、労作時の胸部不快感を主訴に当院を受診した。心電図でＳＴ上昇を認め、緊急カテーテル検査を施行した。"),
        QStringLiteral("左前下行枝近位部に９９％狭窄を認めたため、経皮的冠動脈形成術（ステント留置）を行った。術中、術後とも合併症はなかった。"),
        QStringLiteral("術後はＣＣＵにて管理し、第３病日に一般病棟へ転棟。心臓リハビリテーションを開始し、「階段昇降も問題なし」と判断された。"),
        QStringLiteral("内服はアスピリン１００ｍｇ、クロピドグレル７５ｍｇ、ロスバスタチン２．５ｍｇを継続する。外来にて経過観察の予定。"),
        QStringLiteral("既往歴：高血圧症（５０歳頃〜）、脂質異常症。喫煙歴あり（２０本／日×３０年）、現在は禁煙中。アレルギーはなし。"),
    };
    return paragraphs;
}

// One text block: a silver title bar, then the lines, continuing on new pages
// with the frame closed at the foot and reopened at the top.
int PrintBlock(TplPrev &prev, int y, const QString &title, QStringList lines)
{
    prev.SetFontSize(10);
    prev.SetBrushColor(QColor(192, 192, 192));
    prev.Rectangle(170, y + 20, 1930, y + 63);
    prev.TextRect(180, y + 20, 1930, y + 63, title, TplPrev::HAlign::Left, TplPrev::VAlign::Center);
    int top = y + 63;
    int last = prev.PrintLines(lines, 180, top + 5, 1925, 2800, 32);
    while (!lines.isEmpty()) {
        prev.Line(170, top, 170, last);
        prev.Line(1930, top, 1930, last);
        prev.Line(170, last, 1930, last);
        prev.NewPage();
        prev.Line(170, 180, 1930, 180);
        top = 180;
        last = prev.PrintLines(lines, 180, top + 5, 1925, 2800, 32);
    }
    const int bottom = std::max(last + 5, top + 43);
    prev.Line(170, top, 170, bottom);
    prev.Line(1930, top, 1930, bottom);
    prev.Line(170, bottom, 1930, bottom);
    return bottom;
}

void Compose(TplPrev &prev)
{
    prev.SetTitle(QStringLiteral("退院サマリー印刷"));
    prev.BeginDoc();
    prev.SetFontName(QStringLiteral("ＭＳ Ｐ明朝"));
    prev.SetLineWidth(1);
    int y = 200;
    int block = 0;
    while (prev.PageCount() < kPages || y < 2000) {
        QStringList lines;
        for (int i = 0; i < 8; ++i)
            lines.append(Paragraphs()[(block + i) % Paragraphs().size()]);
        y = PrintBlock(prev, y, QStringLiteral("入院経過 %1").arg(++block), lines);
        if (prev.PageCount() == kPages && y > 2000)
            break;
        if (y > 2700) {
            prev.NewPage();
            y = 180;
        }
    }
    prev.EndDoc();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    koru::print::RegisterPrintFonts();
    QTemporaryDir dir;
    const QStringList arguments = QCoreApplication::arguments();
    const QString path = arguments.size() > 1 ? arguments[1] : dir.filePath(QStringLiteral("bench.pdf"));

    TplPrev prev;
    QElapsedTimer timer;
    timer.start();
    Compose(prev);
    const qint64 composeMs = timer.elapsed();

    timer.restart();
    const bool saved = prev.SavePdf(path);
    const qint64 pdfMs = timer.elapsed();

    std::printf("pages: %d, text rows: %lld\n", prev.PageCount(), static_cast<long long>(prev.TextRecords().size()));
    std::printf("compose: %lld ms\n", static_cast<long long>(composeMs));
    std::printf("pdf:     %lld ms (%s, %lld bytes)\n", static_cast<long long>(pdfMs), saved ? "written" : "FAILED",
                static_cast<long long>(QFileInfo(path).size()));
    std::printf("total:   %lld ms\n", static_cast<long long>(composeMs + pdfMs));
    return saved ? 0 : 1;
}
