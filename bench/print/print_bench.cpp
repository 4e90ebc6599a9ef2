// Composes a discharge summary whose free texts fill about 20 pages with the
// real printout code, then writes it as PDF, and prints both times. As a
// baseline measured in the same run, Qt's own rich-text engine lays out and
// writes the same texts as PDF.
// Run with QT_QPA_PLATFORM=offscreen. Usage: bench_print [output.pdf]
#include "PlPrev.h"
#include "PrintFonts.h"
#include "SummaryPrintU.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>

namespace {

QString Paragraphs(int count)
{
    static const QStringList p{
        QStringLiteral("２０２４年４月１日、労作時の胸部不快感を主訴に当院を受診した。心電図でＳＴ上昇を認め、緊急カテーテル検査を施行した。"),
        QStringLiteral("左前下行枝近位部に９９％狭窄を認めたため、経皮的冠動脈形成術（ステント留置）を行った。術中、術後とも合併症はなかった。"),
        QStringLiteral("術後はＣＣＵにて管理し、第３病日に一般病棟へ転棟。心臓リハビリテーションを開始し、「階段昇降も問題なし」と判断された。"),
        QStringLiteral("内服はアスピリン１００ｍｇ、クロピドグレル７５ｍｇ、ロスバスタチン２．５ｍｇを継続する。外来にて経過観察の予定。"),
    };
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << p[i % p.size()];
    return out.join(QStringLiteral("\r\n"));
}

SummaryDocument Summary()
{
    SummaryDocument d;
    SummaryVersion& v = d.version;
    v.kno = 1;
    v.verno = 1;
    v.actkbn = 1;
    v.id = 1001;
    d.patient.name = QStringLiteral("山田　花子");
    d.patient.birth = QDate(1950, 4, 1);
    v.header.ndte = QDate(2024, 4, 1);
    v.header.tdte = QDate(2024, 5, 1);
    v.header.nyuriyu = QStringLiteral("胸部不快感");
    // Five blocks of about four pages each.
    v.texts = SummaryTexts{Paragraphs(180), Paragraphs(180), Paragraphs(180), Paragraphs(180), Paragraphs(180)};
    d.facility.name = QStringLiteral("コル記念病院");
    return d;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    koru::print::RegisterPrintFonts();
    QTemporaryDir dir;
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("summary.pdf"));
    const SummaryDocument data = Summary();

    // Warm the font caches once so both measurements start alike.
    {
        TplPrev warm;
        ComposeSummary(warm, data, QDateTime::currentDateTime(), true, true);
    }

    QElapsedTimer t;
    TplPrev prev;
    t.start();
    ComposeSummary(prev, data, QDateTime::currentDateTime(), true, true);
    const qint64 composeMs = t.elapsed();
    t.restart();
    const bool ok = prev.SavePdf(path);
    const qint64 pdfMs = t.elapsed();

    // Baseline: the same texts through QTextDocument into a PDF.
    t.restart();
    QTextDocument doc;
    doc.setDefaultFont(koru::print::PageFont(QStringLiteral("ＭＳ Ｐ明朝"), 10));
    const SummaryTexts& texts = data.version.texts;
    doc.setPlainText(QStringList{texts.nyubefkeika, texts.nyukeika, texts.taijouho, texts.taiyaku, texts.taihou}
                         .join(QStringLiteral("\n")));
    QPdfWriter writer(dir.filePath(QStringLiteral("baseline.pdf")));
    writer.setPageSize(QPageSize(QPageSize::A4));
    doc.print(&writer);
    const qint64 baselineMs = t.elapsed();

    std::printf("pages            %d\n", prev.PageCount());
    std::printf("compose          %lld ms\n", static_cast<long long>(composeMs));
    std::printf("write PDF        %lld ms%s\n", static_cast<long long>(pdfMs), ok ? "" : " (FAILED)");
    std::printf("total            %lld ms (target 500 ms: ratio %.2f)\n",
                static_cast<long long>(composeMs + pdfMs), (composeMs + pdfMs) / 500.0);
    std::printf("baseline (QTextDocument layout + PDF of the same texts) %lld ms: ratio %.2f\n",
                static_cast<long long>(baselineMs),
                baselineMs > 0 ? double(composeMs + pdfMs) / double(baselineMs) : 0.0);
    return ok ? 0 : 1;
}
