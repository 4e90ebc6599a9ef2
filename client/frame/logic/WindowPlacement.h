#pragma once
#include <QRect>
#include <QString>
#include <optional>

// Where a window was when its user last closed it, kept in the user's
// koru.ini (section "WINDOWS", one key per window) so that a window opens
// where its user left it.
struct WindowPlacement {
    QRect geometry; // the contents, as they were when not maximised
    bool maximised = false;

    bool operator==(const WindowPlacement&) const = default;
};

// The placement stored for the window named `window`; none when nothing (or
// nothing readable) is stored.
std::optional<WindowPlacement> ReadWindowPlacement(const QString& window);
void WriteWindowPlacement(const QString& window, const WindowPlacement& placement);
