#include "PrintFonts.h"

#include <QStringList>
#include <QtMath>

namespace koru::print {

void RegisterPrintFonts()
{
    struct Mapping {
        const char16_t *windowsName;
        const char16_t *installedName;
    };
    static constexpr Mapping kMappings[] = {
        {u"ＭＳ Ｐ明朝", u"IPAPMincho"},
        {u"ＭＳ Ｐゴシック", u"IPAPGothic"},
        {u"ＭＳ 明朝", u"IPAMincho"},
        {u"ＭＳ ゴシック", u"IPAGothic"},
    };
    for (const Mapping &m : kMappings) {
        const QString windowsName = QString::fromUtf16(m.windowsName);
        const QString installedName = QString::fromUtf16(m.installedName);
        if (!QFont::substitutes(windowsName).contains(installedName))
            QFont::insertSubstitution(windowsName, installedName);
    }
}

int FontHeightForSize(int pointSize) { return qRound(pointSize * 254.0 / 72.0); }

QFont PageFont(const QString &name, int pointSize)
{
    QFont font(name);
    font.setPixelSize(FontHeightForSize(pointSize));
    // Unhinted advances do not depend on the output's resolution, so a row
    // measured while composing is as wide on screen, in the PDF and on paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

} // namespace koru::print
