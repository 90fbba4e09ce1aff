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
    return QRectF(margins.left, margins.top, sheet.width() - margins.left - margins.right,
                  sheet.height() - margins.top - margins.bottom);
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
            if (cell.name == name)
                return &cell;
        }
    }
    return nullptr;
}

Cell* ReportTemplate::findCell(const QString& name) {
    return const_cast<Cell*>(std::as_const(*this).findCell(name));
}

} // namespace platform::report
