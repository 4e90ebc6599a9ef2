// The summary CSV export on the ten-year hospital database: every current
// summary written to a file as the export window writes it, against psql
// copying one query that yields the same rows and data (header, the five
// texts, four diagnoses and two procedures per summary) inside one psql
// session. Three runs; minimum and median; the export's peak memory.
// Run it with bench/export/run.sh.
#include "CsvU.h"
#include "DbError.h"
#include "PsqlSession.h"
#include "SummaryCsv.h"
#include "UntDM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kRuns = 3;

// An unset variable gives an empty string, so a missing setting is not noticed here but passed on
// to whoever asked for it.
QString env(const char* name) { return qEnvironmentVariable(name); }

// Takes the process's highest resident memory so far from the kernel's own record, so a short peak
// between two readings is not missed. A result of 0 means that the figure could not be read.
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Files under /proc report a size of 0, so the text is read whole with readAll instead of
    // looping until atEnd(). The wanted entry looks like "VmHWM:  204800 kB": mid(6) drops the
    // label, trimmed() the padding, the first word is the number, and 204800 / 1024 gives 200 MB.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Sorts its own copy, so the caller's vector keeps the order of the runs. The vector must not be
// empty. Times of 120, 100 and 110 sort to 100, 110, 120, and index 3 / 2 = 1 gives 110.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The same rows and data in one statement: the export's selection with its
// names, and the first four diagnoses and two procedures of each summary.
const char* const kBaseline = R"SQL(COPY (
SELECT T."KNO", T."VERNO", T."VERDTE", T."ACTKBN", T."DELKBN", T."KACD", KA."KANM", T."ID", K."KNJKANA", K."KNJNAME",
 T."NDTE", T."TDTE", T."NSYU", T."NYUCNT", T."NYURIYU", T."NYUBEFKEIKA", T."NYUKEIKA", T."TAIJOUHO", T."TAIYAKU",
 T."TAIHOU", T."SYUDR", U1."USERNM", T."TANDR1", U2."USERNM", T."TANDR2", U3."USERNM", T."TANDR3", U4."USERNM",
 T."WDR", U5."USERNM", T."WFLG", T."WUSERID", U6."USERNM", T."WDTM", T."SFLG", T."SUSERID", U7."USERNM", T."SDTM",
 T."KFLG", T."KUSERID", U8."USERNM", T."KDTM", B.d, O.p
FROM "KORU"."D_TAIYOU" T
LEFT JOIN "KORU"."M_KA" KA ON KA."KACD" = T."KACD"
LEFT JOIN "KORU"."M_KANJA" K ON K."ID" = T."ID" AND K."ACTKBN" = 1 AND K."DELKBN" = 0
LEFT JOIN "KORU"."M_USER" U1 ON U1."USERID" = T."SYUDR"
LEFT JOIN "KORU"."M_USER" U2 ON U2."USERID" = T."TANDR1"
LEFT JOIN "KORU"."M_USER" U3 ON U3."USERID" = T."TANDR2"
LEFT JOIN "KORU"."M_USER" U4 ON U4."USERID" = T."TANDR3"
LEFT JOIN "KORU"."M_USER" U5 ON U5."USERID" = T."WDR"
LEFT JOIN "KORU"."M_USER" U6 ON U6."USERID" = T."WUSERID"
LEFT JOIN "KORU"."M_USER" U7 ON U7."USERID" = T."SUSERID"
LEFT JOIN "KORU"."M_USER" U8 ON U8."USERID" = T."KUSERID"
LEFT JOIN LATERAL (SELECT string_agg(concat_ws(',', X."SNO", X."SNO1", X."SNO2", X."ADDDTE", X."BKNO", X."BYONM",
   X."DISTKBN", X."HJIKI", X."TENKI", X."BIKO", X."ICD102013"), ',') AS d
 FROM (SELECT TB."SNO", TB."SNO1", TB."SNO2", KB."ADDDTE", KB."BKNO", KB."BYONM", KB."DISTKBN", KB."HJIKI",
   KB."TENKI", KB."BIKO", NM."ICD102013"
  FROM "KORU"."D_TAIBYO" TB
  JOIN "KORU"."D_KANBYO" KB ON KB."ID" = T."ID" AND KB."BNO" = TB."BNO" AND KB."DELKBN" = 0
  LEFT JOIN "KORU"."M_NMAIN" NM ON NM."BKNO" = KB."BKNO"
  WHERE TB."KNO" = T."KNO" AND TB."VERNO" = T."VERNO"
  ORDER BY TB."SNO", TB."SNO1", TB."SNO2" LIMIT 4) X) B ON TRUE
LEFT JOIN LATERAL (SELECT string_agg(concat_ws(',', Y."OPEDTE", Y."OPENM", Y."OPEDR1", Y.n1, Y."OPEDR2", Y.n2,
   Y."JYO1", Y.n3, Y."JYO2", Y.n4, Y."COMM", Y."KCODE"), ',') AS p
 FROM (SELECT KO."OPEDTE", KO."OPENM", KO."OPEDR1", D1."USERNM" n1, KO."OPEDR2", D2."USERNM" n2, KO."JYO1",
   D3."USERNM" n3, KO."JYO2", D4."USERNM" n4, KO."COMM", KO."KCODE"
  FROM "KORU"."D_TAIOPE" P
  JOIN "KORU"."D_KANOPE" KO ON KO."ID" = T."ID" AND KO."ONO" = P."ONO" AND KO."DELKBN" = 0
  LEFT JOIN "KORU"."M_USER" D1 ON D1."USERID" = KO."OPEDR1"
  LEFT JOIN "KORU"."M_USER" D2 ON D2."USERID" = KO."OPEDR2"
  LEFT JOIN "KORU"."M_USER" D3 ON D3."USERID" = KO."JYO1"
  LEFT JOIN "KORU"."M_USER" D4 ON D4."USERID" = KO."JYO2"
  WHERE P."KNO" = T."KNO" AND P."VERNO" = T."VERNO" AND P."DELKBN" = 0
  ORDER BY KO."OPEDTE", P."ONO" LIMIT 2) Y) O ON TRUE
WHERE T."ID" > 0 AND T."DELKBN" = 0 AND T."ACTKBN" = 1
ORDER BY T."KNO" DESC, T."VERNO" DESC
) TO STDOUT WITH (FORMAT csv))SQL";
}

// The exit status carries the verdict for a calling script: 0 when both goals are met, 1 when one
// is missed, 2 when an exception ended the benchmark.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    try {
        dmMAIN = new TdmMAIN;
        dmMAIN->Connect(env("KORU_BENCH_DSN"), QStringLiteral("postgres"), env("KORU_DB_PASSWORD"));
        PsqlSession psql(env("KORU_PSQL"), QStringLiteral("Asia/Tokyo"));
        // The directory is removed with its contents when this object goes out of scope, also when
        // an exception leaves the block, so the exported patient data does not stay on disk.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("退院サマリCSV.csv"));
        SummaryCsvFilter f;
        // The baseline has no condition on dates, so both ranges are set wide to keep them from
        // cutting down the export's rows and making the comparison uneven.
        f.ndteFrom = f.tdteFrom = QDate(2000, 1, 1);
        f.ndteTo = f.tdteTo = QDate(2099, 12, 31);
        // A fixed day rather than today's, so that the lines built from it do not change with the
        // day of the run.
        f.elapsedTo = QDate(2026, 12, 15);
        QVector<double> ours, theirs;
        qint64 lines = 0;
        for (int run = 0; run < kRuns; ++run) {
            // The clock starts before the file is opened and is read after Commit, so the time
            // covers the header, the query, the formatting and the writing.
            QElapsedTimer t;
            t.start();
            TCsvFile file;
            if (!file.Open(path, nullptr))
                throw std::runtime_error("cannot write the export file");
            for (const QStringList& l : SummaryCsv::HeaderLines(f))
                file.AddRow(l);
            // Set back for each run, so the count printed at the end is that of the last run and
            // not the sum of three.
            lines = 0;
            TCsvLine line;
            const QString place = QStringLiteral("管理番号 ");
            // The callback writes each row out as it comes and keeps none, which matters for the
            // memory goal. One TCsvLine serves all rows, so it has to be cleared before the next
            // is added.
            SummaryCsv::Read(f, [&](const QVector<TrecCsv>& rows) {
                for (const TrecCsv& r : rows) {
                    line.Clear();
                    SummaryCsv::AddLine(line, r, f.elapsedTo);
                    file.AddLine(line, place + QString::number(r.KNO));
                }
                lines += rows.size();
                return true;
            });
            if (!file.Commit(nullptr))
                throw std::runtime_error("cannot finish the export file");
            ours << double(t.elapsed());
            // The baseline follows the export within the same run, so a slow spell of the machine
            // or the server is likely to touch both and distort the ratio less.
            theirs << psql.Time({QString::fromUtf8(kBaseline)});
        }
        // Medians of 900 ms and 600 ms give 1.50, which meets the goal; 1300 ms against 600 ms
        // gives 2.17 and misses it.
        const double r = median(ours) / median(theirs);
        std::printf("summary CSV export of %lld summaries: %.1f ms, baseline %.1f ms, ratio %.2f, goal 2.0: %s   "
                    "(min %.1f / %.1f ms)\n",
            lines, median(ours), median(theirs), r, r <= 2.0 ? "ok" : "MISSED", *std::min_element(ours.begin(), ours.end()),
            *std::min_element(theirs.begin(), theirs.end()));
        // Read after the loop because the kernel's figure never falls during the process's life:
        // it now holds the highest point of all three runs, connecting included.
        const double mb = peakMb();
        std::printf("summary CSV export, peak memory: %.0f MB, goal 300 MB: %s\n", mb, mb <= 300 ? "ok" : "MISSED");
        return r <= 2.0 && mb <= 300 ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.displayText()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    // Reached only after one of the handlers above, since the try block itself ends in a return.
    return 2;
}
