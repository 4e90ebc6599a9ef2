#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStatusBar;
class TplPrev;

namespace koru::print {

class PageView;

// Asks where to save the PDF; returns the chosen path or empty when cancelled.
using PdfPathAsker = std::function<QString(QWidget* parent, const QString& suggestedPath)>;
// Tells the user that printing or saving failed.
using PreviewWarner = std::function<void(QWidget* parent, const QString& text)>;

// The application routes these through its own file dialog and message box
// functions; tests replace them. Each returns the previous one.
PdfPathAsker SetPdfPathAsker(PdfPathAsker asker);
PreviewWarner SetPreviewWarner(PreviewWarner warner);

// Shows the document in the modal preview window, maximised; returns when it
// closes.
void ShowPreview(const TplPrev& document, QWidget* parent = nullptr);

// Modal preview of a composed document: paging, zoom, printing and saving as PDF.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { WholePage, PageWidth, Free };

    PreviewWindow(const TplPrev& document, QWidget* parent = nullptr);

    int CurrentPage() const { return page_; } // 0-based
    ZoomMode Zoom() const { return zoomMode_; }
    // Screen pixels per page unit.
    qreal Scale() const { return scale_; }

    void ShowPage(int page);
    void ZoomBy(qreal factor);
    void SetZoomMode(ZoomMode mode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PrintDocument();
    void SavePdf();
    void UpdateView();

    const TplPrev& document_;
    int page_ = 0;
    ZoomMode zoomMode_ = ZoomMode::WholePage;
    qreal scale_ = 0.25;
    bool placed_ = false;

    QScrollArea* scrollArea_ = nullptr;
    PageView* pageView_ = nullptr;
    QLabel* lblPage_ = nullptr;
    QLabel* lblZoom_ = nullptr;
    QPushButton* btnFirst_ = nullptr;
    QPushButton* btnPrior_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QPushButton* btnLast_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
};

} // namespace koru::print
