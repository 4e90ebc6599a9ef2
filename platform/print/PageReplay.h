#pragma once

#include "PrintOps.h"

#include <QSize>

class QPainter;
class QPagedPaintDevice;

namespace koru::print {

// Draws a recorded page with the painter, the page (pageSize in page units)
// filling target (in the painter's current coordinates).
void ReplayPage(QPainter& painter, const PrintPage& page, QSize pageSize, const QRectF& target);

// Draws all pages onto a paged device already set to the paper, one sheet per
// page. False when the device cannot be opened.
bool ReplayDocument(QPagedPaintDevice& device, const QList<PrintPage>& pages, QSize pageSize);

} // namespace koru::print
