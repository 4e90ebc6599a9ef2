// Times the master load of the setup tool on the full disease-name master and
// PostgreSQL's COPY of the same file into the same table, side by side in one
// run, and what the progress bar adds to the load.
//
//   bench_masterload --dsn NAME [--file PATH] [--runs N]
//   KORU_DB_PASSWORD   password of user postgres (else the data source's own)
//
// The file defaults to $KORU_SHARED_DIR/data/disease-master-full.csv. COPY
// reads it on the server, so the server must be able to read that path.
#include "DbError.h"
#include "MasterCsv.h"
#include "MasterLoad.h"
#include "Schema.h"
#include "SetupObserver.h"
#include "TransactionGuard.h"
#include "UntDM.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>

namespace {
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// What the window does for a load: a real progress bar, repainted per
// report; it keeps the time spent in its own updates.
class ProgressBarObserver : public SilentObserver {
public:
    ProgressBarObserver() { m_bar.show(); }
    void ProgressStart(int maximum) override
    {
        Timed t(m_spent);
        m_bar.setRange(0, maximum);
        m_bar.setValue(0);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void Progress(int position) override
    {
        Timed t(m_spent);
        m_bar.setValue(position);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Milliseconds spent updating the bar since the last call.
    double TakeSpent()
    {
        const double ms = m_spent / 1e6;
        m_spent = 0;
        return ms;
    }

private:
    struct Timed {
        explicit Timed(qint64& sum) : m_sum(sum) { m_timer.start(); }
        ~Timed() { m_sum += m_timer.nsecsElapsed(); }
        qint64& m_sum;
        QElapsedTimer m_timer;
    };
    QProgressBar m_bar;
    qint64 m_spent = 0;
};

void exec(const QString& sql)
{
    QSqlQuery q(dmMAIN->ADOCPOST());
    if (!q.exec(sql))
        throw DbError(QStringLiteral("EOleException"), q.lastError().text());
}

double copyOnce(const QString& path)
{
    QString literal = path;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    QElapsedTimer t;
    t.start();
    TransactionGuard tx;
    exec(QStringLiteral("DELETE FROM \"KORU\".\"M_NMAIN\""));
    exec(QStringLiteral("COPY \"KORU\".\"M_NMAIN\" FROM '%1' WITH (FORMAT csv, ENCODING 'UTF8')").arg(literal));
    tx.commit();
    return t.nsecsElapsed() / 1e6;
}

double loadOnce(const QStringList& lines, SetupObserver& ui)
{
    QElapsedTimer t;
    t.start();
    MasterLoad::Load(MasterCsv::diseaseMaster(), lines, ui);
    return t.nsecsElapsed() / 1e6;
}

// The client's share: every line through the splitter and the column rules.
double convertOnce(const QStringList& lines)
{
    QElapsedTimer t;
    t.start();
    int bad = 0;
    for (int i = 0; i < lines.size(); ++i)
        bad += MasterCsv::convertMasterLine(MasterCsv::diseaseMaster(), lines[i], i + 1).ok() ? 0 : 1;
    if (bad)
        throw DbError(QStringLiteral("EConvertError"), QStringLiteral("%1 lines do not convert").arg(bad));
    return t.nsecsElapsed() / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dsnOption(QStringLiteral("dsn"), QStringLiteral("ODBC data source name."), QStringLiteral("NAME"));
    const QCommandLineOption fileOption(QStringLiteral("file"), QStringLiteral("Disease master file."), QStringLiteral("PATH"),
        qEnvironmentVariable("KORU_SHARED_DIR", QStringLiteral(KORU_SHARED_DEFAULT))
            + QStringLiteral("/data/disease-master-full.csv"));
    const QCommandLineOption runsOption(
        QStringLiteral("runs"), QStringLiteral("Runs of each (median shown)."), QStringLiteral("N"), QStringLiteral("7"));
    parser.addOptions({dsnOption, fileOption, runsOption});
    parser.process(app);
    const QString path = QFileInfo(parser.value(fileOption)).absoluteFilePath();
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        out() << "cannot read " << path << Qt::endl;
        return 2;
    }
    const MasterCsv::DecodedText text = MasterCsv::decodeMasterText(f.readAll());
    if (!text.ok()) {
        out() << path << ": " << text.error << Qt::endl;
        return 2;
    }

    try {
        TdmMAIN dm;
        dmMAIN = &dm;
        const QString dsn = parser.value(dsnOption);
        const QString password = qEnvironmentVariable("KORU_DB_PASSWORD");
        dm.Connect(dsn, QStringLiteral("postgres"), password);
        Schema::CreateMissing();

        SilentObserver silent;
        ProgressBarObserver bar;
        QList<double> load, withBar, barShare, copy, convert;
        // One untimed round of each warms the caches of both paths.
        loadOnce(text.lines, silent);
        copyOnce(path);
        for (int i = 0; i < runs; ++i) {
            load << loadOnce(text.lines, silent);
            bar.TakeSpent();
            const double b = loadOnce(text.lines, bar);
            withBar << b;
            barShare << 100.0 * bar.TakeSpent() / b;
            copy << copyOnce(path);
            convert << convertOnce(text.lines);
        }
        const double l = median(load), b = median(withBar), c = median(copy);
        out() << "rows:                  " << text.lines.size() << Qt::endl;
        out() << "master load:           " << QString::number(l, 'f', 1) << " ms (median of " << runs << ")" << Qt::endl;
        out() << "  of which conversion: " << QString::number(median(convert), 'f', 1) << " ms" << Qt::endl;
        out() << "master load with bar:  " << QString::number(b, 'f', 1) << " ms" << Qt::endl;
        out() << "COPY:                  " << QString::number(c, 'f', 1) << " ms" << Qt::endl;
        out() << "ratio load / COPY:     " << QString::number(l / c, 'f', 2) << " (target <= 3)" << Qt::endl;
        out() << "progress bar updates:  " << QString::number(median(barShare), 'f', 2)
              << " % of the load with the bar (target <= 10 %)" << Qt::endl;
        dm.Disconnect();
        dmMAIN = nullptr;
        return l / c <= 3.0 && median(barShare) <= 10.0 ? 0 : 1;
    } catch (const DbError& e) {
        out() << e.displayText() << Qt::endl;
        return 2;
    }
}
