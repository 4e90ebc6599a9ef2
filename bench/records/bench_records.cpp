// The disease-name search as its dialog runs it (the server narrows the
// master, the workstation's rules decide), against psql running the very
// statements the search ran, timed inside one psql session. Fails when a
// search takes more than twice as long.
#include "DbError.h"
#include "KoruQuery.h"
#include "MasterFilter.h"
#include "PsqlSession.h"
#include "Schema.h"
#include "StatementLog.h"
#include "TransactionGuard.h"
#include "UntDM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace {
// The order is that of the fields in the master's CSV file: field c of a line goes into column c.
// This list, kSizes and kColumnCount must be changed together.
const char* kColumns[] = {"UPDKBN", "BKNO", "BYONM", "BYOKANA", "STKBN", "BCHGCD", "ICD102013", "ICD102013H", "YOBI1", "YOBI2",
    "RDCD", "SBYORNM", "SBUNYA", "RNO", "UPDDTE", "MVBKNO", "NOTONEKBN", "NOTHSKBN", "YOBI3", "YOBI4"};
// The length passed with each text parameter, by the same index as kColumns. A 0 marks an integer
// column, here UPDKBN and RNO.
const int kSizes[] = {0, 8, 30, 50, 1, 4, 5, 5, 3, 150, 33, 20, 1, 0, 8, 8, 2, 1, 5, 5};
const int kColumnCount = 20;
// A full statement carries 100 rows of 20 columns, that is 2,000 parameters.
const int kRowsPerStatement = 100;

// An empty variable counts as unset. Calls can be nested, so that a fallback is itself looked up
// in the environment.
QString env(const char* name, const QString& fallback = QString())
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// One CSV line of the master: plain comma-separated fields, quotes allowed.
QStringList splitCsv(const QString& line)
{
    // Walks the line once, with quoted telling whether a comma is data or ends the field. The
    // quotes around a field are dropped.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // Inside quotes, two quotes in a row stand for one, and the extra step skips the
            // second so that it does not close the field. The field "a,""b""" becomes a,"b".
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                cur += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // No comma follows the last field, so it is added here; a line ending in a comma thus yields
    // an empty last field.
    out << cur;
    return out;
}

// Writes all the rows with one INSERT. The batch must not be empty, as VALUES would then have
// nothing after it; loadMaster sees to that.
void insertBatch(const QVector<QStringList>& rows)
{
    TKoruQuery q;
    QStringList cols;
    for (const char* c : kColumns)
        cols << QStringLiteral("\"%1\"").arg(QLatin1String(c));
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_NMAIN\" (%1) VALUES").arg(cols.join(QStringLiteral(", "))));
    for (int r = 0; r < rows.size(); ++r) {
        QStringList ps;
        for (int c = 0; c < kColumnCount; ++c) {
            // Row and column make the name unique within the statement: row 3, column 2 is P3_2.
            const QString name = QStringLiteral("P%1_%2").arg(r).arg(c);
            // A line with too few fields gets empty text for the rest, and fields beyond the
            // twentieth are ignored. In an integer column, empty or non-numeric text becomes 0
            // through toInt().
            const QString v = c < rows[r].size() ? rows[r][c] : QString();
            if (kSizes[c] == 0) {
                ps << QStringLiteral(":%1").arg(name);
                q.ParamInt(name, v.toInt());
            } else {
                ps << QStringLiteral(":%1").arg(name);
                q.ParamStr(name, v, kSizes[c]);
            }
        }
        q.Add(QStringLiteral("(%1)%2").arg(ps.join(QStringLiteral(", ")), r + 1 < rows.size() ? QStringLiteral(",") : QString()));
    }
    q.ExecSQL();
}

// Replaces the whole master with the file's rows and returns how many were read, blank lines not
// counted. The file is opened before anything is deleted, so a wrong path leaves the table as it
// was.
int loadMaster(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DbError(QStringLiteral("EFOpenError"), QStringLiteral("cannot open %1").arg(path));
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    TKoruQuery clear;
    clear.Add(QStringLiteral("DELETE FROM \"KORU\".\"M_NMAIN\""));
    // The guard stands before the DELETE, so that the deletion and all the batches are committed
    // together at the end or, on an exception, not at all.
    TransactionGuard tx;
    clear.ExecSQL();
    QVector<QStringList> batch;
    int n = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.trimmed().isEmpty())
            continue;
        batch << splitCsv(line);
        ++n;
        if (batch.size() == kRowsPerStatement) {
            insertBatch(batch);
            batch.clear();
        }
    }
    // The loop sends only full batches. Of 250 rows it inserts two hundred, and the last 50 go
    // here.
    if (!batch.isEmpty())
        insertBatch(batch);
    tx.commit();
    return n;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number gives 0, which is raised to 1, so median() never gets an empty
    // vector.
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 7;
    const QString shared = env("KORU_SHARED_DIR");
    // A file named outright wins over the shared directory, and the path built into the program
    // comes last.
    const QString master = env("KORU_DISEASE_MASTER",
        shared.isEmpty() ? QStringLiteral(KORU_DEFAULT_MASTER) : shared + QStringLiteral("/data/disease-master-full.csv"));
    try {
        dmMAIN = new TdmMAIN;
        dmMAIN->Connect(env("KORU_BENCH_DSN", env("KORU_TEST_DSN", QStringLiteral("KoruBench"))), QStringLiteral("postgres"),
            env("PGPASSWORD", env("KORU_TEST_DBPASS")));
        Schema::CreateMissing();
        const int loaded = loadMaster(master);
        TKoruQuery analyze;
        // Refreshes the planner's statistics after the bulk load, so that the plans timed below
        // rest on the rows just loaded.
        analyze.Add(QStringLiteral("ANALYZE \"KORU\".\"M_NMAIN\""));
        analyze.ExecSQL();
        std::printf("disease-name master: %d rows from %s\n", loaded, qPrintable(master));
        PsqlSession psql(env("KORU_PSQL", QStringLiteral("psql")), QString::fromLatin1(QTimeZone::systemTimeZoneId()));
        StatementLog log(env("KORU_SERVER_LOG"));

        // The searches a user types: a kana fragment, a name fragment, an
        // ICD-10 beginning, and none.
        struct Search {
            const char* name;
            QString byonm, kana, icd;
        };
        const Search searches[] = {{"kana", {}, QStringLiteral("イエン"), {}}, {"name", QStringLiteral("骨折"), {}, {}},
            {"icd10", {}, {}, QStringLiteral("J1")}, {"none", {}, {}, {}}};
        bool pass = true;
        for (const Search& s : searches) {
            QVector<double> ours, theirs;
            QStringList statements;
            int shown = 0;
            for (int r = 0; r < rounds; ++r) {
                // Only the first round is logged, to learn which statements the search sends. The
                // log starts before the clock and stops after the time is taken, so neither call
                // is counted.
                if (r == 0)
                    log.Start();
                QElapsedTimer t;
                t.start();
                shown = MasterFilter::SearchDiseases(s.byonm, s.kana, s.icd).rowCount();
                ours << t.nsecsElapsed() / 1e6;
                if (r == 0)
                    statements = log.Stop();
            }
            // psql repeats the statements captured in the first round, as many times as the search
            // ran.
            for (int r = 0; r < rounds; ++r)
                theirs << psql.Time(statements);
            const double a = median(ours), b = median(theirs);
            // With psql at 16 ms the search may take up to 32 ms, that limit included.
            const bool ok = a <= 2 * b;
            // One slow search fails the whole benchmark, but the remaining ones still run and
            // print their figures.
            pass = pass && ok;
            std::printf("search %-6s %6d rows: %.1f ms, psql %.1f ms (medians of %d), ratio %.2f (limit 2.00): %s\n", s.name,
                shown, a, b, rounds, a / b, ok ? "PASS" : "FAIL");
        }
        return pass ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.displayText()));
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
