/*
 * Keeps two sets of printer settings: the ones being edited and the ones Apply has copied over.
 * Page layout, page size and ConfigurePrinter read the applied set, so edits have no effect on
 * them before Apply succeeds.
 */
#include "PlSetPrinter.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace {

std::optional<QPageSize::PageSizeId> PageSizeForPaperNumber(int paperNumber)
{
    // Every printout of this system is laid out on A4.
    if (paperNumber == TplSetPrinter::kPaperA4)
        return QPageSize::A4;
    return std::nullopt;
}

} // namespace

QString TplSetPrinter::DefaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

bool TplSetPrinter::ReadPrinterInfo()
{
    printerFound_ = !printerName_.isEmpty() && !QPrinterInfo::printerInfo(printerName_).isNull();
    return printerFound_;
}

bool TplSetPrinter::Apply()
{
    // The paper is checked before the first assignment, so a refused number leaves the applied set
    // whole.
    const std::optional<QPageSize::PageSizeId> paper = PageSizeForPaperNumber(paperNumber_);
    if (!paper)
        return false;
    appliedPrinterName_ = printerName_;
    appliedPaper_ = *paper;
    appliedOrientation_ = orientation_;
    return true;
}

QPageLayout TplSetPrinter::AppliedPageLayout() const
{
    return QPageLayout(QPageSize(appliedPaper_),
        appliedOrientation_ == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape, QMarginsF(0, 0, 0, 0),
        QPageLayout::Millimeter);
}

// A4 portrait is 210 × 297 mm, giving 2100 × 2970; landscape swaps the two.
QSize TplSetPrinter::PageSizeInPageUnits() const
{
    const QSizeF mm = AppliedPageLayout().fullRect(QPageLayout::Millimeter).size();
    return QSize(qRound(mm.width() * 10), qRound(mm.height() * 10));
}

bool TplSetPrinter::ConfigurePrinter(QPrinter& printer) const
{
    // An empty applied name means the system's default printer, looked up at each call.
    const QString name = appliedPrinterName_.isEmpty() ? DefaultPrinterName() : appliedPrinterName_;
    if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull())
        return false;
    printer.setPrinterName(name);
    printer.setFullPage(true);
    printer.setPageLayout(AppliedPageLayout());
    return printer.isValid();
}
