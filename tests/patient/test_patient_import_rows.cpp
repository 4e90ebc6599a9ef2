// Reading the patient CSV import without a window: the file's encodings and
// lines, the splitting of a line, and the checks of the rows.
#include "Cp932.h"
#include "CsvReadU.h"
#include "PatientImport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Every field mapped to the column of its own number.
TImportMapping allMapped()
{
    // Column numbers count from 1, so the field at index 0 reads column 1, index 1 reads column 2,
    // and so on up to kImportFieldCount.
    TImportMapping m;
    for (int i = 0; i < kImportFieldCount; ++i)
        m.column[size_t(i)] = i + 1;
    return m;
}

// The texts stand in column order: number, kana, name, sex, birth, post, two addresses, tel,
// mobile, fax, mail and remarks. The table of checks relies on this row passing: with one field
// replaced, a logged line can come only from that field.
QStringList validFields()
{
    return {QStringLiteral("5"), QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ"), QStringLiteral("山田　太郎"), QStringLiteral("1"),
        QStringLiteral("1950/3/5"), QStringLiteral("123-4567"), QStringLiteral("東京都港区"), QStringLiteral("１－２"),
        QStringLiteral("03-1111-2222"), QStringLiteral("090-1111-2222"), QStringLiteral("03-3333-4444"),
        QStringLiteral("a@example.jp"), QStringLiteral("備考")};
}

// A valid line with field `column` (from 1) replaced.
QString lineWith(int column, const QString& value)
{
    // The column counts from 1 and the list from 0, hence the minus one: column 3 replaces f[2],
    // the name. The join adds no quotes, so a value holding a comma would shift the columns behind
    // it.
    QStringList f = validFields();
    f[column - 1] = value;
    return f.join(QLatin1Char(','));
}

// Writes the bytes unchanged, without text mode, so that line breaks and marks reach the reader as
// given. The file has a fixed name, so a second call on the same directory replaces the first
// file. The directory must outlive the returned path.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    QFile f(path);
    // A failed open or a short write gives a null path instead of a file that holds part of the
    // bytes. On success the file is closed when f goes out of scope, before the caller opens it.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}
}

// Follows an import from bytes to patients. The reading tests put bytes into a temporary file and
// compare the lines that come back; the row tests hand lines in memory straight to ReadImportRows
// and compare its log and records. A slot ending in _data fills the table that its namesake then
// runs through row by row.
class TestPatientImportRows : public QObject {
    Q_OBJECT
private slots:
    void splitLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "a,b" << QStringList{"a", "b"};
        // A comma separates fields and does not end them, so a line with two commas has three
        // fields even when nothing follows the last one. By the same rule an empty line has one
        // empty field, not none.
        QTest::newRow("empty last field") << "a,b," << QStringList{"a", "b", ""};
        QTest::newRow("empty line") << "" << QStringList{""};
        QTest::newRow("empty middle") << "a,,b" << QStringList{"a", "", "b"};
        // Without the C++ escapes the line is "a,""b""",c. The comma inside the quotes belongs to
        // the field, and a doubled quote stands for one, which leaves a,"b" and c.
        QTest::newRow("quoted") << "\"a,\"\"b\"\"\",c" << QStringList{"a,\"b\"", "c"};
        // The leading tab disappears without making an empty field, while blanks next to a comma
        // stay in the text. Trimming is left to the checks of the row.
        QTest::newRow("blanks kept") << "\ta , b " << QStringList{"a ", " b "};
        QTest::newRow("control ends a field") << "a\tb,c" << QStringList{"a", "b", "c"};
        // A quote that is not closed takes the rest of the line as its field and is not an error.
        QTest::newRow("unclosed quote") << "1,\"abc" << QStringList{"1", "abc"};
        QTest::newRow("quoted empty last") << "\"a\",\"\"" << QStringList{"a", ""};
    }
    void splitLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(SplitCsvLine(line), fields);
    }

    void fileEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // Mixes characters of two bytes with the half-width ｱ of one byte in code page 932, seven
        // bytes in all, so a decoder that takes a fixed width fails here.
        const QString jp = QStringLiteral("山田～ｱ");
        QTest::newRow("code page 932, CR LF") << Cp932::Encode(jp + QStringLiteral("\r\n2\r\n")) << QStringList{jp, "2"};
        // The mark must not end up in the first line. LF alone and CR alone each end a line, and
        // the last line counts although no break follows it.
        QTest::newRow("UTF-8 with mark, LF and CR")
            << QByteArray("\xEF\xBB\xBF") + (jp + QStringLiteral("\n2\r3")).toUtf8() << QStringList{jp, "2", "3"};
        QByteArray utf16("\xFF\xFE");
        const QString text = jp + QStringLiteral("\r\n\r\n4");
        // The size is doubled because text.size() counts UTF-16 units of two bytes. The units are
        // copied in the byte order of the machine, which matches the mark FF FE on a little-endian
        // one.
        utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QTest::newRow("UTF-16 with mark, blank line kept") << utf16 << QStringList{jp, "", "4"};
        // An empty file is read with success and gives no lines, unlike an empty line, which is
        // kept as an empty text.
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        // Another system's UTF-8 export without a mark is not read as code
        // page 932 mojibake (カカ as 繧ｫ繧ｫ).
        QTest::newRow("UTF-8 without mark") << (QStringLiteral("1,カカ,") + jp + QStringLiteral("\r\n2\r\n")).toUtf8()
                                            << QStringList{QStringLiteral("1,カカ,") + jp, "2"};
        QTest::newRow("ASCII only") << QByteArray("1,a\r\n") << QStringList{"1,a"};
    }
    void fileEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        QStringList read;
        QString error;
        QVERIFY2(ReadCsvLines(writeFile(dir, bytes), &read, &error), qPrintable(error));
        QCOMPARE(read, lines);
    }

    void unreadableFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // 81 opens a two-byte character in code page 932 and 20 cannot be its second byte. The
        // good line before it shows that the message counts lines from 1.
        QTest::newRow("broken code page 932 in line 2") << QByteArray(
            "1,a\r\n2,\x81\x20\r\n") << QStringLiteral("CSVファイルに文字として読めないデータがあります。（2行目）");
        // C3 announces a second byte in the range 80 to BF, and 28 is not one. The literal is
        // split after the mark because the hex escape BF would otherwise swallow the digit 1 that
        // follows.
        QTest::newRow("broken UTF-8") << QByteArray("\xEF\xBB\xBF"
                                                    "1,\xC3\x28\n")
                                      << QStringLiteral("CSVファイルに文字として読めないデータがあります。（1行目）");
        // The size of 6 is needed: without it QByteArray would stop at the first zero byte and
        // hold just the character 1. The zero bytes are what makes the file unreadable as text.
        QTest::newRow("UTF-16 without mark")
            << QByteArray("1\0,\0a\0", 6) << QStringLiteral("CSVファイルに文字として読めないデータがあります。（1行目）");
    }
    void unreadableFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QStringList read;
        QString got;
        QVERIFY(!ReadCsvLines(writeFile(dir, bytes), &read, &got));
        QCOMPARE(got, error);
        // A file that cannot be opened has its own message. Its first line is compared and the
        // rest, after the line break, is left open.
        QVERIFY(!ReadCsvLines(dir.filePath(QStringLiteral("missing.csv")), &read, &got));
        QVERIFY(got.startsWith(QStringLiteral("CSVファイルを読み込めません。\r\n")));
    }

    // The file is read a block of megabytes at a time: lines, line breaks
    // and characters that fall on a block's end come out as from the whole.
    void longFilesReadInBlocks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // 4 << 20 is 4,194,304 bytes, which at two bytes a unit makes 2,097,152 units. The cases
        // below that aim at a block's end depend on this number matching the reader's block size;
        // with another size they would still pass but test nothing special.
        constexpr int kBlockChars = (4 << 20) / 2; // UTF-16 characters in a block
        QStringList many;
        // The last field grows from 0 to 22 characters and starts again, so the lines differ in
        // length and block ends fall at changing places within lines and characters.
        for (int i = 0; i < 300000; ++i)
            many << QStringLiteral("%1,山田～ｱ,%2").arg(i).arg(QString(i % 23, QChar(0x3042)));
        const QString text = many.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        QTest::newRow("code page 932, many blocks") << Cp932::Encode(text) << many;
        QTest::newRow("UTF-8 without mark, many blocks") << text.toUtf8() << many;
        QByteArray utf16("\xFF\xFE");
        utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QTest::newRow("UTF-16, many blocks") << utf16 << many;
        // CR and LF of one break in two blocks.
        const QString split = QString(kBlockChars - 1, 'a') + QStringLiteral("\r\nb\rc");
        QByteArray utf16Split("\xFF\xFE");
        utf16Split.append(reinterpret_cast<const char*>(split.utf16()), split.size() * 2);
        // With 2,097,151 letters in front, the CR is unit 2,097,152 of the text and the LF the one
        // after it. They must still count as one break: taken as two, they would put an empty line
        // before b. The single CR behind b is a break of its own.
        QTest::newRow("UTF-16, CR LF across blocks") << utf16Split << QStringList{QString(kBlockChars - 1, 'a'), "b", "c"};
        // A surrogate pair across blocks.
        const QString pair = QString(kBlockChars - 1, 'a') + QString::fromUcs4(U"\U00020BB7") + QStringLiteral("\n2");
        QByteArray utf16Pair("\xFF\xFE");
        utf16Pair.append(reinterpret_cast<const char*>(pair.utf16()), pair.size() * 2);
        // U+20BB7 takes two UTF-16 units, here number 2,097,152 and the next one. Decoding the
        // halves apart would give two broken characters or refuse the file.
        QTest::newRow("UTF-16, surrogate pair across blocks")
            << utf16Pair << QStringList{QString(kBlockChars - 1, 'a') + QString::fromUcs4(U"\U00020BB7"), "2"};
        // One field of 5,000,000 characters, longer than a block.
        const QString huge = QStringLiteral("1,\"") + QString(5000000, QChar(0x5099)) + QStringLiteral("\"");
        // 5,000,000 characters of three bytes make about 15 MB of UTF-8, so the line runs over
        // several blocks. The expected text keeps its quotes because the reader gives whole lines
        // and leaves the splitting to SplitCsvLine.
        QTest::newRow("line longer than a block") << (huge + QStringLiteral("\r\n2")).toUtf8() << QStringList{huge, "2"};
    }
    void longFilesReadInBlocks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        CsvLineReader reader;
        QString error;
        QVERIFY2(reader.Open(writeFile(dir, bytes), &error), qPrintable(error));
        // The same list goes into each call, so ReadLines has to add to it and not replace it. For
        // 300,000 lines, 38 calls bring 7,777 lines each and the last one the remaining 4,474.
        QStringList read;
        // Taken in parts of an odd size, as the import takes them.
        while (!reader.AtEnd())
            QVERIFY(reader.ReadLines(7777, &read, &error));
        // The sizes are compared first so that lost or doubled lines show up as two numbers; the
        // check of the contents tells only whether the lists are equal.
        QCOMPARE(read.size(), lines.size());
        QVERIFY(read == lines);
    }

    // A line that does not decode is named by its number, in whichever
    // block it falls, before any line is taken.
    void badLineFoundInALaterBlock()
    {
        QByteArray bytes;
        for (int i = 1; i <= 700000; ++i)
            bytes += "1,abc\r\n";
        bytes += "2,\x81\x20\r\n3,d\r\n";
        QTemporaryDir dir;
        CsvLineReader reader;
        QString error;
        // Open itself has to fail, which means that it goes through the whole file. An import can
        // therefore not stop halfway at a line that does not decode.
        QVERIFY(!reader.Open(writeFile(dir, bytes), &error));
        QCOMPARE(error, QStringLiteral("CSVファイルに文字として読めないデータがあります。（700001行目）"));
    }

    void loggedValueIsCutBetweenCharacters()
    {
        // A value of exactly 200 characters is kept whole and gets no ellipsis.
        QCOMPARE(LoggedValue(QString(200, 'x')), QString(200, 'x'));
        const QString pair = QString::fromUcs4(U"\U00020BB7");
        // The pair would take units 200 and 201. A cut after 200 would leave half of it, so it is
        // dropped as a whole and 199 letters remain before the ellipsis.
        QCOMPARE(LoggedValue(QString(199, 'x') + pair + QStringLiteral("y")), QString(199, 'x') + QStringLiteral("…"));
    }

    // Each check in its order: a row that fails logs one line and is skipped.
    void checks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("log"); // empty: the row passes
        const QString x51 = QString(51, QChar(0x3042));
        QTest::newRow("valid") << lineWith(1, "5") << "";
        // The line has 12 fields where 13 are mapped. The number in brackets is the count of
        // fields found.
        QTest::newRow("fewer fields than mapped")
            << QStringLiteral("5,ｱ,山田,1,1950/3/5,,,,,,,") << "1件目の項目数が足りません。（12）";
        QTest::newRow("number not numeric") << lineWith(1, "12a") << "1件目の患者番号が数値ではありません。（12a）";
        // 2147483648 is one more than a signed 32-bit number can hold, so the number must be kept
        // in a wider type. The limit is set by the digits: ten nines pass and eleven digits do
        // not.
        QTest::newRow("number above 32 bits") << lineWith(1, "2147483648") << "";
        QTest::newRow("number of ten digits") << lineWith(1, "9999999999") << "";
        QTest::newRow("number of eleven digits")
            << lineWith(1, "10000000000") << "1件目の患者番号が10桁を超えています。（10000000000）";
        QTest::newRow("number 0") << lineWith(1, "0") << "1件目の患者番号が1未満です。（0）";
        // The log quotes the value after trimming, -3 without its blanks.
        QTest::newRow("number negative") << lineWith(1, " -3 ") << "1件目の患者番号が1未満です。（-3）";
        QTest::newRow("kana too long") << lineWith(2, x51) << "1件目のかなが長すぎます。（" + x51 + "）";
        QTest::newRow("name blank") << lineWith(3, "  ") << "1件目の氏名が未入力です。";
        QTest::newRow("name too long") << lineWith(3, x51) << "1件目の氏名名が長すぎます。（" + x51 + "）";
        QTest::newRow("sex 2") << lineWith(4, "2") << "1件目の性別が0又は1ではありません。（2）";
        QTest::newRow("sex with blanks") << lineWith(4, " 1 ") << "";
        QTest::newRow("birth empty") << lineWith(5, "") << "1件目の生年月日が未入力です。";
        QTest::newRow("birth month 13") << lineWith(5, "1950/13/01") << "1件目の生年月日が不正です。（1950/13/01）";
        QTest::newRow("birth 30 Feb") << lineWith(5, "2001/02/30") << "1件目の生年月日が不正です。（2001/02/30）";
        // Eight digits without separators are a second accepted form and go through the same
        // calendar check, as month 13 in the next row shows. Dashes are refused even when the date
        // exists.
        QTest::newRow("birth as yyyymmdd") << lineWith(5, "19500305") << "";
        QTest::newRow("birth as yyyymmdd, month 13") << lineWith(5, "19501305") << "1件目の生年月日が不正です。（19501305）";
        QTest::newRow("birth with dashes") << lineWith(5, "1950-03-05") << "1件目の生年月日が不正です。（1950-03-05）";
        QTest::newRow("post too long") << lineWith(6, "123-45678-9") << "1件目の郵便番号が長すぎます。（123-45678-9）";
        QTest::newRow("address 1 too long") << lineWith(7, QString(61, 'a'))
                                            << "1件目の住所１が長すぎます。（" + QString(61, 'a') + "）";
        QTest::newRow("address 2 too long") << lineWith(8, QString(61, 'b'))
                                            << "1件目の住所２が長すぎます。（" + QString(61, 'b') + "）";
        QTest::newRow("tel too long") << lineWith(9, QString(21, '1')) << "1件目のTELが長すぎます。（" + QString(21, '1') + "）";
        QTest::newRow("mobile too long") << lineWith(10, QString(21, '2'))
                                         << "1件目の携帯番号が長すぎます。（" + QString(21, '2') + "）";
        QTest::newRow("fax too long") << lineWith(11, QString(21, '3')) << "1件目のFAXが長すぎます。（" + QString(21, '3') + "）";
        QTest::newRow("mail too long") << lineWith(12, QString(51, 'm'))
                                       << "1件目のMAILが長すぎます。（" + QString(51, 'm') + "）";
        QTest::newRow("remarks too long") << lineWith(13, QString(129, 'r'))
                                          << "1件目の備考が長すぎます。（" + QString(129, 'r') + "）";
        // The number, the name and the sex are all wrong here, but the checks stop at the first
        // fault, so one row never logs more than one line.
        QTest::newRow("first failure only") << QStringLiteral("x,ｱ,,2,,,,,,,,,") << "1件目の患者番号が数値ではありません。（x）";
        // A value of megabytes is quoted only to a readable length.
        QTest::newRow("remarks of 5,000,000 characters")
            << lineWith(13, QString(5000000, 'r')) << "1件目の備考が長すぎます。（" + QString(200, 'r') + "…）";
        // 201 characters is the shortest length that is cut in the log.
        QTest::newRow("201 characters cut") << lineWith(7, QString(201, 'a'))
                                            << "1件目の住所１が長すぎます。（" + QString(200, 'a') + "…）";
        QTest::newRow("sex of megabytes") << lineWith(4, QString(1000000, '9'))
                                          << "1件目の性別が0又は1ではありません。（" + QString(200, '9') + "…）";
    }
    void checks()
    {
        QFETCH(QString, line);
        QFETCH(QString, log);
        const TImportRows rows = ReadImportRows({line}, allMapped(), false);
        // A row ends up either in the log or in the records, not in both.
        QCOMPARE(rows.log, log.isEmpty() ? QStringList() : QStringList{log});
        QCOMPARE(rows.records.size(), log.isEmpty() ? 1 : 0);
    }

    void recordTakesTrimmedTexts()
    {
        // The blanks at both ends go, but the full-width space behind 太郎 stays. QString::trimmed()
        // would remove that one too, so it cannot stand in for the import's own trimming. The
        // fourteenth field is not mapped and is ignored.
        const TImportRows rows
            = ReadImportRows({lineWith(3, QStringLiteral(" 山田　太郎　 ")) + QStringLiteral(",extra")}, allMapped(), false);
        QCOMPARE(rows.records.size(), 1);
        const TPatient& p = rows.records.first();
        QCOMPARE(p.id, qint64(5));
        QCOMPARE(p.kana, QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ"));
        QCOMPARE(p.name, QStringLiteral("山田　太郎　"));
        QCOMPARE(p.sex, 1);
        QCOMPARE(p.birth, QDate(1950, 3, 5));
        QCOMPARE(p.adr2, QStringLiteral("１－２"));
        QCOMPARE(p.biko, QStringLiteral("備考"));
    }

    // Only the required fields mapped: the optional checks do not apply and
    // the optional texts stay empty.
    void unmappedFieldsStayEmpty()
    {
        // A field that gets no column here stays unmapped. The columns need not follow the order
        // of the fields: the number comes from column 4 and the name from column 1.
        TImportMapping m;
        m[ImportField::Id] = 4;
        m[ImportField::Name] = 1;
        m[ImportField::Sex] = 2;
        m[ImportField::Birth] = 3;
        // The 200 letters stand in column 5, which no field reads, so their length is not checked.
        const TImportRows rows = ReadImportRows({QStringLiteral("名前,0,2000/01/02,7,") + QString(200, 'x')}, m, false);
        QCOMPARE(rows.log, QStringList());
        QCOMPARE(rows.records.size(), 1);
        QCOMPARE(rows.records[0].id, qint64(7));
        QVERIFY(rows.records[0].kana.isEmpty() && rows.records[0].biko.isEmpty() && rows.records[0].post.isEmpty());
    }

    // The optional texts are kept to their byte length in code page 932,
    // cut between characters.
    void textsAreCutBetweenCharacters()
    {
        // Indexes count from 0, so f[5] is the post code in column 6. These texts pass the length
        // check, which counts characters, and are then cut by their bytes.
        QStringList f = validFields();
        f[5] = QStringLiteral("１２３４５６"); // 6 characters, 12 bytes
        f[12] = QString(128, QChar(0x5099)); // 128 characters, 256 bytes
        f[11] = QStringLiteral("ａ") + QString(48, 'm'); // 49 characters, 50 bytes
        const TImportRows rows = ReadImportRows({f.join(QLatin1Char(','))}, allMapped(), false);
        QCOMPARE(rows.records.size(), 1);
        // Five full-width digits take 10 bytes and the sixth would make 12.
        QCOMPARE(rows.records[0].post, QStringLiteral("１２３４５"));
        // 128 characters would take 256 bytes, so the last one goes and 254 bytes remain. The mail
        // address has exactly 50 bytes, 2 and 48, and stays whole.
        QCOMPARE(rows.records[0].biko, QString(127, QChar(0x5099)));
        QCOMPARE(rows.records[0].mail, f[11]);
    }

    void headerLineIsNeitherReadNorCounted()
    {
        const QStringList lines = {QStringLiteral("番号,かな,氏名"), lineWith(1, "x"), lineWith(1, "6")};
        // With the header flag set the first line is passed over, so the row with x is number 1 in
        // the log.
        TImportRows rows = ReadImportRows(lines, allMapped(), true);
        QCOMPARE(rows.log, QStringList{QStringLiteral("1件目の患者番号が数値ではありません。（x）")});
        QCOMPARE(rows.records.size(), 1);
        rows = ReadImportRows(lines, allMapped(), false);
        // Without the flag the heading is checked like a patient: it has 3 fields and fails as row
        // 1, and the row with x moves to number 2.
        QCOMPARE(rows.log.size(), 2);
        QVERIFY(rows.log[0].startsWith(QStringLiteral("1件目の項目数が足りません。（3）")));
        QVERIFY(rows.log[1].startsWith(QStringLiteral("2件目の")));
    }

    // A long file keeps its order in the records and in the log, with and
    // without a header, whatever part of it a fault falls in.
    void longFileKeepsItsOrder_data()
    {
        QTest::addColumn<bool>("header");
        QTest::newRow("without header") << false;
        QTest::newRow("with header") << true;
    }
    void longFileKeepsItsOrder()
    {
        QFETCH(bool, header);
        constexpr int kRows = 12001;
        // The faults lie in the first row, the last row and three neighbours in the middle, 6001
        // being the middle of 12,001.
        const QList<int> faulty = {1, 6000, 6001, 6002, kRows};
        QStringList lines;
        if (header)
            lines << QStringLiteral("番号,かな,氏名");
        for (int row = 1; row <= kRows; ++row)
            lines << lineWith(1, faulty.contains(row) ? QStringLiteral("x%1").arg(row) : QString::number(row));
        const TImportRows rows = ReadImportRows(lines, allMapped(), header);
        QStringList expectedLog;
        // One arg() call replaces both places of %1, so row 6000 gives 6000件目 and x6000. The
        // numbers are the same with a header, which is not counted.
        for (int row : faulty)
            expectedLog << QStringLiteral("%1件目の患者番号が数値ではありません。（x%1）").arg(row);
        QCOMPARE(rows.log, expectedLog);
        QCOMPARE(rows.records.size(), kRows - faulty.size());
        int expectedId = 0;
        for (const TPatient& p : rows.records) {
            // Steps to the next row number that is not faulty. The first record must have the
            // number 2, as 1 is faulty, and the one after 5999 must have 6003.
            do
                ++expectedId;
            while (faulty.contains(expectedId));
            QCOMPARE(p.id, expectedId);
        }
    }
};

QTEST_GUILESS_MAIN(TestPatientImportRows)
#include "test_patient_import_rows.moc"
