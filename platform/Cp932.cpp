#include "Cp932.h"

#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <atomic>
#include <cstring>

namespace {
QChar mapped(QChar c)
{
    switch (c.unicode()) {
    case 0x301C:
        return QChar(0xFF5E); // 〜 -> ～
    case 0x2212:
        return QChar(0xFF0D); // − -> －
    case 0x2016:
        return QChar(0x2225); // ‖ -> ∥
    case 0x2014:
        return QChar(0x2015); // — -> ―
    case 0x00A2:
        return QChar(0xFFE0); // ¢ -> ￠
    case 0x00A3:
        return QChar(0xFFE1); // £ -> ￡
    case 0x00AC:
        return QChar(0xFFE2); // ¬ -> ￢
    default:
        return c;
    }
}

// The characters of a text, a surrogate pair kept together.
QStringList characters(const QString& text)
{
    QStringList out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << QString(text[i]);
        }
    }
    return out;
}

// Bytes of one character, or an empty array when it has no code.
QByteArray encodeOne(const QString& ch)
{
    QStringEncoder enc("CP932", QStringConverter::Flag::Stateless);
    QByteArray b = enc.encode(ch);
    if (enc.hasError() || b.isEmpty())
        return {};
    // A converter that substitutes silently still shows itself on the way back.
    QStringDecoder dec("CP932", QStringConverter::Flag::Stateless);
    const QString back = dec.decode(b);
    if (dec.hasError() || back != ch)
        return {};
    return b;
}
}

QString Cp932::MapJisStyle(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = mapped(c);
    return out;
}

namespace {
// The code of every character of the basic plane, worked out once through the
// converter (with the round-trip check) and kept: an export encodes millions
// of characters, nearly all of them from a few thousand distinct ones. Bit 31
// marks an entry as known, bit 30 a character without a code, bits 16-17 the
// number of bytes, the low bits the bytes, first byte highest. Filling an
// entry twice gives the same value, so threads may share the table.
constexpr quint32 kKnown = 0x80000000u;
constexpr quint32 kNoCode = 0x40000000u;
std::atomic<quint32> g_codes[0x10000];

quint32 codeOf(char16_t c)
{
    quint32 v = g_codes[c].load(std::memory_order_relaxed);
    if (v != 0)
        return v;
    const QByteArray b = encodeOne(QString(mapped(QChar(c))));
    if (b.isEmpty() || b.size() > 2)
        v = kKnown | kNoCode;
    else if (b.size() == 1)
        v = kKnown | (1u << 16) | quint8(b[0]);
    else
        v = kKnown | (2u << 16) | (quint32(quint8(b[0])) << 8) | quint8(b[1]);
    g_codes[c].store(v, std::memory_order_relaxed);
    return v;
}
}

void Cp932::AppendEncoded(QByteArray& out, QStringView text, QStringList* unencodable)
{
    // No character takes more than two bytes: room is made once, and what
    // is not used is given back at the end.
    const qsizetype start = out.size();
    out.resize(start + 2 * text.size());
    char* p = out.data() + start;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isSurrogate(c)) {
            // Outside the basic plane (or a broken pair): the converter
            // decides, character by character, as it is rare.
            const qsizetype len = QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode()) ? 2 : 1;
            const QString ch = text.mid(i, len).toString();
            const QByteArray b = encodeOne(ch);
            i += len - 1;
            if (b.isEmpty()) {
                *p++ = '?';
                if (unencodable)
                    *unencodable << ch;
                continue;
            }
            // Room for the bytes beyond the two per unit already made.
            const qsizetype at = p - out.constData();
            if (b.size() > 2 * len) {
                out.resize(out.size() + b.size());
                p = out.data() + at;
            }
            std::memcpy(p, b.constData(), size_t(b.size()));
            p += b.size();
            continue;
        }
        const quint32 v = codeOf(c);
        if (v & kNoCode) {
            *p++ = '?';
            if (unencodable)
                *unencodable << QString(mapped(QChar(c)));
        } else if ((v >> 16 & 3) == 1) {
            *p++ = char(v);
        } else {
            *p++ = char(v >> 8);
            *p++ = char(v);
        }
    }
    out.resize(p - out.constData());
}

QByteArray Cp932::Encode(const QString& text, QStringList* unencodable)
{
    QByteArray out;
    AppendEncoded(out, text, unencodable);
    return out;
}

int Cp932::ByteLength(const QString& text) { return int(Encode(text).size()); }

QString Cp932::LeftBytes(const QString& text, int maxBytes)
{
    // No character takes more than two bytes, and ASCII takes one: most
    // texts fit without being encoded at all.
    if (text.size() * 2 <= maxBytes)
        return text;
    if (text.size() <= maxBytes && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text;
    if (ByteLength(text) <= maxBytes)
        return text;
    QString out;
    int used = 0;
    const QString t = MapJisStyle(text);
    const QStringList chars = characters(text);
    int pos = 0;
    for (const QString& ch : chars) {
        const QByteArray b = encodeOne(t.mid(pos, ch.size()));
        const int n = b.isEmpty() ? 1 : int(b.size());
        if (used + n > maxBytes)
            break;
        used += n;
        out += ch;
        pos += ch.size();
    }
    return out;
}

namespace {
// Streamed lines go out in pieces of this size: a large export never sits in
// memory whole, and the file is not written a line at a time.
constexpr qsizetype kStreamChunk = 1 << 20;
}

Cp932::TWriter::TWriter() = default;
Cp932::TWriter::TWriter(TWriter&&) noexcept = default;
Cp932::TWriter& Cp932::TWriter::operator=(TWriter&&) noexcept = default;
Cp932::TWriter::~TWriter() = default;

void Cp932::TWriter::AddLine(const QString& line)
{
    QStringList bad;
    AppendEncoded(m_bytes, line, &bad);
    m_bytes += "\r\n";
    if (m_file && m_bytes.size() >= kStreamChunk)
        Flush();
    if (bad.isEmpty())
        return;
    // A lookup rather than a search: an export may name thousands of places.
    const qsizetype at = m_placeIndex.value(m_context, m_places.size());
    if (at == m_places.size()) {
        m_placeIndex.insert(m_context, at);
        m_places << m_context;
        m_characters << QString();
    }
    for (const QString& ch : bad) {
        if (!m_characters[at].contains(ch))
            m_characters[at] += ch;
    }
}

QStringList Cp932::TWriter::Unencodable() const
{
    QStringList out;
    for (qsizetype i = 0; i < m_places.size(); ++i)
        out << (m_places[i].isEmpty() ? m_characters[i] : m_places[i] + QStringLiteral(": ") + m_characters[i]);
    return out;
}

bool Cp932::TWriter::Save(const QString& path, QString* error) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_bytes) != m_bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool Cp932::TWriter::Open(const QString& path, QString* error)
{
    m_file = std::make_unique<QSaveFile>(path);
    if (m_file->open(QIODevice::WriteOnly))
        return true;
    if (error)
        *error = m_file->errorString();
    m_file.reset();
    return false;
}

void Cp932::TWriter::Flush()
{
    // A failed write is remembered by the file and reported at Commit.
    m_file->write(m_bytes);
    // Emptied but kept at its size: the next piece fills the same memory.
    m_bytes.resize(0);
}

bool Cp932::TWriter::Commit(QString* error)
{
    if (!m_file)
        return false;
    Flush();
    const bool ok = m_file->commit();
    if (!ok && error)
        *error = m_file->errorString();
    m_file.reset();
    return ok;
}
