/*
 * Builds and searches report templates: an A4 page with equal margins, its laid-out size and
 * printable area, text cells whose frame sets shrinking and variable expansion, and bands appended
 * in order.
 */
#include "platform/report/reporttemplate.h"

#include <utility>

namespace platform::report {

PageSetup PageSetup::a4(Orientation orientation, double margin) {
    PageSetup page;
    page.orientation = orientation;
    page.margins = Margins{margin, margin, margin, margin};
    return page;
}

QSizeF PageSetup::size() const {
    return orientation == Orientation::Landscape ? QSizeF(paperHeight, paperWidth)
                                                 : QSizeF(paperWidth, paperHeight);
}

QRectF PageSetup::printableArea() const {
    const QSizeF sheet = size();
    // A4 portrait with 10 mm margins gives a 190 × 277 mm area at (10, 10); landscape gives 277 ×
    // 190.
    return QRectF(margins.left, margins.top, sheet.width() - margins.left - margins.right,
                  sheet.height() - margins.top - margins.bottom);
}

Cell textCell(const QString& name, double left, double width, double height, const QString& text,
              const CellFont& font, Qt::Alignment alignment, unsigned frame) {
    Cell cell;
    cell.name = name;
    cell.geometry = QRectF(left, 0, width, height);
    cell.text = text;
    cell.font = font;
    cell.alignment = alignment;
    cell.frame = frame;
    // Only framed cells shrink and expand variables; a frameless cell gets false for both.
    cell.shrinkToFit = frame != Frame::None;
    cell.expressions = frame != Frame::None;
    return cell;
}

Band& ReportTemplate::addBand(BandKind kind, const QString& name, double height) {
    Band band;
    band.kind = kind;
    band.name = name;
    band.height = height;
    bands.push_back(std::move(band));
    return bands.back();
}

const Cell* ReportTemplate::findCell(const QString& name) const {
    for (const Band& band : bands) {
        for (const Cell& cell : band.cells) {
            // With duplicate names, the first cell in band order, then cell order, wins.
            if (cell.name == name)
                return &cell;
        }
    }
    return nullptr;
}

Cell* ReportTemplate::findCell(const QString& name) {
    // Casting const away is sound here because this overload is only reached through a non-const
    // template.
    return const_cast<Cell*>(std::as_const(*this).findCell(name));
}

} // namespace platform::report
