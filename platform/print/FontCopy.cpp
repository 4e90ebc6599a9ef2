/*
 * Reads an installed font's tables through QRawFont, edits the character map and the names, and
 * assembles the tables into a new font file in memory. The character map is patched in place
 * without changing its size, so its internal offsets stay valid. A mapping that could be removed
 * only by adding a segment or group makes the whole copy fail with an empty result.
 */
#include "FontCopy.h"

#include <QFont>
#include <QList>
#include <QPair>
#include <QRawFont>
#include <QtEndian>

namespace koru::print {

namespace {

constexpr quint32 kWaveDash = 0x301C;

// Font files store numbers big-endian whatever the machine, so all table access goes through these
// four.
quint16 U16(const QByteArray& d, qsizetype at) { return qFromBigEndian<quint16>(d.constData() + at); }
quint32 U32(const QByteArray& d, qsizetype at) { return qFromBigEndian<quint32>(d.constData() + at); }
void Put16(QByteArray& d, qsizetype at, quint16 v) { qToBigEndian<quint16>(v, d.data() + at); }
void Put32(QByteArray& d, qsizetype at, quint32 v) { qToBigEndian<quint32>(v, d.data() + at); }

// Format 4: segments of 16-bit code points; the glyph comes from the glyph
// array (idRangeOffset ≠ 0) or from the code point plus idDelta.
bool UnmapFormat4(QByteArray& cmap, qsizetype sub)
{
    // The header holds twice the segment count. Four parallel arrays follow, with a padding word
    // after the first: for 3 segments they start at sub + 14, 22, 28 and 34.
    const int segments = U16(cmap, sub + 6) / 2;
    const qsizetype ends = sub + 14, starts = ends + 2 * segments + 2;
    const qsizetype deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
    for (int i = 0; i < segments; ++i) {
        const quint16 end = U16(cmap, ends + 2 * i), start = U16(cmap, starts + 2 * i);
        // Segments are sorted by end code, so the first one ending at or after U+301C is the only
        // one that can contain it.
        if (kWaveDash > end)
            continue;
        if (kWaveDash < start)
            return true; // not mapped
        const quint16 rangeOffset = U16(cmap, ranges + 2 * i);
        if (rangeOffset != 0) {
            // The offset counts from the position of its own range entry, not from the table's
            // start. A 0 in the glyph array means the missing glyph, and no delta is added to it.
            Put16(cmap, ranges + 2 * i + rangeOffset + 2 * (kWaveDash - start), 0);
            return true;
        }
        if (start == end) {
            // The glyph is code plus delta modulo 65536: 0x301C + 0xCFE4 = 0x10000, which leaves
            // glyph 0.
            Put16(cmap, deltas + 2 * i, quint16(-int(kWaveDash)));
            return true;
        }
        // The delta is shared by the segment's other characters, so changing it would remap them
        // too; excluding one code would need a split.
        return false;
    }
    return true;
}

// Format 12: groups of 32-bit code points mapped to consecutive glyphs.
bool UnmapFormat12(QByteArray& cmap, qsizetype sub)
{
    const quint32 groups = U32(cmap, sub + 12);
    for (quint32 i = 0; i < groups; ++i) {
        const qsizetype g = sub + 16 + 12 * qsizetype(i);
        const quint32 start = U32(cmap, g), end = U32(cmap, g + 4), glyph = U32(cmap, g + 8);
        if (kWaveDash < start || kWaveDash > end)
            continue;
        if (start == end)
            Put32(cmap, g + 8, 0);
        else if (start == kWaveDash) {
            // Start and glyph move together so the remaining codes keep their glyphs: a group from
            // 0x301C at glyph 500 becomes one from 0x301D at glyph 501.
            Put32(cmap, g, start + 1);
            Put32(cmap, g + 8, glyph + 1);
        } else if (end == kWaveDash)
            Put32(cmap, g + 4, end - 1);
        else
            return false;
        return true;
    }
    return true;
}

// Sums the table as big-endian 32-bit words, wrapping on overflow. Zero padding completes the last
// word: 5 bytes get 3 more, 8 get none.
quint32 Checksum(const QByteArray& table)
{
    QByteArray padded = table;
    padded.append(QByteArray((4 - padded.size() % 4) % 4, '\0'));
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += U32(padded, i);
    return sum;
}

// An sfnt file holding the given tables.
QByteArray FontFile(const QList<QPair<QByteArray, QByteArray>>& tables)
{
    const quint16 count = quint16(tables.size());
    // The largest power of two not above the count feeds the directory's search fields: 21 tables
    // give 16, so the fields are 256, 4 and 80.
    quint16 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray file(12 + 16 * count, '\0');
    Put32(file, 0, 0x00010000);
    Put16(file, 4, count);
    Put16(file, 6, power * 16);
    Put16(file, 8, log2);
    Put16(file, 10, count * 16 - power * 16);
    for (int i = 0; i < count; ++i) {
        const auto& [tag, data] = tables[i];
        const qsizetype record = 12 + 16 * i;
        file.replace(record, 4, tag);
        Put32(file, record + 4, Checksum(data));
        // The file's size before appending is this table's offset. The directory's length is a
        // multiple of 4 and each table is padded, so every table starts aligned; the recorded
        // length leaves the padding out.
        Put32(file, record + 8, quint32(file.size()));
        Put32(file, record + 12, quint32(data.size()));
        file.append(data);
        file.append(QByteArray((4 - data.size() % 4) % 4, '\0'));
    }
    return file;
}

} // namespace

QByteArray CmapWithoutWaveDash(QByteArray cmap)
{
    if (cmap.size() < 4)
        return {};
    const int subtables = U16(cmap, 2);
    for (int i = 0; i < subtables; ++i) {
        // Records may share a subtable, which is then handled twice; the second pass finds U+301C
        // already unmapped and does no harm.
        const qsizetype sub = U32(cmap, 4 + 8 * i + 4);
        if (sub + 16 > cmap.size())
            return {};
        const quint16 format = U16(cmap, sub);
        if (format == 4 ? !UnmapFormat4(cmap, sub) : format == 12 ? !UnmapFormat12(cmap, sub) : false)
            return {};
    }
    return cmap;
}

QByteArray RenamedNameTable(QByteArray name)
{
    // Same length, so no offset in the table moves.
    name.replace(QByteArrayLiteral("IPA"), QByteArrayLiteral("KRP"));
    // Names may also be stored as UTF-16BE, with a zero byte before each letter; the length 6
    // keeps those zeros in the pattern.
    name.replace(QByteArray("\0I\0P\0A", 6), QByteArray("\0K\0R\0P", 6));
    return name;
}

QByteArray FontCopyWithoutWaveDash(const QString& family)
{
    QFont font(family);
    font.setPixelSize(64);
    const QRawFont raw = QRawFont::fromFont(font);
    // Font matching may silently substitute another family, so the name of the font obtained is
    // compared with the one asked for.
    if (!raw.isValid() || raw.familyName() != family)
        return {};
    // Kept in ascending byte order, capitals first, because FontFile() writes the directory in
    // this order and readers may search it by bisection. Each tag is four bytes, hence the space
    // in "cvt ".
    static const char* const kTags[] = {"BASE", "GDEF", "GPOS", "GSUB", "OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head",
        "hhea", "hmtx", "kern", "loca", "maxp", "name", "post", "prep", "vhea", "vmtx"};
    QList<QPair<QByteArray, QByteArray>> tables;
    for (const char* tag : kTags) {
        QByteArray data = raw.fontTable(tag);
        if (data.isEmpty())
            continue;
        if (qstrcmp(tag, "cmap") == 0) {
            data = CmapWithoutWaveDash(data);
            if (data.isEmpty())
                return {};
        } else if (qstrcmp(tag, "name") == 0) {
            data = RenamedNameTable(data);
        }
        tables.append({QByteArray(tag), data});
    }
    return FontFile(tables);
}

} // namespace koru::print
