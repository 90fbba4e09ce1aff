#include "platform/report/reportpainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

QFont deviceFont(const CellFont& font, double pixelsPerMm) {
    QFont result(font.family);
    const double devicePixels = pixelsToMm(font.pixelSize) * pixelsPerMm;
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(devicePixels))));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

// The largest font, down to a third of the cell's own size, in which the text fits the rectangle.
QFont fittingFont(QFont font, const QRectF& rect, int flags, const QString& text,
                  const QPaintDevice* device) {
    const int smallest = std::max(1, font.pixelSize() / 3);
    while (font.pixelSize() > smallest) {
        const QRectF needed = QFontMetricsF(font, device).boundingRect(rect, flags, text);
        if (needed.width() <= rect.width() && needed.height() <= rect.height())
            break;
        font.setPixelSize(std::max(smallest, font.pixelSize() * 9 / 10));
    }
    return font;
}

void paintFrame(QPainter& painter, const QRectF& r, unsigned sides) {
    if (sides & Frame::Left)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (sides & Frame::Top)
        painter.drawLine(r.topLeft(), r.topRight());
    if (sides & Frame::Right)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (sides & Frame::Bottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace

void paintPage(QPainter& painter, const PreparedReport& report, int page, double pixelsPerMm,
               QPointF origin) {
    if (page < 0 || page >= report.pageCount())
        return;
    const auto toDevice = [&](const QRectF& mm) {
        return QRectF(origin.x() + mm.left() * pixelsPerMm, origin.y() + mm.top() * pixelsPerMm,
                      mm.width() * pixelsPerMm, mm.height() * pixelsPerMm);
    };

    // Fonts of every template cell at this scale, built once per page.
    const std::deque<Band>& bands = report.layout().bands;
    std::vector<std::vector<QFont>> fonts(bands.size());
    for (std::size_t b = 0; b < bands.size(); ++b) {
        for (const Cell& cell : bands[b].cells)
            fonts[b].push_back(deviceFont(cell.font, pixelsPerMm));
    }

    painter.save();
    for (const PreparedLine& line : report.pages()[page].lines) {
        for (const PreparedCell& prepared : line.cells) {
            const Cell& cell = report.cellOf(line, prepared);
            const QRectF rect = toDevice(prepared.rect);
            painter.setPen(QPen(Qt::black, cell.frameWidth * pixelsPerMm));
            if (cell.frame != Frame::None)
                paintFrame(painter, rect, cell.frame);
            if (prepared.text.isEmpty())
                continue;
            const double padX = cell.paddingX * pixelsPerMm;
            const double padY = cell.paddingY * pixelsPerMm;
            const QRectF textRect = rect.adjusted(padX, padY, -padX, -padY);
            const int flags =
                static_cast<int>(cell.alignment) | (cell.wordWrap ? Qt::TextWordWrap : 0);
            const QFont& font = fonts[line.band][prepared.cell];
            painter.setFont(cell.shrinkToFit ? fittingFont(font, textRect, flags, prepared.text,
                                                           painter.device())
                                             : font);
            painter.drawText(textRect, flags, prepared.text);
        }
    }
    painter.restore();
}

void setUpPrinter(QPrinter& printer, const PageSetup& page) {
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(page.paperWidth, page.paperHeight), QPageSize::Millimeter),
        page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

bool printReport(QPrinter& printer, const PreparedReport& report) {
    int first = 1;
    int last = report.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double pixelsPerMm = dotsPerMm(printer.resolution());
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage())
            return false;
        paintPage(painter, report, page - 1, pixelsPerMm);
    }
    return painter.end();
}

} // namespace platform::report
