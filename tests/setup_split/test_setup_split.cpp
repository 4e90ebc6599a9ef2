/*
 * Exercises the master CSV code in three layers: splitting a line into raw fields, converting a
 * line into typed column values, and decoding or encoding whole texts as UTF-8 or code page 932.
 * Fixed cases come first, fed mostly from data tables, with the expected error texts spelled out
 * in full. The same functions then run over the starter CSV files under setup/data, from bytes to
 * lines to converted rows, and the starter diseases are compared with a reference master when one
 * is present. The helpers find columns by name, so the cases depend on the names, order and widths
 * in the table definitions. The tests share no state and can run singly.
 */
#include "MasterCsv.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace MasterCsv;
using namespace Qt::StringLiterals;

namespace {

// The macro is joined to "/" at compile time, so the build must define it as a string literal.
// Pass the path without a leading slash.
QString sourceFile(const QString& relative) { return QStringLiteral(KORU_SOURCE_DIR "/") + relative; }

QString referenceDiseaseMaster()
{
    // The environment variable wins over the folder beside the source tree. A variable that is set
    // but empty still counts as set, and the path then starts at /data.
    const QString shared = qEnvironmentVariableIsSet("KORU_SHARED_DIR") ? qEnvironmentVariable("KORU_SHARED_DIR")
                                                                        : QStringLiteral(KORU_SOURCE_DIR "/../shared");
    return shared + QStringLiteral("/data/disease-master-full.csv");
}

// Picks the table by the name carried in the data rows. Names other than M_KCODE fall through to
// the disease master, so a misspelt name shows up later as a wrong column or field count.
const MasterTable& tableNamed(const QString& name)
{
    return name == QLatin1String("M_KCODE") ? procedureMaster() : diseaseMaster();
}

// Linear search for an exact, case-sensitive name. The callers use the result directly as an
// index, so the names they pass must exist in the table; -1 is not a usable position.
qsizetype columnIndex(const MasterTable& table, const QString& column)
{
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        if (table.columns.at(i).name == column)
            return i;
    }
    return -1;
}

// Building the variant from the type alone makes it null while it still reports QString as its
// type. QVariant(QString()) would not do, because in Qt 6 that variant holds a value and is not
// null.
QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }

// A disease line with every field quoted; the fields given replace the
// defaults of an ordinary row.
QString diseaseLine(const QHash<QString, QString>& replaced = {})
{
    // Twenty values in the column order of the disease master; position 1 is the disease number, 2
    // the name and 6 the ICD code. A column added to or moved in the table must be followed here.
    QStringList fields = {QStringLiteral("0"), QStringLiteral("20073542"), QStringLiteral("肺炎"), QStringLiteral("ハイエン"),
        QStringLiteral("1"), QString(), QStringLiteral("J189"), QString(), QString(), QString(), QString(),
        QStringLiteral("肺炎"), QString(), QStringLiteral("1"), QStringLiteral("20261215"), QString(), QStringLiteral("00"),
        QStringLiteral("0"), QString(), QString()};
    // Replacements go in as raw values, before the quoting below, so callers write the text as it
    // should come out of the parser. The keys must be real column names.
    for (auto it = replaced.begin(); it != replaced.end(); ++it)
        fields[columnIndex(diseaseMaster(), it.key())] = it.value();
    // Inner quotes are doubled before the outer pair is added: the value "x" with its quotes ends
    // up as """x""" in the line.
    for (QString& field : fields)
        field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return fields.join(u',');
}

// Null and empty text are different results for a column, but comparing the two variants by value
// would treat them as equal, so nullness is checked by itself. The type is checked too, because
// QVariant equality converts between numeric types. A failed QCOMPARE returns from this helper
// alone, so a calling loop goes on to the next column.
void compareValue(const QVariant& actual, const QVariant& expected)
{
    QCOMPARE(actual.isNull(), expected.isNull());
    QCOMPARE(actual.metaType(), expected.metaType());
    if (!expected.isNull())
        QCOMPARE(actual, expected);
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// _data, which supplies its rows. Rename both together, or the test loses its data.
class TestSetupSplit : public QObject {
    Q_OBJECT

private slots:
    void splitMasterLine_data();
    void splitMasterLine();

    void convertColumn_data();
    void convertColumn();
    void convertFullDiseaseRow();
    void convertErrors_data();
    void convertErrors();

    void decodeLines_data();
    void decodeLines();
    void decodeRejectsInvalidBytes_data();
    void decodeRejectsInvalidBytes();
    void encodeUtf8WritesCrLfWithoutBom();
    void encodeShiftJisRoundTrip();
    void encodeShiftJisMapsWindowsCharacters_data();
    void encodeShiftJisMapsWindowsCharacters();
    void encodeErrors_data();
    void encodeErrors();

    void starterFiles_data();
    void starterFiles();
    void starterDiseasesMatchReference();
};

// Pins how tolerant the splitter is. A null QString equals an empty one in these list comparisons,
// so the rows do not tell the two apart.
void TestSetupSplit::splitMasterLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("quoted fields") << u"\"a\",\"b\""_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("comma inside quotes") << u"\"a,b\",\"c\""_s << QStringList{u"a,b"_s, u"c"_s};
    QTest::newRow("doubled quotes") << u"\"say \"\"hi\"\"\",\"x\""_s << QStringList{u"say \"hi\""_s, u"x"_s};
    // Four quotes are an opening quote, one doubled pair and a closing quote, which leaves a
    // single quote as the value.
    QTest::newRow("only a doubled quote") << u"\"\"\"\""_s << QStringList{u"\""_s};
    QTest::newRow("empty quoted fields") << u"\"\",\"\""_s << QStringList{QString(), QString()};
    QTest::newRow("blanks kept in quotes") << u"\"  \",\" x \""_s << QStringList{u"  "_s, u" x "_s};
    QTest::newRow("blanks kept bare") << u" a , b"_s << QStringList{u" a "_s, u" b"_s};
    QTest::newRow("bare empty between commas") << u"a,,b"_s << QStringList{u"a"_s, QString(), u"b"_s};
    // A comma at the very end opens no further field, so an empty last value would be lost. The
    // next row shows the remedy: with ,999 added, the empty field is followed by another one and
    // survives.
    QTest::newRow("trailing comma drops the last field") << u"\"a\","_s << QStringList{u"a"_s};
    QTest::newRow("trailing comma with sentinel") << u"\"a\",,999"_s << QStringList{u"a"_s, QString(), u"999"_s};
    QTest::newRow("sentinel after a full line") << u"\"a\",\"b\",999"_s << QStringList{u"a"_s, u"b"_s, u"999"_s};
    QTest::newRow("leading control characters") << u"\t\r\"a\""_s << QStringList{u"a"_s};
    QTest::newRow("control characters around comma") << u"\"a\"\t,\x01\"b\"\n"_s << QStringList{u"a"_s, u"b"_s};
    // Outside quotes a control character separates fields just as a comma does: ab, tab, cd gives
    // two fields. Inside quotes it is ordinary text, as the next row shows.
    QTest::newRow("control character ends a bare field") << u"ab\tcd"_s << QStringList{u"ab"_s, u"cd"_s};
    QTest::newRow("control character kept in quotes") << u"\"a\tb\""_s << QStringList{u"a\tb"_s};
    // The closing quote ends the field, and whatever follows before the comma becomes a field of
    // its own, so this line gives three fields and not two.
    QTest::newRow("text after closing quote") << u"\"ab\"cd,\"e\""_s << QStringList{u"ab"_s, u"cd"_s, u"e"_s};
    // Without a closing quote the comma and the 999 become part of the value. The conversion tests
    // rely on this to detect such a line by its field count.
    QTest::newRow("unclosed quote runs to the end") << u"\"abc,999"_s << QStringList{u"abc,999"_s};
    QTest::newRow("code 0 between fields") << u"\"a\""_s + QChar(0) + u",\"b\""_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("code 0 ends a bare field") << u"ab"_s + QChar(0) + u"cd"_s << QStringList{u"ab"_s, u"cd"_s};
    // No text means no fields at all, unlike a quoted empty field, which counts as one.
    QTest::newRow("empty line") << QString() << QStringList{};
    QTest::newRow("only control characters") << u"\r\n"_s << QStringList{};
    QTest::newRow("full-width text") << u"\"創傷処理 筋肉、臓器\",\"ハイエン\""_s
                                     << QStringList{u"創傷処理 筋肉、臓器"_s, u"ハイエン"_s};
}

void TestSetupSplit::splitMasterLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(MasterCsv::splitMasterLine(line), fields);
}

// Each row names one column to inspect, though the whole line has to convert. Integers come back
// as int, text is trimmed, and blank text becomes null except in the columns shown below as kept.
void TestSetupSplit::convertColumn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("expected");

    const QString nmain = QStringLiteral("M_NMAIN");
    const QString kcode = QStringLiteral("M_KCODE");

    QTest::newRow("integer") << nmain << diseaseLine({{u"RNO"_s, u"315"_s}}) << u"RNO"_s << QVariant(315);
    QTest::newRow("integer with blanks") << nmain << diseaseLine({{u"UPDKBN"_s, u" 7 "_s}}) << u"UPDKBN"_s << QVariant(7);
    QTest::newRow("negative integer") << nmain << diseaseLine({{u"RNO"_s, u"-2"_s}}) << u"RNO"_s << QVariant(-2);
    QTest::newRow("text trimmed") << nmain << diseaseLine({{u"BYONM"_s, u"  肺炎 "_s}}) << u"BYONM"_s << QVariant(u"肺炎"_s);
    // U+3000 must survive trimming. QString::trimmed() would remove it, since it strips Unicode
    // spaces, so the converter's trimming has to be narrower than that.
    QTest::newRow("full-width space is text")
        << nmain << diseaseLine({{u"SBYORNM"_s, u"　"_s}}) << u"SBYORNM"_s << QVariant(u"　"_s);
    QTest::newRow("empty text is null") << nmain << diseaseLine() << u"BCHGCD"_s << nullText();
    QTest::newRow("blank text is null") << nmain << diseaseLine({{u"YOBI2"_s, u"   "_s}}) << u"YOBI2"_s << nullText();
    // BKNO, RDCD and KCODE yield an empty, non-null string where other text columns yield null.
    // The expected value is built from u""_s so that the variant holds a value.
    QTest::newRow("empty BKNO kept") << nmain << diseaseLine({{u"BKNO"_s, QString()}}) << u"BKNO"_s << QVariant(QString(u""_s));
    QTest::newRow("blank RDCD kept empty") << nmain << diseaseLine({{u"RDCD"_s, u"  "_s}}) << u"RDCD"_s
                                           << QVariant(QString(u""_s));
    QTest::newRow("RDCD kept") << nmain << diseaseLine({{u"RDCD"_s, u"8848176"_s}}) << u"RDCD"_s << QVariant(u"8848176"_s);
    QTest::newRow("quoted comma stays one field")
        << nmain << diseaseLine({{u"YOBI2"_s, u"a,b"_s}}) << u"YOBI2"_s << QVariant(u"a,b"_s);
    QTest::newRow("doubled quote inside a field")
        << nmain << diseaseLine({{u"YOBI2"_s, u"\"x\""_s}}) << u"YOBI2"_s << QVariant(u"\"x\""_s);
    QTest::newRow("text at its full width") << nmain << diseaseLine({{u"BYONM"_s, QString(30, QChar(0x75C5))}}) << u"BYONM"_s
                                            << QVariant(QString(30, QChar(0x75C5)));
    // The first character takes two UTF-16 units, so size() reports 6 for these five characters.
    // The width check has to count code points for the name of this case to hold.
    QTest::newRow("character beyond the basic plane counts once")
        << nmain << diseaseLine({{u"ICD102013H"_s, u"𠀋ABCD"_s}}) << u"ICD102013H"_s << QVariant(u"𠀋ABCD"_s);

    QTest::newRow("K code") << kcode << u"\"K000 1\",\"創傷処理 筋肉、臓器に達するもの（長径５センチメートル未満）\""_s
                            << u"KCODE"_s << QVariant(u"K000 1"_s);
    QTest::newRow("name with comma") << kcode << u"\"K046 1\",\"骨折観血的手術 肩甲骨、上腕、大腿\""_s << u"SNM"_s
                                     << QVariant(u"骨折観血的手術 肩甲骨、上腕、大腿"_s);
    QTest::newRow("empty KCODE kept") << kcode << u"\"\",\"名称\""_s << u"KCODE"_s << QVariant(QString(u""_s));
    // The splitter alone would drop the field after the last comma; the conversion must still see
    // two fields here and give the second as null.
    QTest::newRow("trailing comma gives a null name") << kcode << u"\"K672\","_s << u"SNM"_s << nullText();
    QTest::newRow("blank name is null") << kcode << u"\"K672\",\"  \""_s << u"SNM"_s << nullText();
}

void TestSetupSplit::convertColumn()
{
    QFETCH(QString, table);
    QFETCH(QString, line);
    QFETCH(QString, column);
    QFETCH(QVariant, expected);

    const MasterTable& master = tableNamed(table);
    const MasterRow row = convertMasterLine(master, line, 1);
    // Checked before the values are touched, because a failed row carries an empty list and at()
    // would then index past its end.
    QVERIFY2(row.ok(), qPrintable(row.error));
    QCOMPARE(row.values.size(), master.columns.size());
    compareValue(row.values.at(columnIndex(master, column)), expected);
}

void TestSetupSplit::convertFullDiseaseRow()
{
    // The first row of the disease master as the product ships it.
    const QString line = u"\"0\",\"20100524\",\"１１β－水酸化酵素欠損症\",\"１１ベータ－スイサンカコウソケッソンショウ\","
                         u"\"1\",\"QJ83\",\"E250\",\"\",\"\",\"\",\"8848176\",\"１１β－水酸化酵素欠損症\",\"1\",\"315\","
                         u"\"20150101\",\"\",\"00\",\"0\",\"\",\"\""_s;
    // Expected values in column order. Positions 0 and 13 are integers and the rest text; the
    // empty fields at 7, 8, 9, 15, 18 and 19 come out null.
    const QVariantList expected = {
        0,
        u"20100524"_s,
        u"１１β－水酸化酵素欠損症"_s,
        u"１１ベータ－スイサンカコウソケッソンショウ"_s,
        u"1"_s,
        u"QJ83"_s,
        u"E250"_s,
        nullText(),
        nullText(),
        nullText(),
        u"8848176"_s,
        u"１１β－水酸化酵素欠損症"_s,
        u"1"_s,
        315,
        u"20150101"_s,
        nullText(),
        u"00"_s,
        u"0"_s,
        nullText(),
        nullText(),
    };
    const MasterRow row = convertMasterLine(diseaseMaster(), line, 1);
    QVERIFY2(row.ok(), qPrintable(row.error));
    // Comparing the sizes first keeps both at() calls in the loop within range.
    QCOMPARE(row.values.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        compareValue(row.values.at(i), expected.at(i));
}

// Pins the exact messages, including line number, column and offending value. The line numbers
// differ from row to row, so a message that ignored the argument would not match.
void TestSetupSplit::convertErrors_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<QString>("error");

    const QString nmain = QStringLiteral("M_NMAIN");
    const QString kcode = QStringLiteral("M_KCODE");

    QTest::newRow("letters in an integer") << nmain << diseaseLine({{u"RNO"_s, u"x1"_s}}) << 7
                                           << u"line 7, column RNO: \"x1\" is not an integer"_s;
    QTest::newRow("decimal in an integer") << nmain << diseaseLine({{u"UPDKBN"_s, u"1.5"_s}}) << 2
                                           << u"line 2, column UPDKBN: \"1.5\" is not an integer"_s;
    // The value is quoted after trimming, so a field holding one blank is reported as "".
    QTest::newRow("empty integer") << nmain << diseaseLine({{u"UPDKBN"_s, u" "_s}}) << 3
                                   << u"line 3, column UPDKBN: \"\" is not an integer"_s;
    QTest::newRow("full-width digits") << nmain << diseaseLine({{u"RNO"_s, u"１"_s}}) << 4
                                       << u"line 4, column RNO: \"１\" is not an integer"_s;
    // 2147483648 is one more than the largest 32-bit signed integer, 2147483647.
    QTest::newRow("integer out of range") << nmain << diseaseLine({{u"RNO"_s, u"2147483648"_s}}) << 5
                                          << u"line 5, column RNO: \"2147483648\" is not an integer"_s;
    QTest::newRow("name too long") << nmain << diseaseLine({{u"BYONM"_s, QString(31, QChar(0x75C5))}}) << 6
                                   << u"line 6, column BYONM: \"%1\" is longer than 30 characters"_s.arg(
                                          QString(31, QChar(0x75C5)));
    QTest::newRow("BKNO too long") << nmain << diseaseLine({{u"BKNO"_s, u"200735421"_s}}) << 8
                                   << u"line 8, column BKNO: \"200735421\" is longer than 8 characters"_s;
    // The last three characters are a comma and the two quotes of the empty last field, so
    // removing them leaves 19 fields.
    QTest::newRow("one field short") << nmain << diseaseLine().chopped(3) << 9 << u"line 9: 19 fields, 20 expected"_s;
    // The splitter gives no fields for an empty line, yet the message says one: a sentinel after
    // it turns the line into an empty field plus the sentinel, and the sentinel is not counted.
    QTest::newRow("empty line") << nmain << QString() << 10 << u"line 10: 1 fields, 20 expected"_s;
    QTest::newRow("K code alone") << kcode << u"\"K672\""_s << 11 << u"line 11: 1 fields, 2 expected"_s;
    // The open quote takes in the sentinel, so the split gives two pieces, K672 and the rest.
    // Leaving out the last piece, where the sentinel should be, makes one field and exposes the
    // broken line.
    QTest::newRow("unclosed quote swallows the sentinel")
        << kcode << u"\"K672\",\"胆嚢"_s << 12 << u"line 12: 1 fields, 2 expected"_s;
    // The code has 13 characters, counting its two blanks, against a limit of 12.
    QTest::newRow("K code too long") << kcode << u"\"K000-2 1 2345\",\"x\""_s << 13
                                     << u"line 13, column KCODE: \"K000-2 1 2345\" is longer than 12 characters"_s;
    QTest::newRow("a field too many") << kcode << u"\"K672\",\"胆嚢摘出術\",\"x\""_s << 14 << u"line 14: 3 fields, 2 expected"_s;
    QTest::newRow("a field too many after a trailing comma")
        << nmain << diseaseLine() + u","_s << 15 << u"line 15: 21 fields, 20 expected"_s;
    // The value exceeds the 150 allowed characters, and the message quotes its first 40 followed
    // by an ellipsis, which keeps errors readable.
    QTest::newRow("over-long value cut in the message")
        << nmain << diseaseLine({{u"YOBI2"_s, QString(200, u'x')}}) << 16
        << u"line 16, column YOBI2: \"%1…\" is longer than 150 characters"_s.arg(QString(40, u'x'));
    // The emoji occupies UTF-16 units 40 and 41. A plain cut after 40 units would leave half a
    // surrogate pair in the message, so the cut falls back to 39 digits.
    QTest::newRow("cut between the halves of a pair")
        << nmain << diseaseLine({{u"RNO"_s, QString(39, u'1') + u"😀"_s + u"1"_s}}) << 17
        << u"line 17, column RNO: \"%1…\" is not an integer"_s.arg(QString(39, u'1'));
}

void TestSetupSplit::convertErrors()
{
    QFETCH(QString, table);
    QFETCH(QString, line);
    QFETCH(int, lineNumber);
    QFETCH(QString, error);

    const MasterRow row = convertMasterLine(tableNamed(table), line, lineNumber);
    QVERIFY(!row.ok());
    QCOMPARE(row.error, error);
    // A failed line must not hand over the columns converted before the error.
    QVERIFY(row.values.isEmpty());
}

// CR LF, a lone LF and a lone CR each end a line. A break at the end of the text does not start
// another, empty line.
void TestSetupSplit::decodeLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("CR LF with final break") << QByteArray("\"a\"\r\n\"b\"\r\n") << QStringList{u"\"a\""_s, u"\"b\""_s};
    QTest::newRow("no final break") << QByteArray("\"a\"\r\n\"b\"") << QStringList{u"\"a\""_s, u"\"b\""_s};
    QTest::newRow("LF and CR") << QByteArray("a\nb\rc") << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // CR LF has to count as one break: two pairs in a row give one empty line, where counting CR
    // and LF separately would give three.
    QTest::newRow("empty line kept") << QByteArray("a\r\n\r\nb\r\n") << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBF\"肺炎\"\r\n") << QStringList{u"\"肺炎\""_s};
    QTest::newRow("empty text") << QByteArray() << QStringList{};
}

void TestSetupSplit::decodeLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);

    const DecodedText text = decodeMasterText(bytes);
    QVERIFY2(text.ok(), qPrintable(text.error));
    QCOMPARE(text.lines, lines);
}

void TestSetupSplit::decodeRejectsInvalidBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The encoding travels as an int and is cast back in the test. QFETCH needs the same type as
    // the column, so change both together.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("error");

    QTest::newRow("broken UTF-8") << QByteArray("\"a\"\r\n\"\xE8\x82\"\r\n") << int(TextEncoding::Utf8)
                                  << u"line 2: not valid UTF-8"_s;
    // 94 is a continuation byte in UTF-8 and cannot begin a character.
    QTest::newRow("Shift-JIS read as UTF-8")
        << QByteArray("\"\x94\x78\x89\x8A\"\r\n") << int(TextEncoding::Utf8) << u"line 1: not valid UTF-8"_s;
    // 94 is a lead byte in code page 932, and the quote after it is outside the range of trail
    // bytes.
    QTest::newRow("lone lead byte in code page 932")
        << QByteArray("a\r\nb\r\n\"\x94\"\r\n") << int(TextEncoding::ShiftJis) << u"line 3: not valid code page 932"_s;
}

void TestSetupSplit::decodeRejectsInvalidBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QString, error);

    const DecodedText text = decodeMasterText(bytes, TextEncoding(encoding));
    QCOMPARE(text.error, error);
    // Valid lines ahead of the bad one are withheld too, so a caller cannot take a partial text
    // for a whole one.
    QVERIFY(text.lines.isEmpty());
}

void TestSetupSplit::encodeUtf8WritesCrLfWithoutBom()
{
    const EncodedText text = encodeMasterText({u"\"K672\",\"胆嚢摘出術\""_s, u"\"K718 1\",\"x\""_s});
    QVERIFY2(text.ok(), qPrintable(text.error));
    // Comparing all bytes also proves that no byte-order mark is written and that the last line
    // gets its own CR LF.
    QCOMPARE(text.bytes,
        QByteArray("\"K672\",\"\xE8\x83\x86\xE5\x9A\xA2\xE6\x91\x98\xE5\x87\xBA\xE8\xA1\x93\"\r\n"
                   "\"K718 1\",\"x\"\r\n"));
}

void TestSetupSplit::encodeShiftJisRoundTrip()
{
    // The closing ～ is U+FF5E, the character code page 932 decodes 81 60 to. The wave dash U+301C
    // encodes to the same bytes but would come back as U+FF5E, so it could not be used in a round
    // trip.
    const QStringList lines = {u"\"0\",\"20073542\",\"肺炎\",\"ハイエン\""_s,
        u"\"K000 1\",\"創傷処理 筋肉、臓器に達するもの（長径５センチメートル未満）～\""_s};
    const EncodedText encoded = encodeMasterText(lines, TextEncoding::ShiftJis);
    QVERIFY2(encoded.ok(), qPrintable(encoded.error));
    // A round trip alone would pass if encoder and decoder shared the same mistake, so the bytes
    // of one known word are checked as well.
    QVERIFY(encoded.bytes.startsWith(QByteArray("\"0\",\"20073542\",\"\x94\x78\x89\x8A\"")));
    QVERIFY(encoded.bytes.endsWith("\r\n"));

    const DecodedText decoded = decodeMasterText(encoded.bytes, TextEncoding::ShiftJis);
    QVERIFY2(decoded.ok(), qPrintable(decoded.error));
    QCOMPARE(decoded.lines, lines);
}

// These characters have no place of their own in Microsoft's table, which gives their byte pairs
// to look-alikes such as U+FF0D for 81 7C. They are accepted when writing, and reading the bytes
// back gives the look-alike.
void TestSetupSplit::encodeShiftJisMapsWindowsCharacters_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("wave dash") << QString(QChar(0x301C)) << QByteArray("\x81\x60");
    QTest::newRow("minus sign") << QString(QChar(0x2212)) << QByteArray("\x81\x7C");
    QTest::newRow("double vertical line") << QString(QChar(0x2016)) << QByteArray("\x81\x61");
    QTest::newRow("em dash") << QString(QChar(0x2014)) << QByteArray("\x81\x5C");
    QTest::newRow("cent sign") << QString(QChar(0x00A2)) << QByteArray("\x81\x91");
    QTest::newRow("pound sign") << QString(QChar(0x00A3)) << QByteArray("\x81\x92");
    QTest::newRow("not sign") << QString(QChar(0x00AC)) << QByteArray("\x81\xCA");
}

void TestSetupSplit::encodeShiftJisMapsWindowsCharacters()
{
    QFETCH(QString, character);
    QFETCH(QByteArray, bytes);

    const EncodedText text = encodeMasterText({character}, TextEncoding::ShiftJis);
    QVERIFY2(text.ok(), qPrintable(text.error));
    QCOMPARE(text.bytes, bytes + "\r\n");
}

void TestSetupSplit::encodeErrors_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("error");

    // The emoji is two UTF-16 units, and the message must show the whole code point, U+1F600, not
    // one of its surrogates.
    QTest::newRow("character outside code page 932")
        << QStringList{u"\"a\""_s, u"\"肺炎😀\""_s} << int(TextEncoding::ShiftJis) << u"line 2: cannot encode \"😀\" (U+1F600)"_s;
    QTest::newRow("Latin letter outside code page 932")
        << QStringList{u"\"Ménière\""_s} << int(TextEncoding::ShiftJis) << u"line 1: cannot encode \"é\" (U+00E9)"_s;
    // Such a string would be read back as two lines, and the line numbers after it would shift, so
    // it is refused even in UTF-8.
    QTest::newRow("line break inside a line")
        << QStringList{u"\"a\"\r\n\"b\""_s} << int(TextEncoding::Utf8) << u"line 1: contains a line break"_s;
    // Half a surrogate pair has no valid UTF-8 form and nothing printable to quote, hence the
    // shorter message.
    QTest::newRow("lone surrogate") << QStringList{QString(QChar(0xD800))} << int(TextEncoding::Utf8)
                                    << u"line 1: cannot be encoded"_s;
}

void TestSetupSplit::encodeErrors()
{
    QFETCH(QStringList, lines);
    QFETCH(int, encoding);
    QFETCH(QString, error);

    const EncodedText text = encodeMasterText(lines, TextEncoding(encoding));
    QCOMPARE(text.error, error);
    QVERIFY(text.bytes.isEmpty());
}

void TestSetupSplit::starterFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("keyPattern");

    QTest::newRow("disease names") << sourceFile(u"setup/data/M_NMAIN.csv"_s) << u"M_NMAIN"_s << u"^[0-9]{8}$"_s;
    // Three digits after the K, then an optional hyphen part and an optional part after one blank:
    // K000, K000 1 and K000-2 1 match, K0001 does not.
    QTest::newRow("operation codes") << sourceFile(u"setup/data/M_KCODE.csv"_s) << u"M_KCODE"_s
                                     << u"^K[0-9]{3}(-[0-9]+)?( [0-9]+)?$"_s;
}

void TestSetupSplit::starterFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, table);
    QFETCH(QString, keyPattern);

    QFile file(path);
    // Opened without QIODevice::Text, which would translate line ends on reading and defeat the CR
    // LF checks below.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    // Equal counts mean that no LF or CR stands alone. For example, a CR LF b LF has one pair but
    // two LFs and fails.
    QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
    QCOMPARE(bytes.count("\r\n"), bytes.count('\r'));

    const DecodedText text = decodeMasterText(bytes);
    QVERIFY2(text.ok(), qPrintable(text.error));
    QVERIFY(!text.lines.isEmpty());

    // The texts must also survive being written as code page 932 resources.
    const EncodedText shiftJis = encodeMasterText(text.lines, TextEncoding::ShiftJis);
    QVERIFY2(shiftJis.ok(), qPrintable(shiftJis.error));

    const MasterTable& master = tableNamed(table);
    const QRegularExpression keyForm(keyPattern);
    // The tables are told apart by address, which works because tableNamed() returns a reference
    // to the very object procedureMaster() returns.
    const qsizetype keyColumn = columnIndex(master, &master == &procedureMaster() ? u"KCODE"_s : u"BKNO"_s);
    QSet<QString> keys;
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        const QString& line = text.lines.at(i);
        const QString where = QStringLiteral("line %1: %2").arg(i + 1).arg(line);

        // Every field quoted, separated by single commas, nothing else.
        QStringList fields = MasterCsv::splitMasterLine(line);
        // Split without a sentinel, which is enough here: a quoted empty last field still counts,
        // while a line ending in a comma comes out one field short and fails.
        QVERIFY2(fields.size() == master.columns.size(), qPrintable(where));
        for (QString& field : fields)
            field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
        // The splitter forgives bare fields and stray control characters, so the line is rebuilt
        // strictly and compared. The line a,"b" splits well but is rebuilt as "a","b" and fails.
        QVERIFY2(fields.join(u',') == line, qPrintable(where));

        const MasterRow row = convertMasterLine(master, line, int(i + 1));
        QVERIFY2(row.ok(), qPrintable(row.error));
        const QString key = row.values.at(keyColumn).toString();
        QVERIFY2(keyForm.match(key).hasMatch(), qPrintable(where));
        // Keys must be unique within a file. They are compared after conversion, so codes
        // differing only in surrounding blanks would count as duplicates.
        QVERIFY2(!keys.contains(key), qPrintable(where));
        keys.insert(key);
    }
}

void TestSetupSplit::starterDiseasesMatchReference()
{
    QFile reference(referenceDiseaseMaster());
    // A missing reference skips the test, while one that exists but cannot be opened or decoded
    // fails it.
    if (!reference.exists())
        QSKIP("the reference disease master is not available");
    QVERIFY(reference.open(QIODevice::ReadOnly));
    const DecodedText referenceText = decodeMasterText(reference.readAll());
    QVERIFY2(referenceText.ok(), qPrintable(referenceText.error));

    struct Entry {
        QString name;
        QString icd;
    };
    QHash<QString, Entry> byNumber;
    for (const QString& line : referenceText.lines) {
        // The sentinel keeps an empty last field from being dropped by the splitter. These fields
        // stay raw: they are neither trimmed nor checked against the column widths.
        const QStringList fields = MasterCsv::splitMasterLine(line + LineSentinel);
        QVERIFY2(fields.size() > 6, qPrintable(line));
        // Keyed by disease number. If a number occurs twice in the reference, the later row
        // replaces the earlier one.
        byNumber.insert(fields.at(1), {fields.at(2), fields.at(6)});
    }

    QFile starter(sourceFile(u"setup/data/M_NMAIN.csv"_s));
    QVERIFY(starter.open(QIODevice::ReadOnly));
    const DecodedText starterText = decodeMasterText(starter.readAll());
    QVERIFY2(starterText.ok(), qPrintable(starterText.error));
    QVERIFY(!starterText.lines.isEmpty());

    const qsizetype bkno = columnIndex(diseaseMaster(), u"BKNO"_s);
    const qsizetype byonm = columnIndex(diseaseMaster(), u"BYONM"_s);
    const qsizetype icd = columnIndex(diseaseMaster(), u"ICD102013"_s);
    for (qsizetype i = 0; i < starterText.lines.size(); ++i) {
        const MasterRow row = convertMasterLine(diseaseMaster(), starterText.lines.at(i), int(i + 1));
        QVERIFY2(row.ok(), qPrintable(row.error));
        const QString number = row.values.at(bkno).toString();
        const QString where = QStringLiteral("line %1: %2").arg(i + 1).arg(starterText.lines.at(i));
        // Must come before the lookup below, since operator[] on a non-const QHash would insert an
        // empty entry for an unknown number.
        QVERIFY2(byNumber.contains(number), qPrintable(where));
        const Entry& entry = byNumber[number];
        QVERIFY2(row.values.at(byonm).toString() == entry.name, qPrintable(where + u" / "_s + entry.name));
        // A null ICD value turns into an empty string here and so matches an empty field in the
        // reference.
        QVERIFY2(row.values.at(icd).toString() == entry.icd, qPrintable(where + u" / "_s + entry.icd));
    }
}

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include has to
// follow the class, because Q_OBJECT is used in a .cpp file and the generated code needs the full
// definition.
QTEST_GUILESS_MAIN(TestSetupSplit)
#include "test_setup_split.moc"
