// The autosave file set as the editor writes it and the restore check reads
// it, on real files in a folder of their own.
#include "AutosaveFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}

class TestAutosaveFiles : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        AutosaveFiles::Delete(m_dir.path());
    }

    void writtenSetReadsBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("restored");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty") << "" << "" << QByteArray();
        QTest::newRow("one line gets its break") << "発熱" << "発熱\r\n" << Cp932Of("発熱\r\n");
        QTest::newRow("lines and a final break")
            << "一行目\n　二行目\r\n" << "一行目\r\n　二行目\r\n" << Cp932Of("一行目\r\n　二行目\r\n");
        QTest::newRow("beyond code page 932 as UTF-8") << "😀と髙" << "😀と髙\r\n"
                                                       << QByteArray("\xEF\xBB\xBF") + QByteArray("😀と髙\r\n");
    }
    void writtenSetReadsBack()
    {
        QFETCH(QString, typed);
        QFETCH(QString, restored);
        QFETCH(QByteArray, file);
        AutosaveSet set{12, 3, typed, QStringLiteral("二"), QString(), QString(), QStringLiteral("薬"),
                        QStringLiteral("0123456789abcdef0123456789abcdef")};
        QString error;
        QVERIFY2(AutosaveFiles::Write(m_dir.path(), set, &error), qPrintable(error));
        QVERIFY(AutosaveFiles::MarkerExists(m_dir.path()));
        QCOMPARE(bytesOf(m_dir.filePath(QStringLiteral("NYUBEFKEIKA.txt"))), file);
        QCOMPARE(bytesOf(m_dir.filePath(QStringLiteral("KNO.txt"))),
                 QByteArray("12\r\n3\r\n0123456789abcdef0123456789abcdef\r\n"));
        for (const char* name : {"NYUBEFKEIKA.txt", "NYUKEIKA.txt", "TAIHOU.txt", "TAIJOUHO.txt", "TAIYAKU.txt", "KNO.txt"})
            QCOMPARE(QFile(m_dir.filePath(QString::fromLatin1(name))).permissions()
                         & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                     QFileDevice::Permissions());
        const AutosaveSet back = AutosaveFiles::Read(m_dir.path());
        QCOMPARE(back.kno, 12);
        QCOMPARE(back.verno, 3);
        QCOMPARE(back.rowSum, set.rowSum);
        QCOMPARE(back.nyubefkeika, restored);
        QCOMPARE(back.nyukeika, QStringLiteral("二\r\n"));
        QCOMPARE(back.taihou, QString());
        QCOMPARE(back.taiyaku, QStringLiteral("薬\r\n"));
        AutosaveFiles::Delete(m_dir.path());
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{});
    }

    // What a crash or another program may leave behind.
    void leftoversRead_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<int>("kno");
        QTest::addColumn<int>("verno");
        QTest::newRow("not a number") << QByteArray("abc\r\n2\r\n") << 0 << 2;
        QTest::newRow("one line") << QByteArray("7\r\n") << 7 << 0;
        QTest::newRow("empty") << QByteArray() << 0 << 0;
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
        QCOMPARE(back.taihou, QStringLiteral("方針\r\n"));
        QCOMPARE(back.nyukeika, QString());
        QVERIFY(AutosaveFiles::MarkerExists(m_dir.path()));
    }

    // A set cannot be written into a folder that is not there; nothing that
    // looks complete is left behind.
    void failedWriteLeavesNoMarker()
    {
        const QString missing = m_dir.filePath(QStringLiteral("gone"));
        QString error;
        QVERIFY(!AutosaveFiles::Write(missing, AutosaveSet{1, 1, QStringLiteral("a"), {}, {}, {}, {}, {}}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!AutosaveFiles::MarkerExists(missing));
    }

private:
    static QByteArray Cp932Of(const char* utf8)
    {
        QStringEncoder enc("CP932");
        return enc(QString::fromUtf8(utf8));
    }
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestAutosaveFiles)
#include "test_autosave_files.moc"
