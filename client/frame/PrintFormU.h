#pragma once
#include "PrintOps.h"

#include <QString>

class TplPrev;
class TplSetPrinter;

// Pieces every A4 printout of the client draws the same way.

// The system's default printer with A4 portrait paper, applied.
void SetUpA4Portrait(TplSetPrinter& setup);

// A label cell: filled silver and outlined, its text at `size` points,
// `inset` in from the left edge.
void PrintLabelCell(TplPrev& p, int left, int top, int right, int bottom, const QString& text, int size,
                    koru::print::HAlign h = koru::print::HAlign::Center, int inset = 0);
