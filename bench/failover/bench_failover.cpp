// bench_failover: on the data source KORU_BENCH_DSN, which names a primary
// and its synchronous standby (bench/failover/run.sh sets them up):
//  1. a save (one transaction updating a summary's texts, as the editor's
//     save writes them) while commits wait for the standby, against the same
//     save with the standby asynchronous — blocks of each in turn, medians;
//     goal: at most twice;
//  2. the primary killed, the standby promoted: the time from the start of
//     the promotion to the first save that goes through, the workstation
//     retrying every 20 ms as a user pressing again would; goal: 5 s.
#include "DbError.h"
#include "KoruQuery.h"
#include "TransactionGuard.h"
#include "UntDM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {
void save(int n)
{
    TransactionGuard guard;
    TKoruQuery q;
    q.Add(QStringLiteral(
        "UPDATE \"KORU\".\"D_TAIYOU\" SET \"NYUKEIKA\" = :T, \"VERDTE\" = NOW() WHERE \"KNO\" = 1 AND \"VERNO\" = 1"));
    q.ParamStr(QStringLiteral("T"), QStringLiteral("入院中経過 %1 ").arg(n).repeated(40), 4000);
    q.ExecSQL();
    guard.commit();
}

void setSynchronous(bool on)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT SET_CONFIG('synchronous_commit', :V, FALSE) AS V"));
    q.ParamStr(QStringLiteral("V"), on ? QStringLiteral("on") : QStringLiteral("local"), 8);
    q.Open();
}

double medianMs(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2] / 1e6;
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString dsn = qEnvironmentVariable("KORU_BENCH_DSN");
    TdmMAIN dm;
    dmMAIN = &dm;
    dm.Connect(dsn, QStringLiteral("postgres"), qEnvironmentVariable("KORU_DB_PASSWORD"));
    {
        TKoruQuery q;
        q.Add(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\", \"VERNO\", \"ACTKBN\", \"DELKBN\", \"NYUKEIKA\")"
                             " VALUES (1, 1, 1, 0, '') ON CONFLICT DO NOTHING"));
        q.ExecSQL();
    }
    // The same session and statements both ways; only whether the commit
    // waits for the standby differs (synchronous_commit on, or local).
    std::vector<qint64> waiting, local;
    QElapsedTimer t;
    int n = 0;
    for (int round = 0; round < 6; ++round) {
        const bool sync = round % 2 == 0;
        setSynchronous(sync);
        for (int i = 0; i < 100; ++i) {
            t.start();
            save(++n);
            (sync ? waiting : local).push_back(t.nsecsElapsed());
        }
    }
    setSynchronous(true);
    const double w = medianMs(waiting), l = medianMs(local);
    std::printf(
        "save, commit waits for the synchronous standby: %.2f ms; standby asynchronous: %.2f ms; ratio %.2f (goal <= 2): %s\n", w,
        l, w / l, w / l <= 2.0 ? "ok" : "MISSED");

    const qint64 postmaster = qEnvironmentVariableIntValue("KORU_BENCH_PRIMARY_PID");
    ::kill(pid_t(postmaster), SIGKILL);
    while (::kill(pid_t(postmaster), 0) == 0)
        QThread::msleep(10);
    QElapsedTimer sincePromotion;
    sincePromotion.start();
    QProcess promote;
    promote.start(QStringLiteral("bash"),
        {qEnvironmentVariable("KORU_BENCH_SCRIPTS") + QStringLiteral("/standby.sh"), QStringLiteral("promote")});
    int attempts = 0;
    for (;;) {
        ++attempts;
        try {
            save(++n);
            break;
        } catch (const DbError&) {
            QThread::msleep(20);
        }
        if (sincePromotion.elapsed() > 60000) {
            std::printf("no save went through within 60 s of the promotion: MISSED\n");
            return 1;
        }
    }
    const double s = sincePromotion.nsecsElapsed() / 1e9;
    promote.waitForFinished(60000);
    std::printf("from the promotion to the first save that went through: %.2f s after %d attempts (goal <= 5 s): %s\n", s,
        attempts, s <= 5.0 ? "ok" : "MISSED");
    dm.Disconnect();
    dmMAIN = nullptr;
    return 0;
}
