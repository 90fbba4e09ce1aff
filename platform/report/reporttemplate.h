#pragma once
// The template of a band report: a page, bands stacked from top to bottom and the cells of each
// band. Lengths are millimetres (see units.h). A cell's text mixes literal text with variable
// references in square brackets ("[Cell3]", "Стр. [PAGE#] из [TOTALPAGES]"); the program answers
// the variables when the report is prepared (preparedreport.h).

#include "platform/report/units.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>
#include <deque>
#include <vector>

namespace platform::report {

enum class Orientation { Portrait, Landscape };

struct Margins {
    double left = 10.0;
    double top = 10.0;
    double right = 10.0;
    double bottom = 10.0;
};

struct PageSetup {
    double paperWidth = 210.0; // the sheet held upright (portrait), mm
    double paperHeight = 297.0;
    Orientation orientation = Orientation::Portrait;
    Margins margins;

    static PageSetup a4(Orientation orientation, double margin = 10.0);

    QSizeF size() const;          // as laid out: landscape swaps width and height
    QRectF printableArea() const; // inside the margins, from the sheet's top-left corner
};

struct CellFont {
    QString family = QStringLiteral("Arial");
    double pixelSize = 13.0; // report pixels (96 per inch); pointsToPixels() for sizes in points
    bool bold = false;
    bool italic = false;
};

// Sides of a cell's frame, or'ed together.
namespace Frame {
enum : unsigned { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
}

struct Cell {
    QString name;    // lets the program find the cell ("Memo40") and set its text
    QRectF geometry; // left from the printable area's left edge, top from the band's top
    QString text;    // literal text with [Variable] references
    CellFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    unsigned frame = Frame::None;
    double frameWidth = pixelsToMm(1.0);
    double paddingX = pixelsToMm(2.0); // between the frame and the text
    double paddingY = pixelsToMm(1.0);
    // "0", "0.0", "0.00", ...: a numeric value is written with that many decimals (locale's
    // separator); without a format a number is written in general notation.
    QString numberFormat;
    bool wordWrap = true;
    bool shrinkToFit = false; // a text too large for the cell is printed in a smaller font
    bool expressions = true;  // false: the text is printed as it is, brackets included
};

// A text cell of a table report, `left` mm from the printable area's left edge, at the top of its
// band. Framed cells are the table's: their texts may hold variables and shrink to stay inside
// the frame. Frameless ones (titles, the date of printing) print their text as it is.
Cell textCell(const QString& name, double left, double width, double height, const QString& text,
              const CellFont& font, Qt::Alignment alignment, unsigned frame);

enum class BandKind {
    ReportTitle,  // once, at the top of the first page
    PageHeader,   // at the top of every page
    ColumnHeader, // once before the first data row; on every page with reprintOnNewPage
    MasterData,   // once per row of the data source
    PageFooter,   // at the bottom of every page
};

struct Band {
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 0.0;
    std::vector<Cell> cells;
    bool reprintOnNewPage = false;
};

struct ReportTemplate {
    PageSetup page;
    // In template order; bands of one kind print in this order. A deque, so that the band that
    // addBand() returned stays valid while more bands are added.
    std::deque<Band> bands;

    Band& addBand(BandKind kind, const QString& name, double height);

    // The cell of that name in any band, or nullptr.
    Cell* findCell(const QString& name);
    const Cell* findCell(const QString& name) const;
};

} // namespace platform::report
