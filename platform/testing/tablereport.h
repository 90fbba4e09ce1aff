#pragma once
// A measurement table report as the programs print it, for the report layer's tests and
// benchmarks: landscape A4, a title band, a column header with two-line titles on every page,
// framed data rows, "Стр. N из M" at the bottom. Header only, so that a benchmark uses it without
// the test libraries.

#include "platform/report/reporttemplate.h"

#include <QString>
#include <span>

namespace platform::testing {

struct ReportColumn {
    const char* title;
    const char* field; // the data cell shows "[FIELD]"
    double widthPx;
    const char* format; // the data cell's number format
};

// A centred cell in report pixels, `points` high.
inline report::Cell textCell(double leftPx, double widthPx, double heightPx, const QString& text,
                             double points, bool bold) {
    using namespace platform::report;
    Cell cell;
    cell.geometry = QRectF(pixelsToMm(leftPx), 0, pixelsToMm(widthPx), pixelsToMm(heightPx));
    cell.text = text;
    cell.font.pixelSize = pointsToPixels(points);
    cell.font.bold = bold;
    cell.alignment = Qt::AlignCenter;
    return cell;
}

inline report::ReportTemplate tableTemplate(std::span<const ReportColumn> columns) {
    using namespace platform::report;
    ReportTemplate layout;
    layout.page = PageSetup::a4(Orientation::Landscape);
    Band& title =
        layout.addBand(BandKind::ReportTitle, QStringLiteral("ReportTitle1"), pixelsToMm(64));
    title.cells.push_back(textCell(25, 205, 40, QStringLiteral("ЗОРБЕЛ.03"), 16, true));
    title.cells.push_back(
        textCell(392, 287, 40, QStringLiteral("Архив базовых зависимостей"), 14, true));
    Band& header =
        layout.addBand(BandKind::PageHeader, QStringLiteral("PageHeader1"), pixelsToMm(40));
    Band& data =
        layout.addBand(BandKind::MasterData, QStringLiteral("MasterData1"), pixelsToMm(20));
    double left = 25;
    for (const ReportColumn& column : columns) {
        header.cells.push_back(
            textCell(left, column.widthPx, 40, QString::fromUtf8(column.title), 12, true));
        header.cells.back().frame = Frame::All;
        data.cells.push_back(textCell(left, column.widthPx, 20,
                                      QStringLiteral("[%1]").arg(column.field), 10, false));
        data.cells.back().frame = Frame::All;
        data.cells.back().numberFormat = QString::fromUtf8(column.format);
        left += column.widthPx;
    }
    Band& footer =
        layout.addBand(BandKind::PageFooter, QStringLiteral("PageFooter1"), pixelsToMm(20));
    footer.cells.push_back(
        textCell(844, 202, 20, QStringLiteral("Стр. [PAGE#] из [TOTALPAGES]"), 10, false));
    footer.cells.back().alignment = Qt::AlignRight | Qt::AlignVCenter;
    return layout;
}

} // namespace platform::testing
