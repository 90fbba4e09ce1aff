#include "platform/report/xlsxexport.h"

#include "platform/files/fileerror.h"
#include "platform/report/sheetalignment.h"
#include "platform/report/sheetwidths.h"
#include "platform/report/streamedfile.h"
#include "platform/text/numbertext.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <tuple>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>
#include <zlib.h>

namespace platform::report {

namespace {

constexpr int kMostDigits = 15;       // what a spreadsheet keeps of a number exactly
constexpr int kMostPageBreaks = 1023; // the most manual page breaks a worksheet holds
constexpr double kPointsPerMm = kPointsPerInch / kMillimetresPerInch;
constexpr double kInchesPerMm = 1.0 / kMillimetresPerInch;
constexpr std::uint8_t kPaperA4 = 9;

// How one report cell looks in the sheet; cells that look alike share one format.
struct CellLook {
    QString family;
    double points = 0;
    bool bold = false;
    bool italic = false;
    unsigned frame = Frame::None;
    std::uint8_t horizontal = LXW_ALIGN_LEFT;
    std::uint8_t vertical = LXW_ALIGN_VERTICAL_TOP;
    bool wrap = false;
    int decimals = -1; // a number's decimals; -1 for text and whole numbers

    auto key() const {
        return std::tie(family, points, bold, italic, frame, horizontal, vertical, wrap, decimals);
    }
    bool operator<(const CellLook& other) const { return key() < other.key(); }
};

std::uint8_t horizontalOf(Qt::Alignment alignment) {
    return sheetAlignment<std::uint8_t>(alignment, Qt::Horizontal,
                                        {LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT});
}

std::uint8_t verticalOf(Qt::Alignment alignment) {
    return sheetAlignment<std::uint8_t>(
        alignment, Qt::Vertical,
        {LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER, LXW_ALIGN_VERTICAL_BOTTOM});
}

// Decimals of a text that cellNumber accepted.
int decimalsOf(const QString& text, const QString& separator) {
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? -1 : static_cast<int>(text.size() - at - 1);
}

// Writes the report into a worksheet in constant-memory mode: each row goes to the library's
// working file as soon as the next one begins, so that rows must come in order and are written
// page by page as the report makes them.
class WorkbookWriter {
public:
    WorkbookWriter(lxw_workbook* workbook, lxw_worksheet* sheet)
        : workbook_(workbook), sheet_(sheet) {}

    lxw_error writeReport(const PreparedReport& report) {
        setUpPage(report.layout().page);
        std::vector<lxw_row_t> breaks;
        SheetColumnWidths widths;
        lxw_row_t row = 0;
        for (int p = 0; p < report.pageCount(); ++p) {
            if (p > 0 && row > 0 && breaks.size() < kMostPageBreaks)
                breaks.push_back(row);
            for (const PreparedLine& line : report.page(p).lines) {
                if (line.cells.empty())
                    continue;
                if (const lxw_error error = writeLine(report, line, row++))
                    return error;
                widths.add(report, line);
            }
        }
        setColumnWidths(widths.widths());
        if (!breaks.empty()) {
            breaks.push_back(0); // the list's end
            return worksheet_set_h_pagebreaks(sheet_, breaks.data());
        }
        return LXW_NO_ERROR;
    }

private:
    void setUpPage(const PageSetup& page) {
        if (page.orientation == Orientation::Landscape)
            worksheet_set_landscape(sheet_);
        if (std::abs(page.paperWidth - 210.0) < 1 && std::abs(page.paperHeight - 297.0) < 1)
            worksheet_set_paper(sheet_, kPaperA4);
        const Margins& m = page.margins;
        worksheet_set_margins(sheet_, m.left * kInchesPerMm, m.right * kInchesPerMm,
                              m.top * kInchesPerMm, m.bottom * kInchesPerMm);
    }

    lxw_error writeLine(const PreparedReport& report, const PreparedLine& line, lxw_row_t row) {
        worksheet_set_row(sheet_, row, line.height * kPointsPerMm, nullptr);
        lxw_col_t column = 0;
        for (const PreparedCell& prepared : line.cells) {
            const Cell& cell = report.cellOf(line, prepared);
            CellLook look{cell.font.family,
                          cell.font.pixelSize * kPointsPerInch / kReportPixelsPerInch,
                          cell.font.bold,
                          cell.font.italic,
                          cell.frame,
                          horizontalOf(cell.alignment),
                          verticalOf(cell.alignment),
                          cell.wordWrap && prepared.text.contains(QLatin1Char('\n')),
                          -1};
            const std::optional<double> number = cellNumber(prepared.text, separator_);
            if (number)
                look.decimals = decimalsOf(prepared.text, separator_);
            lxw_format* format = formatOf(look);
            const lxw_error error =
                number
                    ? worksheet_write_number(sheet_, row, column, *number, format)
                    : worksheet_write_string(sheet_, row, column,
                                             sheetText(prepared.text).toUtf8().constData(), format);
            if (error)
                return error;
            ++column;
        }
        return LXW_NO_ERROR;
    }

    lxw_format* formatOf(const CellLook& look) {
        const auto found = formats_.find(look);
        if (found != formats_.end())
            return found->second;
        lxw_format* format = workbook_add_format(workbook_);
        const QByteArray family = look.family.toUtf8();
        format_set_font_name(format, family.constData());
        format_set_font_size(format, look.points);
        if (look.bold)
            format_set_bold(format);
        if (look.italic)
            format_set_italic(format);
        if (look.frame & Frame::Left)
            format_set_left(format, LXW_BORDER_THIN);
        if (look.frame & Frame::Top)
            format_set_top(format, LXW_BORDER_THIN);
        if (look.frame & Frame::Right)
            format_set_right(format, LXW_BORDER_THIN);
        if (look.frame & Frame::Bottom)
            format_set_bottom(format, LXW_BORDER_THIN);
        format_set_align(format, look.horizontal);
        format_set_align(format, look.vertical);
        if (look.wrap)
            format_set_text_wrap(format);
        if (look.decimals > 0) {
            const QByteArray pattern = "0." + QByteArray(look.decimals, '0');
            format_set_num_format(format, pattern.constData());
        }
        formats_.emplace(look, format);
        return format;
    }

    // Each column as wide as its widest cell in the data rows (in every line when there are
    // none), so that the sheet looks like the printed table. The library keeps the widths apart
    // from the rows: they may be set after them.
    void setColumnWidths(const std::vector<double>& widths) {
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const auto column = static_cast<lxw_col_t>(i);
            worksheet_set_column_pixels(sheet_, column, column,
                                        static_cast<std::uint32_t>(mmToPixels(widths[i])), nullptr);
        }
    }

    lxw_workbook* workbook_;
    lxw_worksheet* sheet_;
    const QString separator_ = text::decimalSeparator();
    std::map<CellLook, lxw_format*> formats_;
};

} // namespace

std::optional<double> cellNumber(const QString& text) {
    return cellNumber(text, text::decimalSeparator());
}

// Read character by character: a workbook asks for every cell, and most are told apart by their
// first character.
std::optional<double> cellNumber(QStringView text, QStringView separator) {
    char number[kMostDigits + 2]; // the digits, a minus and a point, for std::from_chars
    std::size_t length = 0;
    int digitCount = 0;
    qsizetype at = 0;
    const auto digits = [&] { // takes the digits from `at` on; false for none or too many
        const qsizetype from = at;
        for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
            if (++digitCount > kMostDigits)
                return false;
            number[length++] = static_cast<char>(text[at].unicode());
        }
        return at > from;
    };
    if (text.startsWith(u'-')) {
        number[length++] = '-';
        ++at;
    }
    const qsizetype whole = at;
    if (!digits() || (text[whole] == u'0' && at - whole > 1))
        return std::nullopt;
    if (at < text.size()) {
        if (separator.isEmpty() || !text.sliced(at).startsWith(separator))
            return std::nullopt;
        at += separator.size();
        number[length++] = '.';
        if (!digits() || at < text.size())
            return std::nullopt;
    }
    double value = 0;
    std::from_chars(number, number + length, value);
    return value;
}

QString sheetText(const QString& text) {
    const auto isControl = [](QChar ch) {
        return ch.unicode() < 0x20 && ch != QLatin1Char('\t') && ch != QLatin1Char('\n');
    };
    // Most texts hold neither, and are not copied to look.
    if (!text.contains(QChar::SoftHyphen) && std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString shown = text;
    shown.remove(QChar::SoftHyphen);
    std::replace_if(shown.begin(), shown.end(), isControl, QLatin1Char(' '));
    return shown;
}

namespace {

// libxlsxwriter tells its own failures on stderr, in its words and with its own file names; the
// program tells them in its message. While the library works, stderr goes nowhere.
class LibraryQuiet {
public:
    LibraryQuiet() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nowhere >= 0)
            ::dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0)
            ::close(nowhere);
    }
    ~LibraryQuiet() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    Q_DISABLE_COPY(LibraryQuiet)

private:
    int saved_ = -1;
};

// Little-endian numbers of a zip file's records.
std::uint16_t u16At(const QByteArray& bytes, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}
std::uint32_t u32At(const QByteArray& bytes, qsizetype at) {
    return u16At(bytes, at) | std::uint32_t{u16At(bytes, at + 2)} << 16;
}

QByteArray readAt(int fd, qint64 at, qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    return ::pread(fd, bytes.data(), static_cast<size_t>(size), at) == size ? bytes : QByteArray();
}

// Whether a deflated XML part inflates to `size` bytes with checksum `crc` and ends with the end
// tag of the element it begins with.
bool wholeXml(int fd, qint64 at, qint64 packed, qint64 size, std::uint32_t crc) {
    constexpr qint64 kPiece = 1 << 16;
    constexpr qsizetype kEdge = 512; // of the part kept to find its first and its last tag
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) // raw deflate, as a zip holds it
        return false;
    QByteArray head;
    QByteArray tail;
    QByteArray out(kPiece, Qt::Uninitialized);
    qint64 inflated = 0;
    uLong checksum = crc32(0, nullptr, 0);
    int state = Z_OK;
    for (qint64 done = 0; state == Z_OK && done < packed;) {
        QByteArray in = readAt(fd, at + done, std::min(kPiece, packed - done));
        if (in.isEmpty())
            break;
        done += in.size();
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = static_cast<uInt>(in.size());
        while (state == Z_OK && stream.avail_in > 0) {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            state = inflate(&stream, Z_NO_FLUSH);
            const auto made = static_cast<qsizetype>(out.size() - stream.avail_out);
            checksum = crc32(checksum, reinterpret_cast<const Bytef*>(out.constData()),
                             static_cast<uInt>(made));
            inflated += made;
            if (head.size() < kEdge)
                head += out.left(std::min(made, kEdge - head.size()));
            tail += out.left(made);
            if (tail.size() > 2 * kEdge)
                tail.remove(0, tail.size() - kEdge);
        }
    }
    inflateEnd(&stream);
    if (state != Z_STREAM_END || inflated != size || checksum != crc)
        return false;
    // The first element after the declaration; its end tag closes the part.
    static const QRegularExpression first(QStringLiteral("^(?:<\\?[^>]*\\?>\\s*)?<([^\\s/>]+)"));
    const QRegularExpressionMatch root = first.match(QString::fromUtf8(head));
    return root.hasMatch() && tail.trimmed().endsWith("</" + root.captured(1).toUtf8() + '>');
}

// Whether every XML part of the workbook in the zip file `fd` is whole. The library does not look
// at what its writes to its working files give: a full disk or a limit on the size of files
// leaves a part cut short, which the zip then holds as if it were whole.
bool partsAreWhole(int fd) {
    constexpr qsizetype kEndRecordSize = 22; // the library writes no zip comment
    constexpr qsizetype kEntrySize = 46;
    constexpr qsizetype kLocalHeaderSize = 30;
    constexpr std::uint32_t kEndSignature = 0x06054b50;
    constexpr std::uint32_t kEntrySignature = 0x02014b50;
    constexpr std::uint32_t kLocalSignature = 0x04034b50;
    constexpr std::uint16_t kDeflated = 8;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const QByteArray end =
        size >= kEndRecordSize ? readAt(fd, size - kEndRecordSize, kEndRecordSize) : QByteArray();
    if (end.isEmpty() || u32At(end, 0) != kEndSignature)
        return false;
    const QByteArray directory = readAt(fd, u32At(end, 16), u32At(end, 12));
    if (directory.isEmpty())
        return false;
    for (qsizetype at = 0; at < directory.size();) {
        if (at + kEntrySize > directory.size() || u32At(directory, at) != kEntrySignature)
            return false;
        const qsizetype nameLength = u16At(directory, at + 28);
        const QByteArray name = directory.mid(at + kEntrySize, nameLength);
        const QByteArray local = readAt(fd, u32At(directory, at + 42), kLocalHeaderSize);
        if (local.isEmpty() || u32At(local, 0) != kLocalSignature)
            return false;
        const qint64 data = qint64{u32At(directory, at + 42)} + kLocalHeaderSize +
                            u16At(local, 26) + u16At(local, 28);
        if ((name.endsWith(".xml") || name.endsWith(".rels")) &&
            (u16At(directory, at + 10) != kDeflated ||
             !wholeXml(fd, data, u32At(directory, at + 20), u32At(directory, at + 24),
                       u32At(directory, at + 16))))
            return false;
        at += kEntrySize + nameLength + u16At(directory, at + 30) + u16At(directory, at + 32);
    }
    return true;
}

// The workbook of the report, written by the library into `zipFile`; empty, or why not.
QString writeWorkbook(const QString& zipFile, const PreparedReport& report,
                      const XlsxOptions& options) {
    const QByteArray fileName = QFile::encodeName(zipFile);
    // The rows wait in the library's working files in the temporary folder, whose names it
    // removes as soon as it has made them (nothing is left behind, however the program ends).
    QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options libraryOptions{};
    libraryOptions.constant_memory = LXW_TRUE;
    libraryOptions.tmpdir = tmpdir.data();

    const LibraryQuiet quiet;
    const text::PointNumbers pointNumbers; // the library prints "44.6" with printf
    errno = 0;
    lxw_workbook* workbook = workbook_new_opt(fileName.constData(), &libraryOptions);
    if (!workbook)
        return QStringLiteral("Не удалось создать книгу Excel");

    const QByteArray title = options.title.toUtf8();
    const QByteArray author = options.author.toUtf8();
    const auto orNull = [](const QByteArray& text) {
        return text.isEmpty() ? nullptr : const_cast<char*>(text.constData());
    };
    lxw_doc_properties properties{};
    properties.title = orNull(title);
    properties.author = orNull(author);
    workbook_set_properties(workbook, &properties);

    const QByteArray sheetName = options.sheetName.toUtf8();
    lxw_worksheet* sheet =
        workbook_add_worksheet(workbook, sheetName.isEmpty() ? nullptr : sheetName.constData());
    const lxw_error written =
        sheet ? WorkbookWriter(workbook, sheet).writeReport(report) : LXW_NO_ERROR;
    const lxw_error closed = workbook_close(workbook); // frees the workbook in every case
    const int systemError = errno;
    if (!sheet)
        return QStringLiteral("Недопустимое имя листа: ") + options.sheetName;
    if (written == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        return QStringLiteral("Таблица слишком велика для формата .xlsx (не более "
                              "1 048 576 строк)");
    const auto failure = [](lxw_error error) {
        return QStringLiteral("Не удалось создать книгу Excel (%1)")
            .arg(QString::fromUtf8(lxw_strerror(error)));
    };
    if (written)
        return failure(written);
    // What fails on closing is writing the files: the system knows why.
    if (closed)
        return systemError != 0 ? files::reasonText(systemError) : failure(closed);
    return {};
}

} // namespace

WriteOutcome writeXlsx(const QString& path, const PreparedReport& report,
                       const XlsxOptions& options) {
    return writeStreamed(path, [&](StreamedFile& file) -> QString {
        // The library writes the workbook into a file it is given by name: a file of the
        // temporary folder that has no name, given as /proc/self/fd/N, and copied into the export
        // once complete and whole.
        QTemporaryFile zip(QDir::tempPath() + QStringLiteral("/report-XXXXXX.xlsx"));
        errno = 0;
        if (!zip.open())
            return files::reasonText(zip, errno);
        const QString zipFile = QStringLiteral("/proc/self/fd/%1").arg(zip.handle());
        if (const QString failed = writeWorkbook(zipFile, report, options); !failed.isEmpty())
            return failed;
        if (!partsAreWhole(zip.handle()))
            return QStringLiteral("Не удалось записать рабочие файлы книги Excel в папку %1")
                .arg(QDir::toNativeSeparators(QDir::tempPath()));
        QByteArray piece(1 << 16, Qt::Uninitialized);
        for (off_t at = 0;;) {
            const ssize_t read = ::pread(zip.handle(), piece.data(), piece.size(), at);
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0)
                return files::reasonText(errno);
            if (read == 0 || file.failed())
                return {};
            file.write(piece.constData(), read);
            at += read;
        }
    });
}

} // namespace platform::report
