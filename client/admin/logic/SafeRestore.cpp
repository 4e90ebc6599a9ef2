#include "SafeRestore.h"
#include "PgCommand.h"
#include "TarCheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace {
// What psql holds unwritten before the restore program is read on; the
// statements of a large database never pile up in the client's memory.
constexpr qint64 kPending = 1 << 20;
constexpr int kWaitMs = 50;

// Opens the transaction and renames KORU and PAVO aside; the names taken are
// kept in a setting of the transaction for the end. Every name here is fixed.
const char* const kOpening = R"SQL(BEGIN;
DO $restore$
DECLARE
    schema_name TEXT;
    aside TEXT[] := '{}';
    stamp TEXT := TO_CHAR(CLOCK_TIMESTAMP(), 'YYYYMMDDHH24MISS');
BEGIN
    FOREACH schema_name IN ARRAY ARRAY['KORU', 'PAVO'] LOOP
        IF EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = schema_name) THEN
            EXECUTE pg_catalog.format('ALTER SCHEMA %I RENAME TO %I', schema_name,
                                      schema_name || '_BEFORE_RESTORE_' || stamp);
            aside := aside || (schema_name || '_BEFORE_RESTORE_' || stamp);
        END IF;
    END LOOP;
    PERFORM pg_catalog.set_config('koru.restore_aside', pg_catalog.array_to_string(aside, ','), true);
END
$restore$;
)SQL";

// Sent only after the restore program ended well: an archive without KORU
// would leave the system without its tables; otherwise the renamed schemas
// go and the whole is committed. The drop's notices are not wanted: psql may
// have to finish alone, its output no longer read.
const char* const kClosing = R"SQL(
SET LOCAL client_min_messages = warning;
DO $restore$
DECLARE
    schema_name TEXT;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'KORU') THEN
        RAISE EXCEPTION 'バックアップファイルにKORUのデータがありません。';
    END IF;
    FOREACH schema_name IN ARRAY pg_catalog.string_to_array(
            pg_catalog.current_setting('koru.restore_aside'), ',') LOOP
        EXECUTE pg_catalog.format('DROP SCHEMA %I CASCADE', schema_name);
    END LOOP;
END
$restore$;
COMMIT;
)SQL";

struct Relayed {
    bool started = false;
    bool applied = false;
    QString startError;
    QString scriptErrors; // the restore program's words
    QString applyErrors; // psql's and the server's words
    bool scriptFailed = false;
    bool stopped = false;
};

bool stopAsked(const SafeRestore::Follow& follow) { return follow.stop && follow.stop->load(); }

// Counts the restore program's own lines of what it takes up ("pg_restore:
// creating TABLE …", "pg_restore: processing data for table …"); output
// arrives in pieces, so a line cut at a piece's end waits for the rest.
class StepCounter {
public:
    int Add(const QString& text)
    {
        m_pending += text;
        qsizetype end;
        while ((end = m_pending.indexOf(u'\n')) >= 0) {
            const QStringView line = QStringView(m_pending).left(end);
            static const QRegularExpression step(QStringLiteral("^pg_restore: (creating|processing|executing) "));
            if (step.match(line.toString()).hasMatch())
                ++m_steps;
            m_pending.remove(0, end + 1);
        }
        return m_steps;
    }

private:
    QString m_pending;
    int m_steps = 0;
};

// Streams the restore program's statements into psql between the opening
// and the closing. It runs on a thread of its own and waits on the programs
// directly: without an event loop QProcess reads a child's output only when
// asked to, so the restore program is read at psql's pace.
Relayed relay(const BackupSettings& s, const QString& file, const QString& psql, const QProcessEnvironment& env,
    const SafeRestore::OutputSink& onOutput, const SafeRestore::Follow& follow)
{
    Relayed r;
    QProcess apply;
    apply.setProcessEnvironment(env);
    apply.setProcessChannelMode(QProcess::MergedChannels);
    apply.start(psql, PgCommand::ApplyArguments(s));
    if (!apply.waitForStarted(-1)) {
        r.startError = apply.errorString();
        return r;
    }
    QProcess script;
    script.setProcessEnvironment(env);
    script.setStandardInputFile(QProcess::nullDevice());
    script.start(s.pgRestore.trimmed(), PgCommand::ScriptArguments(file));
    if (!script.waitForStarted(-1)) {
        r.startError = script.errorString();
        apply.kill();
        apply.waitForFinished(-1);
        return r;
    }
    r.started = true;
    const auto pass = [&] {
        const QString fromScript = QString::fromLocal8Bit(script.readAllStandardError());
        const QString fromApply = QString::fromLocal8Bit(apply.readAll());
        r.scriptErrors += fromScript;
        r.applyErrors += fromApply;
        if (!fromScript.isEmpty() || !fromApply.isEmpty())
            onOutput(fromScript + fromApply);
    };

    apply.write(kOpening);
    for (;;) {
        pass();
        if (stopAsked(follow)) {
            r.stopped = true;
            break;
        }
        // psql ended, or stopped reading: it will take no more.
        if (apply.state() == QProcess::NotRunning || apply.error() == QProcess::WriteError)
            break;
        if (apply.bytesToWrite() > 0)
            apply.waitForBytesWritten(kWaitMs);
        if (apply.bytesToWrite() > kPending)
            continue;
        const QByteArray statements = script.readAllStandardOutput();
        if (!statements.isEmpty()) {
            apply.write(statements);
            continue;
        }
        if (script.state() == QProcess::NotRunning)
            break;
        script.waitForReadyRead(kWaitMs);
    }
    if (script.state() != QProcess::NotRunning) {
        // psql ended early (its transaction went with its connection), or
        // the user stopped the restore.
        script.kill();
        script.waitForFinished(-1);
    }
    const bool complete = !r.stopped && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    if (apply.state() != QProcess::NotRunning) {
        if (complete) {
            apply.write(kClosing);
            apply.closeWriteChannel();
        } else {
            // Part of the statements went in: the session ends without a
            // COMMIT and the server undoes all of it.
            r.scriptFailed = !r.stopped;
            apply.kill();
        }
        while (apply.state() != QProcess::NotRunning) {
            apply.waitForFinished(kWaitMs);
            pass();
        }
    }
    pass();
    r.applied = complete && apply.exitStatus() == QProcess::NormalExit && apply.exitCode() == 0;
    return r;
}

QString headerValue(const QString& listing, const QString& key)
{
    const QRegularExpression re(
        QStringLiteral("^;\\s*%1\\s*(.*)$").arg(QRegularExpression::escape(key)), QRegularExpression::MultilineOption);
    return re.match(listing).captured(1).trimmed();
}
}

SafeRestore::Archive SafeRestore::Inspect(const BackupSettings& s, const QString& file, const QString& passFile)
{
    Archive a;
    const ChildResult listing = RunChild(s.pgRestore.trimmed(), PgCommand::ListArguments(file), PgCommand::Environment(passFile));
    if (!listing.started) {
        a.result = Result::CannotStart;
        a.detail = listing.output;
        return a;
    }
    if (!listing.succeeded) {
        a.result = Result::NotAnArchive;
        a.detail = listing.output;
        return a;
    }
    if (TarCheck::IsTar(file) && !TarCheck::IsComplete(file)) {
        a.result = Result::NotAnArchive;
        a.detail = QStringLiteral("バックアップファイルが途中で切れています。");
        return a;
    }
    a.result = Result::Restored;
    for (const QStringView line : QStringView(listing.output).split(u'\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith(u';'))
            ++a.entries;
    a.database = headerValue(listing.output, QStringLiteral("dbname:"));
    // The time as the dumping machine's clock showed it; the zone name the
    // listing adds is the reading machine's, so it is left out.
    const QString created = headerValue(listing.output, QStringLiteral("Archive created at"));
    const QDateTime at = QDateTime::fromString(created.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    a.createdAt = at.isValid() ? at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : created;
    return a;
}

QString SafeRestore::Describe(const Archive& a)
{
    return QStringLiteral("バックアップファイル: データベース「%1」 作成日時 %2").arg(a.database, a.createdAt);
}

bool SafeRestore::CanStop(const BackupSettings& s) { return !s.postVer; }

SafeRestore::Outcome SafeRestore::Run(
    const BackupSettings& s, const QString& file, const QString& passFile, const OutputSink& output, const Follow& follow)
{
    const QString program = s.pgRestore.trimmed();
    QProcessEnvironment env = PgCommand::Environment(passFile);
    StepCounter steps;
    const OutputSink onOutput = [&](const QString& text) {
        if (output)
            output(text);
        if (follow.onStep)
            follow.onStep(steps.Add(text));
    };

    // The older servers' command line cleans the objects itself; it is kept
    // as it stands, and its exit status decides.
    if (s.postVer) {
        const ChildResult r = RunChild(program, PgCommand::RestoreArguments(s, file), env, onOutput);
        if (!r.started)
            return {Result::CannotStart, r.output};
        return r.succeeded ? Outcome{Result::Restored, {}} : Outcome{Result::Failed, r.output};
    }

    const QString psql = PgCommand::SiblingProgram(program, QStringLiteral("psql"));
    if (psql.isEmpty())
        return {Result::CannotStart, QStringLiteral("psqlが見つかりません: ") + program};
    // The opening and closing are written in UTF-8; the session is named so
    // that an administrator sees what holds the locks meanwhile.
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("koru_restore"));

    Relayed r;
    QEventLoop loop;
    QThread* worker = QThread::create([&] {
        r = relay(
            s, file, psql, env,
            [&](const QString& text) {
                QMetaObject::invokeMethod(
                    &loop, [&onOutput, text] { onOutput(text); }, Qt::QueuedConnection);
            },
            follow);
    });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    // Output handed on just before the end is still queued.
    QCoreApplication::sendPostedEvents(&loop, QEvent::MetaCall);

    if (!r.started)
        return {Result::CannotStart, r.startError};
    if (r.stopped)
        return {Result::Stopped, {}};
    if (r.applied)
        return {Result::Restored, {}};
    // psql names the statement that failed; when the restore program failed
    // first, its own words say why.
    return {Result::Failed, r.scriptFailed || r.applyErrors.trimmed().isEmpty() ? r.scriptErrors : r.applyErrors};
}
