#pragma once
#include <QString>

// Small pieces the clinical-record windows share.
namespace RecordFrame {
// The wait cursor while a query runs.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
}
