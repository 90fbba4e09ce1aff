#pragma once
// "Создать" and "Дополнить" without a window, for batch work:
//   comload --create TABLE.db [--port PORT]
//   comload --create TABLE.db --image IMAGE.bin [--generation 1|2|3] [--software-version NNNNNN]
//   comload TABLE.db --append [--port PORT]
//   comload TABLE.db --append --image IMAGE.bin [--generation G] [--software-version V]
// The image comes from a download (the port named or searched) or from a raw image file; a file
// decodes as the generation and, for ЗОРБЕЛ.03, the layout of the software version given, else
// as its origin file beside it says (--receive writes one), else as a ЗОРБЕЛ.03 of the current
// layout; an image that does not fit that default is refused with a message that asks for
// --generation. The "Добавлено записей …" texts go to
// stdout, failures to stderr with exit status 1; a failed create leaves no file (but for a file
// that took the table's name during the download: the new table is then kept beside it, under the
// name the message gives) and a failed append leaves the table byte for byte as it was.
// Both run the sessions of the window's commands (tablesessions.h); the command line's own rule
// is that --create never replaces a file, and --append holds the table from its check to the
// write, so that the rows go to no file that took its name meanwhile.

#include "comload/core/instrumentimage.h"

#include <QString>
#include <QTextStream>
#include <functional>

namespace comload {

struct TableBatch {
    QString table;
    bool create = false;
    bool append = false;
    QString image;           // a raw image file instead of a download
    QString generation;      // "1", "2" or "3"; only with an image file; wins over its origin file
    QString softwareVersion; // "NNNNNN"; likewise
    QString port;            // only with a download

    bool requested() const { return create || append; }
};

// A usage fault of the batch options, or an empty text.
QString checkTableBatch(const TableBatch& batch);

// The headless download: fills the image, or says why it could not.
using HeadlessDownload =
    std::function<bool(const QString& port, InstrumentImage& image, QString* error)>;

// 0 on success, 1 on any failure.
int RunTableBatch(const TableBatch& batch, const HeadlessDownload& download, QTextStream& out,
                  QTextStream& err);

} // namespace comload
