// The patient CSV import of a generated file of 50,000 patients into an
// empty patient master, as the import window runs it (ImportPatientFile:
// read and decode the file, check every row, write the records in one
// transaction, a part of the file at a time), against
// psql's \copy of the same file into a table of the same columns, timed
// inside one psql session. Five runs, each of ours followed by one of psql;
// minimum and median of each.
// Run it with bench/import/run.sh.
#include "DbError.h"
#include "KoruQuery.h"
#include "PatientFile.h"
#include "PatientImport.h"
#include "PsqlSession.h"
#include "Schema.h"
#include "UntDM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kRuns = 5;
constexpr double kGoal = 5.0;

QString env(const char* name, const QString& fallback = QString())
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double minimum(const QVector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void exec(const QString& sql) { Schema::ExecDdl(sql); }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? qMax(1, atoi(argv[1])) : 50000;
    try {
        BenchImport::ConnectOwner();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("patients.csv"));
        BenchImport::WritePatientFile(path, rows);
        // The baseline's table: the columns of the file, typed as the
        // patient master types them.
        exec(QStringLiteral("DROP TABLE IF EXISTS \"BENCH_IMPORT\""));
        exec(QStringLiteral("CREATE TABLE \"BENCH_IMPORT\" (\"ID\" bigint, \"KNJKANA\" varchar(50), \"KNJNAME\" varchar(50),"
                            " \"SEX\" integer, \"BIRTH\" timestamp with time zone, \"POSTCD\" varchar(10),"
                            " \"ADR1\" varchar(60), \"ADR2\" varchar(60), \"TEL\" varchar(20), \"KEITAI\" varchar(20),"
                            " \"FAX\" varchar(20), \"MAIL\" varchar(50), \"BIKO\" varchar(128))"));
        PsqlSession psql(env("KORU_PSQL", QStringLiteral("psql")), QString::fromLatin1(QTimeZone::systemTimeZoneId()));
        const QString copy
            = QStringLiteral("\\copy \"BENCH_IMPORT\" FROM '%1' WITH (FORMAT csv, HEADER true, ENCODING 'SJIS')").arg(path);
        // The file's columns are in the order of the mapping lists.
        TImportMapping m;
        for (int i = 0; i < kImportFieldCount; ++i)
            m.column[size_t(i)] = i + 1;
        QVector<double> ours, theirs;
        int written = 0, logged = 0;
        for (int run = 0; run < kRuns; ++run) {
            exec(QStringLiteral("TRUNCATE \"KORU\".\"M_KANJA\""));
            QElapsedTimer t;
            t.start();
            TImportTimes times;
            const TImportOutcome done = ImportPatientFile(path, m, true, false, QStringLiteral("bench"), &times);
            ours << t.nsecsElapsed() / 1e6;
            written = done.counts.inserted;
            std::printf("run %d: reading %.1f ms, checking %.1f ms, writing %.1f ms\n", run + 1, times.readingNs / 1e6,
                times.checkingNs / 1e6, times.writingNs / 1e6);
            logged = int(done.log.size());

            exec(QStringLiteral("TRUNCATE \"BENCH_IMPORT\""));
            theirs << psql.Time({copy});
        }
        int copied = 0;
        {
            TKoruQuery count;
            count.Add(QStringLiteral("SELECT COUNT(*) AS \"N\" FROM \"BENCH_IMPORT\""));
            count.Open();
            copied = count.AsInteger(QStringLiteral("N"));
        }
        if (written != rows || copied != rows || logged != 0)
            throw std::runtime_error("the runs did not load every row");
        const double r = median(ours) / median(theirs);
        std::printf("patient CSV import of %d rows: %.1f ms, psql \\copy %.1f ms (medians of %d), ratio %.2f, "
                    "goal %.1f: %s   (min %.1f / %.1f ms, ratio %.2f)\n",
            rows, median(ours), median(theirs), kRuns, r, kGoal, r <= kGoal ? "ok" : "MISSED", minimum(ours), minimum(theirs),
            minimum(ours) / minimum(theirs));
        // For comparison: the same copy into a table that also keeps the
        // patient master's indexes on these columns, as the import must.
        exec(QStringLiteral("TRUNCATE \"BENCH_IMPORT\""));
        exec(QStringLiteral("CREATE INDEX \"BENCH_IMPORT_ID\" ON \"BENCH_IMPORT\" (\"ID\")"));
        bool trigram = false;
        {
            TKoruQuery has;
            has.Add(QStringLiteral("SELECT COUNT(*) AS \"N\" FROM pg_indexes WHERE schemaname = 'KORU'"
                                   " AND tablename = 'M_KANJA' AND indexdef LIKE '%gin_trgm_ops%'"));
            has.Open();
            trigram = has.AsInteger(QStringLiteral("N")) > 0;
        }
        if (trigram)
            exec(QStringLiteral("CREATE INDEX \"BENCH_IMPORT_KANA\" ON \"BENCH_IMPORT\" USING GIN (\"KNJKANA\" gin_trgm_ops)"));
        QVector<double> indexed;
        for (int run = 0; run < kRuns; ++run) {
            exec(QStringLiteral("TRUNCATE \"BENCH_IMPORT\""));
            indexed << psql.Time({copy});
        }
        std::printf("    for comparison, psql \\copy into a table with the master's indexes%s: %.1f ms, ratio %.2f\n",
            trigram ? " (ID, trigram on kana)" : " (ID)", median(indexed), median(ours) / median(indexed));
        exec(QStringLiteral("DROP TABLE \"BENCH_IMPORT\""));
        return r <= kGoal ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.displayText()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 2;
}
