// The disease-name search loads the whole master and filters it on the
// workstation. This measures one search (load and filter) against psql
// reading the same rows, side by side on the same server, and fails when the
// search takes more than twice as long.
#include "DbError.h"
#include "KoruQuery.h"
#include "MasterFilter.h"
#include "Schema.h"
#include "TransactionGuard.h"
#include "UntDM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {
const char* kColumns[] = {"UPDKBN", "BKNO", "BYONM", "BYOKANA", "STKBN", "BCHGCD", "ICD102013", "ICD102013H", "YOBI1",
                          "YOBI2", "RDCD", "SBYORNM", "SBUNYA", "RNO", "UPDDTE", "MVBKNO", "NOTONEKBN", "NOTHSKBN",
                          "YOBI3", "YOBI4"};
const int kSizes[] = {0, 8, 30, 50, 1, 4, 5, 5, 3, 150, 33, 20, 1, 0, 8, 8, 2, 1, 5, 5};
const int kColumnCount = 20;
const int kRowsPerStatement = 100;

QString env(const char* name, const QString& fallback = QString())
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// One CSV line of the master: plain comma-separated fields, quotes allowed.
QStringList splitCsv(const QString& line)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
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
    out << cur;
    return out;
}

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
            const QString name = QStringLiteral("P%1_%2").arg(r).arg(c);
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

int loadMaster(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DbError(QStringLiteral("EFOpenError"), QStringLiteral("cannot open %1").arg(path));
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    TKoruQuery clear;
    clear.Add(QStringLiteral("DELETE FROM \"KORU\".\"M_NMAIN\""));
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
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 7;
    const QString shared = env("KORU_SHARED_DIR");
    const QString master = env("KORU_DISEASE_MASTER", shared.isEmpty() ? QStringLiteral(KORU_DEFAULT_MASTER)
                                                                       : shared + QStringLiteral("/data/disease-master-full.csv"));
    const QString psql = env("KORU_PSQL", QStringLiteral("psql"));
    const QString select = QStringLiteral(
        "SELECT \"BKNO\", \"BYONM\", \"BYOKANA\", \"ICD102013\", \"BCHGCD\" FROM \"KORU\".\"M_NMAIN\"");
    try {
        dmMAIN = new TdmMAIN;
        dmMAIN->Connect(env("KORU_BENCH_DSN", env("KORU_TEST_DSN", QStringLiteral("KoruBench"))),
                        QStringLiteral("postgres"), env("PGPASSWORD", env("KORU_TEST_DBPASS")));
        Schema::CreateMissing();
        const int loaded = loadMaster(master);
        std::printf("disease-name master: %d rows from %s\n", loaded, qPrintable(master));

        // The searches a user types: a kana fragment, a name fragment, an
        // ICD-10 beginning, and none.
        struct Search {
            const char* name;
            QString byonm, kana, icd;
        };
        const Search searches[] = {{"kana", {}, QStringLiteral("イエン"), {}},
                                   {"name", QStringLiteral("骨折"), {}, {}},
                                   {"icd10", {}, {}, QStringLiteral("J1")},
                                   {"none", {}, {}, {}}};
        QVector<double> ours, theirs;
        int shown = 0;
        for (int r = 0; r < rounds; ++r) {
            for (const Search& s : searches) {
                QElapsedTimer t;
                t.start();
                const TRowSet all = MasterFilter::LoadDiseaseMaster();
                const qint64 loadNs = t.nsecsElapsed();
                const TRowSet hit = MasterFilter::FilterDiseases(all, s.byonm, s.kana, s.icd);
                if (qEnvironmentVariableIsSet("KORU_BENCH_DETAIL"))
                    std::printf("    load %.1f ms, filter %.1f ms\n", loadNs / 1e6, (t.nsecsElapsed() - loadNs) / 1e6);
                ours << t.nsecsElapsed() / 1e6;
                shown = hit.rowCount();
                if (r == 0)
                    std::printf("  search %-6s %6d of %d rows\n", s.name, shown, all.rowCount());
            }
            QElapsedTimer t;
            t.start();
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                           QStringLiteral("-c"), select});
            if (!p.waitForFinished(60000) || p.exitCode() != 0) {
                std::fprintf(stderr, "psql failed: %s\n", p.readAllStandardError().constData());
                return 2;
            }
            theirs << t.nsecsElapsed() / 1e6;
        }
        const double a = median(ours), b = median(theirs);
        std::printf("one search (load + filter), median of %lld: %.1f ms\n", qlonglong(ours.size()), a);
        std::printf("psql reading the same rows, median of %lld: %.1f ms\n", qlonglong(theirs.size()), b);
        std::printf("ratio %.2f (limit 2.00): %s\n", a / b, a <= 2 * b ? "PASS" : "FAIL");
        return a <= 2 * b ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.displayText()));
        return 2;
    }
}
