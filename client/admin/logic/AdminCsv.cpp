#include "AdminCsv.h"

#include <QSaveFile>
#include <QStringEncoder>
#include <optional>

namespace {
char32_t mapped(char32_t c)
{
    switch (c) {
    case 0x301C: return 0xFF5E; // 〜 → ～
    case 0x2212: return 0xFF0D; // − → －
    case 0x2016: return 0x2225; // ‖ → ∥
    case 0x2014: return 0x2015; // — → ―
    case 0x00A2: return 0xFFE0; // ¢ → ￠
    case 0x00A3: return 0xFFE1; // £ → ￡
    case 0x00AC: return 0xFFE2; // ¬ → ￢
    default: return c;
    }
}

// Walks the text one character (code point) at a time and hands each one's
// bytes to `sink`, which returns false to stop.
template <typename Sink>
void forEachEncoded(const QString& text, Sink sink)
{
    // The encoder's error flag stays set after a failure and a reset does
    // not clear it, and an encoder moved into place no longer reports
    // errors; so a failure is followed by a new encoder built in place.
    std::optional<QStringEncoder> enc;
    enc.emplace("CP932");
    const QList<uint> points = text.toUcs4();
    for (const uint p : points) {
        const char32_t c = mapped(char32_t(p));
        const QString one = QString::fromUcs4(&c, 1);
        QByteArray bytes = enc->encode(one);
        const bool bad = enc->hasError() || bytes.isEmpty();
        if (bad) {
            bytes = QByteArrayLiteral("?");
            enc.emplace("CP932");
        }
        if (!sink(one, bytes, bad))
            return;
    }
}
}

namespace AdminCsv {

QString MapToCp932(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const uint p : text.toUcs4()) {
        const char32_t c = mapped(char32_t(p));
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QByteArray Encode(const QString& text, QString* unencodable)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    forEachEncoded(text, [&](const QString& one, const QByteArray& bytes, bool bad) {
        out += bytes;
        if (bad && unencodable && !unencodable->contains(one))
            *unencodable += one;
        return true;
    });
    return out;
}

int ByteLength(const QString& text)
{
    return int(Encode(text).size());
}

QString CutBytes(const QString& text, int maxBytes)
{
    // Every replacement of MapToCp932 is one UTF-16 unit for one, so the
    // lengths walked here are those of the original text.
    int used = 0;
    qsizetype end = 0;
    forEachEncoded(text, [&](const QString& one, const QByteArray& bytes, bool) {
        if (used + bytes.size() > maxBytes)
            return false;
        used += int(bytes.size());
        end += one.size();
        return true;
    });
    return text.left(end);
}

QString Quoted(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString Quoted(const QString& text, int maxBytes)
{
    return Quoted(CutBytes(text, maxBytes));
}

QByteArray FileBytes(const QStringList& lines, QString* unencodable)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += Encode(line, unencodable);
        out += "\r\n";
    }
    return out;
}

bool WriteFile(const QString& path, const QStringList& lines, QString* unencodable, QString* error)
{
    const QByteArray bytes = FileBytes(lines, unencodable);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

}
