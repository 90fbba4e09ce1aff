// The report writers fed odd cell texts (control characters, 0x1A, characters code page 1251
// lacks, texts longer than a spreadsheet cell holds), each written file read back.
//
// Input: the cell texts in UTF-8, separated by 0xFF (a byte no UTF-8 text holds), three cells to
// a data row, at most kMostCells of them.
// - PDF: always written, and a PDF.
// - CSV: always written; read back as code page 1251, every line holds the report line's cells,
//   control characters blank, soft hyphens left out, a character 1251 lacks as the program's
//   stand-in or "?".
// - .xls and .xlsx: written unless a text is longer than a cell holds (32,767 characters); read
//   back (.xls by libfreexl, .xlsx unzipped and its XML parsed), every cell holds its text
//   (control characters but tab and line feed blank, soft hyphens left out), a number text as its
//   number.
#include "platform/report/exportformats.h"
#include "platform/report/xlsxexport.h"
#include "platform/text/cp1251.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <freexl.h>
#include <map>
#include <zlib.h>

using namespace platform::report;

namespace {

constexpr int kColumns = 3;
constexpr std::size_t kMostCells = 30;
constexpr qsizetype kMostCellText = 32767;

// The one place that calls the writers, through the table of formats every program uses.
WriteOutcome writeAs(QStringView extension, const QString& path, const PreparedReport& report,
                     const ExportSettings& settings) {
    return exportFormat(extension).write(path, report, settings);
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

// Arrows written in 1251 as the programs write them (words), and others as the separator, the
// quote and a character of the upper half.
QString arrowFallback(QChar ch) {
    switch (ch.unicode()) {
    case 0x2193: // ↓
        return QStringLiteral("\"");
    case 0x2192: // →
        return QStringLiteral(";");
    case 0x2190: // ←
        return QStringLiteral("«");
    default:
        return platform::text::directionWord(ch);
    }
}

PreparedReport reportOf(const std::vector<QString>& cells) {
    ReportTemplate layout;
    layout.page = PageSetup::a4(Orientation::Portrait);
    Band& data = layout.addBand(BandKind::MasterData, QStringLiteral("MasterData1"), 10);
    for (int column = 0; column < kColumns; ++column) {
        Cell cell;
        cell.geometry = QRectF(column * 60.0, 0, 60, 10);
        cell.text = QStringLiteral("[Cell%1]").arg(column + 1);
        cell.frame = Frame::All;
        data.cells.push_back(cell);
    }
    const int rows = static_cast<int>((cells.size() + kColumns - 1) / kColumns);
    return prepareReport(layout, rows, [&](const QString& name, int row) -> QVariant {
        const std::optional<int> n = cellVariable(name);
        const std::size_t at = static_cast<std::size_t>(row) * kColumns + (n ? *n - 1 : 0);
        return n && *n <= kColumns && at < cells.size() ? QVariant(cells[at]) : QVariant();
    });
}

QString withoutSoftHyphens(QString text) {
    return text.remove(QChar::SoftHyphen);
}

// A cell's text as a spreadsheet holds it.
QString sheetText(const QString& text) {
    QString out = withoutSoftHyphens(text);
    for (QChar& ch : out) {
        if (ch.unicode() < 0x20 && ch != QLatin1Char('\t') && ch != QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    }
    return out;
}

// A cell's text as the CSV holds it, read back from 1251.
QString csvText(const QString& text) {
    QString out;
    for (const QChar ch : withoutSoftHyphens(text)) {
        if (ch.unicode() < 0x20)
            out += QLatin1Char(' ');
        else if (platform::text::fitsCp1251(QString(ch)))
            out += ch;
        else if (const QString instead = arrowFallback(ch); !instead.isEmpty())
            out += instead;
        else
            out += QLatin1Char('?');
    }
    return out;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lines at CR LF, fields at ";" outside quotes, "" inside quotes a quote.
std::vector<QStringList> csvLines(const QByteArray& bytes) {
    std::vector<QStringList> lines;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        check(line.endsWith('\r'));
        QStringList fields;
        QByteArray field;
        bool quoted = false;
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            const char c = line[i];
            if (quoted && c == '"' && i + 2 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ';' && !quoted) {
                fields << platform::text::fromCp1251(field);
                field.clear();
            } else {
                field += c;
            }
        }
        check(!quoted);
        fields << platform::text::fromCp1251(field);
        lines.push_back(fields);
    }
    return lines;
}

std::uint32_t le(const QByteArray& bytes, qsizetype at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// One member of a zip file, found through its central directory and inflated; empty when absent.
QByteArray zipMember(const QByteArray& zip, const QByteArray& name) {
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    check(end >= 0 && end + 22 <= zip.size());
    qsizetype at = le(zip, end + 16, 4);
    for (std::uint32_t i = 0, count = le(zip, end + 10, 2); i < count; ++i) {
        check(at + 46 <= zip.size() && le(zip, at, 4) == 0x02014b50);
        const std::uint32_t method = le(zip, at + 10, 2), packed = le(zip, at + 20, 4),
                            size = le(zip, at + 24, 4), nameLength = le(zip, at + 28, 2);
        const qsizetype local = le(zip, at + 42, 4);
        if (zip.mid(at + 46, nameLength) == name) {
            check(le(zip, local, 4) == 0x04034b50);
            const qsizetype data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
            const QByteArray stored = zip.mid(data, packed);
            if (method == 0)
                return stored;
            check(method == 8);
            QByteArray out(static_cast<qsizetype>(size), '\0');
            z_stream stream{};
            check(inflateInit2(&stream, -MAX_WBITS) == Z_OK);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
            stream.avail_in = static_cast<uInt>(stored.size());
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            const int inflated = inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
            check(inflated == Z_STREAM_END && stream.total_out == size);
            return out;
        }
        at += 46 + nameLength + le(zip, at + 30, 2) + le(zip, at + 32, 2);
    }
    return {};
}

// The sheet's cells by "A1" reference: "n:" and the number, or "s:" and the text.
std::map<QString, QString> xlsxCells(const QString& path) {
    const QByteArray zip = fileBytes(path);
    std::vector<QString> shared;
    QXmlStreamReader strings(zipMember(zip, "xl/sharedStrings.xml"));
    while (!strings.atEnd()) {
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"si")
            shared.emplace_back();
        else if (strings.isStartElement() && strings.name() == u"t")
            shared.back() += strings.readElementText();
    }
    check(!strings.hasError() || shared.empty());
    std::map<QString, QString> cells;
    QXmlStreamReader sheet(zipMember(zip, "xl/worksheets/sheet1.xml"));
    QString reference, type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (sheet.isStartElement() && sheet.name() == u"c") {
            reference = sheet.attributes().value(QLatin1String("r")).toString();
            type = sheet.attributes().value(QLatin1String("t")).toString();
            if (type == u"inlineStr") // a workbook written row by row keeps its texts in the cells
                cells[reference] = QStringLiteral("s:");
        } else if (sheet.isStartElement() && sheet.name() == u"t" && type == u"inlineStr") {
            cells[reference] += sheet.readElementText();
        } else if (sheet.isStartElement() && sheet.name() == u"v") {
            const QString value = sheet.readElementText();
            if (type == u"s") {
                const std::size_t index = value.toULong();
                check(index < shared.size());
                cells[reference] = QStringLiteral("s:") + shared[index];
            } else {
                cells[reference] = QStringLiteral("n:") + value;
            }
        }
    }
    check(!sheet.hasError());
    return cells;
}

QString cellReference(int row, int column) {
    return QChar(static_cast<char16_t>(u'A' + column)) + QString::number(row + 1);
}

bool sameWorkbookCell(const QString& text, const std::optional<QString>& read) {
    if (const std::optional<double> number = cellNumber(text)) {
        // Within the last of 15 digits: a writer may print a number with 16 or 17 digits.
        return read && read->startsWith(u"n:") &&
               std::abs(read->mid(2).toDouble() - *number) <= 1e-14 * std::abs(*number);
    }
    if (text.isEmpty())
        return !read;
    return read == QStringLiteral("s:") + sheetText(text);
}

// The first worksheet as libfreexl reads it, in the same form as xlsxCells; none when libfreexl
// fails on it.
std::optional<std::map<QString, QString>> xlsCells(const QString& path) {
    std::map<QString, QString> cells;
    const void* book = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    int status = freexl_open(QFile::encodeName(path).constData(), &book);
    if (status == FREEXL_OK)
        status = freexl_select_active_worksheet(book, 0);
    if (status == FREEXL_OK)
        status = freexl_worksheet_dimensions(book, &rows, &columns);
    for (unsigned int r = 0; status == FREEXL_OK && r < rows; ++r) {
        for (unsigned short c = 0; status == FREEXL_OK && c < columns; ++c) {
            FreeXL_CellValue value;
            status = freexl_get_cell_value(book, r, c, &value);
            const QString reference = cellReference(static_cast<int>(r), c);
            if (status != FREEXL_OK)
                break;
            if (value.type == FREEXL_CELL_INT)
                cells[reference] = QStringLiteral("n:") + QString::number(value.value.int_value);
            else if (value.type == FREEXL_CELL_DOUBLE)
                cells[reference] =
                    QStringLiteral("n:") + QString::number(value.value.double_value, 'g', 17);
            else if (value.type == FREEXL_CELL_TEXT || value.type == FREEXL_CELL_SST_TEXT)
                cells[reference] = QStringLiteral("s:") + QString::fromUtf8(value.value.text_value);
        }
    }
    freexl_close(book);
    if (status != FREEXL_OK)
        return std::nullopt;
    return cells;
}

// Every cell of the report's lines as the workbook holds it, but for texts the reader cannot
// follow; a difference is printed before the abort, so that a crash says which cell of which
// writer.
void checkWorkbook(const char* writer, const std::vector<QStringList>& lines,
                   const std::map<QString, QString>& cells,
                   bool (*readerFollows)(const QString& text)) {
    for (std::size_t row = 0; row < lines.size(); ++row) {
        for (qsizetype column = 0; column < lines[row].size(); ++column) {
            const QString& text = lines[row][column];
            if (!readerFollows(text))
                continue;
            const QString reference = cellReference(static_cast<int>(row), column);
            const auto found = cells.find(reference);
            const std::optional<QString> read =
                found == cells.end() ? std::nullopt : std::optional<QString>(found->second);
            if (!sameWorkbookCell(text, read)) {
                std::fprintf(stderr, "%s %s: a text of %lld characters, read as %lld\n", writer,
                             qPrintable(reference), static_cast<long long>(text.size()),
                             read ? static_cast<long long>(read->size()) - 2 : -1LL);
                std::abort();
            }
        }
    }
}

bool anyText(const QString&) {
    return true;
}

// libfreexl misreads a shared text that spans more than two BIFF records (the first holds 8,221
// bytes of it, a CONTINUE 8,223; two bytes a character when one is past U+00FF), and then now and
// then fails on the whole workbook or reads past its buffers. xlrd reads such texts.
bool freexlFollows(const QString& cellText) {
    const QString text = sheetText(cellText);
    const bool wide = std::any_of(text.begin(), text.end(), [](QChar ch) { return ch > u'\xFF'; });
    return text.size() <= (wide ? 4110 + 4111 : 8221 + 8223);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "platform_writers_fuzz";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    static QTemporaryDir folder;

    std::vector<QString> cells;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& piece : bytes.split('\xFF')) {
        if (cells.size() == kMostCells)
            break;
        cells.push_back(QString::fromUtf8(piece));
    }
    const PreparedReport report = reportOf(cells);
    std::vector<QStringList> lines;
    report.forEachLine([&](const PreparedLine& line) { lines.push_back(line.texts()); });
    const bool fitsCells = std::all_of(lines.begin(), lines.end(), [](const QStringList& line) {
        return std::all_of(line.begin(), line.end(),
                           [](const QString& text) { return text.size() <= kMostCellText; });
    });

    ExportSettings settings;
    settings.csv.fallback = arrowFallback;
    const QString path = folder.filePath(QStringLiteral("report"));

    check(writeAs(u"pdf", path, report, settings).ok);
    check(fileBytes(path).startsWith("%PDF-"));

    check(writeAs(u"csv", path, report, settings).ok);
    const std::vector<QStringList> csv = csvLines(fileBytes(path));
    check(csv.size() == lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        check(csv[i].size() == lines[i].size());
        for (qsizetype k = 0; k < lines[i].size(); ++k)
            check(csv[i][k] == csvText(lines[i][k]));
    }

    QFile::remove(path);
    const WriteOutcome xlsx = writeAs(u"xlsx", path, report, settings);
    check(xlsx.ok || !fitsCells);
    if (xlsx.ok)
        checkWorkbook("xlsx", lines, xlsxCells(path), anyText);
    else
        check(!xlsx.error.isEmpty() && !QFile::exists(path));

    QFile::remove(path);
    const WriteOutcome xls = writeAs(u"xls", path, report, settings);
    check(xls.ok || !fitsCells);
    if (xls.ok) {
        const bool followed = std::all_of(lines.begin(), lines.end(), [](const QStringList& line) {
            return std::all_of(line.begin(), line.end(), freexlFollows);
        });
        // libfreexl is given only workbooks it can follow: on the others it may even read past
        // its own buffers (a heap overflow inside libfreexl 1.0.6).
        if (followed) {
            const std::optional<std::map<QString, QString>> readBack = xlsCells(path);
            check(readBack.has_value());
            checkWorkbook("xls", lines, *readBack, freexlFollows);
        }
    } else
        check(!xls.error.isEmpty() && !QFile::exists(path));
    QFile::remove(path);
    return 0;
}
