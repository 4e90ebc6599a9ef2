/*
 * Shows the wait cursor for as long as a WaitCursor object lives.
 */
#include "RecordFrame.h"

#include <QApplication>

namespace RecordFrame {
WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }
}
