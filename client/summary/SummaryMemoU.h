#pragma once
// The memos a summary's texts are written in (the editor's, the personal
// templates', the recovered input's), and their text as stored.
#include <QString>

class QPlainTextEdit;
class QWidget;

// A memo for a summary text: wraps at its width, lays its text out only while
// it is on screen, and shows the focus colour.
QPlainTextEdit* NewSummaryMemo(QWidget* parent, const char* name);
// Text of a memo as stored: line breaks as CR LF.
QString MemoText(const QPlainTextEdit* memo);
// Shows a stored text in a memo.
void setMemoText(QPlainTextEdit* memo, QString text);
