#pragma once
// Paints a prepared report on any QPainter: the preview, a printer, a PDF writer, an image.

#include "platform/report/preparedreport.h"

#include <QPointF>

class QPainter;
class QPrinter;

namespace platform::report {

// Paints one page (0-based) with the sheet's top-left corner at `origin` (device pixels) and
// `pixelsPerMm` device pixels to the millimetre. Paints no background: the sheet is the caller's.
void paintPage(QPainter& painter, const PreparedReport& report, int page, double pixelsPerMm,
               QPointF origin = {});

// Gives the printer the report's sheet: size, orientation, no margins of its own.
void setUpPrinter(QPrinter& printer, const PageSetup& page);

// Prints the pages of the printer's range (every page when it has none), one sheet each.
// False when the printer could not be started.
bool printReport(QPrinter& printer, const PreparedReport& report);

} // namespace platform::report
