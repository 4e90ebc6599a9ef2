/*
 * Shows a recorded document in a dialog with paging, zoom, printing and PDF export. The window
 * holds the page number, zoom mode and scale; the paging and zoom handlers change these and then
 * call UpdateView, which works out the scale, passes page and scale to PageView and refreshes
 * labels, buttons and status bar. PageView paints the sheet and replays the page's ops onto it.
 * Choosing a PDF path and showing a warning go through two replaceable functions shared by all
 * preview windows. The document is held by reference and must outlive the window.
 */
#include "PreviewWindow.h"
#include "ScreenRoom.h"

#include "PageReplay.h"
#include "PlPrev.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace koru::print {

namespace {

constexpr int kPageMargin = 12; // grey border around the sheet, in screen pixels
constexpr qreal kMinScale = 0.05;
constexpr qreal kMaxScale = 3.0;
// Zooming out multiplies by 1 / 1.25 = 0.8, so one step in and one step out cancel, unless a limit
// cut the scale in between.
constexpr qreal kZoomStep = 1.25;

// Returned by reference so that SetPdfPathAsker can swap the stored function. An asker reports a
// cancelled choice as an empty path, which SavePdf takes as the signal to stop.
PdfPathAsker& PdfPathAskerSlot()
{
    static PdfPathAsker asker = [](QWidget* parent, const QString& suggestedPath) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("PDF保存"), suggestedPath, QStringLiteral("PDF (*.pdf)"));
    };
    return asker;
}

PreviewWarner& PreviewWarnerSlot()
{
    static PreviewWarner warner = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, parent ? parent->windowTitle() : QString(), text);
    };
    return warner;
}

// Drops the characters Windows does not allow in file names: a title of A:1/2 suggests A12.pdf. A
// title with nothing but blanks left becomes document.pdf.
QString SuggestedPdfPath(const QString& title)
{
    QString name = title;
    name.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
    if (name.trimmed().isEmpty())
        name = QStringLiteral("document");
    return QDir::home().filePath(name + QStringLiteral(".pdf"));
}

} // namespace

// Hands back the previous function, so a caller can put it back later.
PdfPathAsker SetPdfPathAsker(PdfPathAsker asker) { return std::exchange(PdfPathAskerSlot(), std::move(asker)); }

PreviewWarner SetPreviewWarner(PreviewWarner warner) { return std::exchange(PreviewWarnerSlot(), std::move(warner)); }

// The current page drawn as a white sheet at the window's zoom.
class PageView : public QWidget {
public:
    PageView(const TplPrev& document, QWidget* parent) : QWidget(parent), document_(document) { }

    void SetPage(int page, qreal scale)
    {
        page_ = page;
        scale_ = scale;
        const QSize pageSize = document_.PageSize();
        // The fixed size makes the scroll area show bars when the sheet outgrows it. At scale 0.25
        // a page of 2100 × 2970 takes 525 × 742.5 pixels, rounded up to 525 × 743, plus 12 on each
        // side: 549 × 767.
        setFixedSize(qCeil(pageSize.width() * scale_) + 2 * kPageMargin, qCeil(pageSize.height() * scale_) + 2 * kPageMargin);
        // Turning to another page at the same scale leaves the size unchanged, so the repaint has
        // to be requested explicitly.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QSize pageSize = document_.PageSize();
        const QRectF sheet(kPageMargin, kPageMargin, pageSize.width() * scale_, pageSize.height() * scale_);
        // The shadow goes first; the white sheet then covers all of it but a 3 pixel strip at the
        // right and bottom.
        painter.fillRect(sheet.translated(3, 3), Qt::darkGray);
        painter.fillRect(sheet, Qt::white);
        const QMargins margins = document_.Margins();
        if (!margins.isNull()) {
            // The area the document keeps clear, outlined on screen only.
            painter.setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
            painter.drawRect(QRectF(sheet.left() + margins.left() * scale_, sheet.top() + margins.top() * scale_,
                (pageSize.width() - margins.left() - margins.right()) * scale_,
                (pageSize.height() - margins.top() - margins.bottom()) * scale_));
        }
        // A document without pages still has page_ at 0; the test keeps that from indexing an
        // empty list.
        if (page_ < document_.PageCount())
            ReplayPage(painter, document_.Pages()[page_], pageSize, sheet);
    }

private:
    const TplPrev& document_;
    int page_ = 0;
    qreal scale_ = 1;
};

// exec() blocks until the dialog closes, so the document needs to live no longer than this call.
void ShowPreview(const TplPrev& document, QWidget* parent)
{
    PreviewWindow window(document, parent);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
}

PreviewWindow::PreviewWindow(const TplPrev& document, QWidget* parent) : QDialog(parent), document_(document)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(document.Title());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // Qt holds back the resize event of a hidden widget until it is shown. That matters because
    // resizeEvent calls UpdateView, which uses the widgets created further down.
    resize(900, 1000);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);

    auto addButton = [this, bar](const char* objectName, const QString& caption) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(objectName));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // trigger one of them.
        button->setAutoDefault(false);
        bar->addWidget(button);
        return button;
    };
    QPushButton* btnPrint = addButton("btnPrint", QStringLiteral("印刷"));
    QPushButton* btnSavePdf = addButton("btnSavePdf", QStringLiteral("PDF保存"));
    bar->addSpacing(12);
    btnFirst_ = addButton("btnFirst", QStringLiteral("先頭"));
    btnPrior_ = addButton("btnPrior", QStringLiteral("前頁"));
    btnNext_ = addButton("btnNext", QStringLiteral("次頁"));
    btnLast_ = addButton("btnLast", QStringLiteral("最終"));
    lblPage_ = new QLabel(this);
    lblPage_->setObjectName(QStringLiteral("lblPage"));
    lblPage_->setMinimumWidth(70);
    lblPage_->setAlignment(Qt::AlignCenter);
    bar->addWidget(lblPage_);
    bar->addSpacing(12);
    QPushButton* btnZoomOut = addButton("btnZoomOut", QStringLiteral("縮小"));
    QPushButton* btnZoomIn = addButton("btnZoomIn", QStringLiteral("拡大"));
    QPushButton* btnWholePage = addButton("btnWholePage", QStringLiteral("全体"));
    QPushButton* btnPageWidth = addButton("btnPageWidth", QStringLiteral("ページ幅"));
    lblZoom_ = new QLabel(this);
    lblZoom_->setObjectName(QStringLiteral("lblZoom"));
    lblZoom_->setMinimumWidth(50);
    lblZoom_->setAlignment(Qt::AlignCenter);
    bar->addWidget(lblZoom_);
    bar->addStretch();
    QPushButton* btnClose = addButton("btnClose", QStringLiteral("閉じる"));

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("scrollPage"));
    scrollArea_->setBackgroundRole(QPalette::Dark);
    scrollArea_->setAlignment(Qt::AlignCenter);
    pageView_ = new PageView(document_, scrollArea_);
    pageView_->setObjectName(QStringLiteral("pageView"));
    // The scroll area takes ownership of the view and, as its widget is not set resizable, leaves
    // the size to PageView::SetPage.
    scrollArea_->setWidget(pageView_);
    layout->addWidget(scrollArea_, 1);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("statusBar"));
    statusBar_->setSizeGripEnabled(false);
    layout->addWidget(statusBar_);

    connect(btnPrint, &QPushButton::clicked, this, &PreviewWindow::PrintDocument);
    connect(btnSavePdf, &QPushButton::clicked, this, &PreviewWindow::SavePdf);
    connect(btnFirst_, &QPushButton::clicked, this, [this] { ShowPage(0); });
    // The handlers may pass a page outside the document; ShowPage clamps it.
    connect(btnPrior_, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
    connect(btnNext_, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
    connect(btnLast_, &QPushButton::clicked, this, [this] { ShowPage(document_.PageCount() - 1); });
    connect(btnZoomOut, &QPushButton::clicked, this, [this] { ZoomBy(1 / kZoomStep); });
    connect(btnZoomIn, &QPushButton::clicked, this, [this] { ZoomBy(kZoomStep); });
    connect(btnWholePage, &QPushButton::clicked, this, [this] { SetZoomMode(ZoomMode::WholePage); });
    connect(btnPageWidth, &QPushButton::clicked, this, [this] { SetZoomMode(ZoomMode::PageWidth); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // Comes last because it touches the labels, buttons, page view and status bar made above.
    UpdateView();
}

void PreviewWindow::ShowPage(int page)
{
    // For an empty document the upper limit would be -1; max() lifts it to 0 so that clamp gets a
    // valid range.
    page_ = std::clamp(page, 0, std::max(document_.PageCount() - 1, 0));
    UpdateView();
}

void PreviewWindow::ZoomBy(qreal factor)
{
    // Leaving the fitted modes keeps UpdateView from replacing the chosen scale, also on later
    // resizes. The limits hold here too: 2.8 × 1.25 = 3.5 becomes 3.0.
    zoomMode_ = ZoomMode::Free;
    scale_ = std::clamp(scale_ * factor, kMinScale, kMaxScale);
    UpdateView();
}

void PreviewWindow::SetZoomMode(ZoomMode mode)
{
    zoomMode_ = mode;
    UpdateView();
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    UpdateView();
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    // A window can be shown more than once, for instance after being minimised; the flag limits
    // PlaceOnScreen to the first time, so a position the user chose is kept.
    if (!placed_) {
        placed_ = true;
        PlaceOnScreen(this);
    }
    QDialog::showEvent(event);
    UpdateView();
}

// Brings everything on screen in line with page_, zoomMode_ and scale_. It is called after each
// change of these and on resize and show, since the fitted scales depend on the window's size.
void PreviewWindow::UpdateView()
{
    const QSize pageSize = document_.PageSize();
    // The size the viewport would have with no scroll bars, so the fitted scale does not change
    // back and forth as bars appear and vanish.
    const QSize viewport = scrollArea_->maximumViewportSize();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for a vertical scroll bar is set aside, as a sheet fitted to the width is often taller
    // than the viewport. With a viewport of 880 × 900 and a bar of 16, fitWidth is (880 - 24 - 16)
    // / 2100 = 0.4 and fitHeight is (900 - 24) / 2970 = 0.295; WholePage takes the smaller,
    // PageWidth takes 0.4.
    const qreal fitWidth = qreal(viewport.width() - 2 * kPageMargin - scrollBar) / pageSize.width();
    const qreal fitHeight = qreal(viewport.height() - 2 * kPageMargin) / pageSize.height();
    if (zoomMode_ == ZoomMode::WholePage)
        scale_ = std::clamp(std::min(fitWidth, fitHeight), kMinScale, kMaxScale);
    else if (zoomMode_ == ZoomMode::PageWidth)
        scale_ = std::clamp(fitWidth, kMinScale, kMaxScale);
    pageView_->SetPage(page_, scale_);

    const int pageCount = document_.PageCount();
    lblPage_->setText(QStringLiteral("%1 / %2").arg(pageCount == 0 ? 0 : page_ + 1).arg(pageCount));
    // At 96 dpi this is 0.378, so a scale of 0.295 reads as 78%.
    const qreal actualSize = logicalDpiX() / 254.0; // screen pixels per tenth of a millimetre
    lblZoom_->setText(QStringLiteral("%1%").arg(qRound(scale_ / actualSize * 100)));
    btnFirst_->setEnabled(page_ > 0);
    btnPrior_->setEnabled(page_ > 0);
    btnNext_->setEnabled(page_ + 1 < pageCount);
    btnLast_->setEnabled(page_ + 1 < pageCount);
    statusBar_->showMessage(QStringLiteral("%1ページ / 全%2ページ　倍率 %3")
                                .arg(pageCount == 0 ? 0 : page_ + 1)
                                .arg(pageCount)
                                .arg(lblZoom_->text()));
}

void PreviewWindow::PrintDocument()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed = document_.Print();
    // The normal cursor returns before the warning opens, as the override would otherwise cover
    // the message box too.
    QApplication::restoreOverrideCursor();
    if (!printed)
        PreviewWarnerSlot()(this, QStringLiteral("印刷できませんでした。\nプリンタの設定を確認してください。"));
}

void PreviewWindow::SavePdf()
{
    // The wait cursor is set after this call, so the user picks the path with the normal one.
    const QString path = PdfPathAskerSlot()(this, SuggestedPdfPath(document_.Title()));
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = document_.SavePdf(path);
    QApplication::restoreOverrideCursor();
    if (!saved)
        PreviewWarnerSlot()(this, QStringLiteral("PDFファイルを保存できませんでした。\n") + QDir::toNativeSeparators(path));
}

} // namespace koru::print
