// The client at the size of a hospital of ten years: the main list, the
// disease-name and patient searches, the summary editor and the completion
// report, each driven
// through its real window on the offscreen platform and timed against psql
// running the very statements the client ran (read back from the server's
// log), inside one psql session. Three runs of each; minimum and median.
// Run it with bench/scale/run.sh.
#include "AccessLog.h"
#include "DbError.h"
#include "FrmAccessLogU.h"
#include "FrmCompletionReportU.h"
#include "FrmMainU.h"
#include "FrmSrcByoU.h"
#include "FrmSrcKanjaU.h"
#include "FrmUpdTaiyouU.h"
#include "KoruDateEdit.h"
#include "KoruQuery.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PatientSearch.h"
#include "PrintFonts.h"
#include "PsqlSession.h"
#include "QueryTime.h"
#include "Session.h"
#include "StatementLog.h"
#include "SummaryList.h"
#include "UntDM.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
const int kRuns = qEnvironmentVariableIsSet("KORU_BENCH_RUNS") ? qEnvironmentVariableIntValue("KORU_BENCH_RUNS") : 3;

QString env(const char* name, const QString& fallback = QString())
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// Resident and peak memory of this process in MB, from /proc.
double memoryMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

struct Figures {
    QVector<double> v;
    double min() const { return *std::min_element(v.begin(), v.end()); }
    double median() const
    {
        QVector<double> s = v;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

int g_missed = 0;

// Rewrites a logged statement of a list query (its first line, as `build`
// makes it) with each column as it is, dates and times as the server's own.
std::function<QString(QString)> AsPlainColumns(const std::function<void(TKoruQuery&)>& build)
{
    return [build](QString s) {
        TKoruQuery q;
        build(q);
        return s.replace(q.Sql().section(QLatin1Char('\n'), 0, 0), TKoruQuery::PlainSelect(q.ListColumns()));
    };
}

// One goal's line: our time against psql's, ratio of the medians.
void ratioLine(const char* what, const Figures& ours, const Figures& theirs, double goal)
{
    if (ours.v.isEmpty() || theirs.v.isEmpty() || ours.min() < 0 || theirs.min() <= 0) {
        ++g_missed;
        std::printf("%s: not recorded, goal %.1f: MISSED\n", what, goal);
        std::fflush(stdout);
        return;
    }
    const double r = ours.median() / theirs.median();
    const bool ok = r <= goal;
    g_missed += ok ? 0 : 1;
    std::printf("%s: %.1f ms, baseline %.1f ms, ratio %.2f, goal %.1f: %s   (min %.1f / %.1f ms)\n", what, ours.median(),
        theirs.median(), r, goal, ok ? "ok" : "MISSED", ours.min(), theirs.min());
    std::fflush(stdout);
}

// One goal with a limit of its own: time in ms or memory in MB. A figure
// never recorded (negative: what it waits for did not happen) misses.
void limitLine(const char* what, const Figures& ours, double limit, const char* unit)
{
    if (ours.v.isEmpty() || ours.min() < 0) {
        ++g_missed;
        std::printf("%s: not recorded, goal at most %.0f %s: MISSED\n", what, limit, unit);
        std::fflush(stdout);
        return;
    }
    const bool ok = ours.median() <= limit;
    g_missed += ok ? 0 : 1;
    std::printf("%s: %.1f %s, goal at most %.0f %s: %s   (min %.1f %s)\n", what, ours.median(), unit, limit, unit,
        ok ? "ok" : "MISSED", ours.min(), unit);
    std::fflush(stdout);
}

// The longest time the event loop stayed away while an action ran: a timer
// asks to run every few ms, and every gap between its runs is a frame the
// window could not paint or answer in.
class FrameWatch {
public:
    FrameWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    double Run(const std::function<void()>& action)
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
        action();
        // Rows that arrive after the action returns count too.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Tick();
        m_timer.stop();
        return m_longest / 1e6;
    }

private:
    void Tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The time from Start() until a grid first paints rows while its count
// label shows something: the first rows and the count (or its place-holder)
// on screen.
class FirstRowsWatch : public QObject {
public:
    FirstRowsWatch(TKoruGrid* grid, QLabel* count) : m_grid(grid), m_count(count)
    {
        m_grid->viewport()->installEventFilter(this);
    }
    ~FirstRowsWatch() override { m_grid->viewport()->removeEventFilter(this); }
    void Start()
    {
        m_shown = -1;
        m_clock.start();
    }
    qint64 Elapsed() const { return m_clock.nsecsElapsed(); }
    // In ms; negative while it has not happened.
    double Ms() const { return m_shown < 0 ? -1.0 : m_shown / 1e6; }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (m_shown < 0 && e->type() == QEvent::Paint && m_grid->RowCount() > 0 && !m_count->text().isEmpty())
            m_shown = m_clock.nsecsElapsed();
        return false;
    }

private:
    TKoruGrid* m_grid;
    QLabel* m_count;
    QElapsedTimer m_clock;
    qint64 m_shown = -1;
};

class Bench {
public:
    Bench(PsqlSession& psql, StatementLog& log) : m_psql(psql), m_log(log) { }

    // What a goal may add to the plain timing of its action.
    struct Options {
        // Rewrites the statements as they would read with one field per
        // column, timed as a second baseline for comparison.
        std::function<QString(QString)> plain;
        // Runs untimed before each run after the first.
        std::function<void()> between;
        // The figure of the run just made, in ms, where it is not the time
        // the whole action took.
        std::function<double()> ours;

        static Options Plain(std::function<QString(QString)> rewrite)
        {
            Options o;
            o.plain = std::move(rewrite);
            return o;
        }
    };

    // Runs `action` kRuns times, timing each; after each run psql runs the
    // statements the first one ran, so a slow spell of the machine falls on
    // both sides alike. Gives psql's figures.
    Figures Compare(const char* what, const std::function<void()>& action, double goal, const Options& options = {})
    {
        Figures ours, theirs;
        QStringList statements;
        for (int r = 0; r < kRuns; ++r) {
            if (r > 0 && options.between)
                options.between();
            if (r == 0)
                m_log.Start();
            QElapsedTimer t;
            t.start();
            action();
            ours.v << (options.ours ? options.ours() : t.nsecsElapsed() / 1e6);
            if (r == 0)
                statements = m_log.Stop();
            theirs.v << m_psql.Time(statements);
        }
        if (qEnvironmentVariableIsSet("KORU_BENCH_DETAIL"))
            for (const QString& s : statements)
                std::printf("    -- %s\n", qPrintable(s.left(300).simplified()));
        ratioLine(what, ours, theirs, goal);
        if (options.plain) {
            QStringList rewritten;
            for (const QString& s : statements)
                rewritten << options.plain(s);
            Figures plainFigures;
            for (int r = 0; r < kRuns; ++r)
                plainFigures.v << m_psql.Time(rewritten);
            std::printf("    for comparison, psql with one field per column: %.1f ms, ratio %.2f\n", plainFigures.median(),
                ours.median() / plainFigures.median());
        }
        return theirs;
    }

    StatementLog& Log() { return m_log; }

private:
    PsqlSession& m_psql;
    StatementLog& m_log;
};

void mainList(Bench& bench)
{
    TFrmMain::LoginRunner() = [](QWidget*) { return true; };
    TFrmMain main;
    main.show();
    if (!QTest::qWaitFor([&main] { return main.SetupDone(); }, 120000))
        throw DbError(QStringLiteral("bench"), QStringLiteral("the main window did not start"));
    std::printf("main list: %d summaries listed by default\n", main.dbgMei->RowCount());

    FirstRowsWatch watch(main.dbgMei, main.lblKENSU);

    Figures first, shownMb, peakMb;
    bench.Compare(
        "main list, whole list fetched (抽出 to last row)",
        [&] {
            watch.Start();
            QTest::mouseClick(main.bbtnFilter, Qt::LeftButton);
            first.v << watch.Ms();
            shownMb.v << memoryMb("VmRSS:");
            peakMb.v << memoryMb("VmHWM:");
        },
        1.5, Bench::Options::Plain(AsPlainColumns([](TKoruQuery& q) { BuildSummaryListQuery(q, SummaryFilter()); })));
    limitLine("main list, default filter: 抽出 until first rows and the count's place-holder painted", first, 300, "ms");
    limitLine("main list: client memory with the list shown", shownMb, 200, "MB");
    limitLine("main list: client peak memory during re-queries", peakMb, 200, "MB");

    // The window answers while rows arrive, while it scrolls to the end and
    // while it sorts by a column title.
    FrameWatch frames;
    Figures arriving, scrolling, sorting;
    QHeaderView* header = main.dbgMei->horizontalHeader();
    for (int r = 0; r < kRuns; ++r) {
        arriving.v << frames.Run([&] { QTest::mouseClick(main.bbtnFilter, Qt::LeftButton); });
        main.dbgMei->setFocus();
        scrolling.v << frames.Run([&] { QTest::keyClick(main.dbgMei, Qt::Key_End, Qt::ControlModifier); });
        // A column the list is not sorted by, then the same again (the other way).
        const int column = 3;
        sorting.v << frames.Run([&] {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
        });
    }
    limitLine("main list: longest frame while rows arrive after 抽出", arriving, 100, "ms");
    limitLine("main list: longest frame while scrolling to the last row", scrolling, 100, "ms");
    limitLine("main list: longest frame while sorting by a column title", sorting, 100, "ms");
}

void diseaseSearch(Bench& bench)
{
    const struct {
        const char* what;
        QString name, kana, icd;
    } searches[] = {
        {"disease-master search, kana イエン", {}, QStringLiteral("イエン"), {}},
        {"disease-master search, name 骨折", QStringLiteral("骨折"), {}, {}},
        {"disease-master search, name 肺炎", QStringLiteral("肺炎"), {}, {}},
        {"disease-master search, ICD-10 J1", {}, {}, QStringLiteral("J1")},
    };
    for (const auto& s : searches) {
        TFrmSrcByo dlg;
        dlg.show();
        dlg.edtName->setText(s.name);
        dlg.edtKana->setText(s.kana);
        dlg.edtICD10->setText(s.icd);
        bench.Compare(
            s.what, [&] { QTest::mouseClick(dlg.bbtnSrc, Qt::LeftButton); }, 1.5);
    }
}

// The completion report of the latest month with discharges: one month
// (its tables, overdue list and chart), then twelve months up to it.
void completionReport(Bench& bench)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT TO_CHAR(MAX(\"TDTE\"), 'YYYYMMDD') AS \"LAST\" FROM \"KORU\".\"D_TAIYOU\""
                         " WHERE \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    q.Open();
    const QDate last = QDate::fromString(q.AsString(QStringLiteral("LAST")), QStringLiteral("yyyyMMdd"));
    q.Close();
    TFrmCompletionReport w;
    w.show();
    w.cmbKA->setCurrentIndex(0);
    w.cmbSYUDR->setCurrentIndex(0);
    w.dtpTo->setDate(last);
    const auto run = [&](const char* what, const QDate& from, double limitMs) {
        w.dtpFrom->setDate(from);
        Figures mine;
        QElapsedTimer t;
        Bench::Options o;
        o.ours = [&] {
            const double ms = t.nsecsElapsed() / 1e6;
            mine.v << ms;
            return ms;
        };
        bench.Compare(
            what,
            [&] {
                t.start();
                w.bbtnFilterClick();
                QApplication::processEvents();
            },
            2.0, o);
        limitLine(what, mine, limitMs, "ms");
    };
    run("completion report, one month", last, 500);
    run("completion report, twelve months with the chart", last.addMonths(-11), 1000);
    std::printf("    %d departments, %d overdue summaries listed\n", w.grdKa->RowCount() - 1, w.dbgMei->RowCount());
}

void patientSearch(Bench& bench)
{
    TFrmSrcKanja dlg;
    dlg.show();
    dlg.edtName->setText(QStringLiteral("ﾔﾏﾀﾞ"));
    bench.Compare(
        "patient search by kana ﾔﾏﾀﾞ", [&] { dlg.RunSearch(); }, 1.5,
        Bench::Options::Plain(AsPlainColumns([](TKoruQuery& q) { BuildPatientSearchQuery(q, PatientSearchCondition()); })));
}

void openEditor(Bench& bench)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT MAX(\"VERNO\") AS \"VERNO\" FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = 1000000"));
    q.Open();
    const int verno = q.AsInteger(QStringLiteral("VERNO"));
    q.Close();
    // The goal holds the editor's statements, as it runs them while it
    // opens (sent, waited for and read into values by the query layer),
    // against psql running the same ones: the same work on both sides. The
    // whole opening, window and all, is printed beside it.
    // Opening ends when the window is shown; closing it is the user's later
    // step, so its teardown is timed apart.
    Figures construction, whole, teardown, layout, paint;
    double statementsMs = 0;
    std::unique_ptr<TFrmUpdTaiyou> open;
    const auto close = [&] {
        QElapsedTimer t;
        t.start();
        open.reset();
        teardown.v << t.nsecsElapsed() / 1e6;
    };
    // Builds the editor, timing that part, and shows it on the summary.
    const auto openOne = [&] {
        if (open)
            close();
        const qint64 inQueries = QueryTime::SpentNs();
        QElapsedTimer t;
        t.start();
        open = std::make_unique<TFrmUpdTaiyou>();
        construction.v << t.nsecsElapsed() / 1e6;
        open->KNO = 1000000;
        open->VERNO = verno;
        open->RECOV = false;
        open->show();
        whole.v << t.nsecsElapsed() / 1e6;
        statementsMs = (QueryTime::SpentNs() - inQueries) / 1e6;
    };
    Bench::Options statementsOnly;
    statementsOnly.between = close;
    statementsOnly.ours = [&] { return statementsMs; };
    const Figures psqlOnly
        = bench.Compare("opening the editor on a summary with 20 diagnoses, its statements", openOne, 1.5, statementsOnly);
    std::printf("    the whole opening, window built, filled and shown: %.1f ms, %.2f times psql's statements"
                "   (min %.1f ms)\n",
        whole.median(), whole.median() / psqlOnly.median(), whole.min());
    std::printf("    of which building the window before it reads anything: %.1f ms\n", construction.median());

    // As a user waits for it: from 開く until the filled window is first
    // painted, against psql running the statements of that opening.
    struct FirstPaint : QObject {
        const QWidget* window = nullptr;
        QElapsedTimer clock;
        qint64 at = -1;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (at < 0 && e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window)
                at = clock.nsecsElapsed();
            return false;
        }
    } firstPaint;
    qApp->installEventFilter(&firstPaint);
    Bench::Options untilPainted;
    untilPainted.between = close;
    untilPainted.ours = [&] { return firstPaint.at < 0 ? -1.0 : firstPaint.at / 1e6; };
    bench.Compare(
        "opening the editor on a summary with 20 diagnoses, until the filled window is first painted",
        [&] {
            if (open)
                close();
            firstPaint.at = -1;
            firstPaint.clock.start();
            open = std::make_unique<TFrmUpdTaiyou>();
            firstPaint.window = open.get();
            open->KNO = 1000000;
            open->VERNO = verno;
            open->RECOV = false;
            open->show();
            (void)QTest::qWaitFor([&] { return firstPaint.at >= 0; }, 5000);
        },
        1.5, untilPainted);
    qApp->removeEventFilter(&firstPaint);
    // Not in the figures above: the layout pass Qt runs once the loaded
    // window is back in the event loop, and painting it.
    for (int r = 0; r < kRuns; ++r) {
        openOne();
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendPostedEvents();
        layout.v << t.nsecsElapsed() / 1e6;
        t.restart();
        open->grab();
        paint.v << t.nsecsElapsed() / 1e6;
    }
    close();
    std::printf("    after it is shown: its layout pass %.1f ms, painting the whole window %.1f ms; closing it %.1f ms\n",
        layout.median(), paint.median(), teardown.median());
}

// The review of ten years of the access log: one user in one month, one
// patient over the ten years, each until its first rows and count are on
// screen (the goal of its own) and its statements against psql running the
// same ones; then what writing one row adds to opening the editor.
void accessLog(Bench& bench)
{
    // The generator's ten years end with 2025; rows the bench writes itself
    // (below) carry today's date and another patient, outside both reviews.
    const QDate last(2025, 12, 31);
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COUNT(*) AS \"CNT\" FROM \"KORU\".\"D_ACCESSLOG\""));
    q.Open();
    std::printf("access log: %lld rows\n", q.AsInt64(QStringLiteral("CNT")));
    q.Close();
    const struct {
        const char* what;
        const char* firstWhat;
        QDate from, to;
        QString user;
        qint64 patient;
    } reviews[] = {
        {"access log review, one user, one month", "access log review, one user, one month: first rows and count shown",
            QDate(last.year(), last.month(), 1), last, QStringLiteral("doc17"), 0},
        {"access log review, one patient, ten years", "access log review, one patient, ten years: first rows and count shown",
            last.addYears(-10), last, QString(), 4242},
    };
    for (const auto& r : reviews) {
        TFrmAccessLog w;
        w.show();
        w.dtpFrom->SetDate(r.from);
        w.dtpTo->SetDate(r.to);
        w.edtUSERID->setText(r.user);
        w.nedtID->SetValue(r.patient);
        FirstRowsWatch watch(w.dbgMei, w.lblKENSU);
        // As for the editor, the goal holds the review's statements (sent,
        // waited for and read into values) against psql running the same
        // ones; the whole search, list filled and painted, is printed beside.
        Figures first, whole, statements;
        Bench::Options statementsOnly;
        statementsOnly.ours = [&] { return statements.v.last(); };
        const Figures psqlOnly = bench.Compare(
            r.what,
            [&] {
                watch.Start();
                const qint64 inQueries = QueryTime::SpentNs();
                w.bbtnSearchClick();
                whole.v << watch.Elapsed() / 1e6;
                first.v << (watch.Ms() < 0 ? whole.v.last() : watch.Ms());
                statements.v << (QueryTime::SpentNs() - inQueries) / 1e6;
            },
            2.0, statementsOnly);
        std::printf("    the whole search, list filled and shown: %.1f ms, %.2f times psql's statements   (min %.1f ms)\n",
            whole.median(), whole.median() / psqlOnly.median(), whole.min());
        limitLine(r.firstWhat, first, 1000, "ms");
        std::printf("    %d rows listed of %s\n", w.dbgMei->RowCount(), qPrintable(w.lblKENSU->text()));
    }

    // The one statement the editor's opening gains: its row of the log,
    // written through the same connection as the opening's reads. Timed
    // alone, many times, as the only difference between an opening with
    // the log and one without it.
    Figures row;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 50; ++i)
            AccessLog::Record(AccessLog::Kind::SummaryEdit, 4243, 1000000, 1);
        row.v << t.nsecsElapsed() / 1e6 / 50;
    }
    limitLine("opening the editor: what writing its access-log row adds", row, 2, "ms");
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The windows' fonts as the client sets them up at start.
    koru::print::RegisterPrintFonts();
    // Messages (a doctor no longer listed, say) are answered, not shown.
    Msg::SetPresenter([](Msg::Kind, const QString& text, Msg::Harmless) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return true;
    });
    LoginState& login = G().login;
    login.userId = QStringLiteral("doc1");
    login.userName = QStringLiteral("doc1");
    login.jtyp = 0;
    login.wok = login.sok = login.kok = true;
    try {
        TdmMAIN dm;
        dmMAIN = &dm;
        // The owner's user, which may switch on statement logging for its
        // own session.
        dm.Connect(env("KORU_BENCH_DSN", QStringLiteral("KoruHospital")), QStringLiteral("postgres"), env("PGPASSWORD"));
        PsqlSession psql(env("KORU_PSQL", QStringLiteral("psql")), QString::fromLatin1(QTimeZone::systemTimeZoneId()));
        // A server process that has never freed a block of several
        // megabytes hands the memory of each statement back to the system
        // and faults it in again for the next: a few ms more for a statement
        // that plans a join of ten tables. Both sessions start from the state
        // a working session is in, whichever sections run.
        const QString settle = QStringLiteral("SELECT LENGTH(REPEAT('x', 8000000)) AS N");
        psql.Time({settle});
        {
            TKoruQuery q;
            q.Add(settle);
            q.Open();
        }
        StatementLog log(env("KORU_SERVER_LOG"));
        Bench bench(psql, log);
        // Sections may be named on the command line: list, disease, patient,
        // editor, completion, accesslog.
        const QStringList only = app.arguments().mid(1);
        const auto wanted = [&only](const char* name) { return only.isEmpty() || only.contains(QLatin1String(name)); };
        if (wanted("list"))
            mainList(bench);
        if (wanted("disease"))
            diseaseSearch(bench);
        if (wanted("patient"))
            patientSearch(bench);
        if (wanted("editor"))
            openEditor(bench);
        if (wanted("completion"))
            completionReport(bench);
        if (wanted("accesslog"))
            accessLog(bench);
        dmMAIN = nullptr;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.displayText()));
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return g_missed == 0 ? 0 : 1;
}
