// Composes a discharge summary whose free texts fill about 20 pages with the
// real printout code, then writes it as PDF, and prints both times. As a
// baseline measured in the same run, Qt's own rich-text engine lays out and
// writes the same texts as PDF.
//
// Then composes a patient's disease list of 500 rows (about 20 pages) with
// the list printout code; its baseline is Qt's rich-text engine paginating
// the same rows as an A4 table.
// Run with QT_QPA_PLATFORM=offscreen. Usage: bench_print [output.pdf]
#include "PlPrev.h"
#include "PrintFonts.h"
#include "RecordPrintU.h"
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
        QStringLiteral("２０２４年４月１日、労作時の胸部不快感を主訴に当院を受診した。心電図でＳＴ上昇を認め、緊急カテーテル検査"
                       "を施行した。"),
        QStringLiteral("左前下行枝近位部に９９％狭窄を認めたため、経皮的冠動脈形成術（ステント留置）を行った。術中、術後とも合併"
                       "症はなかった。"),
        QStringLiteral("術後はＣＣＵにて管理し、第３病日に一般病棟へ転棟。心臓リハビリテーションを開始し、「階段昇降も問題なし」"
                       "と判断された。"),
        QStringLiteral(
            "内服はアスピリン１００ｍｇ、クロピドグレル７５ｍｇ、ロスバスタチン２．５ｍｇを継続する。外来にて経過観察の予定。"),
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

QVector<TrecByo> DiseaseRows(int count)
{
    static const QStringList names{QStringLiteral("急性心筋梗塞"), QStringLiteral("2型糖尿病"), QStringLiteral("高血圧症"),
        QStringLiteral("慢性腎臓病ステージ３ａ"), QStringLiteral("右下葉肺炎")};
    QVector<TrecByo> rows;
    for (int i = 0; i < count; ++i) {
        TrecByo b;
        b.BNO = i + 1;
        b.BYONM = names[i % names.size()];
        b.DISTKBN = i % 7 == 0 ? 1 : 0;
        b.ICD102013 = QStringLiteral("I219");
        b.HJIKI = i % 3 == 0 ? QStringLiteral("20240500") : QStringLiteral("20240512");
        b.ADDDTE = QDate(2024, 5, 12);
        b.TENKI = i % 5;
        // Remarks of two or three lines make the rows about 20 pages.
        b.BIKO = QStringLiteral("外来で経過観察中\r\n次回の採血で腎機能を確認する");
        if (i % 3 == 0)
            b.BIKO += QStringLiteral("\r\n内服薬の変更なし");
        rows << b;
    }
    return rows;
}

RecordListHead ListHead()
{
    RecordListHead h;
    h.id = 1001;
    h.patient.name = QStringLiteral("山田　花子");
    h.patient.kana = QStringLiteral("やまだ　はなこ");
    h.patient.sex = 1;
    h.patient.birth = QDate(1950, 4, 1);
    h.patient.adr1 = QStringLiteral("東京都千代田区丸の内１－２－３");
    h.printedAt = QDateTime(QDate(2024, 6, 1), QTime(9, 0));
    return h;
}

// The disease list of 500 rows: compose time against Qt's own pagination of
// the same rows as a table.
void BenchDiseaseList()
{
    const QVector<TrecByo> rows = DiseaseRows(500);
    const RecordListHead head = ListHead();
    {
        TplPrev warm;
        ComposeDiseaseList(warm, head, rows);
    }
    QElapsedTimer t;
    TplPrev prev;
    t.start();
    ComposeDiseaseList(prev, head, rows);
    const qint64 composeMs = t.elapsed();

    t.restart();
    QString html = QStringLiteral("<table border=1>");
    for (const TrecByo& b : rows)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td></tr>")
                    .arg(b.BNO)
                    .arg(b.BYONM + (b.DISTKBN == 1 ? QStringLiteral("疑い") : QString()), b.ICD102013, PrintOnsetText(b.HJIKI),
                        b.ADDDTE.toString(QStringLiteral("yyyy/M/d")))
                    .arg(b.TENKI)
                    .arg(QString(b.BIKO).replace(QStringLiteral("\r\n"), QStringLiteral("<br>")));
    html += QStringLiteral("</table>");
    QTextDocument doc;
    doc.setDefaultFont(koru::print::PageFont(QStringLiteral("ＭＳ Ｐ明朝"), 10));
    doc.setPageSize(QSizeF(1760, 2600));
    doc.setHtml(html);
    const int baselinePages = doc.pageCount();
    const qint64 baselineMs = t.elapsed();

    std::printf("\ndisease list     %lld rows, %d pages\n", static_cast<long long>(rows.size()), prev.PageCount());
    std::printf("compose          %lld ms (target 500 ms: ratio %.2f)\n", static_cast<long long>(composeMs), composeMs / 500.0);
    std::printf("baseline (QTextDocument table, %d pages) %lld ms: ratio %.2f\n", baselinePages,
        static_cast<long long>(baselineMs), baselineMs > 0 ? double(composeMs) / double(baselineMs) : 0.0);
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
    doc.setPlainText(
        QStringList{texts.nyubefkeika, texts.nyukeika, texts.taijouho, texts.taiyaku, texts.taihou}.join(QStringLiteral("\n")));
    QPdfWriter writer(dir.filePath(QStringLiteral("baseline.pdf")));
    writer.setPageSize(QPageSize(QPageSize::A4));
    doc.print(&writer);
    const qint64 baselineMs = t.elapsed();

    std::printf("pages            %d\n", prev.PageCount());
    std::printf("compose          %lld ms\n", static_cast<long long>(composeMs));
    std::printf("write PDF        %lld ms%s\n", static_cast<long long>(pdfMs), ok ? "" : " (FAILED)");
    std::printf("total            %lld ms (target 500 ms: ratio %.2f)\n", static_cast<long long>(composeMs + pdfMs),
        (composeMs + pdfMs) / 500.0);
    std::printf("baseline (QTextDocument layout + PDF of the same texts) %lld ms: ratio %.2f\n",
        static_cast<long long>(baselineMs), baselineMs > 0 ? double(composeMs + pdfMs) / double(baselineMs) : 0.0);
    BenchDiseaseList();
    return ok ? 0 : 1;
}
