#pragma once

class QWidget;

// Small pieces the maintenance windows share.
namespace AdminUi {
// Creates the window, shows it modally and releases it when it closes.
template <typename Window> void OpenModal(QWidget* parent)
{
    Window w(parent);
    w.exec();
}
}
