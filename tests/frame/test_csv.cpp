// The CSV unit: the forms a field is written in, the whole file in code page
// 932, and the one writer every CSV file of the client goes through.
#include "CommonU.h"
#include "CsvU.h"
#include "CsvWriterU.h"
#include "TestDb.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>
#include <limits>

// Follows CSV output from a single value to the bytes on disk. The free helpers and TCsvLine form
// the fields, TCsvFile joins them into rows, encodes them and notes the characters it had to
// replace with "?", and WriteCsvFile saves the result and tells the user. TCsvLine is checked
// against the helpers and Cp932::Encode against Qt's own converter, while the file tests compare
// with bytes written out by hand. Each test builds its own line or file, so they can run in any
// order.
class TestCsv : public QObject {
    Q_OBJECT
private slots:
    void fieldForms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        const QString nl = QStringLiteral("\\n");
        // The ends are trimmed before the breaks are replaced, so the last CR LF leaves no mark. A
        // comma gets the same mark as a break, and CR LF counts as one break, not two.
        QTest::newRow("field: trailing break trimmed, breaks and commas replaced")
            << "field" << QStringLiteral(" a,b\r\nc\rd\ne\r\n")
            << (QStringLiteral("a") + nl + "b" + nl + "c" + nl + "d" + nl + "e");
        QTest::newRow("field: quotes left for the quoting") << "field" << QStringLiteral("\"x\"") << QStringLiteral("\"x\"");
        QTest::newRow("escape: only CR LF becomes a blank")
            << "escape" << QStringLiteral("a\r\nb\nc") << QStringLiteral("a b\nc");
        QTest::newRow("quoted: empty") << "quoted" << QString() << QStringLiteral("\"\"");
        QTest::newRow("quoted: line break as stored")
            << "quoted" << QStringLiteral("a\r\n\"b\"") << QStringLiteral("\"a\r\n\"\"b\"\"\"");
        // The limit counts bytes of code page 932 before quotes are doubled: あ takes 2 and the
        // quote 1, and い would make 5, so it is dropped whole.
        QTest::newRow("quoted to 4 bytes: whole characters")
            << "quoted4" << QStringLiteral("あ\"い") << QStringLiteral("\"あ\"\"\"");
        // Each character takes 2 bytes, so two fit into 4. The code is that of the mapped
        // character, but the text returned keeps the one typed.
        QTest::newRow("quoted to 4 bytes: mapped character as typed")
            << "quoted4" << QStringLiteral("〜〜〜") << QStringLiteral("\"〜〜\"");
        QTest::newRow("escaped: every kind of break one blank")
            << "escaped" << QStringLiteral("x\ny\r\nz\rw") << QStringLiteral("\"x y z w\"");
        QTest::newRow("escaped: quotes doubled, blanks kept")
            << "escaped" << QStringLiteral(" \"q\" ") << QStringLiteral("\" \"\"q\"\" \"");
        QTest::newRow("escaped: empty") << "escaped" << QString() << QStringLiteral("\"\"");
    }
    void fieldForms()
    {
        QFETCH(QString, form);
        QFETCH(QString, text);
        QFETCH(QString, written);
        // A form name that matches none of the first four is tested as CsvEscaped, so a misspelt
        // name in the table would not be noticed as such.
        const QString got = form == "field" ? CsvField(text, QStringLiteral("\\n"))
            : form == "escape"              ? CsvEscape(text)
            : form == "quoted"              ? CsvQuoted(text)
            : form == "quoted4"             ? CsvQuoted(text, 4)
                                            : CsvEscaped(text);
        QCOMPARE(got, written);
    }

    // A line built in one buffer holds the very fields the helpers make.
    void lineFieldsAsTheHelpersMakeThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral(" \u3000\t");
        QTest::newRow("plain") << QStringLiteral("abc 123");
        QTest::newRow("quotes") << QStringLiteral("\"a\"\"b\"");
        // "\r\r\n" and "\n\r" are breaks that could be paired in different ways; the line has to
        // split them just as CsvField does.
        QTest::newRow("commas and every kind of break") << QStringLiteral("a,b\r\nc\rd\ne\r\r\nf\n\rg,");
        QTest::newRow("trimmed around breaks") << QStringLiteral("\u3000 \r\n退院,\"時\"\r\n ");
        // These characters take two UTF-16 units each, which must stay together.
        QTest::newRow("outside the basic plane") << QStringLiteral("\U00020BB7野家,\U0001F600");
    }
    void lineFieldsAsTheHelpersMakeThem()
    {
        QFETCH(QString, text);
        const QString nl = QStringLiteral("\\n");
        TCsvLine line;
        // Something is written and cleared first, so that a leftover in the reused buffer would
        // show up as an extra field.
        line.Bare(QStringLiteral("x"));
        line.Clear();
        // With a quote as the replacement, the order of the steps shows: "a,b" first becomes a"b,
        // and the new quote is then doubled like one that was typed.
        line.Quoted(text).QuotedField(text, nl).QuotedField(text, QStringLiteral("\"")).Bare(text);
        const QStringList fields{
            CsvQuoted(text), CsvQuoted(CsvField(text, nl)), CsvQuoted(CsvField(text, QStringLiteral("\""))), text};
        // The bare text may hold commas and still counts as one field, so Fields cannot be had by
        // splitting Text at the commas.
        QCOMPARE(line.Fields(), fields);
        QCOMPARE(line.Text(), fields.join(QLatin1Char(',')));
    }

    void lineNumbersAndDates()
    {
        TCsvLine line;
        // The smallest 64-bit number has no positive counterpart, so a writer that drops the sign
        // first would overflow. An invalid date and 1899/12/30 give an empty field, while
        // 1900/01/01 is written out; a five-digit year has to come out as DateText gives it.
        line.Number(0)
            .Number(-1234567890123LL)
            .Number(std::numeric_limits<qint64>::min())
            .Date(QDate())
            .Date(QDate(1899, 12, 30))
            .Date(QDate(1900, 1, 1))
            .Date(QDate(2024, 2, 9))
            .Date(QDate(12345, 6, 7));
        QCOMPARE(line.Fields(),
            (QStringList{QStringLiteral("0"), QStringLiteral("-1234567890123"),
                QString::number(std::numeric_limits<qint64>::min()), QString(), QString(), QStringLiteral("1900/01/01"),
                QStringLiteral("2024/02/09"), DateText(QDate(12345, 6, 7))}));
    }

    // Codes are kept once worked out; every character of the basic plane
    // still gets what the converter gives it, checked on the way back.
    void everyCharacterEncodedAsTheConverterDoes()
    {
        QByteArray expected;
        QString all;
        QStringList expectedBad;
        for (char32_t c = 0; c < 0x10000; ++c) {
            // Half of a surrogate pair is no character by itself.
            if (QChar::isSurrogate(c))
                continue;
            const QString ch{QChar(char16_t(c))};
            all += ch;
            const QString mapped = Cp932::MapJisStyle(ch);
            // A new converter for each character keeps an error from one out of the next one's
            // result.
            QStringEncoder enc("CP932", QStringConverter::Flag::Stateless);
            const QByteArray b = enc.encode(mapped);
            QStringDecoder dec("CP932", QStringConverter::Flag::Stateless);
            // Getting a code is not enough: it has to decode to the same character, or a mere
            // look-alike would pass as encodable.
            if (!enc.hasError() && !b.isEmpty() && dec.decode(b) == mapped && !dec.hasError()) {
                expected += b;
            } else {
                expected += '?';
                // The mapped form is noted, because that is what Encode reports.
                expectedBad << mapped;
            }
        }
        QStringList bad;
        // The whole plane goes in as one text, so the order of the reported characters is checked
        // as well.
        QCOMPARE(Cp932::Encode(all, &bad), expected);
        QCOMPARE(bad, expectedBad);
        // Whole texts as before: ASCII, Japanese, mapped forms, pairs.
        QCOMPARE(Cp932::Encode(QStringLiteral("A1,\"あ〜−\U00020BB7\r\n")), QByteArray("A1,\"\x82\xA0\x81\x60\x81\x7C?\r\n"));
    }

    void fileIsLinesOfFieldsEachEndedByCrLf()
    {
        TCsvFile csv;
        csv.AddRow({QStringLiteral("1"), CsvQuoted(QStringLiteral("あ"))});
        csv.AddRow({});
        csv.AddRow({QString(), QString()});
        // A row without fields is a bare CR LF, a row of two empty fields a comma and CR LF; the
        // last row is ended like the others.
        QCOMPARE(csv.Bytes(), QByteArray("1,\"\x82\xA0\"\r\n\r\n,\r\n"));
        QVERIFY(csv.Unencodable().isEmpty());
    }

    void fileNamesEachPlaceAndCharacterOnce()
    {
        TCsvFile csv;
        csv.AddRow({QStringLiteral("\U00020BB7\U00020BB7\U0001F600")}, QStringLiteral("患者ID 1"));
        csv.AddRow({QStringLiteral("a\U00020BB7")});
        csv.AddRow({QStringLiteral("ok")}, QStringLiteral("患者ID 2"));
        csv.AddRow({QStringLiteral("\U0001F600"), QStringLiteral("\U00020BB7")});
        csv.AddRow({QStringLiteral("\U0001F600")}, QStringLiteral("患者ID 1"));
        QCOMPARE(csv.Bytes(), QByteArray("???\r\na?\r\nok\r\n?,?\r\n?\r\n"));
        // The first and last rows share a place and give one entry. The two rows without a place
        // are pooled in an entry that has no label, and the row that could be encoded is not
        // listed. A surrogate pair costs one "?", not two.
        QCOMPARE(csv.Unencodable(),
            (QStringList{QStringLiteral("患者ID 1: \U00020BB7\U0001F600"), QStringLiteral("\U00020BB7\U0001F600")}));
    }

    void writerSaysHowItWent_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("messages");
        const QString success = QStringLiteral("出力しました。");
        QTest::newRow("every character has a code") << QStringList{QStringLiteral("山田"), QStringLiteral("〜")}
                                                    << QByteArray("1,\x8E\x52\x93\x63\r\n2,\x81\x60\r\n") << QStringList{success};
        QStringList names;
        QByteArray bytes;
        QString listed = QStringLiteral("CSVに出力できない文字を「?」に置き換えました。");
        // Eleven rows go one past the limit: ten are named and the eleventh turns into "…".
        for (int i = 1; i <= 11; ++i) {
            names << QStringLiteral("\U00020BB7");
            bytes += QByteArray::number(i) + ",?\r\n";
            listed += i <= 10 ? QStringLiteral("\r\n患者ID %1: \U00020BB7").arg(i) : QStringLiteral("\r\n…");
        }
        QTest::newRow("eleven places without a code: ten named, the file written")
            << names << bytes << QStringList{listed, success};
    }
    void writerSaysHowItWent()
    {
        QFETCH(QStringList, names);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, messages);
        TCsvFile csv;
        for (int i = 0; i < names.size(); ++i)
            csv.AddRow({QString::number(i + 1), names[i]}, QStringLiteral("患者ID %1").arg(i + 1));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        MessageRecorder rec;
        // Replaced characters do not count as failure: the file is written, the result is true and
        // the success message follows the list.
        QVERIFY(WriteCsvFile(path, csv, QStringLiteral("出力しました。")));
        QCOMPARE(rec.texts(), messages);
        QCOMPARE(rec.messages.last().first, Msg::Kind::Information);
        // Opened without text mode, so the line ends are compared as they were written.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    void writerReportsAFileItCannotWrite()
    {
        TCsvFile csv;
        csv.AddRow({QStringLiteral("1")});
        QTemporaryDir dir;
        // The folder "missing" does not exist, so opening the file fails whatever rights the
        // account has.
        const QString path = dir.filePath(QStringLiteral("missing/out.csv"));
        MessageRecorder rec;
        QVERIFY(!WriteCsvFile(path, csv, QStringLiteral("正常に出力しました。")));
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.messages.first().first, Msg::Kind::Error);
        QVERIFY(!rec.last().isEmpty());
        QVERIFY(!QFile::exists(path));
    }
};

// There is no widget application here, so the tests that call WriteCsvFile set up a
// MessageRecorder first.
QTEST_GUILESS_MAIN(TestCsv)
#include "test_csv.moc"
