/*
 * Wraps a ChartModel in a widget that repaints it through ChartPainter on every paint event, draws
 * a dotted band over it while the user drags, and turns a finished drag into a change of the
 * model's zoom window. Drag state lives in dragStart_ and dragEnd_: a left-button press sets it,
 * moves update it, and release clears it and decides. The same painter draws the model onto a
 * 96-dpi image for saving, and onto a printer page inside margins. Saving encodes the whole
 * picture in memory before any file is written.
 */
#include "platform/chart/chart.h"

#include "platform/chart/chartpainter.h"
#include "platform/files/safewrite.h"
#include "platform/ui/dialogs.h"

#include <QBuffer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>

namespace platform::chart {

namespace {
// 96 dots per inch in dots per metre: 96 / 0.0254 ≈ 3779.5, stored as 3780.
constexpr double kDotsPerMeterAt96Dpi = 96 / 0.0254;
constexpr int kLeastDrag = 4; // pixels each way; a shorter drag is a click
} // namespace

Chart::Chart(QWidget* parent) : QWidget(parent) {
    // Texts that set no font of their own follow the widget's font as it is at construction.
    model_.font = font();
    // ChartPainter::paint fills its whole area with the model's background, so Qt need not erase
    // the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Chart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ChartPainter(model_).paint(painter, rect());
    // normalized() lets a drag up or to the left still draw a proper rectangle.
    if (dragStart_) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(*dragStart_, dragEnd_).normalized());
    }
}

void Chart::mousePressEvent(QMouseEvent* event) {
    // With dragging off, or with any other button, no drag starts and later moves and releases
    // leave the zoom alone.
    if (zoomByDragging && event->button() == Qt::LeftButton) {
        dragStart_ = event->position().toPoint();
        dragEnd_ = *dragStart_;
    }
    QWidget::mousePressEvent(event);
}

void Chart::mouseMoveEvent(QMouseEvent* event) {
    if (dragStart_) {
        dragEnd_ = event->position().toPoint();
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void Chart::mouseReleaseEvent(QMouseEvent* event) {
    if (dragStart_ && event->button() == Qt::LeftButton) {
        // The drag is cleared before deciding, so the band is gone in the repaint below whatever
        // the outcome.
        const QPoint start = *std::exchange(dragStart_, std::nullopt);
        const QPoint drag = event->position().toPoint() - start;
        // Both offsets must be at least 4 px right and down to zoom. From (10,10) to (40,30) zooms
        // in; from (40,30) to (10,10) has x = -30 and unzooms; a drag right and up, or shorter
        // than 4 px, changes nothing.
        if (drag.x() >= kLeastDrag && drag.y() >= kLeastDrag)
            zoomInto(QRectF(start, event->position()));
        else if (drag.x() <= -kLeastDrag)
            unzoom();
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void Chart::unzoom() {
    model_.zoom = {};
    update();
}

// The band in widget pixels becomes the new zoom window, as fractions of the whole chart.
void Chart::zoomInto(const QRectF& band) {
    // ChartPainter lays the chart out in 96-dpi pixels and scales them by dpi / 96, so widget
    // pixels are divided back. At 144 dpi the factor is 1.5, and a band edge at x = 300 becomes
    // 200.
    const double perLogicalPixel = logicalDpiX() > 0 ? logicalDpiX() / 96.0 : 1.0;
    const QRectF logical(band.topLeft() / perLogicalPixel, band.size() / perLogicalPixel);
    const QRectF plot = ChartPainter(model_).layout(QSizeF(size()) / perLogicalPixel).plot;
    // Only the part of the band over the plot counts; a band wholly outside it leaves the zoom
    // unchanged.
    const QRectF inside = logical.intersected(plot);
    if (inside.isEmpty())
        return;
    ZoomWindow& z = model_.zoom;
    const double across = z.right - z.left;
    const double up = z.top - z.bottom;
    // The new window is taken as fractions of the current one, so zooms nest. With the window
    // 0..1, a plot from x = 50 and 400 wide, and a band from 150 to 250, left becomes 0.25 and
    // right 0.5. Vertical fractions are measured up from the plot's bottom, because pixel y grows
    // downward. The caller repaints.
    z = ZoomWindow{z.left + (inside.left() - plot.left()) / plot.width() * across,
                   z.left + (inside.right() - plot.left()) / plot.width() * across,
                   z.bottom + (plot.bottom() - inside.bottom()) / plot.height() * up,
                   z.bottom + (plot.bottom() - inside.top()) / plot.height() * up};
}

QImage Chart::picture(QSize size) const {
    if (size.isEmpty())
        size = this->size();
    // A widget that has no size yet still gives a valid 1×1 image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // QImage reports 3780 dots per metre as a logical dpi of 96, so ChartPainter::paint draws at
    // scale 1 and the image shows the chart pixel for pixel.
    image.setDotsPerMeterX(qRound(kDotsPerMeterAt96Dpi));
    image.setDotsPerMeterY(qRound(kDotsPerMeterAt96Dpi));
    image.fill(model_.background);
    QPainter painter(&image);
    ChartPainter(model_).paint(painter, QRectF(QPointF(0, 0), image.size()));
    return image;
}

const char* pictureFormatFor(const QString& path) {
    // Case does not matter: "Chart.PNG" gives PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "JPEG";
    if (suffix == QLatin1String("png"))
        return "PNG";
    return "BMP";
}

bool Chart::savePicture(const QString& path, QString* error) const {
    return savePicture(path, pictureFormatFor(path), error);
}

bool Chart::savePicture(const QString& path, const char* format, QString* error) const {
    const auto failed = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Encoding into memory first means a format that fails to encode never touches the file on
    // disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture().save(&buffer, format))
        return failed(QStringLiteral("Не удалось записать рисунок: %1").arg(path));
    // writeWhole writes the bytes in one step, and on failure its result supplies the message for
    // the path.
    if (const platform::files::WriteResult written = platform::files::writeWhole(path, bytes);
        !written)
        return failed(written.message(path));
    return true;
}

bool Chart::print(QPrinter& printer, const PrintOptions& options) const {
    // With a full page, coordinates start at the paper's corner, so the margins are measured from
    // the paper's edge.
    printer.setFullPage(true);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // The percentage is clamped to 0..45, so opposite margins never meet. At 4% of a page 4960 px
    // wide, each side loses about 198 px.
    const double margin = std::clamp(options.marginPercent, 0.0, 45.0) / 100;
    QRectF area = paper.adjusted(paper.width() * margin, paper.height() * margin,
                                 -paper.width() * margin, -paper.height() * margin);
    // Keeps the widget's aspect ratio and centres it in the margins: a 600×400 widget in a
    // 1000×1000 area becomes 1000×667, starting 166.5 px below the area's top.
    if (options.proportional && width() > 0 && height() > 0) {
        QSizeF fitted = QSizeF(size()).scaled(area.size(), Qt::KeepAspectRatio);
        area = QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    QPainter painter;
    // When the printer cannot start, nothing is painted and the result is false.
    if (!painter.begin(&printer))
        return false;
    ChartPainter(model_).paint(painter, area);
    return painter.end();
}

bool Chart::printPreview(QWidget* parent, const PrintOptions& options) const {
    // Captures this and options by reference, which holds only because the preview runs modally
    // and returns before they go away.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    return platform::ui::dialogs().printPreview(
        parent, printer, [&](QPrinter& target) { return print(target, options); });
}

} // namespace platform::chart
