#pragma once
// Golden files: what a program's command line writes, compared byte for byte with a committed file
// of samples/golden. With ZORB_WRITE_GOLDEN=1 in the environment the tests write those files
// anew instead of comparing (see samples/README.md).

#include <QString>
#include <QStringList>

namespace platform::testing {

enum class GoldenOutput {
    Plain,    // compared as it is
    Report,   // a CSV report: its first line holds the moment of printing, which must be today
    Workbook, // a workbook report, compared as the cells openpyxl reads: a line per row, a tab
              // between cells, each cell "n:<number>" or "s:<text>"; its first row as Report's
};

// Runs `program` with `arguments` the same way on every machine (a bare environment, the comma
// locale through LC_ALL, which Qt reads itself, no display, a throw-away home); the run must
// succeed and write `output`, whose bytes must equal the file `golden`. The date and time of a
// report are checked against the clock and then written as dd.MM.yyyy and hh:mm:ss.
void expectGoldenOutput(const QString& program, const QStringList& arguments, const QString& output,
                        const QString& golden, GoldenOutput kind);

// Runs `program` with `arguments` as expectGoldenOutput does, but in the locale of this test (its
// LC_ALL), and checks the .xlsx written at `output` as a user's spreadsheet would read it: its XML
// holds no number with a decimal comma, and LibreOffice Calc reads the same cells, numbers and
// texts, as openpyxl.
void expectWorkbookReadAlike(const QString& program, const QStringList& arguments,
                             const QString& output);

} // namespace platform::testing
