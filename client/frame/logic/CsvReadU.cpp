#include "CsvReadU.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

namespace {
bool isControl(QChar c)
{
    return c.unicode() < 0x20;
}

// The encoding the file's first bytes name, and how many bytes they take.
QStringConverter::Encoding encodingOf(const QByteArray& bytes, int* bomSize)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *bomSize = 3;
        return QStringConverter::Utf8;
    }
    if (bytes.startsWith("\xFF\xFE")) {
        *bomSize = 2;
        return QStringConverter::Utf16LE;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        *bomSize = 2;
        return QStringConverter::Utf16BE;
    }
    *bomSize = 0;
    // Without a mark: bytes above 0x7F that all form valid UTF-8 sequences
    // are UTF-8 (Japanese text in code page 932 practically never is);
    // anything else is code page 932, or refused when it is not that either.
    if (std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        // The decoder works only when its result is taken.
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError() && !text.isEmpty())
            return QStringConverter::Utf8;
    }
    return QStringConverter::System; // stands for code page 932 here
}

QStringDecoder decoderFor(QStringConverter::Encoding e)
{
    if (e == QStringConverter::System)
        return QStringDecoder("CP932", QStringConverter::Flag::Stateless);
    return QStringDecoder(e, QStringConverter::Flag::Stateless);
}

// The number of the first line whose bytes do not decode; 0 when the bytes
// cannot be split into lines without decoding them (UTF-16).
int firstBadLine(const QByteArray& bytes, QStringConverter::Encoding e)
{
    if (e == QStringConverter::Utf16LE || e == QStringConverter::Utf16BE)
        return 0;
    // A line feed byte is never part of a longer character in UTF-8 or code
    // page 932, so the bytes can be cut there.
    int line = 0;
    for (const QByteArray& part : bytes.split('\n')) {
        ++line;
        QStringDecoder dec = decoderFor(e);
        const QString text = dec.decode(part);
        if (dec.hasError() || text.contains(QChar(0)))
            return line;
    }
    return 0;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}
}

bool ReadCsvLines(const QString& path, QStringList* lines, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("CSVファイルを読み込めません。\r\n") + f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *error = QStringLiteral("CSVファイルを読み込めません。\r\n") + f.errorString();
        return false;
    }
    int bom = 0;
    const QStringConverter::Encoding e = encodingOf(bytes, &bom);
    QStringDecoder dec = decoderFor(e);
    const QString text = dec.decode(QByteArrayView(bytes).sliced(bom));
    // A NUL is no character of a text file: the file is binary or UTF-16
    // without its mark.
    if (dec.hasError() || text.contains(QChar(0))) {
        const int line = firstBadLine(bytes.mid(bom), e);
        *error = QStringLiteral("CSVファイルに文字として読めないデータがあります。");
        if (line > 0)
            *error += QStringLiteral("（%1行目）").arg(line);
        return false;
    }
    *lines = splitLines(text);
    return true;
}

QStringList SplitCsvLine(QStringView line)
{
    QStringList fields;
    // Files of a dozen or so columns are the rule: no growing field by field.
    fields.reserve(16);
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto skipControls = [&] {
        while (i < n && isControl(line.at(i)))
            ++i;
    };
    skipControls();
    for (;;) {
        QString field;
        if (i < n && line.at(i) == QLatin1Char('"')) {
            ++i;
            // The text between quotes is taken a run at a time.
            for (;;) {
                const qsizetype quote = line.indexOf(QLatin1Char('"'), i);
                if (quote < 0) {
                    field += line.sliced(i);
                    i = n;
                    break;
                }
                field += line.sliced(i, quote - i);
                i = quote + 1;
                if (i < n && line.at(i) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    break;
                }
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isControl(line.at(i)) && line.at(i) != QLatin1Char(','))
                ++i;
            field = line.mid(start, i - start).toString();
        }
        fields << field;
        skipControls();
        if (i >= n)
            break;
        if (line.at(i) == QLatin1Char(',')) {
            ++i;
            skipControls();
        }
        // Otherwise the next field follows without a comma (after a closing
        // quote or a control character), as it always did.
    }
    return fields;
}
