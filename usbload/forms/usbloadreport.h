#pragma once
// The report of the main table (frxReport1): an A4 landscape page with the title "ЗОРБЕЛ.04" and
// the date and time, and one line per row of StringGrid1 through the user data set StringDS: the
// titles row first, in a line two text lines tall where a long title breaks instead of shrinking,
// repeated at the top of every page, then one data line per record; the page footer numbers the
// pages ("Стр. 2 из 5"). The value event frxReport1GetValue answers Cell1 .. Cell7 from the
// first seven columns, and for protocol major 2 also Cell8, Cell10 .. Cell13 (column 8, the mean
// A, is not printed and there is no Cell9). The export filters write PDF, CSV (";", code page
// 1251) and an Excel workbook (.xlsx), from the preview's buttons or from the command line.

#include "platform/report/exportformats.h"
#include "platform/report/preparedreport.h"
#include "usbload/forms/resultstable.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace usbload {

// The user data set of the report: a counted range of records, one per grid row.
struct UserDataSet {
    QString name;
    int RangeEndCount = 0;
};

class UsbloadReport {
public:
    UsbloadReport();

    // Steps 1 and 2 of "Печать": Memo1 gets "ЗОРБЕЛ.04" and Memo9 `now` in the locale's short
    // date and long time format; StringDS runs over every row of the grid, the titles row
    // included. `protocolMajor` is the Archive's, which decides about Cell8 and Cell10 .. Cell13.
    void PrepareDataSet(const ResultsTable& table, std::uint8_t protocolMajor,
                        const QDateTime& now = platform::report::printingTime());

    // The value event: the text of the variable's column in grid row `record` (row 0 holds the
    // titles). Names are compared without regard to case; any other name, and Cell8, Cell10 ..
    // Cell13 under a protocol major other than 2, is left unanswered (an empty cell).
    QVariant frxReport1GetValue(const QString& name, int record) const;

    // The report reads the table of PrepareDataSet as its pages are made: that table must outlive
    // the report.
    platform::report::PreparedReport PrepareReport() const;

    const platform::report::ReportTemplate& frxReport1() const { return template_; }
    const UserDataSet& StringDS() const { return stringDS_; }

private:
    platform::report::ReportTemplate template_;
    UserDataSet stringDS_;
    const ResultsTable* table_ = nullptr;
    std::uint8_t protocolMajor_ = 0;
};

// The export filters of the preview (frxPDFExport1, frxCSVExport1, frxXLSExport1): "PDF", "CSV"
// (";", code page 1251, arrows as characters that point their way) and "Excel" (.xlsx). They ask
// nothing before writing over a file; a file that cannot be written is reported in a box.
platform::report::ReportExports frxReport1Exports();

// usbload FILE.db --export OUT.pdf|OUT.csv|OUT.xlsx: the report of FILE's table, without a
// window. 0 when OUT was written; otherwise 1, nothing written, and the reason on stderr (for a
// refused archive file the texts its checks show).
int RunExport(const QString& archivePath, const QString& out);

} // namespace usbload
