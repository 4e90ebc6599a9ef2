/*
 * Gives the windows one set of fixed RGB colours; each inline function builds its value when
 * called, so the header can be included in many source files without sharing a static object.
 */
#pragma once
#include <QColor>

// Colours the windows share.
namespace KoruColor {
inline QColor Cream() { return QColor(255, 251, 240); }
inline QColor SkyBlue() { return QColor(166, 202, 240); }
inline QColor Silver() { return QColor(192, 192, 192); }
inline QColor LightGrey() { return QColor(230, 230, 230); }
inline QColor FocusCyan() { return QColor(179, 251, 253); }
inline QColor Navy() { return QColor(0, 0, 128); }
inline QColor Blue() { return QColor(0, 0, 255); }
inline QColor Maroon() { return QColor(128, 0, 0); }
inline QColor Green() { return QColor(0, 128, 0); }
inline QColor MediumGrey() { return QColor(128, 128, 128); }
}
