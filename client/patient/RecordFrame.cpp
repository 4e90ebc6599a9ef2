#include "RecordFrame.h"

#include <QApplication>

namespace RecordFrame {
WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

QString TrimLeading(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i].isSpace() || text[i] == QChar(0x3000)))
        ++i;
    return text.mid(i);
}
}
