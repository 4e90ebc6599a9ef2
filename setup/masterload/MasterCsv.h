#pragma once

// The master texts carried inside KoruSetup (disease names and operation
// codes): how a line is split into fields, how each field becomes the value
// of its column, and how the text itself is encoded. No database access here;
// the setup window binds the values this produces.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace MasterCsv {

// Appended to every line before it is split, so that a line ending in a comma
// still yields its last, empty field. The sentinel becomes one extra field
// that is never read.
inline constexpr QLatin1String LineSentinel(",999");

// Splits one master line into fields: double-quoted fields (two double quotes
// stand for one, commas and control characters inside are kept) or bare
// fields (up to the next comma or control character, blanks included).
// Control characters around fields and after a separating comma are skipped.
QStringList splitMasterLine(QStringView line);

// Trims the blanks a field is stored without: spaces and control characters
// at both ends. A full-width space is text and is kept.
QString trimBlanks(QStringView field);

enum class ColumnKind {
    Integer, // must be an integer; anything else is an error
    KeptText, // written as it is, also when empty (key and claims codes)
    NullableText, // written as null when empty after trimming
};

struct MasterColumn {
    QString name;
    ColumnKind kind;
    int width; // characters of character varying(n); 0 for integers
};

struct MasterTable {
    QString name;
    QList<MasterColumn> columns;
};

const MasterTable& diseaseMaster(); // M_NMAIN, 20 columns
const MasterTable& procedureMaster(); // M_KCODE, 2 columns

struct MasterRow {
    QVariantList values; // one per column in column order: int, QString, or a null of the column's type
    QString error; // empty when the line converted; otherwise names the line and the column
    bool ok() const { return error.isEmpty(); }
};

// Converts one line of the master text (lineNumber counts from 1 and is only
// used in the error text): appends the sentinel, splits, trims each field and
// applies the column's rule. Fewer or more fields than columns, a non-integer
// in an integer column, or a text longer than its column are errors; a value
// quoted in the error is cut to kMessageValueLength characters.
inline constexpr int kMessageValueLength = 40;
MasterRow convertMasterLine(const MasterTable& table, QStringView line, int lineNumber);

// A text for a message: at most maxCharacters characters; a longer one is cut,
// never inside a surrogate pair, and ends with "…".
QString cutForMessage(QStringView text, qsizetype maxCharacters);

enum class TextEncoding {
    Utf8, // how the texts are kept in the source tree
    ShiftJis, // code page 932, as Windows resource texts are written
};

struct DecodedText {
    QStringList lines;
    QString error; // empty when every byte decoded
    bool ok() const { return error.isEmpty(); }
};

// Decodes a master text and splits it into lines at CR LF, LF or CR. A line
// break at the end does not start another line; a UTF-8 byte-order mark is
// dropped. Bytes that are not valid in the encoding are an error, never
// replaced silently.
DecodedText decodeMasterText(const QByteArray& bytes, TextEncoding encoding = TextEncoding::Utf8);

struct EncodedText {
    QByteArray bytes;
    QString error; // names the first character that cannot be written
    bool ok() const { return error.isEmpty(); }
};

// Writes lines as a master text: each line followed by CR LF, no byte-order
// mark. For code page 932 the JIS-style characters Windows writes under
// another code point (〜 − ‖ — ¢ £ ¬) are mapped first; a character that still
// has no code page 932 form is an error.
EncodedText encodeMasterText(const QStringList& lines, TextEncoding encoding = TextEncoding::Utf8);

} // namespace MasterCsv
