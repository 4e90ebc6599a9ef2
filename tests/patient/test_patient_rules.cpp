// Rules of the patient master that need no window: era dates, the kana
// reading, code page 932 output and the CSV record.
#include "Cp932.h"
#include "EraDate.h"
#include "KanaReading.h"
#include "PatientCsv.h"
#include "PatientRecord.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Calls the functions directly with values and compares texts or bytes; files are used in one
// test, for saving. The source texts are UTF-8, and bytes of code page 932 are written as hex
// escapes.
class TestPatientRules : public QObject {
    Q_OBJECT
private slots:
    void eraDates_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("era");
        QTest::addColumn<QString>("withEra");
        QTest::newRow("showa") << QDate(1950, 3, 5) << "昭和25年3月5日"
                               << "1950/3/5 (昭和25年3月5日)";
        // Neighbouring days on both sides of a change of era show that the day decides and not the
        // year: 1926 is 大正15 up to 24 December and 昭和1 from the 25th. The first year is written as
        // 1.
        QTest::newRow("last day of taisho") << QDate(1926, 12, 24) << "大正15年12月24日"
                                            << "1926/12/24 (大正15年12月24日)";
        QTest::newRow("first day of showa") << QDate(1926, 12, 25) << "昭和1年12月25日"
                                            << "1926/12/25 (昭和1年12月25日)";
        QTest::newRow("last day of showa") << QDate(1989, 1, 7) << "昭和64年1月7日"
                                           << "1989/1/7 (昭和64年1月7日)";
        QTest::newRow("heisei") << QDate(1989, 1, 8) << "平成1年1月8日"
                                << "1989/1/8 (平成1年1月8日)";
        QTest::newRow("reiwa") << QDate(2019, 5, 1) << "令和1年5月1日"
                               << "2019/5/1 (令和1年5月1日)";
        // The year within the era is counted from 1868 as year 1, so 1900 gives 33.
        QTest::newRow("meiji") << QDate(1900, 1, 1) << "明治33年1月1日"
                               << "1900/1/1 (明治33年1月1日)";
        // 1899/12/30 stands for a date that was not entered. Both functions give an empty text for
        // it, as they do for an invalid QDate.
        QTest::newRow("empty date") << QDate(1899, 12, 30) << ""
                                    << "";
        QTest::newRow("invalid") << QDate() << ""
                                 << "";
    }
    void eraDates()
    {
        QFETCH(QDate, date);
        QFETCH(QString, era);
        QFETCH(QString, withEra);
        QCOMPARE(EraDateText(date), era);
        QCOMPARE(DateWithEraText(date), withEra);
    }

    void halfWidthKatakana_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("half");
        QTest::newRow("hiragana") << "やまだ"
                                  << "ﾔﾏﾀﾞ";
        // A voiced or semi-voiced mark becomes a character of its own, so パ turns into two and the
        // text grows from 5 characters to 6.
        QTest::newRow("katakana with marks") << "パーティー"
                                             << "ﾊﾟｰﾃｨｰ";
        // Half-width katakana has no small ﾜ and no ヰ or ヱ, so ゎ, ゐ and ゑ take the nearest full
        // letter.
        QTest::newRow("small and special") << "ぢゃっゔゎゐゑをん"
                                           << "ﾁﾞｬｯｳﾞﾜｲｴｦﾝ";
        QTest::newRow("ヶ and ヵ") << "ヶヵ"
                                   << "ｹｶ";
        QTest::newRow("other kept") << "A1漢"
                                    << "A1漢";
        QTest::newRow("full-width space") << "や　ま"
                                          << "ﾔ ﾏ";
    }
    void halfWidthKatakana()
    {
        QFETCH(QString, text);
        QFETCH(QString, half);
        QCOMPARE(ToHalfWidthKatakana(text), half);
    }

    void kanaReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reading");
        QTest::newRow("hiragana") << "やまだ" << true;
        QTest::newRow("katakana long vowel") << "ヤマダー" << true;
        QTest::newRow("half-width") << "ﾔﾏﾀﾞ" << true;
        // A Latin letter still waiting for its vowel makes the whole text no reading, even behind
        // finished kana.
        QTest::newRow("romaji pending") << "やまd" << false;
        QTest::newRow("converted") << "山田" << false;
        QTest::newRow("empty") << "" << false;
    }
    void kanaReading()
    {
        QFETCH(QString, text);
        QFETCH(bool, reading);
        QCOMPARE(IsKanaReading(text), reading);
    }

    // The preedit runs y, や, やm, やま, やまd, やまだ, then converts to 山田.
    void trackerKeepsLastReading()
    {
        TKanaReadingTracker t;
        // The texts with a Latin letter and the converted 山田 are passed over, so やまだ is the last
        // reading that was kept.
        for (const char* p : {"y", "や", "やm", "やま", "やまd", "やまだ", "山田"})
            t.Preedit(QString::fromUtf8(p));
        QCOMPARE(t.Commit(), QStringLiteral("ﾔﾏﾀﾞ"));
        // The first Commit() uses the reading up. Without one the result is a single blank and not
        // an empty text.
        QCOMPARE(t.Commit(), QStringLiteral(" "));
    }

    void cp932Mapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split because the digit 2 would otherwise be read as part of the hex
        // escape 60.
        QTest::newRow("wave dash") << QStringLiteral("1\u301C2")
                                   << QByteArray("1\x81\x60"
                                                 "2");
        // The wave dash U+301C and the full-width tilde U+FF5E share the bytes 81 60, so encoded
        // text no longer tells which of the two it held.
        QTest::newRow("full-width tilde") << QStringLiteral("\uFF5E") << QByteArray("\x81\x60");
        QTest::newRow("minus") << QStringLiteral("\u2212") << QByteArray("\x81\x7C");
        QTest::newRow("double bar") << QStringLiteral("\u2016") << QByteArray("\x81\x61");
        QTest::newRow("dash") << QStringLiteral("\u2014") << QByteArray("\x81\x5C");
        QTest::newRow("cent pound not") << QStringLiteral("\u00A2\u00A3\u00AC") << QByteArray("\x81\x91\x81\x92\x81\xCA");
        QTest::newRow("half-width kana") << QStringLiteral("ｱ") << QByteArray("\xB1");
        QTest::newRow("ascii") << QStringLiteral("a,\"b\"") << QByteArray("a,\"b\"");
    }
    void cp932Mapping()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QStringList bad;
        QCOMPARE(Cp932::Encode(text, &bad), bytes);
        QVERIFY(bad.isEmpty());
    }

    void cp932ReportsWhatItCannotEncode()
    {
        QStringList bad;
        // 𠮷 lies outside the BMP and outside code page 932.
        QCOMPARE(Cp932::Encode(QStringLiteral("吉\U00020BB7田"), &bad), QByteArray("\x8B\x67?\x93\x63"));
        QCOMPARE(bad, QStringList{QStringLiteral("\U00020BB7")});

        Cp932::TWriter w;
        // The context is put in front of each character reported after it, so the message can name
        // the patient concerned.
        w.SetContext(QStringLiteral("患者ID 5"));
        w.AddLine(QStringLiteral("ok"));
        w.AddLine(QStringLiteral("x\U00020BB7"));
        QCOMPARE(w.Bytes(), QByteArray("ok\r\nx?\r\n"));
        QCOMPARE(w.Unencodable(), QStringList{QStringLiteral("患者ID 5: \U00020BB7")});
    }

    void leftBytesCutsBetweenCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("cut");
        QTest::newRow("fits") << "あいう" << 6 << "あいう";
        // Two characters take 4 bytes and the third would need 6, so one byte of the limit of 5
        // stays unused.
        QTest::newRow("odd limit in double-byte text") << "あいう" << 5 << "あい";
        QTest::newRow("mixed") << "aあｱい" << 4 << "aあｱ";
        // The character has no code in code page 932 and counts as the one byte of its question
        // mark, so it fits into 2 bytes together with a. Its two units stay together.
        QTest::newRow("surrogate pair counts as one") << "a\U00020BB7b" << 2 << "a\U00020BB7";
        QTest::newRow("zero") << "あ" << 0 << "";
    }
    void leftBytesCutsBetweenCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, cut);
        QCOMPARE(Cp932::LeftBytes(text, max), cut);
        QVERIFY(Cp932::ByteLength(cut) <= max);
    }

    void writerReplacesFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        Cp932::TWriter w;
        w.AddLine(QStringLiteral("患者"));
        QString error;
        QVERIFY(w.Save(path, &error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\x8A\xB3\x8E\xD2\r\n"));
        // The directory does not exist, so saving must fail and fill in the error text.
        QVERIFY(!w.Save(dir.filePath(QStringLiteral("missing/out.csv")), &error));
        QVERIFY(!error.isEmpty());
    }

    void csvLineQuotesEveryQuotedField()
    {
        TPatient p;
        p.id = 9999999999LL;
        p.name = QStringLiteral("A\"B");
        // This is the date that stands for no date; its field comes out empty and without quotes.
        p.birth = QDate(1899, 12, 30);
        p.sex = 3;
        p.tel = QStringLiteral("1\"2");
        p.biko = QStringLiteral("x\ny\r\nz");
        // The number and the birth date stand without quotes, and the texts have them even when
        // empty. A quote within a text is doubled. LF and CR LF each become one blank, so a record
        // stays on one line.
        QCOMPARE(PatientCsvLine(p).join(QLatin1Char(',')),
            QStringLiteral("9999999999,\"\",\"A\"\"B\",,\"不明\",\"\",\"\",\"\",\"1\"\"2\",\"\",\"\",\"\",\"x y z\""));
    }
};

QTEST_GUILESS_MAIN(TestPatientRules)
#include "test_patient_rules.moc"
