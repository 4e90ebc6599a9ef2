#include "Cp932.h"

#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace {
QChar mapped(QChar c)
{
    switch (c.unicode()) {
    case 0x301C: return QChar(0xFF5E); // 〜 -> ～
    case 0x2212: return QChar(0xFF0D); // − -> －
    case 0x2016: return QChar(0x2225); // ‖ -> ∥
    case 0x2014: return QChar(0x2015); // — -> ―
    case 0x00A2: return QChar(0xFFE0); // ¢ -> ￠
    case 0x00A3: return QChar(0xFFE1); // £ -> ￡
    case 0x00AC: return QChar(0xFFE2); // ¬ -> ￢
    default: return c;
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

QByteArray Cp932::Encode(const QString& text, QStringList* unencodable)
{
    const QString t = MapJisStyle(text);
    QStringEncoder enc("CP932", QStringConverter::Flag::Stateless);
    QByteArray whole = enc.encode(t);
    if (!enc.hasError()) {
        QStringDecoder dec("CP932", QStringConverter::Flag::Stateless);
        if (!dec.hasError() && dec.decode(whole) == t)
            return whole;
    }
    // Some character has no code: go character by character to find it.
    QByteArray out;
    for (const QString& ch : characters(t)) {
        const QByteArray b = encodeOne(ch);
        if (b.isEmpty()) {
            out += '?';
            if (unencodable)
                *unencodable << ch;
        } else {
            out += b;
        }
    }
    return out;
}

int Cp932::ByteLength(const QString& text)
{
    return int(Encode(text).size());
}

QString Cp932::LeftBytes(const QString& text, int maxBytes)
{
    // No character takes more than two bytes, and ASCII takes one: most
    // texts fit without being encoded at all.
    if (text.size() * 2 <= maxBytes)
        return text;
    if (text.size() <= maxBytes
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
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
    m_bytes += Encode(line, &bad);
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
    m_bytes.clear();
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
