/*
 * Turns the master texts from bytes into typed column values, and lines back into bytes. Reading
 * goes in two steps: the bytes are cut into lines and decoded, then each line is split, trimmed
 * and checked against a table definition, which gives one row of values. Writing takes finished
 * lines and encodes them one by one. Failures come back as text in the result, and what had been
 * gathered until then is dropped, so a caller never finds half a row or half a text beside an
 * error. The table definitions are the only lasting state and are constant.
 */
#include "MasterCsv.h"
#include "Cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace MasterCsv {

namespace {

// Code 0 is treated like the other control characters: a text that carries one
// must not make the splitter stop short or spin on an empty field.
bool isControl(QChar c) { return c.unicode() < 32; }

// The space belongs here but not in isControl: the splitter must keep blanks inside a bare field,
// and only trimming takes them off its ends.
bool isBlank(QChar c) { return c.unicode() <= 32; }

qsizetype characterCount(const QString& text)
{
    // A character outside the basic plane takes two QChars. Leaving out its low half counts it
    // once, as the column width does: "𠮷" has size 2 and counts 1.
    qsizetype count = text.size();
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            --count;
    }
    return count;
}

// A null that still carries the string type, unlike a default QVariant, which has no type at all.
QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }

QString lineError(int lineNumber, const QString& message) { return QStringLiteral("line %1: %2").arg(lineNumber).arg(message); }

QString columnError(int lineNumber, const MasterColumn& column, const QString& message)
{
    // Name and message go in with one call, so a "%1" inside a quoted field value is not taken for
    // a placeholder.
    return QStringLiteral("line %1, column %2: %3").arg(lineNumber).arg(column.name, message);
}

QList<QByteArray> splitByteLines(const QByteArray& bytes)
{
    // CR and LF bytes never occur inside a multi-byte character of UTF-8 or
    // code page 932, so the lines can be cut before decoding, which lets an
    // undecodable byte be reported with its line.
    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const char c = bytes.at(i);
        if (c == '\r' || c == '\n') {
            lines.append(bytes.mid(start, i - start));
            // CR LF is one break. In "a\r\nb" the CR at 1 closes "a", i moves on to the LF at 2,
            // and the next line starts at 3.
            if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Only bytes after the last break make another line: "a\n" gives one line, "a\n\nb" three with
    // an empty one in the middle, and empty input none.
    if (start < n)
        lines.append(bytes.mid(start));
    return lines;
}

QStringConverter::Encoding utf8() { return QStringConverter::Utf8; }

const char* codePage932() { return "CP932"; }

QString describeCharacter(QStringView text)
{
    // Going through UCS-4 joins a surrogate pair into its one code point, so the message shows
    // U+20BB7 and not half of it. Short codes are padded to four digits: A2 becomes 00A2.
    const QList<uint> ucs4 = text.toUcs4();
    const uint code = ucs4.isEmpty() ? 0 : ucs4.first();
    return QStringLiteral("\"%1\" (U+%2)").arg(text.toString(), QString::number(code, 16).toUpper().rightJustified(4, u'0'));
}

} // namespace

QStringList splitMasterLine(QStringView line)
{
    QStringList fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    const auto skipControls = [&] {
        while (i < n && isControl(line[i]))
            ++i;
    };

    skipControls();
    // Each round adds one field and then passes at most one comma. An empty field still moves on,
    // because its comma is consumed below: "a,,b" gives "a", "" and "b". After a final comma the
    // loop ends without another field, which is why callers append the sentinel.
    while (i < n) {
        QString field;
        if (line[i] == u'"') {
            ++i;
            while (i < n) {
                if (line[i] == u'"') {
                    // Inside quotes a doubled quote is text and a single one closes the field:
                    // "a""b" in quotes reads a"b. A field that is never closed runs to the end of
                    // the line and takes the commas there with it.
                    if (i + 1 < n && line[i + 1] == u'"') {
                        field.append(u'"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(line[i]);
                ++i;
            }
        } else {
            const qsizetype start = i;
            while (i < n && line[i] != u',' && !isControl(line[i]))
                ++i;
            field = line.mid(start, i - start).toString();
        }
        fields.append(field);

        skipControls();
        if (i < n && line[i] == u',') {
            ++i;
            skipControls();
        }
    }
    return fields;
}

QString trimBlanks(QStringView field)
{
    qsizetype begin = 0;
    qsizetype end = field.size();
    while (begin < end && isBlank(field[begin]))
        ++begin;
    while (end > begin && isBlank(field[end - 1]))
        --end;
    return field.mid(begin, end - begin).toString();
}

const MasterTable& diseaseMaster()
{
    using K = ColumnKind;
    // The columns stand in the order of the fields in the text, since values are matched by
    // position alone. A width of 0 is never compared, because integer columns are finished before
    // the length check.
    static const MasterTable table{
        QStringLiteral("M_NMAIN"),
        {
            {QStringLiteral("UPDKBN"), K::Integer, 0},
            {QStringLiteral("BKNO"), K::KeptText, 8},
            {QStringLiteral("BYONM"), K::NullableText, 30},
            {QStringLiteral("BYOKANA"), K::NullableText, 50},
            {QStringLiteral("STKBN"), K::NullableText, 1},
            {QStringLiteral("BCHGCD"), K::NullableText, 4},
            {QStringLiteral("ICD102013"), K::NullableText, 5},
            {QStringLiteral("ICD102013H"), K::NullableText, 5},
            {QStringLiteral("YOBI1"), K::NullableText, 3},
            {QStringLiteral("YOBI2"), K::NullableText, 150},
            {QStringLiteral("RDCD"), K::KeptText, 33},
            {QStringLiteral("SBYORNM"), K::NullableText, 20},
            {QStringLiteral("SBUNYA"), K::NullableText, 1},
            {QStringLiteral("RNO"), K::Integer, 0},
            {QStringLiteral("UPDDTE"), K::NullableText, 8},
            {QStringLiteral("MVBKNO"), K::NullableText, 8},
            {QStringLiteral("NOTONEKBN"), K::NullableText, 2},
            {QStringLiteral("NOTHSKBN"), K::NullableText, 1},
            {QStringLiteral("YOBI3"), K::NullableText, 5},
            {QStringLiteral("YOBI4"), K::NullableText, 5},
        },
    };
    return table;
}

const MasterTable& procedureMaster()
{
    static const MasterTable table{
        QStringLiteral("M_KCODE"),
        {
            {QStringLiteral("KCODE"), ColumnKind::KeptText, 12},
            {QStringLiteral("SNM"), ColumnKind::NullableText, 128},
        },
    };
    return table;
}

MasterRow convertMasterLine(const MasterTable& table, QStringView line, int lineNumber)
{
    MasterRow row;
    // For the two-column table "K1," becomes "K1,,999" and splits into "K1", "" and "999", so the
    // empty last field is seen. An empty line gives one empty field plus the sentinel and is
    // refused below.
    const QStringList fields = splitMasterLine(line.toString() + LineSentinel);
    const qsizetype columnCount = table.columns.size();

    // Exactly the sentinel must be left over: a line one field short would
    // otherwise store "999" in its last column, and a field too many would be
    // dropped without a word.
    if (fields.size() != columnCount + 1) {
        // The sentinel is taken off the count, so the message speaks of the fields of the line
        // itself.
        row.error = lineError(lineNumber, QStringLiteral("%1 fields, %2 expected").arg(fields.size() - 1).arg(columnCount));
        return row;
    }

    row.values.reserve(columnCount);
    for (qsizetype i = 0; i < columnCount; ++i) {
        const MasterColumn& column = table.columns.at(i);
        const QString value = trimBlanks(fields.at(i));

        if (column.kind == ColumnKind::Integer) {
            bool ok = false;
            // An empty field and a number beyond the range of int fail here too, so an integer
            // column never receives null.
            const int number = value.toInt(&ok, 10);
            if (!ok) {
                row.error = columnError(lineNumber, column,
                    QStringLiteral("\"%1\" is not an integer").arg(cutForMessage(value, kMessageValueLength)));
                row.values.clear();
                return row;
            }
            row.values.append(number);
            continue;
        }

        // The length is measured after trimming, so blanks around a value do not count. A longer
        // value is refused, not cut.
        if (characterCount(value) > column.width) {
            row.error = columnError(lineNumber, column,
                QStringLiteral("\"%1\" is longer than %2 characters")
                    .arg(cutForMessage(value, kMessageValueLength))
                    .arg(column.width));
            row.values.clear();
            return row;
        }
        if (column.kind == ColumnKind::NullableText && value.isEmpty())
            row.values.append(nullText());
        else
            row.values.append(value);
    }
    return row;
}

QString cutForMessage(QStringView text, qsizetype maxCharacters)
{
    if (text.size() <= maxCharacters)
        return text.toString();
    qsizetype end = maxCharacters;
    // If the last unit kept is the first half of a pair, it goes too. The limit counts UTF-16
    // units, and the ellipsis is added on top of it.
    if (end > 0 && text[end - 1].isHighSurrogate())
        --end;
    return text.left(end).toString() + QChar(0x2026);
}

DecodedText decodeMasterText(const QByteArray& bytes, TextEncoding encoding)
{
    DecodedText text;
    QByteArray body = bytes;
    // The mark is removed before the cut, so a text holding nothing else has no lines.
    if (encoding == TextEncoding::Utf8 && body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);

    const QList<QByteArray> byteLines = splitByteLines(body);
    text.lines.reserve(byteLines.size());
    for (qsizetype i = 0; i < byteLines.size(); ++i) {
        // Each line gets its own decoder, so an error in one cannot spill into the next. Stateless
        // makes a character broken off at the end of a line an error instead of a state kept for
        // more bytes.
        QStringDecoder decoder = encoding == TextEncoding::Utf8
            ? QStringDecoder(utf8(), QStringConverter::Flag::Stateless)
            : QStringDecoder(codePage932(), QStringConverter::Flag::Stateless);
        // A converter asked for by name may be missing from the Qt build; it is then invalid and
        // must not be used.
        if (!decoder.isValid()) {
            text.error = QStringLiteral("code page 932 is not available");
            text.lines.clear();
            return text;
        }
        QString line = decoder.decode(byteLines.at(i));
        if (decoder.hasError()) {
            text.error = lineError(int(i + 1),
                encoding == TextEncoding::Utf8 ? QStringLiteral("not valid UTF-8") : QStringLiteral("not valid code page 932"));
            text.lines.clear();
            return text;
        }
        text.lines.append(line);
    }
    return text;
}

EncodedText encodeMasterText(const QStringList& lines, TextEncoding encoding)
{
    EncodedText text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        const int lineNumber = int(i + 1);
        // A break inside a line would come back as two lines when the text is read again, even
        // within quotes.
        if (line.contains(u'\r') || line.contains(u'\n')) {
            text.error = lineError(lineNumber, QStringLiteral("contains a line break"));
            text.bytes.clear();
            return text;
        }

        QStringEncoder encoder = encoding == TextEncoding::Utf8
            ? QStringEncoder(utf8(), QStringConverter::Flag::Stateless)
            : QStringEncoder(codePage932(), QStringConverter::Flag::Stateless);
        if (!encoder.isValid()) {
            text.error = QStringLiteral("code page 932 is not available");
            text.bytes.clear();
            return text;
        }
        // The mapping has to come before the encoder, which would otherwise report these
        // characters as errors. UTF-8 can hold them and leaves them as they are.
        if (encoding == TextEncoding::ShiftJis)
            line = Cp932::MapJisStyle(line);
        const QByteArray encoded = encoder.encode(line);
        if (encoder.hasError()) {
            // The encoder only tells that something failed. The line is therefore encoded a second
            // time with Cp932::Encode, just for its list of failed characters; the bytes of that
            // call are dropped.
            QStringList culprits;
            if (encoding == TextEncoding::ShiftJis)
                Cp932::Encode(line, &culprits);
            text.error = lineError(lineNumber,
                culprits.isEmpty() ? QStringLiteral("cannot be encoded")
                                   : QStringLiteral("cannot encode %1").arg(describeCharacter(culprits.first())));
            text.bytes.clear();
            return text;
        }
        text.bytes.append(encoded);
        text.bytes.append("\r\n");
    }
    return text;
}

} // namespace MasterCsv
