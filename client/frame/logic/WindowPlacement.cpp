/*
 * Keeps each window's place as one line of five numbers in the ini file. Reading accepts only what
 * writing could have produced in form, and gives none otherwise, so the order of the numbers must
 * stay the same on both sides.
 */
#include "WindowPlacement.h"
#include "CommonU.h"

#include <QStringList>

namespace {
const QString kSection = QStringLiteral("WINDOWS");
}

std::optional<WindowPlacement> ReadWindowPlacement(const QString& window)
{
    QString text;
    if (window.isEmpty() || !ReadIniString(kSection, window, text))
        return std::nullopt;
    // "left,top,width,height,maximised"
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 5)
        return std::nullopt;
    int v[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Only the size is checked: left and top may be negative, as on a screen left of the main one.
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return WindowPlacement{QRect(v[0], v[1], v[2], v[3]), v[4] != 0};
}

void WriteWindowPlacement(const QString& window, const WindowPlacement& placement)
{
    // The name is the ini key, so a window without one is neither stored nor read.
    if (window.isEmpty())
        return;
    const QRect& g = placement.geometry;
    // A folder that cannot be written only costs the window its place.
    WriteIniString(kSection, window,
        QStringLiteral("%1,%2,%3,%4,%5")
            .arg(g.left())
            .arg(g.top())
            .arg(g.width())
            .arg(g.height())
            .arg(placement.maximised ? 1 : 0));
}
