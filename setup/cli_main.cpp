// KoruSetupCli: the update of KoruSetup for scripts and deployment. It runs
// the same update code as the window, prints each step, and exits 0 only when
// the update succeeded.
//
//   KoruSetupCli --dsn NAME [--app-user NAME] [--copy-departments yes|no]
//   KoruSetupCli --dsn NAME [--app-user NAME] --reset-app-password
//   KORU_DB_PASSWORD     password of the database user postgres (else the
//                        data source's own)
//   KORU_ADMIN_PASSWORD  password of the first administrator, needed only
//                        when the database has no maintenance user
//   KORU_APP_PASSWORD    password of the client's database user, needed when
//                        the user is created or its password is to change
#include "AppRole.h"
#include "SetupObserver.h"
#include "SetupUpdate.h"
#include "UntDM.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {
// Texts shared with the window separate lines with "\r\n"; the console gets plain "\n". The
// parameter is a copy because replace() changes the string in place.
QString lines(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// Unscoped, so the values convert to the int that main() returns and showHelp() takes.
enum ExitCode { Success = 0, UpdateFailed = 1, UsageError = 2 };

// Answers the update's callbacks without a user: steps and notices go to stdout, failures to
// stderr, and questions get the answer fixed on the command line.
class ConsoleObserver : public SetupObserver {
public:
    explicit ConsoleObserver(bool copyDepartments) : m_copy(copyDepartments) { }

    void Step(const QString& text) override { out() << text << Qt::endl; }
    // The maximum is the last zero-based position, so one more gives the row count: 250 rows
    // arrive as 249 and are kept as 250.
    void ProgressStart(int maximum) override { m_lines = maximum + 1; }
    void Progress(int position) override
    {
        // Positions arrive per batch, and only the last one prints. With 250 rows, position 249
        // gives 249 + 1 == 250 and one line with the total; earlier batches stay silent.
        if (position + 1 == m_lines)
            out() << "  " << m_lines << QStringLiteral(" 件") << Qt::endl;
    }
    // Every question gets the same answer, whatever it asks. The question and the answer are both
    // printed, so a script's log shows what was decided.
    bool Confirm(const QString& question) override
    {
        out() << question << ' ' << (m_copy ? QStringLiteral("はい") : QStringLiteral("いいえ"))
              << QStringLiteral(" (--copy-departments)") << Qt::endl;
        return m_copy;
    }
    void Notice(const QString& text) override { out() << lines(text) << Qt::endl; }
    void Failure(const QString& message, const QString& detail) override
    {
        err() << lines(message) << Qt::endl;
        if (!detail.isEmpty())
            err() << lines(detail) << Qt::endl;
    }

    // Static, because main() reports usage errors before an observer exists. The stream is built
    // at first use and shared by all callers; each Qt::endl flushes it, so a step shows as soon as
    // it is reached.
    static QTextStream& out()
    {
        static QTextStream s(stdout);
        return s;
    }
    static QTextStream& err()
    {
        static QTextStream s(stderr);
        return s;
    }

private:
    bool m_copy;
    int m_lines = 0;
};
}

// Checks the command line, connects, runs either the full update or the password reset, and turns
// the outcome into the exit code.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KoruSetupCli"));
    app.setApplicationVersion(QStringLiteral(KORU_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Creates or updates the database of the discharge-summary system without a window.\n"
                       "Environment: KORU_DB_PASSWORD (password of user postgres; else the data source's own),\n"
                       "KORU_ADMIN_PASSWORD (password of the first administrator, at most 10 characters;\n"
                       "needed only when the database has no maintenance user),\n"
                       "KORU_APP_PASSWORD (password of the client's database user; needed when the user is\n"
                       "created or its password is to change, and with --reset-app-password)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dsnOption(QStringLiteral("dsn"), QStringLiteral("ODBC data source name."), QStringLiteral("NAME"));
    const QCommandLineOption copyOption(QStringLiteral("copy-departments"),
        QStringLiteral("Answer to copying the departments of the nursing-care system (schema PAVO) into an "
                       "empty department master: yes or no (default no)."),
        QStringLiteral("yes|no"), QStringLiteral("no"));
    const QCommandLineOption appUserOption(QStringLiteral("app-user"),
        QStringLiteral("Database user the client workstations connect as (koru.ini [KORUDB] DBUSER); default %1.")
            .arg(AppRole::DefaultName),
        QStringLiteral("NAME"), AppRole::DefaultName);
    const QCommandLineOption resetOption(QStringLiteral("reset-app-password"),
        QStringLiteral("Only set a new password (KORU_APP_PASSWORD) for the existing client's database user; "
                       "nothing else is updated."));
    parser.addOption(dsnOption);
    parser.addOption(appUserOption);
    parser.addOption(copyOption);
    parser.addOption(resetOption);
    // Parsed here rather than by process(), which ends an unknown option
    // with status 1, the status of a failed update.
    const bool parsed = parser.parse(app.arguments());
    // Has to come before the check for --dsn, since --help alone would otherwise count as a usage
    // error. showHelp() and showVersion() end the process and do not return.
    if (parsed && parser.isSet(QStringLiteral("help")))
        parser.showHelp(Success);
    if (parsed && parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    // Case and surrounding spaces don't matter, so " Yes" counts as yes. Without the option the
    // value is its default, "no", which passes the check below.
    const QString copy = parser.value(copyOption).trimmed().toLower();
    // A blank data source name or a stray argument is refused here, before any connection is
    // tried.
    if (!parsed || !parser.positionalArguments().isEmpty() || parser.value(dsnOption).trimmed().isEmpty()
        || (copy != QLatin1String("yes") && copy != QLatin1String("no"))) {
        if (!parsed)
            ConsoleObserver::err() << parser.errorText() << Qt::endl;
        ConsoleObserver::err() << parser.helpText() << Qt::endl;
        return UsageError;
    }

    ConsoleObserver console(copy == QLatin1String("yes"));
    TdmMAIN dm;
    // dmMAIN is a global pointing at a local object, so it is set before Connect() and cleared
    // again before dm goes out of scope.
    dmMAIN = &dm;
    SetupUpdate::Outcome outcome
        = SetupUpdate::Connect(parser.value(dsnOption), qEnvironmentVariable("KORU_DB_PASSWORD"), console);
    const SetupUpdate::ClientRole client{parser.value(appUserOption), qEnvironmentVariable("KORU_APP_PASSWORD")};
    const bool reset = parser.isSet(resetOption);
    // After a failed connection neither job runs, and the outcome of Connect() itself decides the
    // exit code.
    if (outcome == SetupUpdate::Outcome::Done)
        outcome = reset ? SetupUpdate::ResetClientPassword(client, console)
                        : SetupUpdate::Run(qEnvironmentVariable("KORU_ADMIN_PASSWORD"), client, console);
    // The window moves the focus to the field to correct; here the message names the variable to
    // set instead.
    if (outcome == SetupUpdate::Outcome::NoAdminPassword)
        ConsoleObserver::err() << "Set KORU_ADMIN_PASSWORD to the first administrator's password." << Qt::endl;
    if (outcome == SetupUpdate::Outcome::NoClientPassword)
        ConsoleObserver::err() << "Set KORU_APP_PASSWORD to the password of the client's database user." << Qt::endl;
    if (outcome == SetupUpdate::Outcome::Done)
        console.out() << (reset ? lines(SetupUpdate::Text::ClientPasswordReset.arg(client.name.trimmed()))
                                : SetupUpdate::Text::Success)
                      << Qt::endl;
    // No path returns between Connect() and this line, so failed runs disconnect too.
    dm.Disconnect();
    dmMAIN = nullptr;
    // Every outcome other than Done gives 1; status 2 is left to command line errors.
    return outcome == SetupUpdate::Outcome::Done ? Success : UpdateFailed;
}
