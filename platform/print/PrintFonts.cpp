#include "PrintFonts.h"
#include "FontCopy.h"

#include <QFontDatabase>

#include <QStringList>
#include <QtMath>

#include <map>
#include <utility>

namespace koru::print {

void RegisterPrintFonts()
{
    struct Mapping {
        const char16_t* windowsName;
        const char16_t* installedName;
    };
    static constexpr Mapping kMappings[] = {
        {u"ＭＳ Ｐ明朝", u"IPAPMincho"},
        {u"ＭＳ Ｐゴシック", u"IPAPGothic"},
        {u"ＭＳ 明朝", u"IPAMincho"},
        {u"ＭＳ ゴシック", u"IPAGothic"},
    };
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (const Mapping& m : kMappings) {
        const QString windowsName = QString::fromUtf16(m.windowsName);
        const QString installedName = QString::fromUtf16(m.installedName);
        // The copy that keeps "～" in the PDF's text layer comes first; the
        // installed font stands behind it.
        const QByteArray copy = FontCopyWithoutWaveDash(installedName);
        const int id = copy.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(copy);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            QFont::insertSubstitution(windowsName, families.first());
        if (!QFont::substitutes(windowsName).contains(installedName))
            QFont::insertSubstitution(windowsName, installedName);
    }
}

int FontHeightForSize(int pointSize) { return qRound(pointSize * 254.0 / 72.0); }

QFont PageFont(const QString& name, int pointSize)
{
    QFont font(name);
    font.setPixelSize(FontHeightForSize(pointSize));
    // Unhinted advances do not depend on the output's resolution, so a row
    // measured while composing is as wide on screen, in the PDF and on paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

const QFontMetricsF& PageMetrics(const QString& name, int pointSize)
{
    // A map, not a hash: references handed out stay valid as it grows.
    static std::map<std::pair<QString, int>, QFontMetricsF> cache;
    const std::pair<QString, int> key(name, pointSize);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, QFontMetricsF(PageFont(name, pointSize))).first;
    return it->second;
}

} // namespace koru::print
