#pragma once
#include <QDialog>
#include <QString>

class QTextBrowser;

// The user manual: HTML pages in the folder "manual" beside the program,
// one per group of windows. F1 anywhere opens the page of the active window;
// without the manual nothing happens.
namespace Help {
// The manual's folder; tests point it at the sources.
QString ManualFolder();
void SetManualFolder(const QString& folder);
// The page of a window, by its object name; the start page for any other.
QString PageOf(const QString& windowName);
// Shows the page of `window` (the start page when it has none of its own).
// Nothing happens when the page and the start page are both missing.
void ShowFor(QWidget* window);
// F1 in every window opens its page.
void InstallF1();
}

// The help window: the manual's pages with their links.
class TFrmHelp : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHelp(QWidget* parent = nullptr);
    void ShowPage(const QString& path);
    QTextBrowser* brwHelp;
};
