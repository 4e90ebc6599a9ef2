// A workstation restoring a backup, in a process of its own, so that a test
// can kill it — or the programs it runs — part way through. It restores the
// archive as the restore window does, logging in as the owner through the
// given password file, prints the programs' output as it comes and exits 0
// when the restore succeeded, 1 when it failed.
//
//   restore_runner ARCHIVE DATABASE PASSFILE
#include "PgCommand.h"
#include "SafeRestore.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    BackupSettings s;
    s.server = QStringLiteral("127.0.0.1");
    s.port = qEnvironmentVariable("KORU_PGPORT");
    s.db = args[2];
    s.user = QStringLiteral("postgres");
    s.pgRestore = PgCommand::ProposedProgram(QStringLiteral("pg_restore"));
    const SafeRestore::Outcome o = SafeRestore::Run(s, args[1], args[3], [](const QString& text) {
        std::fputs(qPrintable(text), stdout);
        std::fflush(stdout);
    });
    std::printf("\nRESULT %d\n%s\n", int(o.result), qPrintable(o.detail));
    return o.result == SafeRestore::Result::Restored ? 0 : 1;
}
