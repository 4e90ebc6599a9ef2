#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace koru::print {

// Maps the Windows font names the printouts and windows ask for
// ("ＭＳ Ｐ明朝", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ ゴシック") to the IPA fonts
// installed here. Called once at application start, before any window or
// printout uses those names.
void RegisterPrintFonts();

// Height of a font in page units (tenths of a millimetre): size × 254 ÷ 72, rounded.
int FontHeightForSize(int pointSize);

// The font drawn and measured for a name and point size on the page.
QFont PageFont(const QString& name, int pointSize);

// Metrics of PageFont(name, pointSize), kept once made: a printout measures
// thousands of texts in the same few fonts.
const QFontMetricsF& PageMetrics(const QString& name, int pointSize);

} // namespace koru::print
