// Backup and restore with the real pg_dump and pg_restore against the test
// database, the password file, the version window and the help on F1.
#include "BackupSettings.h"
#include "CommonU.h"
#include "DbError.h"
#include "FrmBackUpU.h"
#include "FrmMntHospU.h"
#include "FrmRestoreU.h"
#include "FrmVerU.h"
#include "HelpU.h"
#include "KoruQuery.h"
#include "KoruTestMain.h"
#include "MsgU.h"
#include "NextModal.h"
#include "PgCommand.h"
#include "PgPassFile.h"
#include "ProgressWatch.h"
#include "Session.h"
#include "TestDb.h"
#include "UntDM.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
using Sums = QMap<QString, QString>;

// The checksum of every table of KORU and PAVO: its rows as text, in order.
// The access log is left out: backup and restore write rows of their own
// into it (the restore's into the restored log), checked apart.
Sums checksums()
{
    // The names come from pg_tables at the moment of the call, so a table that a test created or
    // dropped is a key gained or lost, and two results then differ even when the rows of the other
    // tables agree. Tables outside KORU and PAVO, such as those in public, are not covered.
    Sums sums;
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("KORU_FIXTURE")));
    q.exec(QStringLiteral("SELECT schemaname, tablename FROM pg_tables WHERE schemaname IN ('KORU', 'PAVO')"
                          " AND tablename <> 'D_ACCESSLOG'"));
    QStringList tables;
    while (q.next())
        tables << QStringLiteral("\"%1\".\"%2\"").arg(q.value(0).toString(), q.value(1).toString());
    // Each value is the row count and an MD5, such as "2:" and 32 hex digits. Sorting the rows by
    // their text makes the sum independent of their physical order, which an UPDATE or a reload
    // may change. On an empty table STRING_AGG gives NULL; without the COALESCE the whole value
    // would be NULL instead of "0:".
    for (const QString& t : tables)
        sums[t] = TestDb::Scalar(QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(MD5(STRING_AGG(x::TEXT, '|' ORDER BY "
                                                "x::TEXT)), '') FROM %1 x")
                                     .arg(t))
                      .toString();
    return sums;
}

// The access log's rows as "kind|user", oldest first.
QStringList logRows()
{
    // A row without a user becomes "12|" rather than dropping out, since joining text with NULL
    // gives NULL and STRING_AGG skips NULLs.
    const QString rows
        = TestDb::Scalar(QStringLiteral("SELECT COALESCE(STRING_AGG(\"LOGKBN\" || '|' || COALESCE(\"USERID\", ''), ','"
                                        " ORDER BY \"LOGNO\"), '') FROM \"KORU\".\"D_ACCESSLOG\""))
              .toString();
    // Splitting an empty string would give a list with one empty entry, so an empty log is
    // returned as an empty list instead.
    return rows.isEmpty() ? QStringList() : rows.split(QLatin1Char(','));
}

// Counts the schemas that a restore has set aside under a BEFORE_RESTORE name. The tests expect 0
// after success, failure, stop and kill alike: the renamed schemas are either dropped or back
// under their old names.
int leftOverSchemas()
{
    return TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname LIKE '%BEFORE_RESTORE%'")).toInt();
}

// Asks the server, so the tests hold for whatever name the test database was given.
QString databaseName() { return TestDb::Scalar(QStringLiteral("SELECT current_database()")).toString(); }

// Sets the fields that the backup and restore windows share through TFrmPgTool; the destination or
// the backup file is left to the caller. `program` is the plain name, pg_dump or pg_restore, from
// which the path is proposed. The old-server box is cleared because a backup with it ticked fails
// here, as failedBackupLeavesNoFile shows.
void fillConnection(TFrmPgTool& w, const QString& program)
{
    w.edtServer->setText(QStringLiteral("127.0.0.1"));
    w.edtDb->setText(databaseName());
    w.edtPort->setText(qEnvironmentVariable("KORU_PGPORT"));
    w.edtUser->setText(QStringLiteral("postgres"));
    w.edtPass->setText(TestDb::Password());
    w.edtExePath->setText(PgCommand::ProposedProgram(program));
    w.cbPostVer->setChecked(false);
}

// Changes, deletes and adds a row, and touches both schemas, so that a restore has each kind of
// difference to undo. It can be run again on its own result: 903 is deleted before it is inserted,
// so there is never a second one. Tests that expect unchanged data take their checksums after this
// call.
void changeRows()
{
    TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"M_KA\" SET \"KANM\" = '変更後' WHERE \"KACD\" = 901"));
    TestDb::Exec(QStringLiteral("DELETE FROM \"KORU\".\"M_KA\" WHERE \"KACD\" IN (902, 903)"));
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_KA\" (\"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\", \"INSUSERID\")"
                                " VALUES (903, '追加', '追', 1, 'test')"));
    TestDb::Exec(QStringLiteral("UPDATE \"PAVO\".\"M_KANJA\" SET \"NAME\" = '変更後'"));
}

// Returns bare names, which callers join to the folder. The pattern leaves out files the tests
// name themselves in the same folder, such as other.backup, broken.backup and nightly.backup.
QStringList backupFiles(const QString& folder) { return QDir(folder).entryList({QStringLiteral("KORU*.backup")}, QDir::Files); }

// The question before a restore: the archive's database and time, then the
// question itself.
const QRegularExpression kRestoreQuestion(
    QStringLiteral("^バックアップファイル: データベース「(.+)」 作成日時 \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\r\n"
                   "全てのデータが置き換えられます。実行してよろしいですか？$"));

// Polls until the condition holds or `ms` has passed. The condition is tried before the clock, so
// one that already holds succeeds at once. The thread sleeps between tries and handles no Qt
// events, so this suits conditions read from the server, not ones that wait for a signal or timer
// of this thread.
bool waitUntil(const std::function<bool()>& condition, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Server sessions of the restore in the given state (an SQL condition on
// pg_stat_activity).
int restoreSessions(const QString& condition = QStringLiteral("TRUE"))
{
    // The condition is put into the statement as it stands, so it must be valid SQL with its own
    // quotes. The default TRUE counts the restore's sessions in whatever state they are.
    return TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = 'koru_restore'"
                                         " AND %1")
                              .arg(condition))
        .toInt();
}

// The child process of `parent` running the program `name`, read from /proc;
// 0 when there is none.
qint64 childProcess(qint64 parent, const QByteArray& name)
{
    // Entries that are no process have no stat file, and a process may end between the listing and
    // the open; both are passed over.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …"; the name may hold blanks and brackets.
        const QByteArray text = stat.readAll();
        // The first opening and the last closing bracket enclose the name even when it has
        // brackets itself: "42 (a (b) c) S 7" gives "a (b) c".
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skipping the bracket and the blank after it leaves the state as the first field and the
        // parent as the second: "4711 (psql) S 4700 …" gives "S" and "4700".
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        // Just direct children match, not grandchildren. The kernel cuts this name to 15
        // characters, which pg_restore and psql fit within.
        if (text.mid(open + 1, close - open - 1) == name && rest.size() > 1 && rest[1].toLongLong() == parent)
            return entry.toLongLong();
    }
    return 0;
}

// Quoted and with its schema, so it can go straight into SQL; killedRestoreLeavesOldOrRestoredData
// also matches it against the text of the running COPY. Being in KORU, the table counts in
// checksums().
const QString kBulk = QStringLiteral("\"KORU\".\"ZZ_RESTORE_BULK\"");
}

// The tests share one database and the archive that initTestCase makes, and Qt Test runs the slots
// in the order they are declared. A test may leave changed rows behind, so later ones compare with
// checksums they take themselves or with those stored beside an archive. The files go into m_out,
// which is deleted with the object.
class TestBackup : public QObject {
    Q_OBJECT
    QTemporaryDir m_out;
    QString m_archive; // a backup of the fixture
    Sums m_atBackup; // the checksums at that backup
    QStringList m_logAtBackup; // the access log at that backup
    QString m_bulkArchive; // a backup with a large table, for the kill tests
    Sums m_bulkSums; // the checksums at that backup

    // Runs a backup through the window; returns the file it made (empty when none).
    QString backUp()
    {
        // The click returns when the backup is over, so the folder can be listed right after it.
        // The caller must already have a MessageRecorder in place to answer the question and take
        // the closing message.
        TFrmBackUp w;
        fillConnection(w, QStringLiteral("pg_dump"));
        w.edtOutPath->setText(m_out.path());
        // The name has the server's time to the second: a backup in the same
        // second as an earlier one writes the same file again, so a file
        // counts as this backup's when it is new or was written anew.
        QHash<QString, QDateTime> before;
        for (const QString& f : backupFiles(m_out.path()))
            before.insert(f, QFileInfo(m_out.filePath(f)).lastModified());
        QTest::mouseClick(w.bbtnBackUp, Qt::LeftButton);
        for (const QString& f : backupFiles(m_out.path()))
            if (!before.contains(f) || QFileInfo(m_out.filePath(f)).lastModified() != before.value(f))
                return m_out.filePath(f);
        return {};
    }

    // A backup with a large table, made once: the restore of it takes long
    // enough to be stopped or killed part way.
    bool makeBulkArchive()
    {
        // The stored path marks the work as done, so the table is filled and dumped for whichever
        // test asks first, and the others reuse the archive.
        if (!m_bulkArchive.isEmpty())
            return true;
        // The table stays in the database after the backup. Callers drop it before they restore,
        // so that the old data and the restored data also differ by a whole table.
        TestDb::Exec(QStringLiteral("CREATE TABLE %1 (\"N\" INTEGER PRIMARY KEY, \"T\" TEXT)").arg(kBulk));
        // Each of the 200000 rows holds two MD5 texts of 32 characters, 64 in all, which makes
        // about 12.8 MB of text to copy back in.
        TestDb::Exec(QStringLiteral("INSERT INTO %1 SELECT G, MD5(G::TEXT) || MD5((G + 1)::TEXT)"
                                    " FROM GENERATE_SERIES(1, 200000) G")
                         .arg(kBulk));
        MessageRecorder rec;
        m_bulkArchive = backUp();
        // Nothing is written to the two schemas between the dump and this line except the access
        // log, which checksums() leaves out, so these sums describe the archive.
        m_bulkSums = checksums();
        return rec.last() == QStringLiteral("バックアップ終了しました。");
    }

    // Restores through the window with the file given. It returns when the window is done and
    // reports nothing itself: callers read the outcome from their MessageRecorder and from the
    // database.
    void restore(const QString& file)
    {
        TFrmRestore w;
        fillConnection(w, QStringLiteral("pg_restore"));
        w.edtBackFile->setText(file);
        QTest::mouseClick(w.bbtnBackUp, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        TestDb::Init();
        TestDb::LoginAs(QStringLiteral("admin"));
        G().dbSource = TestDb::Dsn();
        // Without the PostgreSQL programs nothing below can run, so the whole test stops here.
        QVERIFY(!PgCommand::ProposedProgram(QStringLiteral("pg_dump")).isEmpty());
        // Rows of an earlier run that was cut short are cleared first. 901 and 902 are then added
        // and 903 is left out on purpose: changeRows() inserts it later as a row the archive does
        // not know.
        TestDb::Exec(QStringLiteral("DELETE FROM \"KORU\".\"M_KA\" WHERE \"KACD\" IN (901, 902, 903)"));
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_KA\" (\"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\", \"INSUSERID\")"
                                    " VALUES (901, '内科', '内', 1, 'test'), (902, '外科', '外', 1, 'test')"));
        // PAVO is made anew with a small table of its own, so that the archive holds both schemas
        // and a restore has to bring both back.
        TestDb::Exec(QStringLiteral("DROP SCHEMA IF EXISTS \"PAVO\" CASCADE"));
        TestDb::Exec(QStringLiteral("CREATE SCHEMA \"PAVO\""));
        TestDb::Exec(QStringLiteral("CREATE TABLE \"PAVO\".\"M_KANJA\" (\"ID\" BIGINT PRIMARY KEY, \"NAME\" TEXT)"));
        TestDb::Exec(QStringLiteral("INSERT INTO \"PAVO\".\"M_KANJA\" VALUES (1, '介護 太郎'), (2, '介護 花子')"));
        // The rights are given once PAVO and its table exist, and before the dump is taken.
        TestDb::GrantClientRights();

        // Both snapshots are taken before the backup. For the log this matters: the backup writes
        // a row of its own, and the restore test expects the restored log to be m_logAtBackup
        // followed by the restore's row alone.
        m_atBackup = checksums();
        m_logAtBackup = logRows();
        MessageRecorder rec;
        m_archive = backUp();
        // Comparing the whole list also shows that no other question or warning came in between.
        QVERIFY2(rec.texts()
                == QStringList({QStringLiteral("実行してよろしいですか？"), QStringLiteral("バックアップ終了しました。")}),
            qPrintable(rec.texts().join(QLatin1Char('\n'))));
        QVERIFY(QFileInfo(m_archive).size() > 0);
    }

    void cleanupTestCase()
    {
        // IF EXISTS is needed for the large table, which is absent when the tests that make it
        // were not run or when a restore of the smaller archive replaced the schema.
        TestDb::Exec(QStringLiteral("DROP SCHEMA IF EXISTS \"PAVO\" CASCADE"));
        TestDb::Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kBulk));
        TestDb::Exec(QStringLiteral("DELETE FROM \"KORU\".\"M_KA\" WHERE \"KACD\" IN (901, 902, 903)"));
    }

    void backupThenRestoreBringsBackEveryTable()
    {
        // If PAVO were missing from the sums, the comparison at the end would say nothing about
        // the second schema.
        QVERIFY(m_atBackup.contains(QStringLiteral("\"PAVO\".\"M_KANJA\"")));
        changeRows();
        // Shows that the checksums notice the changes; otherwise a restore that did nothing would
        // pass the comparison below.
        QVERIFY(checksums() != m_atBackup);
        MessageRecorder rec;
        restore(m_archive);
        QVERIFY2(rec.last() == QStringLiteral("リストアー終了しました。"), qPrintable(rec.last()));
        // One question, naming this database: no second one.
        QCOMPARE(rec.texts().size(), 2);
        QCOMPARE(kRestoreQuestion.match(rec.texts()[0]).captured(1), databaseName());
        QCOMPARE(checksums(), m_atBackup);
        // The log is the backup's, with the restore's own row after it.
        QCOMPARE(logRows(), m_logAtBackup + QStringList{QStringLiteral("12|admin")});
        QCOMPARE(leftOverSchemas(), 0);
        // The client's role keeps its rights on the restored tables.
        TKoruQuery q;
        // changeRows() had renamed 901 to 変更後, so reading 内科 here shows both that the client may
        // read the table and that it sees the restored row.
        q.Add(QStringLiteral("SELECT \"KANM\" FROM \"KORU\".\"M_KA\" WHERE \"KACD\" = 901"));
        q.Open();
        QCOMPARE(q.AsString(QStringLiteral("KANM")), QStringLiteral("内科"));
    }

    void backupIsReadableByItsOwnerOnly()
    {
        const QFileDevice::Permissions p = QFileInfo(m_archive).permissions();
        // Execute bits are not looked at. Qt's ReadUser and WriteUser are not asked for either:
        // they describe the user running the test, not a class of other users.
        QVERIFY(p & QFileDevice::ReadOwner);
        QVERIFY(!(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther)));
    }

    // An archive of another database is named as such and asked about once
    // more; No leaves everything as it was.
    void archiveOfAnotherDatabaseIsAskedAgain()
    {
        // The name goes into the SQL below without quotes, where PostgreSQL folds it to lower
        // case, while the window and the question use it as written. The test database therefore
        // needs a plain lower-case name.
        const QString other = databaseName() + QStringLiteral("_other");
        TestDb::Exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(other));
        TestDb::Exec(QStringLiteral("CREATE DATABASE %1").arg(other));
        QString archive;
        {
            // The block ends the first recorder, the window and the temporary folder before the
            // second recorder takes over for the restore.
            MessageRecorder rec;
            TFrmBackUp w;
            fillConnection(w, QStringLiteral("pg_dump"));
            w.edtDb->setText(other);
            // A folder of its own keeps this dump from landing on a file of the same second in
            // m_out, and leaves just one file to pick up.
            QTemporaryDir out;
            w.edtOutPath->setText(out.path());
            QTest::mouseClick(w.bbtnBackUp, Qt::LeftButton);
            QVERIFY2(rec.last() == QStringLiteral("バックアップ終了しました。"), qPrintable(rec.last()));
            archive = m_out.filePath(QStringLiteral("other.backup"));
            // QFile::rename does not replace an existing file, so an old one goes first. The
            // archive has to leave `out` within this block, as the folder is deleted at its end.
            QFile::remove(archive);
            QVERIFY(QFile::rename(out.filePath(backupFiles(out.path()).value(0)), archive));
        }
        // From here on neither the server nor the file name other.backup tells where the archive
        // came from, so the database named in the question must have been read from the archive
        // itself.
        TestDb::Exec(QStringLiteral("DROP DATABASE %1").arg(other));
        changeRows();
        const Sums before = checksums();
        MessageRecorder rec;
        // Yes to the usual question, No to the second one about the other database.
        rec.answers = {true, false};
        restore(archive);
        QCOMPARE(rec.texts().size(), 2);
        QCOMPARE(kRestoreQuestion.match(rec.texts()[0]).captured(1), other);
        QCOMPARE(rec.texts()[1],
            QStringLiteral("このバックアップファイルは別のデータベース「%1」のものです。\r\n"
                           "データベース「%2」のデータを置き換えてよろしいですか？")
                .arg(other, databaseName()));
        QCOMPARE(checksums(), before);
    }

    void unreadableArchivesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QFile f(m_archive);
        const QByteArray whole = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // The start of the archive, with its header, survives in the half that is kept, so the
        // damage may show at the first reading or not until the data is loaded.
        QTest::newRow("truncated archive") << whole.left(whole.size() / 2);
        QTest::newRow("text file") << QByteArray("KORU backup\nnot an archive\n");
        QTest::newRow("empty file") << QByteArray();
    }
    void unreadableArchivesChangeNothing()
    {
        QFETCH(QByteArray, content);
        const QString file = m_out.filePath(QStringLiteral("broken.backup"));
        QFile f(file);
        // The rows of this test share one file name, so the content of the row before must be cut
        // off.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        // Closing writes the buffered content out before another program reads the file.
        f.close();
        changeRows();
        const Sums before = checksums();
        MessageRecorder rec;
        restore(file);
        // Either message is right: the archive may be refused before anything starts, or the load
        // may fail and be rolled back. Both promise unchanged data, which the checksums then
        // confirm.
        QVERIFY2(rec.last().startsWith(QStringLiteral("バックアップファイルを読み込めません。データは変更していません。"))
                || rec.last().startsWith(QStringLiteral("リストアーに失敗しました。データは元のままです。")),
            qPrintable(rec.last()));
        QCOMPARE(checksums(), before);
        QCOMPARE(leftOverSchemas(), 0);
    }

    void restoreFailingMidwayLeavesBothSchemas()
    {
        // A table outside the system's schemas is in the archive and still in
        // the database: loading it fails after KORU and PAVO were created.
        TestDb::Exec(QStringLiteral("CREATE TABLE public.backup_clash (a INT)"));
        MessageRecorder rec;
        // The backup is taken while the extra table exists, so the archive contains a CREATE TABLE
        // for it that must clash on restore.
        const QString archive = backUp();
        QVERIFY2(rec.last() == QStringLiteral("バックアップ終了しました。"), qPrintable(rec.last()));
        changeRows();
        const Sums before = checksums();
        rec.clear();
        restore(archive);
        // Dropped before the checks, because a failing QVERIFY2 leaves the function at once and
        // the table would stay behind for later tests.
        TestDb::Exec(QStringLiteral("DROP TABLE public.backup_clash"));
        QVERIFY2(rec.last().startsWith(QStringLiteral("リストアーに失敗しました。データは元のままです。\r\n")),
            qPrintable(rec.last()));
        // The message has to carry the program's own output, which names the table that clashed.
        QVERIFY2(rec.last().contains(QStringLiteral("backup_clash")), qPrintable(rec.last()));
        QCOMPARE(checksums(), before);
        QCOMPARE(leftOverSchemas(), 0);
    }

    // A restore killed part way — the client, either program or the server
    // session — leaves the old data or the restored data, never neither: the
    // rename of the schemas, the statements and the drop are one transaction.
    // "Loading": while a large table of the archive is being copied in, after
    // the schemas were renamed and most tables made anew. "Before the
    // commit": while the drop of the old schemas waits for a reader of them.
    void killedRestoreLeavesOldOrRestoredData_data()
    {
        // `victim` says what is killed, `atCommit` at which of the two points, and `restored`
        // which data must be there afterwards.
        QTest::addColumn<QByteArray>("victim");
        QTest::addColumn<bool>("atCommit");
        QTest::addColumn<bool>("restored");
        QTest::newRow("client while loading") << QByteArray("client") << false << false;
        QTest::newRow("pg_restore while loading") << QByteArray("pg_restore") << false << false;
        QTest::newRow("psql while loading") << QByteArray("psql") << false << false;
        QTest::newRow("connection while loading") << QByteArray("connection") << false << false;
        // Everything is sent by then: psql commits without the client.
        QTest::newRow("client before the commit") << QByteArray("client") << true << true;
        // Here the commit has not happened yet, since the drop still waits. Losing psql or its
        // session ends the transaction, and the server rolls it back.
        QTest::newRow("psql before the commit") << QByteArray("psql") << true << false;
        QTest::newRow("connection before the commit") << QByteArray("connection") << true << false;
    }
    void killedRestoreLeavesOldOrRestoredData()
    {
        QFETCH(QByteArray, victim);
        QFETCH(bool, atCommit);
        QFETCH(bool, restored);
        QVERIFY(makeBulkArchive());
        // Dropped after the archive exists and before `before` is taken, so the old state has no
        // large table and cannot be mistaken for the restored one.
        TestDb::Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kBulk));
        changeRows();
        const Sums before = checksums();
        const QString passFile = m_out.filePath(QStringLiteral("runner/pgpass.conf"));
        // The runner gets a password file of the test's own instead of the one the windows use.
        // Its subfolder is not created here; writing the entry has to do that.
        QVERIFY(PgPassFile::WriteEntry(passFile, QStringLiteral("127.0.0.1"), qEnvironmentVariable("KORU_PGPORT"), databaseName(),
            QStringLiteral("postgres"), TestDb::Password()));

        // A reader of an old table holds the drop of the old schemas.
        const QString readerName = QStringLiteral("RESTORE_READER");
        // The connection stays registered under its name after the test, so the next data row
        // finds it and does not open a second one.
        if (!QSqlDatabase::contains(readerName))
            QVERIFY(TestDb::OpenOther(readerName));
        QSqlDatabase reader = QSqlDatabase::database(readerName);
        // A table lock lasts until its transaction ends, so the transaction stays open until the
        // rollback after the kill.
        QVERIFY(reader.transaction());
        // ACCESS SHARE is the lock of a plain SELECT and conflicts with just the ACCESS EXCLUSIVE
        // lock that a drop needs. It stays with the table when its schema is renamed, so the
        // restore gets through the rename and the load and then waits at the drop.
        QVERIFY(QSqlQuery(reader).exec(QStringLiteral("LOCK TABLE \"KORU\".\"M_KA\" IN ACCESS SHARE MODE")));

        QProcess runner;
        runner.setProcessChannelMode(QProcess::MergedChannels);
        // The output goes to a file because the test does not read it while it waits; a full pipe
        // could otherwise hold up the runner and the programs that write to it.
        runner.setStandardOutputFile(m_out.filePath(QStringLiteral("runner.log")));
        runner.start(QStringLiteral(RESTORE_RUNNER), {m_bulkArchive, databaseName(), passFile});
        QVERIFY(runner.waitForStarted());
        // At the commit the sign is a restore session waiting for a lock, the one the reader
        // holds. While loading it is a statement that begins with COPY and the large table's name;
        // the last percent sign is LIKE's wildcard and is left alone by arg().
        const QString point
            = atCommit ? QStringLiteral("wait_event_type = 'Lock'") : QStringLiteral("query LIKE 'COPY %1%'").arg(kBulk);
        // The result is kept and checked further down, once the reader's lock is released and the
        // runner has ended.
        const bool reached = waitUntil([&] { return restoreSessions(point) > 0; });
        // SIGKILL cannot be caught, so the victim gets no chance to tidy up. Killing the runner
        // leaves the programs it started to themselves.
        if (victim == "client") {
            ::kill(pid_t(runner.processId()), SIGKILL);
        } else if (victim == "connection") {
            // Ends the session from the server's side, as when the connection is lost, while the
            // runner and both programs are still alive.
            TestDb::Exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                        " WHERE application_name = 'koru_restore'"));
        } else {
            // The programs are looked up below the runner's process, so a pg_restore or psql
            // started by something else on the machine is not hit.
            const qint64 child = childProcess(runner.processId(), victim);
            QVERIFY2(child > 0, victim.constData());
            ::kill(pid_t(child), SIGKILL);
        }
        // Released after the kill and before the waits below: while the lock is held, the drop
        // cannot go on, so a surviving psql could neither commit nor end.
        QVERIFY(reader.rollback());
        QVERIFY(runner.waitForFinished(120000));
        // The end of the runner is not the end of the transaction. The server may notice a lost
        // client later, or psql may still be committing, so the data is compared once no restore
        // session is left.
        QVERIFY(waitUntil([] { return restoreSessions() == 0; }));
        QVERIFY2(reached, "the restore never reached the point of the kill");
        // A killed runner has no exit code of its own. In the other cases it must report the
        // outcome itself: 0 for a finished restore, 1 for one that failed.
        if (victim != "client")
            QCOMPARE(runner.exitCode(), restored ? 0 : 1);
        // The sums must match one state or the other entirely; a mixture of old and restored
        // tables would match neither.
        QCOMPARE(checksums(), restored ? m_bulkSums : before);
        QCOMPARE(leftOverSchemas(), 0);
        // Every workstation still logs in: the client's role reads the users
        // (there may be none in the fixture; the table must be there).
        QString loginError;
        // TKoruQuery reports a failure by throwing. It is caught so that the test fails with the
        // database's message instead of an exception leaving the slot.
        try {
            TKoruQuery q;
            q.Add(QStringLiteral("SELECT COUNT(*) AS CNT FROM \"KORU\".\"M_USER\""));
            q.Open();
        } catch (const DbError& e) {
            loginError = e.displayText();
        }
        QVERIFY2(loginError.isEmpty(), qPrintable(loginError));
    }

    // The restore shows how many of the archive's entries it has taken up,
    // under the wait cursor; 中止 while it loads keeps the old data.
    void restoreShowsProgressAndStops_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("to the end") << false;
        QTest::newRow("中止 while loading") << true;
    }
    void restoreShowsProgressAndStops()
    {
        QFETCH(bool, stop);
        QVERIFY(makeBulkArchive());
        TestDb::Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kBulk));
        changeRows();
        const Sums before = checksums();
        MessageRecorder rec;
        // Set up before the restore, because restore() comes back when everything is over. With
        // `stop` it also presses 中止 on the way.
        ProgressWatch watch(stop);
        restore(m_bulkArchive);
        QVERIFY(watch.waitCursor);
        // The wait cursor has to be taken back on both paths; no override cursor may be left after
        // the window is done.
        QVERIFY(!QApplication::overrideCursor());
        // "n / N件": N is the archive's entries, and the count reaches it
        // when the restore runs to its end.
        static const QRegularExpression shown(QStringLiteral("^([0-9,]+) / ([0-9,]+)件$"));
        // More than one count must have been seen, so a display that jumps straight to its end
        // does not pass.
        QVERIFY2(watch.counts.size() > 1, qPrintable(watch.counts.join(u' ')));
        for (const QString& c : watch.counts)
            QVERIFY2(shown.match(c).hasMatch(), qPrintable(c));
        // Both numbers are written in the same form, so comparing them as text is enough: "1,234 /
        // 1,234件" is complete, "310 / 1,234件" is not.
        const QRegularExpressionMatch last = shown.match(watch.counts.last());
        if (stop) {
            QVERIFY(watch.pressed);
            QCOMPARE(rec.last(), QStringLiteral("リストアーを中止しました。データは元のままです。"));
            // A count below the total shows that the stop came while entries were still open, not
            // after the work was done.
            QVERIFY(last.captured(1) != last.captured(2));
            QCOMPARE(checksums(), before);
        } else {
            QVERIFY2(rec.last() == QStringLiteral("リストアー終了しました。"), qPrintable(rec.last().right(600)));
            QCOMPARE(last.captured(1), last.captured(2));
            QCOMPARE(checksums(), m_bulkSums);
        }
        QCOMPARE(leftOverSchemas(), 0);
    }

    void failedBackupLeavesNoFile_data()
    {
        QTest::addColumn<QString>("db");
        QTest::addColumn<bool>("oldServer");
        QTest::addColumn<QString>("why");
        // An empty `db` in the other row keeps the test database that fillConnection() enters.
        // `why` is a piece of the program's own output that the message must contain.
        QTest::newRow("no such database") << QStringLiteral("no_such_db") << false << QStringLiteral("no_such_db");
        // The text is the tail of the usual complaint about an unknown option, "invalid option --
        // 'i'", so this row fails at the command line and not at the connection.
        QTest::newRow("old-server mode") << QString() << true << QStringLiteral("-- 'i'");
    }
    void failedBackupLeavesNoFile()
    {
        QFETCH(QString, db);
        QFETCH(bool, oldServer);
        QFETCH(QString, why);
        MessageRecorder rec;
        TFrmBackUp w;
        fillConnection(w, QStringLiteral("pg_dump"));
        if (!db.isEmpty())
            w.edtDb->setText(db);
        w.cbPostVer->setChecked(oldServer);
        // A fresh folder, so that an empty listing afterwards proves that not even a partial file
        // was left.
        QTemporaryDir out;
        w.edtOutPath->setText(out.path());
        QTest::mouseClick(w.bbtnBackUp, Qt::LeftButton);
        QVERIFY2(rec.last().startsWith(QStringLiteral("バックアップ障害が発生しました。設定を確認してください。\r\n")),
            qPrintable(rec.last()));
        QVERIFY2(rec.last().contains(why), qPrintable(rec.last()));
        QCOMPARE(backupFiles(out.path()), QStringList());
        // After a failure the window must be ready for another try.
        QVERIFY(w.bbtnBackUp->isEnabled());
    }

    void backupFileNameFollowsTheServersClock()
    {
        // The client's session asks a clock of the test's making for the time.
        TestDb::Exec(QStringLiteral("CREATE SCHEMA clock_fake"));
        // 04:05:06 at +09 is 19:05:06 UTC on the day before. The name expected below carries
        // 20310203040506, so it is the time at +09 that goes into it.
        TestDb::Exec(QStringLiteral("CREATE FUNCTION clock_fake.now() RETURNS TIMESTAMPTZ LANGUAGE sql AS "
                                    "$$SELECT TIMESTAMPTZ '2031-02-03 04:05:06+09'$$"));
        // The right to use the schema is enough, since PostgreSQL lets every role execute a new
        // function by default.
        TestDb::Exec(QStringLiteral("GRANT USAGE ON SCHEMA clock_fake TO %1").arg(TestDb::AppUser()));
        QSqlQuery client(dmMAIN->ADOCPOST());
        // pg_catalog is normally searched before the listed schemas, so the real now() would win.
        // Naming it after clock_fake reverses that for calls without a schema, in this session
        // alone.
        QVERIFY(client.exec(QStringLiteral("SET search_path = clock_fake, pg_catalog, public")));
        MessageRecorder rec;
        const QString file = backUp();
        // The client's connection is shared with the other tests, so it goes back to its usual
        // search path before the schema is dropped and before a check can leave the function.
        QVERIFY(client.exec(QStringLiteral("RESET search_path")));
        TestDb::Exec(QStringLiteral("DROP SCHEMA clock_fake CASCADE"));
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("KORU20310203040506.backup"));
        QFile::remove(file);
    }

    void passwordFileKeepsOneEntryPerKey()
    {
        const QString path = QDir(m_out.path()).filePath(QStringLiteral("pg/pgpass.conf"));
        QVERIFY(PgPassFile::WriteEntry(path, QStringLiteral("db1"), QStringLiteral("5432"), QStringLiteral("koru"),
            QStringLiteral("a:b\\c"), QStringLiteral("old")));
        QVERIFY(PgPassFile::WriteEntry(path, QStringLiteral("db2"), QStringLiteral("5432"), QStringLiteral("koru"),
            QStringLiteral("owner"), QStringLiteral("p2")));
        // The blanks around the server name are to be trimmed, which makes this the same key as
        // the first entry; its password must be replaced, not stored as a third line.
        QVERIFY(PgPassFile::WriteEntry(path, QStringLiteral(" db1 "), QStringLiteral("5432"), QStringLiteral("koru"),
            QStringLiteral("a:b\\c"), QStringLiteral("new:pw\\")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(
            QString::fromUtf8(f.readAll()), QStringLiteral("db1:5432:koru:a\\:b\\\\c:new\\:pw\\\\\ndb2:5432:koru:owner:p2\n"));
        const auto perms = f.permissions();
        QVERIFY(perms & QFileDevice::ReadOwner);
        // On Unix, libpq ignores a password file that group or others may access, so looser rights
        // would make the login fail.
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther)));
    }

    void escapedPasswordReachesTheServer()
    {
        // libpq reads the escaped entry back: a dump as a user whose password
        // holds both escaped characters succeeds.
        TestDb::Exec(QStringLiteral("DROP ROLE IF EXISTS koru_bk_test"));
        // The C++ literal's double backslash is a single one in the SQL, so the password is p:w\x.
        // The role is a superuser so that it may dump tables it does not own.
        TestDb::Exec(QStringLiteral("CREATE ROLE koru_bk_test LOGIN SUPERUSER PASSWORD 'p:w\\x'"));
        MessageRecorder rec;
        TFrmBackUp w;
        fillConnection(w, QStringLiteral("pg_dump"));
        w.edtUser->setText(QStringLiteral("koru_bk_test"));
        w.edtPass->setText(QStringLiteral("p:w\\x"));
        QTemporaryDir out;
        w.edtOutPath->setText(out.path());
        QTest::mouseClick(w.bbtnBackUp, Qt::LeftButton);
        // Dropped before the checks, so that a failing one does not leave the role on the server.
        TestDb::Exec(QStringLiteral("DROP ROLE koru_bk_test"));
        QVERIFY2(rec.last() == QStringLiteral("バックアップ終了しました。"), qPrintable(rec.last()));
        QFile pass(PgPassFile::Path());
        QVERIFY(pass.open(QIODevice::ReadOnly));
        // The password file the window wrote may hold the password just in its escaped form,
        // p\:w\\x, in which the plain text does not occur.
        QVERIFY(!QString::fromUtf8(pass.readAll()).contains(QStringLiteral("p:w\\x")));
    }

    void fieldChecks_data()
    {
        QTest::addColumn<bool>("restoreWindow");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral("/no/such/file");
        // Adds the same check twice, once for each window, for the fields they have in common.
        auto both = [](const char* name, const QString& field, const QString& value, const QString& message) {
            QTest::newRow(qPrintable(QStringLiteral("backup: ") + name)) << false << field << value << message;
            QTest::newRow(qPrintable(QStringLiteral("restore: ") + name)) << true << field << value << message;
        };
        // The value is an ordinary blank followed by a full-width one; together they must still
        // count as not filled in.
        both("server blank", QStringLiteral("edtServer"), QStringLiteral(" 　"), QStringLiteral("サーバー名が未入力です。"));
        both("database empty", QStringLiteral("edtDb"), QString(), QStringLiteral("DataBaseが未入力です。"));
        both("port empty", QStringLiteral("edtPort"), QString(), QStringLiteral("Portが未入力です。"));
        both("port not a number", QStringLiteral("edtPort"), QStringLiteral("54a2"), QStringLiteral("Portが数値以外です。"));
        both("user empty", QStringLiteral("edtUser"), QString(), QStringLiteral("ユーザーIDが未入力です。"));
        both("password empty", QStringLiteral("edtPass"), QString(), QStringLiteral("パスワードが未入力です。"));
        QTest::newRow("backup: no program") << false << "edtExePath" << QString() << QStringLiteral("pg_dumpが未指定です。");
        QTest::newRow("backup: wrong program")
            << false << "edtExePath" << missing << QStringLiteral("pg_dumpの指定が間違っています。");
        QTest::newRow("backup: no folder") << false << "edtOutPath" << QString()
                                           << QStringLiteral("バックアップ保存先を指定してください。");
        // A file name is taken as one; its folder must exist.
        QTest::newRow("backup: file in a missing folder")
            << false << "edtOutPath" << missing << QStringLiteral("バックアップ保存先のフォルダが存在しません。\r\n/no/such");
        // The message names /no/such here too: without its closing slash the path reads as a file
        // called folder, and the folder of that file is what is reported missing.
        QTest::newRow("backup: missing folder") << false << "edtOutPath" << QStringLiteral("/no/such/folder/")
                                                << QStringLiteral("バックアップ保存先のフォルダが存在しません。\r\n/no/such");
        QTest::newRow("restore: no program") << true << "edtExePath" << QString() << QStringLiteral("pg_restoreが未指定です。");
        // An empty message means that none is expected: the restore window just puts the focus on
        // the field.
        QTest::newRow("restore: wrong program") << true << "edtExePath" << missing << QString();
        QTest::newRow("restore: no file") << true << "edtBackFile" << QStringLiteral("  ")
                                          << QStringLiteral("バックアップファイルが未指定です。");
        QTest::newRow("restore: wrong file")
            << true << "edtBackFile" << missing << QStringLiteral("バックアップファイルの指定が間違っています。");
    }
    void fieldChecks()
    {
        QFETCH(bool, restoreWindow);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        MessageRecorder rec;
        std::unique_ptr<TFrmPgTool> w;
        if (restoreWindow) {
            // The typed pointer is needed for the field that just this window has; the unique_ptr
            // owns the window.
            auto* r = new TFrmRestore;
            w.reset(r);
            fillConnection(*w, QStringLiteral("pg_restore"));
            r->edtBackFile->setText(m_archive);
        } else {
            auto* b = new TFrmBackUp;
            w.reset(b);
            fillConnection(*w, QStringLiteral("pg_dump"));
            b->edtOutPath->setText(m_out.path());
        }
        // The fields above are all filled with valid values, so the one set here, found by its
        // object name, is the sole reason to refuse.
        w->findChild<QLineEdit*>(field)->setText(value);
        // If a bad value got past the checks, the question would be answered No and no program
        // would start; the recorded question would then fail the comparison.
        rec.answers = {false};
        QTest::mouseClick(w->bbtnBackUp, Qt::LeftButton);
        QCOMPARE(rec.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // The window was not shown, but it still remembers which child was given the focus, and
        // that must be the field at fault.
        QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), field);
    }

    void settingsLoadAndSave()
    {
        // Starts from no settings at all. The folder is made because the settings file is written
        // into it further down.
        QFile::remove(IniFilePath());
        QVERIFY(QDir().mkpath(AppDataFolder()));
        // Without settings the windows start from the server, database and
        // port the client is connected to.
        {
            TFrmBackUp w;
            QCOMPARE(w.edtServer->text(), QStringLiteral("127.0.0.1"));
            QCOMPARE(w.edtDb->text(), databaseName());
            QCOMPARE(w.edtPort->text(), qEnvironmentVariable("KORU_PGPORT"));
            QVERIFY(!w.edtExePath->text().isEmpty()); // proposed from the server's programs
            TFrmRestore r;
            QCOMPARE(r.edtDb->text(), databaseName());
            QCOMPARE(r.edtPort->text(), qEnvironmentVariable("KORU_PGPORT"));
        }
        // A blank stored value counts as none: the database falls back to the connected one, while
        // the stored port 6543 wins over the connected port.
        QVERIFY(WriteIniString(QStringLiteral("BACKUP"), QStringLiteral("DB"), QString()));
        QVERIFY(WriteIniString(QStringLiteral("BACKUP"), QStringLiteral("PORT"), QStringLiteral("6543")));
        MessageRecorder rec;
        TFrmBackUp w;
        QCOMPARE(w.edtDb->text(), databaseName());
        QCOMPARE(w.edtPort->text(), QStringLiteral("6543"));
        fillConnection(w, QStringLiteral("pg_dump"));
        w.edtPass->setText(QStringLiteral("secret-pw"));
        // The closing backslash is to be dropped on saving; the loaded path is compared without
        // it.
        w.edtOutPath->setText(m_out.path() + QStringLiteral("\\"));
        w.cbPostVer->setChecked(true);
        QTest::mouseClick(w.bbtnParamSave, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("設定保存しました。")});
        QFile ini(IniFilePath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The password must not stand in the settings file in plain form, and yet Load() below has
        // to give it back unchanged.
        QVERIFY(!QString::fromUtf8(ini.readAll()).contains(QStringLiteral("secret-pw")));
        const BackupSettings s = BackupSettingsStore::Load();
        QCOMPARE(s.pass, QStringLiteral("secret-pw"));
        QCOMPARE(s.outPath, m_out.path());
        QVERIFY(s.postVer);
        // The restore window starts from the same settings, so what the backup window saved shows
        // up here.
        TFrmRestore r;
        QCOMPARE(r.edtPass->text(), QStringLiteral("secret-pw"));
        QVERIFY(r.cbPostVer->isChecked());
        // Removed so that the windows of later tests do not start from these values.
        QFile::remove(IniFilePath());
    }

    // A destination that names a file is written as that file; an existing
    // one is replaced only when the user agrees.
    void backupToANamedFile()
    {
        const QString file = m_out.filePath(QStringLiteral("nightly.backup"));
        // With no file in the way, the first run must ask the one usual question and nothing about
        // overwriting.
        QFile::remove(file);
        TFrmBackUp w;
        fillConnection(w, QStringLiteral("pg_dump"));
        w.edtOutPath->setText(file);
        MessageRecorder rec;
        QTest::mouseClick(w.bbtnBackUp, Qt::LeftButton);
        QCOMPARE(
            rec.texts(), QStringList({QStringLiteral("実行してよろしいですか？"), QStringLiteral("バックアップ終了しました。")}));
        const QFileInfo written(file);
        QVERIFY(written.size() > 0);
        QVERIFY(!(written.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
        const QDateTime firstWrite = written.lastModified();
        rec.clear();
        // Yes to the backup, No to replacing the file.
        rec.answers = {true, false};
        QTest::mouseClick(w.bbtnBackUp, Qt::LeftButton);
        QCOMPARE(rec.texts(),
            QStringList({QStringLiteral("実行してよろしいですか？"),
                file + QStringLiteral("は既に存在します。\r\n上書きしてよろしいですか？")}));
        // Index 1 is the question about overwriting; No must be marked as its harmless answer.
        QCOMPARE(rec.harmlessAnswers.value(1), Msg::Harmless::No);
        // A new QFileInfo reads the file's state again, as `written` may keep what it read before.
        // The same time shows that the file was left alone.
        QCOMPARE(QFileInfo(file).lastModified(), firstWrite);
        QFile::remove(file);
    }

    // The notes, hints and box of both windows name the programs and folders
    // of the platform the client runs on.
    void hintsFitThePlatform()
    {
        const std::unique_ptr<TFrmPgTool> windows[] = {std::make_unique<TFrmBackUp>(), std::make_unique<TFrmRestore>()};
        for (const auto& w : windows) {
            QStringList texts{w->cbPostVer->text()};
            // Tool tips are gathered from the window's child widgets of whatever kind, and the
            // text as well where the child is a label.
            for (QWidget* c : w->findChildren<QWidget*>()) {
                texts << c->toolTip();
                if (auto* l = qobject_cast<QLabel*>(c))
                    texts << l->text();
            }
            QVERIFY(texts.contains(QStringLiteral("PostgreSQLのバージョンが9.2以前の場合はチェックしてください。")));
            // Each gathered text is searched for words that belong to Windows paths and for a
            // misspelt PostgreSQL. The test itself needs a Unix-like system, as the unit uses
            // kill() and /proc.
            for (const QString& t : texts)
                for (const char* windowsOnly : {".exe", "C:", "Program Files", "PostgtrSQL"})
                    QVERIFY2(!t.contains(QLatin1String(windowsOnly)), qPrintable(w->objectName() + QStringLiteral(": ") + t));
        }
    }

    void closeIsRefusedWhileRunning()
    {
        MessageRecorder rec;
        TFrmBackUp w;
        fillConnection(w, QStringLiteral("pg_dump"));
        w.edtOutPath->setText(m_out.path());
        w.show();
        // The callback just records what it sees and the checks come after the click, since a
        // failing QVERIFY inside the lambda would leave the lambda and not the test.
        bool tried = false, stayedOpen = false, buttonDisabled = false;
        QTimer poll;
        // The click below does not return until the backup is over, but events are handled
        // meanwhile, so this timer fires while the program runs.
        connect(&poll, &QTimer::timeout, &w, [&] {
            if (tried || !w.Running())
                return;
            // Set before the attempts to close, so that a further tick cannot start them again.
            tried = true;
            buttonDisabled = !w.bbtnBackUp->isEnabled();
            // Both ways out are tried, the window's close and the Esc key.
            w.close();
            QTest::keyClick(&w, Qt::Key_Escape);
            stayedOpen = w.isVisible();
        });
        poll.start(1);
        QTest::mouseClick(w.bbtnBackUp, Qt::LeftButton);
        poll.stop();
        // Without this, a backup that ended before the first tick would leave the other two flags
        // without meaning.
        QVERIFY(tried);
        QVERIFY(buttonDisabled);
        QVERIFY(stayedOpen);
        QVERIFY2(rec.last() == QStringLiteral("バックアップ終了しました。"), qPrintable(rec.last()));
        QVERIFY(w.bbtnBackUp->isEnabled());
        // The refusal must end with the run: the same call now has to close the window.
        w.close();
        QVERIFY(!w.isVisible());
    }

    void versionWindowShowsTheBuildsVersion()
    {
        TFrmVer v;
        v.SetName(QStringLiteral("退院サマリー作成支援システム「ＫＯＲＵ」"));
        // The expected version is given by the build, so the window is compared with that and not
        // with a number written here.
        QCOMPARE(v.lblVer->text(), QStringLiteral(KORU_EXPECTED_VERSION));
        QCOMPARE(v.windowTitle(), QStringLiteral("バージョン情報"));
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QTest::keyClick(&v, Qt::Key_Escape);
        QVERIFY(!v.isVisible());
    }

    void f1OpensThePageOfTheActiveWindow()
    {
        Help::InstallF1();
        Help::SetManualFolder(QStringLiteral(KORU_MANUAL_DIR));
        // Shows the window, presses F1 in the given field and returns the file name of the page
        // that opened, or an empty string when no help came up. "not active" sets a window that
        // never got the focus apart from one without a page.
        auto pageAfterF1 = [](QWidget& w, QWidget* focus) {
            w.show();
            if (!QTest::qWaitForWindowActive(&w))
                return QStringLiteral("not active");
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_F1);
            QString page;
            // The help is a window of its own and is found among the top-level ones by its type.
            // One that was closed earlier may still exist, hence the test for visibility.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* help = qobject_cast<TFrmHelp*>(top); help && help->isVisible()) {
                    page = help->brwHelp->source().fileName();
                    help->close();
                }
            w.close();
            return page;
        };
        TFrmBackUp backup;
        QCOMPARE(pageAfterF1(backup, backup.edtServer), QStringLiteral("backup.html"));
        TFrmMntHosp hosp;
        QCOMPARE(pageAfterF1(hosp, hosp.edtName), QStringLiteral("admin.html"));

        // Over a question F1 opens nothing: the box keeps the keyboard.
        TFrmBackUp asking;
        asking.show();
        // Cleared by the callback. If the question never appeared, this text would stay and the
        // comparison would fail.
        QString overQuestion = QStringLiteral("no question");
        // Arranged beforehand because Msg::Question does not return until its box is closed. The
        // callback has to close the box itself, or the test would hang there.
        auto pressed = OnNextModal<QMessageBox>([&](QMessageBox* box) {
            QTest::keyClick(box, Qt::Key_F1);
            overQuestion.clear();
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* help = qobject_cast<TFrmHelp*>(top); help && help->isVisible()) {
                    overQuestion = help->brwHelp->source().fileName();
                    help->close();
                }
            box->reject();
        });
        Msg::Question(QStringLiteral("実行してよろしいですか？"), Msg::Harmless::No);
        // Makes sure the callback did run and F1 was pressed over the box.
        QVERIFY(*pressed);
        QCOMPARE(overQuestion, QString());
        asking.close();

        QTemporaryDir empty;
        // In a folder without pages F1 must open no window at all, so the page comes back empty.
        Help::SetManualFolder(empty.path());
        TFrmRestore restore;
        QCOMPARE(pageAfterF1(restore, restore.edtServer), QString());
    }
};

KORU_TEST_MAIN(TestBackup)
#include "test_backup.moc"
