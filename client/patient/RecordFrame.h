#pragma once
#include <QLabel>
#include <QPushButton>

// Small pieces the clinical-record windows build their layouts from.
namespace RecordFrame {
QLabel* FramedLabel(QWidget* parent, const char* name);
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint);
// The wait cursor while a query runs.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Leading blanks (half- and full-width) removed, as texts are saved.
QString TrimLeading(const QString& text);
}
