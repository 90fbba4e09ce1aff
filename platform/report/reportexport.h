#pragma once
// File exports of a prepared report: PDF (fonts embedded, text selectable) and CSV in code page
// 1251. Every file is written whole or not at all: a failure leaves an existing file untouched.
// The exports go page by page, writing each page as soon as it is made and keeping none.

#include "platform/report/preparedreport.h"
#include "platform/text/cp1251.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform::report {

struct PdfInfo {
    QString title;
    QString author;
    QString subject;
    QString creator;
};

struct CsvOptions {
    QChar separator = QLatin1Char(';');
    // What to write for a character that 1251 lacks (an arrow: the program's stored symbol-font
    // character); without an answer the character is written as "?".
    text::Cp1251Fallback fallback;
};

struct WriteOutcome {
    bool ok = false;
    QString error; // why it failed, in Russian, for a message
    explicit operator bool() const { return ok; }
};

// The texts of every report line that has cells (title, headers, data rows, footers, page after
// page), each line's cells from left to right: the rows and fields of a table export. (All of
// them at once: for a test, or a short report.)
std::vector<QStringList> lineTexts(const PreparedReport& report);

// The texts of the data lines alone, one per row of the data source, in order.
std::vector<QStringList> dataLineTexts(const PreparedReport& report);

// One line per report line that has cells (CR LF), the cells' texts separated by the separator.
// A field whose bytes hold the separator or a quote (also one that the fallback wrote) is quoted,
// with "" for a quote; control characters (line breaks of multi-line cells) become blanks. The
// file that writeCsv() writes, as bytes.
QByteArray csvDocument(const PreparedReport& report, const CsvOptions& options);

// Writes bytes whole or not at all (platform::files::writeWhole); a failure says why in the
// user's words ("Недостаточно места на диске").
WriteOutcome writeWhole(const QString& path, const QByteArray& bytes);

// One PDF page per report page, written by PdfDocument as the pages are painted; a report whose
// texts are set in a font it cannot embed (no TrueType outlines, or a maker's restriction) goes
// through Qt's PDF writer instead.
WriteOutcome writePdf(const QString& path, const PreparedReport& report, const PdfInfo& info);
WriteOutcome writeCsv(const QString& path, const PreparedReport& report, const CsvOptions& options);

} // namespace platform::report
