#include "LineWrap.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace koru::print {

namespace {

// Small kana, prolonged sound and iteration marks, sentence and clause marks,
// closing brackets and quotes, middle dots, dashes that join, and postfix
// signs. Qt's line breaker already keeps most of them off a row's start; the
// table holds the whole set so the rule does not depend on its Unicode tables
// (it lets a row begin with the fullwidth tilde of "1～3", for one).
constexpr std::u32string_view kNoStart = U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
                                         U"ｧｨｩｪｫｬｭｮｯｰﾞﾟ"
                                         U"ーゝゞヽヾ々〻゛゜"
                                         U"、。，．､｡,.：；:;！？!?‼⁇⁈⁉"
                                         U"）］｝〕〉》」』】〙〗〟’”｠»)]}｣"
                                         U"・･‥…〜～‐゠–"
                                         U"％‰℃°′″¢￠";

// Opening brackets and quotes never end a row.
constexpr std::u32string_view kNoEnd = U"（［｛〔〈《「『【〘〖〝‘“｟«([{｢";

char32_t CodePointAt(const QString& text, qsizetype pos)
{
    const QChar c = text.at(pos);
    if (c.isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(pos + 1));
    return c.unicode();
}

char32_t CodePointBefore(const QString& text, qsizetype pos)
{
    const QChar c = text.at(pos - 1);
    if (c.isLowSurrogate() && pos >= 2 && text.at(pos - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(pos - 2), c);
    return c.unicode();
}

bool IsSpaceAt(const QString& text, qsizetype pos) { return text.at(pos).isSpace(); }

QString TrimmedEnd(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

// Offsets where a grapheme ends, in order, the last being the line's length.
QList<qsizetype> GraphemeEnds(const QString& line)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    while (finder.toNextBoundary() > 0)
        ends.append(finder.position());
    return ends;
}

// breakAllowed[p]: a row may end at offset p.
QList<bool> AllowedBreaks(const QString& line)
{
    QList<bool> allowed(line.size() + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, line);
    while (finder.toNextBoundary() > 0) {
        const qsizetype p = finder.position();
        if (p >= line.size()) {
            allowed[p] = true;
            continue;
        }
        allowed[p] = !IsLineStartForbidden(CodePointAt(line, p)) && !IsLineEndForbidden(CodePointBefore(line, p));
    }
    return allowed;
}

} // namespace

bool IsLineStartForbidden(char32_t c) { return kNoStart.find(c) != std::u32string_view::npos; }

bool IsLineEndForbidden(char32_t c) { return kNoEnd.find(c) != std::u32string_view::npos; }

QList<WrappedRow> WrapLine(const QString& line, qreal width, const TextMeasure& measure)
{
    if (line.isEmpty())
        return {WrappedRow{}};

    const QList<qsizetype> graphemeEnds = GraphemeEnds(line);
    const QList<bool> breakAllowed = AllowedBreaks(line);

    // Per-grapheme widths give a fast estimate of each row; the row finally
    // chosen is measured as a whole (kerning, shaping) and shortened if needed.
    QList<qreal> advances;
    advances.reserve(graphemeEnds.size());
    qsizetype from = 0;
    for (qsizetype end : graphemeEnds) {
        advances.append(measure(line.mid(from, end - from)));
        from = end;
    }

    QList<WrappedRow> rows;
    qsizetype g = 0; // index of the row's first grapheme
    while (g < graphemeEnds.size()) {
        const qsizetype rowStart = g == 0 ? 0 : graphemeEnds[g - 1];
        QList<qsizetype> breakCandidates; // grapheme indexes after which the row may end
        QList<qsizetype> fitting; // grapheme indexes after which the row still fits
        qreal sum = 0;
        qsizetype k = g;
        for (; k < graphemeEnds.size(); ++k) {
            const qsizetype graphemeStart = k == 0 ? 0 : graphemeEnds[k - 1];
            sum += advances[k];
            // Spaces a row breaks after hang outside the box.
            if (!IsSpaceAt(line, graphemeStart) && sum > width)
                break;
            fitting.append(k);
            if (breakAllowed[graphemeEnds[k]])
                breakCandidates.append(k);
        }
        if (k == graphemeEnds.size() && measure(TrimmedEnd(line.mid(rowStart))) <= width) {
            rows.append({rowStart, TrimmedEnd(line.mid(rowStart)), false});
            break;
        }

        // Prefer an allowed break; a run with none that fits is cut between graphemes.
        QList<qsizetype>& choices = breakCandidates.isEmpty() ? fitting : breakCandidates;
        if (choices.isEmpty())
            choices.append(g); // not even one grapheme fits: it gets a row of its own
        qsizetype last = choices.takeLast();
        while (!choices.isEmpty() && measure(TrimmedEnd(line.mid(rowStart, graphemeEnds[last] - rowStart))) > width)
            last = choices.takeLast();

        const qsizetype rowEnd = graphemeEnds[last];
        rows.append({rowStart, TrimmedEnd(line.mid(rowStart, rowEnd - rowStart)), rowEnd < line.size()});
        g = last + 1;
    }
    return rows;
}

int ShrinkToFitSize(qreal width, const QString& text, int startSize, const SizedTextMeasure& widthAt)
{
    constexpr int kSmallestSize = 6;
    int size = std::max(startSize, kSmallestSize);
    while (size > kSmallestSize && widthAt(text, size) > width)
        --size;
    return size;
}

} // namespace koru::print
