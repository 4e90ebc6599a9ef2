// The autosave file set as the editor writes it and the restore check reads
// it, on real files in a folder of their own.
#include "AutosaveFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A file that can't be opened yields "<missing>" instead of empty bytes, so an absent file never
// compares equal to the zero-byte file that an empty text must produce.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// A failed QVERIFY returns from this helper only; the failure is recorded, but the calling test
// runs on.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const char* const kSetFiles[] = {"NYUBEFKEIKA.txt", "NYUKEIKA.txt", "TAIHOU.txt", "TAIJOUHO.txt", "TAIYAKU.txt", "KNO.txt"};

// Every file in `folder` (not descending) with its bytes, links as such.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    // The map is sorted by file name, so two snapshots of a folder compare equal whatever order
    // the file system lists it in.
    QMap<QString, QByteArray> all;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        all.insert(f.fileName(), f.isSymLink() ? "link to " + f.symLinkTarget().toUtf8() : bytesOf(f.filePath()));
    return all;
}

// FolderOf and FolderProblem must get the same owner to speak of the same set folder, so the
// folder tests share this one.
const AutosaveOwner kOwner{QStringLiteral("dr1"), QStringLiteral("7000000000000000001:koru")};
}

// Qt Test calls init before each data row, and a function ending in _data supplies the rows for
// its namesake. All tests work in the one m_dir: the marker tests use its root, the link and
// folder tests use subfolders.
class TestAutosaveFiles : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Clears what the previous row left in the root. leftoversRead, for one, ends with KNO.txt
        // and TAIHOU.txt still in place.
        AutosaveFiles::Delete(m_dir.path());
    }

    void writtenSetReadsBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("restored");
        QTest::addColumn<QByteArray>("file");
        // An empty text gets no line break: its file has zero bytes and reads back empty.
        QTest::newRow("empty") << ""
                               << "" << QByteArray();
        QTest::newRow("one line gets its break") << "発熱"
                                                 << "発熱\r\n"
                                                 << Cp932Of("発熱\r\n");
        // A lone \n is stored as \r\n, and a text that already ends in a break gets no second one.
        QTest::newRow("lines and a final break") << "一行目\n　二行目\r\n"
                                                 << "一行目\r\n　二行目\r\n"
                                                 << Cp932Of("一行目\r\n　二行目\r\n");
        // The encoding is chosen for the whole file, not per character: 髙 has a place in code page
        // 932, but the emoji beside it turns the file into UTF-8 with a byte order mark.
        QTest::newRow("beyond code page 932 as UTF-8") << "😀と髙"
                                                       << "😀と髙\r\n"
                                                       << QByteArray("\xEF\xBB\xBF") + QByteArray("😀と髙\r\n");
    }
    void writtenSetReadsBack()
    {
        QFETCH(QString, typed);
        QFETCH(QString, restored);
        QFETCH(QByteArray, file);
        // Positional order: number, version, the five texts (NYUBEFKEIKA, NYUKEIKA, TAIHOU,
        // TAIJOUHO, TAIYAKU), fingerprint, owner. The %20 in the database name must come back
        // unchanged, neither decoded nor escaped again.
        AutosaveSet set{12, 3, typed, QStringLiteral("二"), QString(), QString(), QStringLiteral("薬"),
            QStringLiteral("0123456789abcdef0123456789abcdef"),
            AutosaveOwner{QStringLiteral("医師一"), QStringLiteral("7000000000000000001:koru%20db")}};
        QString error;
        QVERIFY2(AutosaveFiles::Write(m_dir.path(), set, &error), qPrintable(error));
        QVERIFY(AutosaveFiles::MarkerExists(m_dir.path()));
        QCOMPARE(bytesOf(m_dir.filePath(QStringLiteral("NYUBEFKEIKA.txt"))), file);
        // The owner follows the fingerprint, in the texts' encoding.
        QCOMPARE(bytesOf(m_dir.filePath(QStringLiteral("KNO.txt"))),
            Cp932Of("12\r\n3\r\n0123456789abcdef0123456789abcdef\r\n医師一\r\n7000000000000000001:koru%20db\r\n"));
        for (const char* name : kSetFiles)
            QCOMPARE(QFile(m_dir.filePath(QString::fromLatin1(name))).permissions()
                    & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                QFileDevice::Permissions());
        // Read returns the texts as stored and does not strip the added break, so "発熱" comes back
        // as "発熱\r\n".
        const AutosaveSet back = AutosaveFiles::Read(m_dir.path());
        QCOMPARE(back.kno, 12);
        QCOMPARE(back.verno, 3);
        QCOMPARE(back.rowSum, set.rowSum);
        QCOMPARE(back.owner, set.owner);
        QCOMPARE(back.nyubefkeika, restored);
        QCOMPARE(back.nyukeika, QStringLiteral("二\r\n"));
        QCOMPARE(back.taihou, QString());
        QCOMPARE(back.taiyaku, QStringLiteral("薬\r\n"));
        AutosaveFiles::Delete(m_dir.path());
        // The listing takes any visible file, not just the set's names, so a helper file left over
        // from Write would fail here too.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{});
    }

    // What a crash or another program may leave behind.
    void leftoversRead_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<int>("kno");
        QTest::addColumn<int>("verno");
        QTest::addColumn<QString>("user");
        // A line that is no number reads as 0 without spoiling the lines after it: "abc" gives
        // number 0, while the version is still 2.
        QTest::newRow("not a number") << QByteArray("abc\r\n2\r\n") << 0 << 2 << "";
        QTest::newRow("one line") << QByteArray("7\r\n") << 7 << 0 << "";
        QTest::newRow("empty") << QByteArray() << 0 << 0 << "";
        // Written before owners were recorded: nobody's.
        QTest::newRow("fingerprint, no owner") << QByteArray("7\r\n1\r\nabc\r\n") << 7 << 1 << "";
        // The marker's lines count by position. The blank third line holds the fingerprint's
        // place, so dr1 on the fourth is still read as the user.
        QTest::newRow("owner without fingerprint") << QByteArray("7\r\n1\r\n\r\ndr1\r\n1:koru\r\n") << 7 << 1 << "dr1";
    }
    void leftoversRead()
    {
        QFETCH(QByteArray, marker);
        QFETCH(int, kno);
        QFETCH(int, verno);
        put(m_dir.filePath(QStringLiteral("KNO.txt")), marker);
        // Only one text file exists; the others read as empty.
        put(m_dir.filePath(QStringLiteral("TAIHOU.txt")), Cp932Of("方針\r\n"));
        const AutosaveSet back = AutosaveFiles::Read(m_dir.path());
        QCOMPARE(back.kno, kno);
        QCOMPARE(back.verno, verno);
        QCOMPARE(back.owner.userId, Fetch("user"));
        QCOMPARE(back.owner.database.isEmpty(), Fetch("user").isEmpty());
        QCOMPARE(back.taihou, QStringLiteral("方針\r\n"));
        QCOMPARE(back.nyukeika, QString());
        // Holds for the zero-byte marker as well: MarkerExists goes by the file being there, not
        // by what it contains.
        QVERIFY(AutosaveFiles::MarkerExists(m_dir.path()));
    }

    // A set's folder is made inside the per-user folder, but not a chain of
    // folders that are not there; nothing that looks complete is left behind.
    void failedWriteLeavesNoMarker()
    {
        // Two levels are missing here, "gone" and "deeper". With only the last level missing, as
        // for "set" in the next test, Write creates the folder.
        const QString missing = m_dir.filePath(QStringLiteral("gone/deeper"));
        QString error;
        QVERIFY(!AutosaveFiles::Write(missing, setOf(QStringLiteral("a")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!AutosaveFiles::MarkerExists(missing));
    }

    // A link planted where a file of the set goes: the set is not read
    // through it and not deleted with it, and a write replaces the link
    // itself, leaving what it points at as it was.
    void plantedLinkLeavesTargetAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("marker") << "KNO.txt";
        QTest::newRow("text") << "NYUKEIKA.txt";
    }
    void plantedLinkLeavesTargetAlone()
    {
        QFETCH(QString, name);
        const QString folder = m_dir.filePath(QStringLiteral("set"));
        QVERIFY(AutosaveFiles::Write(folder, setOf(QStringLiteral("前の内容")), nullptr));
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("target.txt"));
        put(target, "someone else's file");
        // Read access for others makes this mode differ from the owner-only one Write gives its
        // files, so a permission change that went through the link would show in the comparison
        // below.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        const QFileDevice::Permissions mode = QFile::permissions(target);
        const QString planted = QDir(folder).filePath(name);
        // QFile::link does not overwrite an existing name, so the real file has to go first.
        QVERIFY(QFile::remove(planted));
        QVERIFY(QFile::link(target, planted));

        // One linked file voids the whole set: even when only NYUKEIKA.txt is a link and KNO.txt
        // is intact, the number reads as 0.
        QCOMPARE(AutosaveFiles::Read(folder).kno, 0);
        QCOMPARE(AutosaveFiles::MarkerExists(folder), name != QLatin1String("KNO.txt"));
        AutosaveFiles::Delete(folder);
        QVERIFY(QFileInfo(planted).isSymLink());

        QString error;
        QVERIFY2(AutosaveFiles::Write(folder, setOf(QStringLiteral("新しい内容")), &error), qPrintable(error));
        QCOMPARE(bytesOf(target), QByteArray("someone else's file"));
        QCOMPARE(QFile::permissions(target), mode);
        QVERIFY(!QFileInfo(planted).isSymLink());
        QCOMPARE(AutosaveFiles::Read(folder).nyukeika, QStringLiteral("新しい内容\r\n"));
        QCOMPARE(contentsOf(elsewhere.path()).keys(), QStringList{QStringLiteral("target.txt")});
    }

    // A folder that is a link, is not the user's own or that others may
    // write into is refused: nothing is written into it, read from it or
    // deleted in it, and the restore check and the editor are told which
    // folder it is. The same holds for the per-user folder around the sets.
    void unsafeFolderRefused_data()
    {
        QTest::addColumn<QString>("which"); // "set" or "per-user"
        QTest::addColumn<QString>("how"); // "group", "others", "owner", "link"
        QTest::addColumn<QString>("reason");
        QTest::newRow("group may write") << "set"
                                         << "group"
                                         << "本人以外も書き込めます";
        QTest::newRow("others may write") << "set"
                                          << "others"
                                          << "本人以外も書き込めます";
        QTest::newRow("another user's") << "set"
                                        << "owner"
                                        << "本人の所有ではありません";
        QTest::newRow("a link") << "set"
                                << "link"
                                << "シンボリックリンクです";
        QTest::newRow("per-user folder, group may write") << "per-user"
                                                          << "group"
                                                          << "本人以外も書き込めます";
        QTest::newRow("per-user folder a link") << "per-user"
                                                << "link"
                                                << "シンボリックリンクです";
    }
    void unsafeFolderRefused()
    {
        QFETCH(QString, how);
        if (how == QLatin1String("owner") && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const bool perUser = Fetch("which") == QLatin1String("per-user");
        const QString base = m_dir.filePath(QStringLiteral("KORU"));
        // Write makes only the last folder level, so the per-user folder must exist before the
        // set's folder is written inside it.
        QVERIFY(QDir().mkpath(base));
        const QString folder = AutosaveFiles::FolderOf(base, kOwner);
        QVERIFY(AutosaveFiles::Write(folder, setOf(QStringLiteral("前の内容")), nullptr));
        // An empty string means no problem. Checked before the folder is changed, it ties the
        // later refusal to that change.
        QCOMPARE(AutosaveFiles::FolderProblem(base, kOwner), QString());
        const QString refused = perUser ? base : folder;
        // The real folder moves aside and a link to it takes its place.
        QTemporaryDir elsewhere;
        // `refused` is the path the code under test sees; `real` is where the folder lies
        // afterwards. They differ only in the link rows.
        const QString real = how == QLatin1String("link") ? elsewhere.filePath(QStringLiteral("real")) : refused;
        if (how == QLatin1String("link")) {
            QVERIFY(QDir().rename(refused, real));
            QVERIFY(QFile::link(real, refused));
        } else if (how == QLatin1String("owner")) {
            // Root can still enter and write a folder it no longer owns, so a refusal here comes
            // from the ownership check and not from a failed file access.
            QVERIFY(::chown(QFile::encodeName(refused).constData(), 65534, 65534) == 0);
        } else {
            // 0770 opens the folder to the group alone and 0707 to others alone, so each write bit
            // has to be caught by itself.
            QVERIFY(::chmod(QFile::encodeName(refused).constData(), how == QLatin1String("group") ? 0770 : 0707) == 0);
        }
        // Runs even when a comparison returns early, and before `elsewhere` is destroyed, as it
        // was declared later. The next row needs KORU gone, because it builds the folder anew
        // under the same name. If KORU is a link, only the link is removed here.
        const auto undo = qScopeGuard([&] {
            ::chmod(QFile::encodeName(real).constData(), 0700);
            if (::chown(QFile::encodeName(real).constData(), ::geteuid(), ::getegid()) != 0)
                qWarning("folder not given back");
            if (QFileInfo(base).isSymLink())
                QFile::remove(base);
            else
                QDir(base).removeRecursively();
        });
        // Path to the set's files that avoids any link: for a per-user row the set folder's name
        // inside `real`, otherwise `real` itself.
        const QString setFolder = perUser ? QDir(real).filePath(QFileInfo(folder).fileName()) : real;
        const QMap<QString, QByteArray> before = contentsOf(setFolder);

        const QString problem = AutosaveFiles::FolderProblem(base, kOwner);
        // The message names the folder at fault, so in the per-user rows it is KORU and not the
        // set's folder inside it.
        QCOMPARE(problem, QDir::toNativeSeparators(QDir::cleanPath(refused)) + QStringLiteral(": ") + Fetch("reason"));
        QVERIFY(AutosaveFiles::FolderWarning(problem).contains(problem));
        // These calls are given only the set's folder. A fault of the per-user folder around it is
        // therefore tested through FolderProblem alone.
        if (!perUser) {
            QCOMPARE(AutosaveFiles::MarkerExists(folder), false);
            QCOMPARE(AutosaveFiles::Read(folder).kno, 0);
            QString error;
            QVERIFY(!AutosaveFiles::Write(folder, setOf(QStringLiteral("新しい内容")), &error));
            QCOMPARE(error, problem);
            AutosaveFiles::Delete(folder);
        }
        QCOMPARE(contentsOf(setFolder), before);
    }

private:
    // Reads a column of the current row without declaring a local variable. The column must have
    // been added as QString, since the cast relies on it.
    static QString Fetch(const char* name) { return *static_cast<QString*>(QTest::qData(name, QMetaType::QString)); }
    // The number is 5 so that a refused read, which gives 0, can be told from a real one.
    static AutosaveSet setOf(const QString& text)
    {
        AutosaveSet set;
        set.kno = 5;
        set.verno = 1;
        set.nyukeika = text;
        set.owner = kOwner;
        return set;
    }
    // Only for text that code page 932 can hold; the emoji row spells out its UTF-8 bytes instead.
    // QStringEncoder finds this code page by name only if Qt's build supports it, for example
    // through ICU.
    static QByteArray Cp932Of(const char* utf8)
    {
        QStringEncoder enc("CP932");
        return enc(QString::fromUtf8(utf8));
    }
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestAutosaveFiles)
#include "test_autosave_files.moc"
