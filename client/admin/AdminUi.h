#pragma once
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QWidget;

// Small pieces the maintenance windows share.
namespace AdminUi {
// Writes a maintenance CSV file and says how it went: "正常に出力しました。",
// or which characters the code page could not hold (written as "?"), or why
// the file could not be written.
bool WriteCsv(const QString& path, const QStringList& lines);
// Creates the window, shows it modally and releases it when it closes.
template <typename Window>
void OpenModal(QWidget* parent)
{
    Window w(parent);
    w.exec();
}
}
