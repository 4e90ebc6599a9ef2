// Autosave in the editor and the restore offer of the main window: when the
// timer runs, what a tick writes, and a real client killed while typing.
#include "AutosaveFiles.h"
#include "CommonU.h"
#include "FrmMainU.h"
#include "FrmRecovTextU.h"
#include "FrmUpdTaiyouU.h"
#include "KoruApplication.h"
#include "KoruWidgets.h"
#include "NextModal.h"
#include "Session.h"
#include "SummaryStore.h"
#include "TestDb.h"
#include "UntDM.h"
#include "fixtures.h"
#include "windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

using namespace SummaryFixture;
using namespace SummaryWindows;

namespace {
const QString kOffer = QStringLiteral("本端末で前回入力中に異常終了しています。復元し入力継続しますか？");
const char* const kChildFlag = "--typing-client";
// What the killed client types into 入院までの経過: two lines, the second
// with a character code page 932 has no place for.
const QString kTyped = QStringLiteral("一行目\n二行目🩺");

// The offer of a set that names nobody carries a line before the question.
int offers(const MessageRecorder& rec)
{
    int n = 0;
    for (const QString& t : rec.texts())
        n += t.endsWith(kOffer) ? 1 : 0;
    return n;
}

AutosaveSet setFor(int kno, int verno)
{
    AutosaveSet s;
    s.kno = kno;
    s.verno = verno;
    s.nyubefkeika = QStringLiteral("復元前\r\n二行目\r\n");
    s.nyukeika = QStringLiteral("入院経過の続き\r\n");
    s.taihou = QString();
    s.taijouho = QStringLiteral("状況\r\n");
    s.taiyaku = QStringLiteral("投薬\r\n");
    s.owner = sessionOwner();
    return s;
}

// The per-user folder, and in it the folder of the logged-in user's set on
// the test database.
QString base() { return AppDataFolder(); }
QString folder() { return autosaveFolder(); }

// The bytes of every text file in a folder, to show a set untouched.
QMap<QString, QByteArray> contentsOf(const QString& path)
{
    QMap<QString, QByteArray> all;
    for (const QFileInfo& f : QDir(path).entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden)) {
        QFile file(f.filePath());
        all.insert(f.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return all;
}

// A database of its own on the test server, reached through a data source
// "KoruAutosaveOther" that the test adds to the suite's data source file.
const char* const kOtherDatabase = "koru_autosave_other";
const QString kOtherSource = QStringLiteral("KoruAutosaveOther");

// The main window after the restore checks of its activations and one
// more; an editor it would open is counted in `opened`, not shown.
std::unique_ptr<TFrmMain> checkedMain(int* opened)
{
    runEditorWith([](TFrmUpdTaiyou&) {}, opened);
    auto m = openMain();
    QTest::qWait(50);
    m->CheckAutosaveRecovery();
    return m;
}

// The client killed by the test: opens summary 1/1 as a doctor would, types,
// reports once a tick has written the text, and waits to be killed.
int runTypingClient(int argc, char* argv[])
{
    KoruApplication app(argc, argv);
    TestDb::Init();
    G().appDataFolder = qEnvironmentVariable("KORU_AUTOSAVE_FOLDER");
    TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, false);
    TFrmUpdTaiyou editor;
    editor.KNO = 1;
    editor.VERNO = 1;
    editor.show();
    if (!QTest::qWaitForWindowActive(&editor))
        qWarning("editor not active");
    // The interval is shortened only to keep the test quick; what a tick
    // does is the same.
    editor.timWrite->setInterval(200);
    editor.memNYUBEFKEIKA->clear();
    editor.memNYUBEFKEIKA->setFocus();
    editor.memNYUBEFKEIKA->insertPlainText(kTyped);
    // Connected after the editor's own handler, so the set is whole when
    // this is printed; no later tick may be cut by the kill.
    QObject::connect(editor.timWrite, &QTimer::timeout, &app, [&editor] {
        editor.timWrite->stop();
        std::fputs("ticked\n", stdout);
        std::fflush(stdout);
    });
    return app.exec();
}
}

class TestAutosaveRecovery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString ini
            = TestDb::OdbcIniWithCopy(m_odbc.path(), kOtherSource, QStringLiteral("Database"), QLatin1String(kOtherDatabase));
        QVERIFY2(!ini.isEmpty(), "the test data source is not defined in a file named by ODBCINI");
        qputenv("ODBCINI", ini.toUtf8());
        TestDb::Init();
        // The folder koru.ini lives in; the client made it at its first start.
        QVERIFY(QDir().mkpath(base()));
    }

    void init()
    {
        Base();
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, false);
        TFrmUpdTaiyou::Links() = TEditorLinks();
        AutosaveFiles::Delete(folder());
        AutosaveFiles::Delete(base());
    }

    // The timer runs only while the texts of the opened summary can be
    // changed, and not for the next version of a completed one.
    void timerRunsOnlyWhileEditable_data()
    {
        QTest::addColumn<QString>("set"); // SET list of summary 1/1, or "new"
        QTest::addColumn<QString>("login"); // "doctor" or "clerk" (no mark rights)
        QTest::addColumn<bool>("running");
        QTest::newRow("new, before basic registration") << "new"
                                                        << "doctor" << false;
        QTest::newRow("editable") << ""
                                  << "doctor" << true;
        QTest::newRow("completed") << Marks("WSK") << "doctor" << false;
        QTest::newRow("old version") << QStringLiteral("\"ACTKBN\"=0") << "doctor" << false;
        QTest::newRow("deleted") << QStringLiteral("\"ACTKBN\"=0,\"DELKBN\"=1") << "doctor" << false;
        QTest::newRow("written, clerk may not edit") << Marks("W") << "clerk" << false;
    }
    void timerRunsOnlyWhileEditable()
    {
        QFETCH(QString, set);
        if (Fetch<QString>("login") == QLatin1String("clerk"))
            TestDb::LoginAs(QStringLiteral("dc1"), QStringLiteral("事務一"), 1, false, false, false, false);
        const bool fresh = set == QLatin1String("new");
        if (!fresh)
            Summary(1, 1, set);
        auto e = openEditor(fresh ? 0 : 1, 1);
        QCOMPARE(e->timWrite->isActive(), Fetch<bool>("running"));
        QCOMPARE(e->timWrite->interval(), 15000);
    }

    void nextVersionOfCompletedHasNoAutosave()
    {
        Summary(1, 1, Marks("WSK"));
        MessageRecorder rec;
        auto e = openEditor(1, 1);
        e->bbtnAftUpd->click();
        QCOMPARE(e->VERNO, 2);
        QVERIFY(!e->memNYUKEIKA->isReadOnly());
        QVERIFY(!e->timWrite->isActive());
        // Without autosave the title-bar close asks before typed text goes.
        QTest::keyClicks(e->memNYUKEIKA, QStringLiteral("x"));
        rec.clear();
        rec.answers = {false};
        e->close();
        QVERIFY(e->isVisible());
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(!AutosaveFiles::MarkerExists(folder()));
    }

    // A basic registration starts the timer; a tick writes the window's
    // texts under the new number; the save removes them.
    void tickWritesAndSaveDeletes()
    {
        MessageRecorder rec;
        auto e = openEditor(0, 1);
        e->nedtID->setFocus();
        QTest::keyClicks(e->nedtID, QStringLiteral("1001"));
        e->edtNYURIYU->setFocus();
        e->cmbKA->setCurrentIndex(0);
        e->cmbWDR->setCurrentIndex(e->cmbWDR->findText(QStringLiteral("医師一")));
        e->bbtnBase->click();
        QVERIFY(e->timWrite->isActive());
        QVERIFY(e->KNO > 0);
        e->memNYUKEIKA->setPlainText(QStringLiteral("一\n二"));
        e->memTAIHOU->setPlainText(QStringLiteral("方針"));
        e->WriteThreadProc();
        const AutosaveSet s = AutosaveFiles::Read(folder());
        QCOMPARE(s.kno, e->KNO);
        QCOMPARE(s.verno, 1);
        QCOMPARE(s.nyukeika, QStringLiteral("一\r\n二\r\n"));
        QCOMPARE(s.taihou, QStringLiteral("方針\r\n"));
        QCOMPARE(s.nyubefkeika, QString());
        e->bbtnUpdate->click();
        QVERIFY(!e->isVisible());
        QCOMPARE(e->result(), int(QDialog::Accepted));
        QDir dir(folder());
        QCOMPARE(dir.entryList({QStringLiteral("*.txt")}, QDir::Files), QStringList{});
    }

    // A tick that cannot write says so once in the status bar; typing goes
    // on, and after a good tick a new failure is shown again.
    void failedWriteShownOnce()
    {
        Summary(1, 1);
        auto e = openEditor(1, 1);
        const QString good = G().appDataFolder;
        const auto restore = qScopeGuard([good] { G().appDataFolder = good; });
        // A plain file where the folder should be.
        const QString blocked = good + QStringLiteral("blocked");
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        G().appDataFolder = blocked + QStringLiteral("/");
        auto* hint = e->findChild<QLabel*>(QStringLiteral("stbPanel3"));
        QVERIFY(hint);
        e->WriteThreadProc();
        QVERIFY2(hint->text().startsWith(QStringLiteral("入力中の内容を一時保存できませんでした。")), qPrintable(hint->text()));
        hint->clear();
        e->WriteThreadProc();
        QCOMPARE(hint->text(), QString());
        G().appDataFolder = good;
        e->WriteThreadProc();
        QVERIFY(AutosaveFiles::MarkerExists(folder()));
        G().appDataFolder = blocked + QStringLiteral("/");
        e->WriteThreadProc();
        QVERIFY(!hint->text().isEmpty());
        QVERIFY(e->isVisible());
    }

    // The main window's check on activation, answered each way, and a
    // restore into a summary another workstation completed meanwhile.
    void restoreOffer_data()
    {
        // Content of KNO.txt of a set an earlier version left in the per-user
        // folder; "current" and "stale" for this login's set with that
        // fingerprint; "none" for no files.
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("meanwhile"); // SET list applied to summary 1/1 before the check
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("editor"); // "none", "restored" or "read-only"
        QTest::addColumn<bool>("filesLeft");
        QTest::addColumn<bool>("warned"); // the set is said to be unreadable
        QTest::newRow("no files") << "none"
                                  << "" << QList<bool>{} << false << "none" << false << false;
        QTest::newRow("number not a number") << "abc\r\n1\r\n"
                                             << "" << QList<bool>{} << false << "none" << true << false;
        QTest::newRow("marker without lines") << ""
                                              << "" << QList<bool>{} << false << "none" << true << false;
        QTest::newRow("version line missing") << "1\r\n"
                                              << "" << QList<bool>{} << false << "none" << true << true;
        QTest::newRow("version not a number") << "1\r\nx\r\n"
                                              << "" << QList<bool>{} << false << "none" << true << true;
        QTest::newRow("declined") << "current"
                                  << "" << QList<bool>{false} << true << "none" << false << false;
        QTest::newRow("declined, set of an earlier version") << "1\r\n1\r\n"
                                                             << "" << QList<bool>{false} << true << "none" << false << false;
        QTest::newRow("accepted, set of an earlier version") << "1\r\n1\r\n"
                                                             << "" << QList<bool>{true} << true << "restored" << false << false;
        QTest::newRow("accepted, row as written") << "current"
                                                  << "" << QList<bool>{true} << true << "restored" << false << false;
        // The texts are shown beside the summary and the files stay until
        // the user deletes them there.
        QTest::newRow("completed elsewhere meanwhile")
            << "current" << Marks("WSK") << QList<bool>{true} << true << "compared, read-only" << true << false;
        QTest::newRow("saved on another workstation meanwhile")
            << "stale" << QString() << QList<bool>{true} << true << "compared" << true << false;
    }
    void restoreOffer()
    {
        QFETCH(QString, marker);
        QFETCH(QString, meanwhile);
        Summary(1, 1);
        const bool earlier
            = marker != QLatin1String("none") && marker != QLatin1String("current") && marker != QLatin1String("stale");
        const QString where = earlier ? base() : folder();
        if (marker != QLatin1String("none")) {
            AutosaveSet set = setFor(1, 1);
            if (marker == QLatin1String("current"))
                set.rowSum = SummaryStore::RowSum(1, 1);
            else if (marker == QLatin1String("stale"))
                set.rowSum = QStringLiteral("0123456789abcdef0123456789abcdef");
            QVERIFY(AutosaveFiles::Write(where, set, nullptr));
            if (earlier) {
                QFile f(QDir(where).filePath(QStringLiteral("KNO.txt")));
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(marker.toLatin1());
                f.close();
            }
        }
        if (!meanwhile.isEmpty())
            TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET %1 WHERE \"KNO\" = 1").arg(meanwhile));
        MessageRecorder rec;
        rec.answers = Fetch<QList<bool>>("answers");
        QFETCH(QString, editor);
        int opened = 0;
        runEditorWith(
            [&](TFrmUpdTaiyou& e) {
                QVERIFY(e.RECOV);
                QCOMPARE(e.KNO, 1);
                QCOMPARE(e.VERNO, 1);
                // A set of an earlier version is taken over as this login's.
                QVERIFY(AutosaveFiles::MarkerExists(folder()));
                QVERIFY(!AutosaveFiles::MarkerExists(base()));
                if (editor == QLatin1String("restored")) {
                    QCOMPARE(MemoText(e.memNYUBEFKEIKA), QStringLiteral("復元前\r\n二行目\r\n"));
                    QCOMPARE(MemoText(e.memNYUKEIKA), QStringLiteral("入院経過の続き\r\n"));
                    QCOMPARE(MemoText(e.memTAIHOU), QString());
                    QVERIFY(e.IsModified());
                    QVERIFY(e.timWrite->isActive());
                    QVERIFY(!e.frmRecovText);
                } else {
                    QCOMPARE(e.memNYUKEIKA->isReadOnly(), editor.endsWith(QLatin1String("read-only")));
                    QCOMPARE(MemoText(e.memNYUKEIKA), QStringLiteral("経過"));
                    QVERIFY(!e.IsModified());
                    // No tick may write over the recovered texts.
                    QVERIFY(!e.timWrite->isActive());
                    QVERIFY(e.frmRecovText);
                    QVERIFY(e.frmRecovText->isVisible());
                    QCOMPARE(MemoText(e.frmRecovText->memSaved[1]), QStringLiteral("経過"));
                    QCOMPARE(MemoText(e.frmRecovText->memRecovered[1]), QStringLiteral("入院経過の続き\r\n"));
                    QVERIFY(e.frmRecovText->memRecovered[1]->isReadOnly());
                }
                e.bbtnClose->click();
                QVERIFY(!e.isVisible());
                // 閉じる removes restored files; compared ones stay for the
                // next offer.
                QCOMPARE(AutosaveFiles::MarkerExists(folder()), Fetch<bool>("filesLeft"));
                // Kept files are offered again at the next activation; this
                // test looks at one offer.
                AutosaveFiles::Delete(folder());
            },
            &opened);
        auto m = openMain();
        QTest::qWait(50);
        QCOMPARE(offers(rec), Fetch<bool>("offered") ? 1 : 0);
        // The user is told that a set which names nobody may not be his.
        QCOMPARE(rec.texts().filter(QStringLiteral("入力したユーザーと接続先のデータベースを確認できません")).size(),
            earlier && Fetch<bool>("offered") ? 1 : 0);
        QCOMPARE(opened, editor == QLatin1String("none") ? 0 : 1);
        if (editor == QLatin1String("none"))
            QCOMPARE(AutosaveFiles::MarkerExists(where), Fetch<bool>("filesLeft"));
        const bool warned = !rec.texts().filter(QStringLiteral("前回入力中の内容を読み込めないため")).isEmpty();
        QCOMPARE(warned, Fetch<bool>("warned"));
        if (warned) {
            QVERIFY(rec.last().contains(QDir::toNativeSeparators(where)));
            // Said once, not at every activation.
            rec.clear();
            m->CheckAutosaveRecovery();
            QCOMPARE(rec.messages.size(), 0);
        }
    }

    // The recovered texts of a changed summary go only when the user deletes
    // them in the view; the editor's autosave starts only then.
    void comparedTextsDeletedByTheUser()
    {
        Summary(1, 1);
        AutosaveSet set = setFor(1, 1);
        set.rowSum = QStringLiteral("0123456789abcdef0123456789abcdef");
        QVERIFY(AutosaveFiles::Write(folder(), set, nullptr));
        MessageRecorder rec;
        auto e = std::make_unique<TFrmUpdTaiyou>();
        e->KNO = 1;
        e->VERNO = 1;
        e->RECOV = true;
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        QVERIFY(e->frmRecovText);
        rec.answers = {false};
        e->frmRecovText->bbtnDiscard->click();
        QVERIFY(AutosaveFiles::MarkerExists(folder()));
        QCOMPARE(rec.harmlessAnswers, QVector<Msg::Harmless>{Msg::Harmless::No});
        QVERIFY(!e->timWrite->isActive());
        rec.answers = {true};
        e->frmRecovText->bbtnDiscard->click();
        QVERIFY(!AutosaveFiles::MarkerExists(folder()));
        QVERIFY(e->timWrite->isActive());
    }

    // One Enter at the restore offer keeps the text: はい is the real box's
    // default button.
    void enterAtTheOfferRestores()
    {
        Summary(1, 1);
        QVERIFY(AutosaveFiles::Write(folder(), setFor(1, 1), nullptr));
        auto answered = OnNextModal<QMessageBox>([](QMessageBox* box) {
            QCOMPARE(box->text(), kOffer);
            QTest::keyClick(box, Qt::Key_Return);
        });
        int opened = 0;
        runEditorWith(
            [](TFrmUpdTaiyou& e) {
                QCOMPARE(MemoText(e.memNYUKEIKA), QStringLiteral("入院経過の続き\r\n"));
                QVERIFY(AutosaveFiles::MarkerExists(folder()));
                // Gone, so that no further offer follows the editor's close.
                AutosaveFiles::Delete(folder());
                e.hide();
            },
            &opened);
        auto m = openMain();
        QDeadlineTimer deadline(5000);
        while (opened == 0 && !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY(*answered);
        QCOMPARE(opened, 1);
    }

    // The whole road with a real client process: typing, a tick, SIGKILL,
    // and at the next start the offer brings the text back as typed.
    void killedClientIsOfferedItsText()
    {
        Summary(1, 1);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORU_AUTOSAVE_FOLDER"), base());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
        QVERIFY(child.waitForStarted());
        QDeadlineTimer deadline(30000);
        while (!child.readAllStandardOutput().contains("ticked") && !deadline.hasExpired())
            child.waitForReadyRead(200);
        QVERIFY2(!deadline.hasExpired(), "the client wrote no autosave set");
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        MessageRecorder rec;
        int opened = 0;
        runEditorWith(
            [](TFrmUpdTaiyou& e) {
                QString expected = kTyped + QStringLiteral("\n");
                expected.replace(u'\n', QStringLiteral("\r\n"));
                QCOMPARE(MemoText(e.memNYUBEFKEIKA), expected);
                QCOMPARE(MemoText(e.memNYUKEIKA), QStringLiteral("経過\r\n"));
                QVERIFY(e.IsModified());
                e.bbtnUpdate->click();
                QVERIFY(!e.isVisible());
            },
            &opened);
        auto m = openMain();
        QTest::qWait(50);
        QCOMPARE(offers(rec), 1);
        QCOMPARE(opened, 1);
        // Saved: the text is the summary's now, and the files are gone.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"NYUBEFKEIKA\" FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = 1")).toString(),
            QString(kTyped + QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n")));
        QVERIFY(!AutosaveFiles::MarkerExists(folder()));
    }

    // A set is offered only to the login that typed it, on the database it
    // was typed against; the main window asks nothing about another's set
    // and leaves its files as they are, wherever they lie.
    void setsOfOthersLeftAlone_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("thisDatabase");
        QTest::addColumn<bool>("inOwnFolder"); // lying in the logged-in user's folder
        QTest::newRow("another login's") << "dr2" << true << false;
        QTest::newRow("another database's") << "dr1" << false << false;
        QTest::newRow("naming another login, in this login's folder") << "dr2" << true << true;
        QTest::newRow("naming another database, in this login's folder") << "dr1" << false << true;
    }
    void setsOfOthersLeftAlone()
    {
        Summary(1, 1);
        AutosaveSet set = setFor(1, 1);
        // Another cluster's database of the same name.
        set.owner = AutosaveOwner{Fetch<QString>("user"),
            Fetch<bool>("thisDatabase") ? SummaryStore::DatabaseIdentity() : QStringLiteral("7000000000000000001:koru_test")};
        const QString where = Fetch<bool>("inOwnFolder") ? folder() : AutosaveFiles::FolderOf(base(), set.owner);
        QVERIFY(AutosaveFiles::Write(where, set, nullptr));
        const QMap<QString, QByteArray> before = contentsOf(where);
        MessageRecorder rec;
        int opened = 0;
        auto m = checkedMain(&opened);
        QCOMPARE(rec.texts(), QStringList{});
        QCOMPARE(opened, 0);
        QCOMPARE(contentsOf(where), before);
        AutosaveFiles::Delete(where);
    }

    // Two logins share a workstation account: what one left unsaved is not
    // offered to the other, survives the other's editing, and comes back to
    // the one who typed it.
    void anotherLoginsTextStaysTheirs()
    {
        Summary(1, 1);
        MessageRecorder rec;
        {
            auto e = openEditor(1, 1);
            e->memNYUKEIKA->setPlainText(QStringLiteral("医師一の入力"));
            e->close();
            QVERIFY(!e->isVisible());
        }
        const QString dr1Folder = folder();
        const QMap<QString, QByteArray> dr1Set = contentsOf(dr1Folder);
        QCOMPARE(dr1Set.size(), 6);

        TestDb::LoginAs(QStringLiteral("dr2"), QStringLiteral("医師二"), 0, true, true, true, false);
        int opened = 0;
        checkedMain(&opened);
        QCOMPARE(rec.texts(), QStringList{});
        QCOMPARE(opened, 0);
        {
            auto e = openEditor(1, 1);
            QCOMPARE(MemoText(e->memNYUKEIKA), QStringLiteral("経過"));
            e->memNYUKEIKA->setPlainText(QStringLiteral("医師二の入力"));
            QVERIFY(e->WriteThreadProc());
            QVERIFY(folder() != dr1Folder);
            QCOMPARE(AutosaveFiles::Read(folder()).nyukeika, QStringLiteral("医師二の入力\r\n"));
            rec.answers = {true};
            e->bbtnClose->click();
            QVERIFY(!e->isVisible());
            QVERIFY(!AutosaveFiles::MarkerExists(folder()));
        }
        QCOMPARE(contentsOf(dr1Folder), dr1Set);

        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, false);
        rec.clear();
        runEditorWith(
            [](TFrmUpdTaiyou& e) {
                QCOMPARE(MemoText(e.memNYUKEIKA), QStringLiteral("医師一の入力\r\n"));
                AutosaveFiles::Delete(folder());
                e.hide();
            },
            &opened);
        auto m = openMain();
        QTest::qWait(50);
        QCOMPARE(offers(rec), 1);
        QCOMPARE(opened, 1);
    }

    // Text typed against one database is not offered while the client is
    // connected to another database of the same server, where the same
    // number may be another patient's summary; it waits for its own.
    void textOfAnotherDatabaseNotOffered()
    {
        TestDb::Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QLatin1String(kOtherDatabase)));
        TestDb::Exec(QStringLiteral("CREATE DATABASE %1").arg(QLatin1String(kOtherDatabase)));
        const auto dropped = qScopeGuard([] {
            TestDb::ConnectClient();
            TestDb::Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QLatin1String(kOtherDatabase)));
        });
        Summary(1, 1);
        {
            auto e = openEditor(1, 1);
            e->memNYUKEIKA->setPlainText(QStringLiteral("この病院の入力"));
            QVERIFY(e->WriteThreadProc());
        }
        const QString typedOn = folder();
        const QMap<QString, QByteArray> set = contentsOf(typedOn);
        QCOMPARE(set.size(), 6);

        MessageRecorder rec;
        dmMAIN->Disconnect();
        dmMAIN->Connect(kOtherSource, TestDb::AppUser(), TestDb::AppPassword());
        {
            TFrmMain m;
            m.CheckAutosaveRecovery();
        }
        QCOMPARE(rec.texts(), QStringList{});
        QCOMPARE(contentsOf(typedOn), set);

        TestDb::ConnectClient();
        rec.answers = {false};
        {
            TFrmMain m;
            m.CheckAutosaveRecovery();
        }
        QCOMPARE(offers(rec), 1);
        QVERIFY(!AutosaveFiles::MarkerExists(typedOn));
    }

    // A per-user folder others may write into is refused: the main window
    // says so once, naming it, and offers nothing; the editor says so when
    // it starts and its ticks write nothing there.
    void refusedFolderWarnsAndWritesNothing()
    {
        Summary(1, 1);
        QVERIFY(AutosaveFiles::Write(folder(), setFor(1, 1), nullptr));
        const QMap<QString, QByteArray> before = contentsOf(folder());
        const QByteArray path = QFile::encodeName(QDir::cleanPath(folder()));
        QVERIFY(::chmod(path.constData(), 0770) == 0);
        const auto undo = qScopeGuard([path] { ::chmod(path.constData(), 0700); });
        const QString named = QDir::toNativeSeparators(QDir::cleanPath(folder()));

        MessageRecorder rec;
        int opened = 0;
        auto m = checkedMain(&opened);
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.messages[0].first, Msg::Kind::Warning);
        QVERIFY2(rec.last().contains(named + QStringLiteral(": 本人以外も書き込めます")), qPrintable(rec.last()));
        QCOMPARE(opened, 0);

        rec.clear();
        auto e = openEditor(1, 1);
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.last().contains(named));
        e->memNYUKEIKA->setPlainText(QStringLiteral("書かれない入力"));
        QVERIFY(!e->WriteThreadProc());
        QCOMPARE(contentsOf(folder()), before);
        // With no files to keep the text, the title-bar close asks first.
        rec.clear();
        rec.answers = {false};
        e->close();
        QVERIFY(e->isVisible());
        QCOMPARE(rec.harmlessAnswers, QVector<Msg::Harmless>{Msg::Harmless::No});
        m.reset();
        e.reset();
    }

private:
    QTemporaryDir m_odbc;
};

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runTypingClient(argc, argv);
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LANGUAGE", "en_US");
    KoruApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAutosaveRecovery tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_autosave_recovery.moc"
