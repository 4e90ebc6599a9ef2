#include "PrintFormU.h"
#include "PlPrev.h"
#include "PlSetPrinter.h"

#include <QColor>

void SetUpA4Portrait(TplSetPrinter& setup)
{
    setup.SetPrinterName(TplSetPrinter::DefaultPrinterName());
    setup.ReadPrinterInfo();
    setup.SetPaperNumber(TplSetPrinter::kPaperA4);
    setup.SetOrientation(TplSetPrinter::Orientation::Portrait);
    setup.Apply();
}

void PrintLabelCell(TplPrev& p, int left, int top, int right, int bottom, const QString& text, int size,
                    koru::print::HAlign h, int inset)
{
    p.SetBrushColor(QColor(192, 192, 192));
    p.Rectangle(left, top, right, bottom);
    p.SetFontSize(size);
    p.TextRect(left + inset, top, right, bottom, text, h, koru::print::VAlign::Center);
}
