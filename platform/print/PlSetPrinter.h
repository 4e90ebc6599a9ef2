#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QString>

class QPrinter;

// Printer set-up for the print preview: which printer, which paper, which
// orientation. Settings take effect for the following documents once applied.
class TplSetPrinter {
public:
    enum class Orientation { Portrait, Landscape };

    // Windows paper numbers this set-up understands.
    static constexpr int kPaperA4 = 9;

    // The system's default printer; empty when the system has none.
    static QString DefaultPrinterName();

    void SetPrinterName(const QString& name) { printerName_ = name; }
    QString PrinterName() const { return printerName_; }

    // Reads the named printer's facts; false when no such printer exists.
    bool ReadPrinterInfo();
    bool HasPrinterInfo() const { return printerFound_; }

    void SetPaperNumber(int paperNumber) { paperNumber_ = paperNumber; }
    int PaperNumber() const { return paperNumber_; }

    void SetOrientation(Orientation orientation) { orientation_ = orientation; }
    Orientation GetOrientation() const { return orientation_; }

    // Makes the settings current. False (and nothing changes) for a paper
    // number this set-up does not know.
    bool Apply();

    // The applied settings.
    QString AppliedPrinterName() const { return appliedPrinterName_; }
    QPageLayout AppliedPageLayout() const;

    // Page size in page units (tenths of a millimetre) of the applied paper and orientation.
    QSize PageSizeInPageUnits() const;

    // Prepares a printer for the applied settings, the page's origin at the
    // paper's corner. False when there is no printer to print on.
    bool ConfigurePrinter(QPrinter& printer) const;

private:
    QString printerName_;
    bool printerFound_ = false;
    int paperNumber_ = kPaperA4;
    Orientation orientation_ = Orientation::Portrait;

    QString appliedPrinterName_;
    QPageSize::PageSizeId appliedPaper_ = QPageSize::A4;
    Orientation appliedOrientation_ = Orientation::Portrait;
};
