// freexl_rows FILE.xls: the first worksheet of FILE as libfreexl reads it, printed as a JSON array
// of rows, each an array of cells "n:<number>", "s:<text>" or "" (trailing blanks left out); the
// libfreexl status on stderr and exit status 1 when it fails.
//
// A program of its own, run afresh for every file: libfreexl converts memory it never filled when
// a text spreads over more than two records, so that in a process that has been at work for a
// while (a test binary) it meets whatever was freed there before and may fail on it. In a fresh
// process that memory holds nothing of the kind.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QString>
#include <cmath>
#include <cstdio>
#include <freexl.h>

namespace {

// A whole number without decimals, any other in its shortest form.
QString number(double value) {
    return value == std::trunc(value) && std::abs(value) < 1e15
               ? QString::number(static_cast<qint64>(value))
               : QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: freexl_rows FILE.xls\n");
        return 2;
    }
    const void* book = nullptr;
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    int status = freexl_open(argv[1], &book);
    if (status == FREEXL_OK)
        status = freexl_select_active_worksheet(book, 0);
    if (status == FREEXL_OK)
        status = freexl_worksheet_dimensions(book, &rowCount, &columnCount);
    QJsonArray rows;
    for (unsigned int r = 0; status == FREEXL_OK && r < rowCount; ++r) {
        QStringList cells;
        for (unsigned short c = 0; status == FREEXL_OK && c < columnCount; ++c) {
            FreeXL_CellValue value;
            status = freexl_get_cell_value(book, r, c, &value);
            if (status != FREEXL_OK)
                break;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cells.append(QStringLiteral("n:") + number(value.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                cells.append(QStringLiteral("n:") + number(value.value.double_value));
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cells.append(QStringLiteral("s:") + QString::fromUtf8(value.value.text_value));
                break;
            default:
                cells.append(QString());
            }
        }
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        rows.append(QJsonArray::fromStringList(cells));
    }
    if (book)
        freexl_close(book);
    if (status != FREEXL_OK) {
        std::fprintf(stderr, "libfreexl failed on %s: %d\n", argv[1], status);
        return 1;
    }
    const QByteArray json = QJsonDocument(rows).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
    return 0;
}
