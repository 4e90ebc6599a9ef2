#include "CsvReadU.h"

#include <algorithm>

namespace {
// The file is read this many bytes at a time.
constexpr qint64 kBlockSize = 4 << 20;

bool isControl(QChar c) { return c.unicode() < 0x20; }

QString unreadable(const QFile& f) { return QStringLiteral("CSVファイルを読み込めません。\r\n") + f.errorString(); }

// The byte-order mark is skipped before decoding; a U+FEFF at the start of
// a later part of the file is a character like any other.
QStringDecoder decoderFor(QStringConverter::Encoding e)
{
    if (e == QStringConverter::System) // stands for code page 932 here
        return QStringDecoder("CP932", QStringConverter::Flag::Stateless);
    return QStringDecoder(e, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
}

bool isUtf16(QStringConverter::Encoding e) { return e == QStringConverter::Utf16LE || e == QStringConverter::Utf16BE; }

// Appends the lines of `text`, which ends after a line break or at the end
// of the file: a break at its very end adds no empty line.
void appendLines(QStringView text, QStringList* lines)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines->append(text.sliced(start, i - start).toString());
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines->append(text.sliced(start).toString());
}

// The next bytes of `f` up to and including the last line feed, with the
// bytes after it kept in `carry` for the next call; everything that is left
// at the end of the file. A line feed byte is never part of a longer
// character in UTF-8 or code page 932, so the bytes can be cut there. Empty
// at the end; false when the file cannot be read.
bool nextLinesOfBytes(QFile& f, QByteArray& carry, QByteArray* part)
{
    part->clear();
    for (;;) {
        const QByteArray block = f.read(kBlockSize);
        if (f.error() != QFileDevice::NoError)
            return false;
        if (block.isEmpty()) {
            part->swap(carry);
            carry.clear();
            return true;
        }
        const qsizetype cut = block.lastIndexOf('\n');
        if (cut < 0) {
            // A line longer than a block: it is read on.
            carry += block;
            continue;
        }
        *part = carry;
        part->append(block.constData(), cut + 1);
        carry = block.sliced(cut + 1);
        return true;
    }
}

// Whether the bytes decode as text without NUL in `e`; the number of the
// first line that does not, counted from 1 within them, in `badLine`.
bool decodes(QByteArrayView bytes, QStringConverter::Encoding e, int* badLine)
{
    QStringDecoder dec = decoderFor(e);
    const QString text = dec.decode(bytes);
    if (!dec.hasError() && !text.contains(QChar(0)))
        return true;
    int line = 0;
    qsizetype from = 0;
    while (from <= bytes.size()) {
        ++line;
        qsizetype to = bytes.indexOf('\n', from);
        if (to < 0)
            to = bytes.size();
        QStringDecoder one = decoderFor(e);
        const QString part = one.decode(bytes.sliced(from, to - from));
        if (one.hasError() || part.contains(QChar(0)))
            break;
        from = to + 1;
    }
    *badLine = line;
    return false;
}

// Reads the file from its current place to the end in `e`: false when some
// bytes are no text (the number of their line in `badLine`, 0 when lines
// cannot be told apart without decoding, in UTF-16), or the file cannot be
// read (`readFailed`). `highBytes` tells whether any byte is above 0x7F.
bool scan(QFile& f, QStringConverter::Encoding e, int* badLine, bool* readFailed, bool* highBytes)
{
    *badLine = 0;
    *readFailed = false;
    *highBytes = false;
    if (isUtf16(e)) {
        QStringDecoder dec(e, QStringConverter::Flag::ConvertInitialBom);
        for (;;) {
            const QByteArray block = f.read(kBlockSize);
            if (f.error() != QFileDevice::NoError) {
                *readFailed = true;
                return false;
            }
            if (block.isEmpty())
                return true;
            const QString text = dec.decode(block);
            if (dec.hasError() || text.contains(QChar(0)))
                return false;
        }
    }
    QByteArray carry, part;
    int linesBefore = 0;
    for (;;) {
        if (!nextLinesOfBytes(f, carry, &part)) {
            *readFailed = true;
            return false;
        }
        if (part.isEmpty())
            return true;
        if (!*highBytes)
            *highBytes = std::any_of(part.cbegin(), part.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        int line = 0;
        if (!decodes(part, e, &line)) {
            *badLine = linesBefore + line;
            return false;
        }
        linesBefore += int(part.count('\n'));
    }
}
}

bool CsvLineReader::Open(const QString& path, QString* error)
{
    m_file.close();
    m_file.setFileName(path);
    m_carry.clear();
    m_pending.clear();
    m_ready.clear();
    m_readyAt = 0;
    m_fileDone = false;
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = unreadable(m_file);
        return false;
    }
    const QByteArray head = m_file.peek(3);
    qint64 bom = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        bom = 3;
        m_encoding = QStringConverter::Utf8;
    } else if (head.startsWith("\xFF\xFE")) {
        bom = 2;
        m_encoding = QStringConverter::Utf16LE;
    } else if (head.startsWith("\xFE\xFF")) {
        bom = 2;
        m_encoding = QStringConverter::Utf16BE;
    } else {
        m_encoding = QStringConverter::Utf8;
    }
    int badLine = 0;
    bool readFailed = false, highBytes = false;
    m_file.seek(bom);
    bool ok = scan(m_file, m_encoding, &badLine, &readFailed, &highBytes);
    // Without a mark: bytes above 0x7F that all form valid UTF-8 sequences
    // are UTF-8 (Japanese text in code page 932 practically never is);
    // anything else is code page 932, or refused when it is not that either.
    if (bom == 0 && !readFailed && (!ok || !highBytes)) {
        m_encoding = QStringConverter::System;
        m_file.seek(0);
        ok = scan(m_file, m_encoding, &badLine, &readFailed, &highBytes);
    }
    if (readFailed) {
        *error = unreadable(m_file);
        return false;
    }
    if (!ok) {
        // A NUL is no character of a text file: the file is binary or
        // UTF-16 without its mark.
        *error = QStringLiteral("CSVファイルに文字として読めないデータがあります。");
        if (badLine > 0)
            *error += QStringLiteral("（%1行目）").arg(badLine);
        return false;
    }
    m_file.seek(bom);
    if (isUtf16(m_encoding))
        m_utf16 = QStringDecoder(m_encoding, QStringConverter::Flag::ConvertInitialBom);
    return true;
}

bool CsvLineReader::ReadBlock(QString* error)
{
    if (!isUtf16(m_encoding)) {
        QByteArray part;
        if (!nextLinesOfBytes(m_file, m_carry, &part)) {
            *error = unreadable(m_file);
            return false;
        }
        if (part.isEmpty()) {
            m_fileDone = true;
            return true;
        }
        QStringDecoder dec = decoderFor(m_encoding);
        const QString text = dec.decode(part);
        appendLines(text, &m_ready);
        return true;
    }
    const QByteArray block = m_file.read(kBlockSize);
    if (m_file.error() != QFileDevice::NoError) {
        *error = unreadable(m_file);
        return false;
    }
    if (block.isEmpty()) {
        m_fileDone = true;
        appendLines(m_pending, &m_ready);
        m_pending.clear();
        return true;
    }
    m_pending += m_utf16.decode(block);
    // Complete lines only: up to the last line feed, or a carriage return
    // that is not the last character (a line feed may follow it).
    qsizetype cut = m_pending.lastIndexOf(QLatin1Char('\n'));
    const qsizetype cr = m_pending.size() < 2 ? -1 : m_pending.lastIndexOf(QLatin1Char('\r'), m_pending.size() - 2);
    cut = std::max(cut, cr);
    if (cut >= 0) {
        appendLines(QStringView(m_pending).first(cut + 1), &m_ready);
        m_pending.remove(0, cut + 1);
    }
    return true;
}

bool CsvLineReader::ReadLines(qsizetype count, QStringList* lines, QString* error)
{
    while (m_ready.size() - m_readyAt < count && !m_fileDone)
        if (!ReadBlock(error))
            return false;
    const qsizetype n = std::min(count, m_ready.size() - m_readyAt);
    lines->reserve(lines->size() + n);
    for (qsizetype i = 0; i < n; ++i)
        lines->append(std::move(m_ready[m_readyAt + i]));
    m_readyAt += n;
    if (m_readyAt == m_ready.size()) {
        m_ready.clear();
        m_readyAt = 0;
    }
    return true;
}

bool ReadCsvLines(const QString& path, QStringList* lines, QString* error)
{
    CsvLineReader reader;
    if (!reader.Open(path, error))
        return false;
    QStringList read;
    while (!reader.AtEnd()) {
        if (!reader.ReadLines(100000, &read, error))
            return false;
    }
    *lines = std::move(read);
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
