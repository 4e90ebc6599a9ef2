// The patient CSV import's memory: a generated file of 1,000,000 patients
// (code page 932, every column filled, about 180 MB) imported into an empty
// patient master as the import window runs it (ImportPatientFile), and the
// process's peak resident memory (getrusage) against the goal of 300 MB.
// The file is written a few thousand rows at a time before the import, so
// the peak is the import's. Run it with bench/import/memory.sh [ROWS].
#include "DbError.h"
#include "KoruQuery.h"
#include "PatientFile.h"
#include "PatientImport.h"
#include "Schema.h"
#include "UntDM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {
constexpr double kGoalMb = 300.0;

// The process's peak resident memory so far, in MB.
double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0; // kilobytes on Linux
}

// The process's resident memory now, in MB.
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? qMax(1, atoi(argv[1])) : 1000000;
    try {
        BenchImport::ConnectOwner();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("patients.csv"));
        BenchImport::WritePatientFile(path, rows);
        Schema::ExecDdl(QStringLiteral("TRUNCATE \"KORU\".\"M_KANJA\""));
        TImportMapping m;
        for (int i = 0; i < kImportFieldCount; ++i)
            m.column[size_t(i)] = i + 1;
        const double before = residentMb(), peakBefore = peakMb();
        QElapsedTimer t;
        t.start();
        TImportTimes times;
        const TImportOutcome done = ImportPatientFile(path, m, true, false, QStringLiteral("bench"), &times);
        const double ms = t.nsecsElapsed() / 1e6;
        const double peak = peakMb();
        if (done.counts.inserted != rows || !done.log.isEmpty())
            throw std::runtime_error("the run did not load every row");
        std::printf("patient CSV import of %d rows (file %.0f MB): %.1f s (reading %.1f s, checking %.1f s, writing %.1f s)\n",
            rows, QFileInfo(path).size() / (1024.0 * 1024.0), ms / 1000, times.readingNs / 1e9, times.checkingNs / 1e9,
            times.writingNs / 1e9);
        std::printf("    resident before the import %.0f MB (peak so far %.0f MB); peak during the import %.0f MB, "
                    "goal %.0f MB: %s\n",
            before, peakBefore, peak, kGoalMb, peak <= kGoalMb ? "ok" : "MISSED");
        Schema::ExecDdl(QStringLiteral("TRUNCATE \"KORU\".\"M_KANJA\""));
        return peak <= kGoalMb ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.displayText()));
    } catch (const ImportFileUnreadable& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 2;
}
