// KoruExportCli: writes one completed discharge summary as a FHIR document,
// the same file the client's "退院時サマリー (FHIR) 出力" writes, for scripts
// that send summaries to other institutions.
//
//   KoruExportCli --dsn NAME --summary KNO[:VERNO]
//                 (--insurance 保険者番号:記号:番号:枝番 | --public-payer NUMBER)
//                 -o FILE [--db-user NAME] [--allow-omissions]
//   KORU_DB_PASSWORD  password of the database user
//
// Exit status: 0 written; 1 refused or failed (the reason on standard error),
// also when diagnoses would be left out and --allow-omissions is not given;
// 2 wrong arguments.
#include "AppRole.h"
#include "DbError.h"
#include "FhirSummary.h"
#include "UntDM.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

namespace {
enum ExitCode { Written = 0, Refused = 1, UsageError = 2 };

// One stream serves all of standard error, so text from different calls keeps its order; each
// caller ends with Qt::endl, which flushes it.
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

QString lines(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// Returns the status as well as printing, so that main can leave with a single return.
int usage(const QCommandLineParser& parser, const QString& problem)
{
    err() << problem << Qt::endl << Qt::endl << parser.helpText() << Qt::endl;
    return UsageError;
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KoruExportCli"));
    app.setApplicationVersion(QStringLiteral(KORU_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a completed discharge summary as a FHIR R4 document (JP-CLINS discharge summary, JSON, UTF-8).\n"
        "Environment: KORU_DB_PASSWORD (password of the database user).\n"
        "Exit status: 0 written, 1 refused or failed (reason on standard error; also when diagnoses would be left out\n"
        "without --allow-omissions), 2 wrong arguments."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dsnOption(QStringLiteral("dsn"), QStringLiteral("ODBC data source name."), QStringLiteral("NAME"));
    const QCommandLineOption summaryOption(QStringLiteral("summary"),
        QStringLiteral("Summary number, optionally with its version (the current version when left out)."),
        QStringLiteral("KNO[:VERNO]"));
    const QCommandLineOption insuranceOption(QStringLiteral("insurance"),
        QStringLiteral("The patient's insurance: insurer number (8 digits), symbol, number, branch (2 digits or empty)."),
        QStringLiteral("保険者番号:記号:番号:枝番"));
    const QCommandLineOption publicOption(QStringLiteral("public-payer"),
        QStringLiteral("Public payer number (8 digits), instead of --insurance."), QStringLiteral("NUMBER"));
    const QCommandLineOption outOption(
        {QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("File to write."), QStringLiteral("FILE"));
    const QCommandLineOption userOption(QStringLiteral("db-user"),
        QStringLiteral("Database user (default %1, the client's own role, which may read the summaries).")
            .arg(AppRole::DefaultName),
        QStringLiteral("NAME"), AppRole::DefaultName);
    const QCommandLineOption omissionsOption(QStringLiteral("allow-omissions"),
        QStringLiteral("Write the document even when diagnoses of the summary are left out (their disease was deleted); "
                       "they are named on standard error either way."));
    parser.addOptions({dsnOption, summaryOption, insuranceOption, publicOption, outOption, userOption, omissionsOption});
    // parse() is used rather than process(), which would itself end the program with status 1 on a
    // bad option; here 1 means refused, and wrong arguments must give 2. It also leaves help and
    // version to be answered below.
    if (!parser.parse(app.arguments()))
        return usage(parser, parser.errorText());
    // Answered before the required options are checked, so --help works alone. The text goes to
    // standard output with status 0; after a mistake the same text goes to standard error with 2.
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText() << Qt::endl;
        return Written;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        QTextStream(stdout) << app.applicationName() << ' ' << app.applicationVersion() << Qt::endl;
        return Written;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage(parser, QStringLiteral("Unexpected argument: ") + parser.positionalArguments().join(u' '));
    // An option given with an empty value counts as missing. The message takes the last of the
    // option's names, so for -o it reads "--output is required."
    for (const QCommandLineOption* o : {&dsnOption, &summaryOption, &outOption})
        if (parser.value(*o).isEmpty())
            return usage(parser, QStringLiteral("--%1 is required.").arg(o->names().constLast()));
    // Equal means that both were given or neither was; both cases are refused.
    if (parser.isSet(insuranceOption) == parser.isSet(publicOption))
        return usage(parser, QStringLiteral("Give exactly one of --insurance and --public-payer."));

    static const QRegularExpression summaryForm(QStringLiteral("^([0-9]{1,7})(?::([0-9]{1,3}))?$"));
    const QRegularExpressionMatch key = summaryForm.match(parser.value(summaryOption));
    const int kno = key.captured(1).toInt();
    const int verno = key.captured(2).toInt();
    // "123:2" gives kno 123 and verno 2. For "123" the second group captures nothing and toInt()
    // gives 0, which goes on to Export as no version named. hasCaptured tells this from a typed
    // "123:0", which is refused, as is "0". Seven and three digits at most keep both numbers
    // within int.
    if (!key.hasMatch() || kno <= 0 || (key.hasCaptured(2) && verno <= 0))
        return usage(parser, QStringLiteral("--summary takes KNO or KNO:VERNO, e.g. 123 or 123:2."));

    FhirPayer payer;
    if (parser.isSet(publicOption)) {
        payer = FhirSummary::PublicPayer(parser.value(publicOption));
    } else {
        // No value means the text could not be taken apart; that is a wrong argument (2), found
        // before a connection is opened.
        const std::optional<FhirPayer> insurance = FhirSummary::InsuranceFromText(parser.value(insuranceOption));
        if (!insurance)
            return usage(parser, QStringLiteral("--insurance takes 保険者番号:記号:番号:枝番 (the branch may be empty)."));
        payer = *insurance;
    }

    TdmMAIN dm;
    // Export is handed no connection, so the global has to point at dm before it runs. dm lives on
    // main's stack, and the pointer is cleared below before dm goes.
    dmMAIN = &dm;
    // Starts as refused: a DbError, or any branch but the last, leaves it at 1.
    int status = Refused;
    try {
        dm.Connect(parser.value(dsnOption), parser.value(userOption), qEnvironmentVariable("KORU_DB_PASSWORD"));
        const FhirSummary::Outcome out = FhirSummary::Export(kno, verno, payer);
        QString error;
        if (!out.omissions.isEmpty())
            err() << QStringLiteral("次の退院時診断は出力されません。") << Qt::endl << out.omissions.join(u'\n') << Qt::endl;
        // The order matters: a refusal outranks omissions, and WriteFile is reached only when
        // neither stands in the way. With two omissions and no --allow-omissions, both are listed
        // above, the stop message follows, no file is written and the status stays 1.
        if (!out.refusal.isEmpty())
            err() << lines(out.refusal) << Qt::endl;
        else if (!out.omissions.isEmpty() && !parser.isSet(omissionsOption))
            err() << QStringLiteral("出力を中止しました（--allow-omissions で出力できます）。") << Qt::endl;
        else if (!FhirSummary::WriteFile(parser.value(outOption), out.json, &error))
            err() << parser.value(outOption) << ": " << error << Qt::endl;
        else
            status = Written;
    } catch (const DbError& e) {
        err() << lines(e.displayText()) << Qt::endl;
    }
    dm.Disconnect();
    dmMAIN = nullptr;
    return status;
}
