// The workbook file, from the outside in:
//
// Compound file (version 3): a 512-byte header, then 512-byte sectors. The sector allocation
// table (FAT) chains the sectors of each stream; the header lists the first 109 FAT sectors, and
// a longer FAT (files past about 6.8 MB) is listed in DIFAT sectors of 127 entries plus a link to
// the next one. The directory holds the root entry and one stream, "Workbook". A stream under
// 4096 bytes would belong to the container's small-stream area, which readers insist on, so the
// workbook stream is padded to 4096 bytes and always lives in ordinary sectors.
//
// Workbook stream (BIFF8): records of a 16-bit id, a 16-bit length and at most 8224 bytes of
// data, all little-endian. The globals come first: BOF, CODEPAGE (1200: UTF-16), WINDOW1, FONT
// (index 4 does not exist: the fifth record is font 5), FORMAT, XF (15 style records, the default
// cell record 15, then ours), STYLE, BOUNDSHEET (the sheet's stream offset, filled in when known),
// SST (every text once; CONTINUE records carry what does not fit, and a text split between
// records starts its continuation with its flags byte again), EXTSST, EOF. The worksheet follows:
// BOF, HORIZONTALPAGEBREAKS, margins, SETUP, COLINFO, DIMENSIONS, then per row ROW and its cells
// (NUMBER, LABELSST, BLANK), WINDOW2, MERGEDCELLS, EOF. Some readers drop the first cell unless
// DIMENSIONS, COLINFO or ROW comes before it, and some misread a text that spans more than two
// records (and every text after it), so a text that would is moved to the start of a fresh record,
// and one too long for two records goes to the end of the table.

#include "platform/report/xlsexport.h"

#include "platform/report/sheetalignment.h"
#include "platform/report/sheetwidths.h"
#include "platform/report/streamedfile.h"
#include "platform/report/xlsxexport.h"
#include "platform/text/numbertext.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace platform::report {

namespace {

// --- Compound file -------------------------------------------------------------------------

constexpr int kSectorSize = 512;
constexpr int kHeaderDifatEntries = 109;
constexpr int kFatEntriesPerSector = kSectorSize / 4;
constexpr int kDifatEntriesPerSector = kFatEntriesPerSector - 1; // the last one links the next
constexpr int kDirectoryEntrySize = 128;
constexpr qsizetype kSmallStreamLimit = 4096;

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

// Header fields.
constexpr qsizetype kMinorVersionAt = 0x18;
constexpr qsizetype kMajorVersionAt = 0x1A;
constexpr qsizetype kByteOrderAt = 0x1C;
constexpr qsizetype kSectorShiftAt = 0x1E;
constexpr qsizetype kMiniSectorShiftAt = 0x20;
constexpr qsizetype kFatSectorCountAt = 0x2C;
constexpr qsizetype kFirstDirectorySectorAt = 0x30;
constexpr qsizetype kMiniStreamCutoffAt = 0x38;
constexpr qsizetype kFirstMiniFatSectorAt = 0x3C;
constexpr qsizetype kFirstDifatSectorAt = 0x44;
constexpr qsizetype kDifatSectorCountAt = 0x48;
constexpr qsizetype kHeaderDifatAt = 0x4C;

// Directory entry fields.
constexpr qsizetype kEntryNameLengthAt = 0x40;
constexpr qsizetype kEntryTypeAt = 0x42;
constexpr qsizetype kEntryColourAt = 0x43;
constexpr qsizetype kEntryLeftAt = 0x44;
constexpr qsizetype kEntryRightAt = 0x48;
constexpr qsizetype kEntryChildAt = 0x4C;
constexpr qsizetype kEntryStartAt = 0x74;
constexpr qsizetype kEntrySizeAt = 0x78;
constexpr std::uint8_t kStreamEntry = 2;
constexpr std::uint8_t kRootEntry = 5;
constexpr std::uint8_t kBlack = 1;

// --- BIFF8 records -------------------------------------------------------------------------

constexpr qsizetype kMostRecordData = 8224;
constexpr qsizetype kRowPiece = 1 << 16;   // of row records handed on to the file at once
constexpr qsizetype kStringHeaderSize = 3; // 16-bit length, flags
constexpr qsizetype kContinuedStringFlagsSize = 1;
constexpr int kMostPageBreaks = 1026;

namespace Record {
constexpr std::uint16_t Bof = 0x0809;
constexpr std::uint16_t Eof = 0x000A;
constexpr std::uint16_t CodePage = 0x0042;
constexpr std::uint16_t Window1 = 0x003D;
constexpr std::uint16_t Font = 0x0031;
constexpr std::uint16_t Format = 0x041E;
constexpr std::uint16_t Xf = 0x00E0;
constexpr std::uint16_t Style = 0x0293;
constexpr std::uint16_t BoundSheet = 0x0085;
constexpr std::uint16_t Sst = 0x00FC;
constexpr std::uint16_t Continue = 0x003C;
constexpr std::uint16_t ExtSst = 0x00FF;
constexpr std::uint16_t HorizontalPageBreaks = 0x001B;
constexpr std::uint16_t LeftMargin = 0x0026;
constexpr std::uint16_t RightMargin = 0x0027;
constexpr std::uint16_t TopMargin = 0x0028;
constexpr std::uint16_t BottomMargin = 0x0029;
constexpr std::uint16_t Setup = 0x00A1;
constexpr std::uint16_t ColInfo = 0x007D;
constexpr std::uint16_t Dimensions = 0x0200;
constexpr std::uint16_t Row = 0x0208;
constexpr std::uint16_t Number = 0x0203;
constexpr std::uint16_t LabelSst = 0x00FD;
constexpr std::uint16_t Blank = 0x0201;
constexpr std::uint16_t Window2 = 0x023E;
constexpr std::uint16_t MergedCells = 0x00E5;
} // namespace Record

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kGlobalsSubstream = 0x0005;
constexpr std::uint16_t kWorksheetSubstream = 0x0010;
constexpr std::uint16_t kUtf16CodePage = 1200;

constexpr int kDefaultFonts = 4; // font records before ours; their index 4 is skipped
constexpr std::uint16_t kFirstOwnFont = 5;
constexpr std::uint16_t kFirstOwnFormat = 164;
constexpr int kStyleXfs = 15;
constexpr std::uint16_t kDefaultCellXf = 15;
constexpr std::uint16_t kFirstOwnXf = 16;
constexpr std::uint16_t kDefaultFontTwips = 200; // Arial 10

constexpr std::uint16_t kAutomaticColour = 0x7FFF;
constexpr std::uint8_t kBlackColour = 8; // of the default palette
constexpr std::uint16_t kNormalWeight = 400;
constexpr std::uint16_t kBoldWeight = 700;
constexpr std::uint16_t kBoldFlag = 0x0001; // older readers look at this, not at the weight
constexpr std::uint16_t kItalicFlag = 0x0002;
constexpr std::uint8_t kThinLine = 1;
constexpr std::uint16_t kStyleXfFlags = 0xFFF5; // locked, style, no parent
constexpr std::uint16_t kCellXfFlags = 0x0001;  // locked, parent style 0
constexpr std::uint8_t kAllAttributesSet =
    0xFC; // number, font, alignment, border, fill, protection
constexpr std::uint16_t kDefaultFillColours = 0x20C0; // foreground 64, background 65 (system)
constexpr std::uint8_t kAlignBottom = 2 << 4;

enum HorizontalAlignment : std::uint8_t { AlignLeft = 1, AlignCentre = 2, AlignRight = 3 };
enum VerticalAlignment : std::uint8_t { AlignTop = 0, AlignMiddle = 1, AlignBottomEdge = 2 };

constexpr std::uint16_t kRowCustomHeight = 0x0140; // height set by hand (+ a bit that must be 1)
constexpr std::uint16_t kMostRowTwips = 8192;
constexpr std::uint16_t kWindow2Flags = 0x06B6; // grid, headers, zeros, outline; selected, shown
constexpr std::uint16_t kPaperA4 = 9;
constexpr std::uint16_t kSetupPortrait = 0x0002;
constexpr double kHeaderFooterMarginInches = 0.3;
constexpr double kColumnUnitsPerPixel = 256.0 / 7.0; // 1/256 of a digit of Arial 10 (7 pixels)

constexpr double kTwipsPerPoint = 20.0;
constexpr double kTwipsPerMm = kPointsPerInch * kTwipsPerPoint / kMillimetresPerInch;

// --- Little-endian bytes --------------------------------------------------------------------

class Bytes {
public:
    void u8(std::uint8_t value) { bytes_.append(static_cast<char>(value)); }
    void u16(std::uint16_t value) { append<2>(value); }
    void u32(std::uint32_t value) { append<4>(value); }
    void f64(double value) { append<8>(std::bit_cast<std::uint64_t>(value)); }
    void zeros(qsizetype count) { bytes_.append(count, '\0'); }
    void putU16(qsizetype at, std::uint16_t value) {
        bytes_[at] = static_cast<char>(value & 0xFF);
        bytes_[at + 1] = static_cast<char>(value >> 8);
    }
    void putU32(qsizetype at, std::uint32_t value) {
        putU16(at, value & 0xFFFF);
        putU16(at + 2, value >> 16);
    }
    qsizetype size() const { return bytes_.size(); }
    QByteArray& bytes() { return bytes_; }

private:
    template <int Size> void append(std::uint64_t value) {
        char bytes[Size];
        for (int i = 0; i < Size; ++i)
            bytes[i] = static_cast<char>(value >> (8 * i));
        bytes_.append(bytes, Size);
    }

    QByteArray bytes_;
};

// A BIFF stream: records whose length is filled in when they end.
class BiffStream : public Bytes {
public:
    void begin(std::uint16_t id) {
        recordAt_ = size();
        u16(id);
        u16(0);
    }
    void end() { putU16(recordAt_ + 2, static_cast<std::uint16_t>(size() - recordAt_ - 4)); }
    void emptyRecord(std::uint16_t id) {
        begin(id);
        end();
    }
    qsizetype recordAt() const { return recordAt_; }
    qsizetype room() const { return kMostRecordData - (size() - recordAt_ - 4); }

    // Characters as one byte each when every one fits (the "compressed" form), else UTF-16.
    static bool needsWide(const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() > 0xFF; });
    }
    void characters(const QString& text, qsizetype from, qsizetype count, bool wide) {
        if (wide && std::endian::native == std::endian::little) {
            bytes().append(reinterpret_cast<const char*>(text.utf16() + from), 2 * count);
            return;
        }
        const QChar* chars = text.constData() + from;
        for (qsizetype i = 0; i < count; ++i) {
            if (wide)
                u16(chars[i].unicode());
            else
                u8(static_cast<std::uint8_t>(chars[i].unicode()));
        }
    }
    // A text with an 8-bit length (font and sheet names).
    void shortText(const QString& text) {
        const bool wide = needsWide(text);
        u8(static_cast<std::uint8_t>(text.size()));
        u8(wide ? 1 : 0);
        characters(text, 0, text.size(), wide);
    }
    // A text with a 16-bit length that fits in the record (number formats).
    void text(const QString& text) {
        const bool wide = needsWide(text);
        u16(static_cast<std::uint16_t>(text.size()));
        u8(wide ? 1 : 0);
        characters(text, 0, text.size(), wide);
    }

private:
    qsizetype recordAt_ = 0;
};

// --- The sheet as the report gives it ------------------------------------------------------

struct FontLook {
    QString family;
    std::uint16_t twips = kDefaultFontTwips;
    bool bold = false;
    bool italic = false;
    auto key() const { return std::tie(family, twips, bold, italic); }
    bool operator<(const FontLook& other) const { return key() < other.key(); }
};

struct CellLook {
    std::uint16_t font = 0;
    std::uint16_t format = 0;
    std::uint8_t horizontal = AlignLeft;
    std::uint8_t vertical = AlignTop;
    bool wrap = false;
    unsigned frame = Frame::None;
    auto key() const { return std::tie(font, format, horizontal, vertical, wrap, frame); }
    bool operator<(const CellLook& other) const { return key() < other.key(); }
};

enum class CellKind : std::uint8_t { Number, Text, Blank };

struct SheetCell {
    std::uint16_t column = 0;
    CellKind kind = CellKind::Blank;
    std::uint16_t xf = kDefaultCellXf;
    std::uint32_t text = 0; // which shared string (see Workbook::stringOrder_)
    double number = 0;
};

struct MergedRange {
    std::uint16_t row = 0;
    std::uint16_t firstColumn = 0;
    std::uint16_t lastColumn = 0;
};

struct SheetRow {
    std::uint16_t twips = 0;
    std::vector<SheetCell> cells;    // left to right
    std::vector<MergedRange> merged; // cells of the row that span columns
};

// Sizes of the records of a row (ROW and its cells), headers included.
constexpr qsizetype kRowRecordSize = 4 + 16;
constexpr qsizetype kNumberRecordSize = 4 + 14;
constexpr qsizetype kLabelSstRecordSize = 4 + 10;
constexpr qsizetype kBlankRecordSize = 4 + 6;

constexpr double kEdgeToleranceMm = 0.5;
constexpr std::size_t kMostRangesPerRecord = 1026;

std::uint8_t horizontalOf(Qt::Alignment alignment) {
    return sheetAlignment<std::uint8_t>(alignment, Qt::Horizontal,
                                        {AlignLeft, AlignCentre, AlignRight});
}

std::uint8_t verticalOf(Qt::Alignment alignment) {
    return sheetAlignment<std::uint8_t>(alignment, Qt::Vertical,
                                        {AlignTop, AlignMiddle, AlignBottomEdge});
}

std::optional<QString> sheetNameProblem(const QString& name) {
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty() || name.size() > 31)
        return QStringLiteral("Имя листа должно иметь от 1 до 31 символа: ") + name;
    if (std::any_of(name.begin(), name.end(), [](QChar ch) { return forbidden.contains(ch); }) ||
        name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("Недопустимое имя листа: ") + name;
    return std::nullopt;
}

// --- The container -------------------------------------------------------------------------

void writeDirectoryEntry(Bytes& out, const QString& name, std::uint8_t type, std::uint32_t child,
                         std::uint32_t start, std::uint32_t size) {
    const qsizetype at = out.size();
    out.zeros(kDirectoryEntrySize);
    for (qsizetype i = 0; i < name.size(); ++i)
        out.putU16(at + 2 * i, name[i].unicode());
    out.putU16(at + kEntryNameLengthAt, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    out.bytes()[at + kEntryTypeAt] = static_cast<char>(type);
    out.bytes()[at + kEntryColourAt] = static_cast<char>(kBlack);
    out.putU32(at + kEntryLeftAt, kNoEntry);
    out.putU32(at + kEntryRightAt, kNoEntry);
    out.putU32(at + kEntryChildAt, child);
    out.putU32(at + kEntryStartAt, start);
    out.putU32(at + kEntrySizeAt, size);
}

// An unused directory entry: zeros, with no siblings and no child.
void writeFreeDirectoryEntry(Bytes& out) {
    const qsizetype at = out.size();
    out.zeros(kDirectoryEntrySize);
    out.putU32(at + kEntryLeftAt, kNoEntry);
    out.putU32(at + kEntryRightAt, kNoEntry);
    out.putU32(at + kEntryChildAt, kNoEntry);
}

// The compound file around a stream named "Workbook" of `streamSize` bytes (at least 4096).
// Sectors: the stream, one directory sector, the FAT, the DIFAT. What comes before the stream and
// what after it are known from its size alone, so the stream itself can be written as it is made.
class Container {
public:
    explicit Container(std::uint32_t streamSize)
        : streamSize_(streamSize), streamSectors_((streamSize + kSectorSize - 1) / kSectorSize) {
        while (true) {
            difatSectors_ = fatSectors_ > kHeaderDifatEntries
                                ? (fatSectors_ - kHeaderDifatEntries + kDifatEntriesPerSector - 1) /
                                      kDifatEntriesPerSector
                                : 0;
            const std::uint32_t sectors = streamSectors_ + 1 + fatSectors_ + difatSectors_;
            if (fatSectors_ * kFatEntriesPerSector >= sectors)
                break;
            ++fatSectors_;
        }
    }

    qint64 fileSize() const {
        return qint64{kSectorSize} * (1 + qint64{firstDifatSector()} + difatSectors_);
    }

    QByteArray header() const {
        Bytes out;
        out.bytes().append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        out.zeros(kSectorSize - 8);
        out.putU16(kMinorVersionAt, 0x003E);
        out.putU16(kMajorVersionAt, 0x0003);
        out.putU16(kByteOrderAt, 0xFFFE);
        out.putU16(kSectorShiftAt, 9);     // 512-byte sectors
        out.putU16(kMiniSectorShiftAt, 6); // 64-byte small sectors
        out.putU32(kFatSectorCountAt, fatSectors_);
        out.putU32(kFirstDirectorySectorAt, directorySector());
        out.putU32(kMiniStreamCutoffAt, kSmallStreamLimit);
        out.putU32(kFirstMiniFatSectorAt, kEndOfChain);
        out.putU32(kFirstDifatSectorAt, difatSectors_ ? firstDifatSector() : kEndOfChain);
        out.putU32(kDifatSectorCountAt, difatSectors_);
        for (int i = 0; i < kHeaderDifatEntries; ++i)
            out.putU32(kHeaderDifatAt + 4 * i, static_cast<std::uint32_t>(i) < fatSectors_
                                                   ? firstFatSector() + i
                                                   : kFreeSector);
        return std::move(out.bytes());
    }

    // The rest of the stream's last sector, the directory, the FAT and the DIFAT.
    QByteArray afterStream() const {
        Bytes out;
        out.zeros(qint64{streamSectors_} * kSectorSize - streamSize_);
        writeDirectoryEntry(out, QStringLiteral("Root Entry"), kRootEntry, 1, kEndOfChain, 0);
        writeDirectoryEntry(out, QStringLiteral("Workbook"), kStreamEntry, kNoEntry, 0,
                            streamSize_);
        for (int i = 2; i < kSectorSize / kDirectoryEntrySize; ++i)
            writeFreeDirectoryEntry(out);

        for (std::uint32_t sector = 0; sector < fatSectors_ * kFatEntriesPerSector; ++sector) {
            if (sector + 1 < streamSectors_)
                out.u32(sector + 1);
            else if (sector + 1 == streamSectors_ || sector == directorySector())
                out.u32(kEndOfChain);
            else if (sector >= firstFatSector() && sector < firstDifatSector())
                out.u32(kFatSector);
            else if (sector >= firstDifatSector() && sector < firstDifatSector() + difatSectors_)
                out.u32(kDifatSector);
            else
                out.u32(kFreeSector);
        }

        std::uint32_t listed = kHeaderDifatEntries;
        for (std::uint32_t d = 0; d < difatSectors_; ++d) {
            for (int i = 0; i < kDifatEntriesPerSector; ++i, ++listed)
                out.u32(listed < fatSectors_ ? firstFatSector() + listed : kFreeSector);
            out.u32(d + 1 < difatSectors_ ? firstDifatSector() + d + 1 : kEndOfChain);
        }
        return std::move(out.bytes());
    }

private:
    std::uint32_t directorySector() const { return streamSectors_; }
    std::uint32_t firstFatSector() const { return directorySector() + 1; }
    std::uint32_t firstDifatSector() const { return firstFatSector() + fatSectors_; }

    std::uint32_t streamSize_;
    std::uint32_t streamSectors_;
    std::uint32_t fatSectors_ = 1;
    std::uint32_t difatSectors_ = 0;
};

class Workbook {
public:
    explicit Workbook(const PageSetup& page) : page_(page) {}

    // The first pass over the report: what the globals and the container must know before the
    // first row is written (fonts, formats, looks, the shared texts, merged cells, page breaks,
    // column widths, the size of the rows). Keeps no row. False with a reason when the sheet
    // cannot hold the report (told before any work on the cells).
    bool take(const PreparedReport& report, QString* error) {
        std::size_t rows = 0;
        std::size_t columns = 0;
        for (int p = 0; p < report.pageCount(); ++p) {
            for (const PreparedLine& line : report.placedLines(p)) {
                const std::size_t cells = report.bandOf(line).cells.size();
                rows += cells > 0;
                columns = std::max(columns, cells);
            }
        }
        if (rows > std::size_t{kXlsMostRows}) {
            *error = QStringLiteral("Таблица слишком велика для формата .xls (не более 65 536 "
                                    "строк) — сохраните в .xlsx");
            return false;
        }
        if (columns > std::size_t{kXlsMostColumns}) {
            *error = QStringLiteral("Таблица слишком широка для формата .xls (не более 256 "
                                    "столбцов) — сохраните в .xlsx");
            return false;
        }
        takeColumnEdges(report);
        SheetColumnWidths widths;
        for (int p = 0; p < report.pageCount(); ++p) {
            if (p > 0 && rowCount_ > 0 && pageBreaks_.size() < std::size_t{kMostPageBreaks})
                pageBreaks_.push_back(static_cast<std::uint16_t>(rowCount_));
            for (const PreparedLine& line : report.page(p).lines) {
                if (line.cells.empty())
                    continue;
                SheetRow row;
                if (!sheetRow(report, line, rowCount_, &row, error))
                    return false;
                for (const SheetCell& cell : row.cells) {
                    stringReferences_ += cell.kind == CellKind::Text;
                    columnCount_ = std::max<std::size_t>(columnCount_, cell.column + 1u);
                }
                merged_.insert(merged_.end(), row.merged.begin(), row.merged.end());
                rowBytes_ += rowSize(row);
                ++rowCount_;
                widths.add(report, line);
            }
        }
        columnWidths_ = widths.widths();
        return true;
    }

    // The second pass: the whole file, the rows made again from the report page by page and
    // written as they come. False when they were not the rows of the first pass (the report's
    // values changed in between), which would make a damaged file.
    bool write(const PreparedReport& report, const QString& sheetName, StreamedFile& out) {
        BiffStream globals;
        const qsizetype sheetOffsetAt = writeGlobals(globals, sheetName);
        globals.putU32(sheetOffsetAt, static_cast<std::uint32_t>(globals.size()));
        BiffStream head;
        writeSheetHead(head);
        BiffStream tail;
        writeSheetTail(tail);
        const qint64 size = globals.size() + head.size() + rowBytes_ + tail.size();
        const qint64 padding = std::max<qint64>(0, kSmallStreamLimit - size);
        const Container container(static_cast<std::uint32_t>(size + padding));

        out.write(container.header());
        out.write(globals.bytes());
        out.write(head.bytes());
        BiffStream rows;
        std::size_t r = 0;
        const std::size_t strings = strings_.size();
        for (int p = 0; p < report.pageCount() && !out.failed(); ++p) {
            for (const PreparedLine& line : report.page(p).lines) {
                SheetRow row;
                if (line.cells.empty() || !sheetRow(report, line, r, &row, nullptr))
                    continue;
                if (strings_.size() != strings || r == rowCount_)
                    return false;
                writeRow(rows, static_cast<std::uint16_t>(r++), row);
                if (rows.size() >= kRowPiece) {
                    out.write(rows.bytes());
                    rows.bytes().clear();
                }
            }
        }
        out.write(rows.bytes());
        out.write(tail.bytes());
        out.write(QByteArray(padding, '\0'));
        out.write(container.afterStream());
        return out.failed() || (r == rowCount_ && out.written() == container.fileSize());
    }

private:
    // The row of a report line that has cells, the `r`-th of the sheet.
    bool sheetRow(const PreparedReport& report, const PreparedLine& line, std::size_t r,
                  SheetRow* made, QString* error) {
        SheetRow& row = *made;
        row.twips = static_cast<std::uint16_t>(
            std::clamp(std::lround(line.height * kTwipsPerMm), 1L, long{kMostRowTwips}));
        row.cells.reserve(line.cells.size());
        const std::vector<std::pair<std::uint16_t, std::uint16_t>> columns =
            columnsOf(report, line);
        for (std::size_t i = 0; i < line.cells.size(); ++i) {
            const PreparedCell& prepared = line.cells[i];
            const auto [first, last] = columns[i];
            SheetCell cell;
            cell.column = first;
            const std::optional<double> number = cellNumber(prepared.text, separator_);
            int decimals = -1; // text
            if (number) {
                cell.kind = CellKind::Number;
                cell.number = *number;
                const qsizetype separatorAt = prepared.text.indexOf(separator_);
                decimals =
                    separatorAt < 0 ? 0 : static_cast<int>(prepared.text.size() - separatorAt - 1);
            } else if (!prepared.text.isEmpty()) {
                if (prepared.text.size() > kXlsMostTextLength) {
                    if (error)
                        *error = QStringLiteral("Текст ячейки слишком длинный для формата .xls "
                                                "(не более 32 767 символов) — сохраните в .xlsx");
                    return false;
                }
                cell.kind = CellKind::Text;
                cell.text = sharedString(sheetText(prepared.text));
            }
            // Titles wrap within their row's height as the report breaks them; data cells wrap only
            // at their own line breaks, so that a long text never hides the cell below.
            const bool wrap = report.cellOf(line, prepared).wordWrap &&
                              (report.bandOf(line).kind != BandKind::MasterData ||
                               prepared.text.contains(QLatin1Char('\n')));
            cell.xf = xfOf(report, line, prepared, decimals, wrap);
            row.cells.push_back(cell);
            if (last > first) {
                row.merged.push_back({static_cast<std::uint16_t>(r), first, last});
                for (std::uint16_t covered = first + 1; covered <= last; ++covered)
                    row.cells.push_back({covered, CellKind::Blank, cell.xf}); // keeps the frame
            }
        }
        return true;
    }

    static qsizetype rowSize(const SheetRow& row) {
        qsizetype size = kRowRecordSize;
        for (const SheetCell& cell : row.cells) {
            size += cell.kind == CellKind::Number ? kNumberRecordSize
                    : cell.kind == CellKind::Text ? kLabelSstRecordSize
                                                  : kBlankRecordSize;
        }
        return size;
    }

    // The sheet's columns are the cells of the data band. A cell of another band (a title, a
    // footer) goes into the column where it begins and is merged across the columns it covers;
    // when the cells of a line do not fall into distinct columns that way, or the report has no
    // data, a line's cells simply go into one column each, left to right.
    void takeColumnEdges(const PreparedReport& report) {
        const auto isEdgeLine = [&](const PreparedLine& line, std::size_t cells) {
            return report.bandOf(line).kind == BandKind::MasterData && cells > 0 &&
                   cells <= std::size_t{kXlsMostColumns};
        };
        for (int p = 0; p < report.pageCount(); ++p) {
            const std::vector<PreparedLine> placed = report.placedLines(p);
            if (std::none_of(placed.begin(), placed.end(), [&](const PreparedLine& line) {
                    return isEdgeLine(line, report.bandOf(line).cells.size());
                }))
                continue;
            for (const PreparedLine& line : report.page(p).lines) {
                if (!isEdgeLine(line, line.cells.size()))
                    continue;
                for (const PreparedCell& cell : line.cells)
                    columnEdges_.push_back(cell.rect.left());
                columnEdges_.push_back(line.cells.back().rect.right());
                return;
            }
        }
    }

    // The first and last column of each cell of the line.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> columnsOf(const PreparedReport& report,
                                                                   const PreparedLine& line) const {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> columns;
        for (std::size_t i = 0; i < line.cells.size(); ++i)
            columns.emplace_back(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i));
        if (columnEdges_.empty() || report.bandOf(line).kind == BandKind::MasterData)
            return columns;
        const auto columnAt = [&](double x) {
            const auto after = std::upper_bound(columnEdges_.begin(), columnEdges_.end() - 1, x);
            return static_cast<std::uint16_t>(
                std::max<std::ptrdiff_t>(0, std::distance(columnEdges_.begin(), after) - 1));
        };
        std::vector<std::pair<std::uint16_t, std::uint16_t>> placed;
        for (const PreparedCell& cell : line.cells) {
            const std::uint16_t first = columnAt(cell.rect.left() + kEdgeToleranceMm);
            const std::uint16_t last =
                std::max(first, columnAt(cell.rect.right() - kEdgeToleranceMm));
            if (!placed.empty() && first <= placed.back().second)
                return columns;
            placed.emplace_back(first, last);
        }
        return placed;
    }

    // Looks are cached by template cell, so that most cells cost one lookup.
    std::uint16_t xfOf(const PreparedReport& report, const PreparedLine& line,
                       const PreparedCell& prepared, int decimals, bool wrap) {
        const auto cacheKey = std::make_tuple(line.band, prepared.cell, decimals, wrap);
        if (const auto found = xfCache_.find(cacheKey); found != xfCache_.end())
            return found->second;
        const Cell& cell = report.cellOf(line, prepared);
        const FontLook font{
            cell.font.family,
            static_cast<std::uint16_t>(std::lround(cell.font.pixelSize * kPointsPerInch /
                                                   kReportPixelsPerInch * kTwipsPerPoint)),
            cell.font.bold, cell.font.italic};
        const CellLook look{indexOf(fonts_, font, kFirstOwnFont),
                            decimals < 0
                                ? std::uint16_t{0}
                                : indexOf(formats_, numberPattern(decimals), kFirstOwnFormat),
                            horizontalOf(cell.alignment),
                            verticalOf(cell.alignment),
                            wrap,
                            cell.frame};
        const std::uint16_t xf = indexOf(looks_, look, kFirstOwnXf);
        xfCache_.emplace(cacheKey, xf);
        return xf;
    }

    static QString numberPattern(int decimals) {
        return decimals == 0 ? QStringLiteral("0")
                             : QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
    }

    template <typename Key>
    static std::uint16_t indexOf(std::map<Key, std::uint16_t>& known, const Key& key,
                                 std::uint16_t first) {
        const auto [at, added] =
            known.emplace(key, static_cast<std::uint16_t>(first + known.size()));
        return at->second;
    }

    std::uint32_t sharedString(const QString& text) {
        const auto [at, added] =
            stringIndex_.emplace(text, static_cast<std::uint32_t>(strings_.size()));
        if (added)
            strings_.push_back(text);
        return at->second;
    }

    // The globals; returns where BOUNDSHEET keeps the sheet's stream offset.
    qsizetype writeGlobals(BiffStream& out, const QString& sheetName) {
        writeBof(out, kGlobalsSubstream);
        out.begin(Record::CodePage);
        out.u16(kUtf16CodePage);
        out.end();
        writeWindow1(out);
        for (int i = 0; i < kDefaultFonts; ++i)
            writeFont(out, FontLook{QStringLiteral("Arial"), kDefaultFontTwips, false, false});
        for (const auto& [font, index] : byIndex(fonts_))
            writeFont(out, font);
        for (const auto& [pattern, index] : byIndex(formats_)) {
            out.begin(Record::Format);
            out.u16(index);
            out.text(pattern);
            out.end();
        }
        for (int i = 0; i < kStyleXfs; ++i)
            writeXf(out, CellLook{}, true);
        writeXf(out, CellLook{}, false);
        for (const auto& [look, index] : byIndex(looks_))
            writeXf(out, look, false);
        out.begin(Record::Style);
        out.u16(0x8000); // built-in style of XF 0
        out.u8(0);       // "Normal"
        out.u8(0xFF);    // no outline level
        out.end();

        out.begin(Record::BoundSheet);
        const qsizetype sheetOffsetAt = out.size();
        out.u32(0);
        out.u8(0); // visible
        out.u8(0); // worksheet
        out.shortText(sheetName);
        out.end();

        writeSharedStrings(out);
        out.emptyRecord(Record::Eof);
        return sheetOffsetAt;
    }

    template <typename Key>
    static std::vector<std::pair<Key, std::uint16_t>>
    byIndex(const std::map<Key, std::uint16_t>& known) {
        std::vector<std::pair<Key, std::uint16_t>> list(known.begin(), known.end());
        std::sort(list.begin(), list.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        return list;
    }

    static void writeBof(BiffStream& out, std::uint16_t substream) {
        out.begin(Record::Bof);
        out.u16(kBiff8);
        out.u16(substream);
        out.u16(0x0DBB); // build
        out.u16(1996);   // year
        out.u32(0);      // file history
        out.u32(6);      // lowest version that reads it
        out.end();
    }

    static void writeWindow1(BiffStream& out) {
        out.begin(Record::Window1);
        out.u16(0);      // left, twips
        out.u16(0);      // top
        out.u16(0x3A5C); // width
        out.u16(0x2328); // height
        out.u16(0x0038); // horizontal and vertical scroll bars, sheet tabs
        out.u16(0);      // active sheet
        out.u16(0);      // first tab shown
        out.u16(1);      // selected sheets
        out.u16(600);    // tab bar width, 1/1000 of the window
        out.end();
    }

    static void writeFont(BiffStream& out, const FontLook& font) {
        out.begin(Record::Font);
        out.u16(font.twips);
        out.u16((font.bold ? kBoldFlag : 0) | (font.italic ? kItalicFlag : 0));
        out.u16(kAutomaticColour);
        out.u16(font.bold ? kBoldWeight : kNormalWeight);
        out.u16(0); // no super- or subscript
        out.u8(0);  // no underline
        out.u8(0);  // family
        out.u8(0);  // character set (texts are Unicode)
        out.u8(0);
        out.shortText(font.family.left(255));
        out.end();
    }

    static void writeXf(BiffStream& out, const CellLook& look, bool style) {
        const auto side = [&](unsigned frameSide) -> std::uint32_t {
            return (look.frame & frameSide) ? kThinLine : 0;
        };
        const auto colour = [&](unsigned frameSide) -> std::uint32_t {
            return (look.frame & frameSide) ? kBlackColour : 0;
        };
        out.begin(Record::Xf);
        out.u16(look.font);
        out.u16(look.format);
        out.u16(style ? kStyleXfFlags : kCellXfFlags);
        out.u8(style ? kAlignBottom
                     : static_cast<std::uint8_t>(look.horizontal | (look.wrap ? 0x08 : 0) |
                                                 (look.vertical << 4)));
        out.u8(0); // no rotation
        out.u8(0); // no indent, no shrinking
        out.u8(style ? 0 : kAllAttributesSet);
        out.u32(side(Frame::Left) | side(Frame::Right) << 4 | side(Frame::Top) << 8 |
                side(Frame::Bottom) << 12 | colour(Frame::Left) << 16 | colour(Frame::Right) << 23);
        out.u32(colour(Frame::Top) | colour(Frame::Bottom) << 7); // no diagonal, no fill
        out.u16(kDefaultFillColours);
        out.end();
    }

    // A text too long for two records (over 8,221 UTF-16 or 16,444 one-byte characters) is
    // written after all others: a reader that cannot follow it through more records then misreads
    // only that text, not every text after it.
    void orderStrings() {
        const auto fitsTwoRecords = [](const QString& text) {
            const qsizetype charSize = BiffStream::needsWide(text) ? 2 : 1;
            return text.size() <= (kMostRecordData - kStringHeaderSize) / charSize +
                                      (kMostRecordData - kContinuedStringFlagsSize) / charSize;
        };
        stringOrder_.clear();
        for (int pass = 0; pass < 2; ++pass) {
            for (std::uint32_t i = 0; i < strings_.size(); ++i) {
                if (fitsTwoRecords(strings_[i]) == (pass == 0))
                    stringOrder_.push_back(i);
            }
        }
        stringPlace_.resize(strings_.size());
        for (std::uint32_t place = 0; place < stringOrder_.size(); ++place)
            stringPlace_[stringOrder_[place]] = place;
    }

    void writeSharedStrings(BiffStream& out) {
        // Every `bucket`-th text's position goes into EXTSST (at most 128 of them).
        const std::size_t bucket = std::max<std::size_t>(8, (strings_.size() + 127) / 128);
        std::vector<std::pair<std::uint32_t, std::uint16_t>> marks;

        out.begin(Record::Sst);
        out.u32(stringReferences_);
        out.u32(static_cast<std::uint32_t>(strings_.size()));
        orderStrings();
        for (std::size_t i = 0; i < stringOrder_.size(); ++i) {
            const QString& text = strings_[stringOrder_[i]];
            const bool wide = BiffStream::needsWide(text);
            const qsizetype charSize = wide ? 2 : 1;
            const auto recordsSpanned = [&](qsizetype room) {
                const qsizetype first = (room - kStringHeaderSize) / charSize;
                const qsizetype perContinue =
                    (kMostRecordData - kContinuedStringFlagsSize) / charSize;
                const qsizetype rest = std::max<qsizetype>(0, text.size() - first);
                return 1 + (rest + perContinue - 1) / perContinue;
            };
            if (out.room() < kStringHeaderSize + (text.isEmpty() ? 0 : charSize) ||
                recordsSpanned(out.room()) > recordsSpanned(kMostRecordData)) {
                out.end();
                out.begin(Record::Continue);
            }
            if (i % bucket == 0)
                marks.emplace_back(static_cast<std::uint32_t>(out.size()),
                                   static_cast<std::uint16_t>(out.size() - out.recordAt()));
            out.u16(static_cast<std::uint16_t>(text.size()));
            out.u8(wide ? 1 : 0);
            qsizetype written = 0;
            while (true) {
                const qsizetype count = std::min(text.size() - written, out.room() / charSize);
                out.characters(text, written, count, wide);
                written += count;
                if (written == text.size())
                    break;
                out.end();
                out.begin(Record::Continue);
                out.u8(wide ? 1 : 0);
            }
        }
        out.end();

        out.begin(Record::ExtSst);
        out.u16(static_cast<std::uint16_t>(bucket));
        for (const auto& [streamAt, recordOffset] : marks) {
            out.u32(streamAt);
            out.u16(recordOffset);
            out.u16(0);
        }
        out.end();
    }

    // The worksheet's records before its rows.
    void writeSheetHead(BiffStream& out) const {
        writeBof(out, kWorksheetSubstream);
        if (!pageBreaks_.empty()) {
            out.begin(Record::HorizontalPageBreaks);
            out.u16(static_cast<std::uint16_t>(pageBreaks_.size()));
            for (const std::uint16_t row : pageBreaks_) {
                out.u16(row); // the first row of the new page
                out.u16(0);
                out.u16(kXlsMostColumns - 1);
            }
            out.end();
        }
        writePageSetup(out);
        for (std::size_t i = 0; i < columnWidths_.size(); ++i) {
            out.begin(Record::ColInfo);
            out.u16(static_cast<std::uint16_t>(i));
            out.u16(static_cast<std::uint16_t>(i));
            out.u16(static_cast<std::uint16_t>(std::min(
                std::lround(mmToPixels(columnWidths_[i]) * kColumnUnitsPerPixel), 0xFFFFL)));
            out.u16(kDefaultCellXf);
            out.u16(0); // shown, no outline
            out.u16(0);
            out.end();
        }
        out.begin(Record::Dimensions);
        out.u32(0);
        out.u32(static_cast<std::uint32_t>(rowCount_)); // one past the last row
        out.u16(0);
        out.u16(static_cast<std::uint16_t>(columnCount_));
        out.u16(0);
        out.end();
    }

    // The worksheet's records after its rows.
    void writeSheetTail(BiffStream& out) const {
        out.begin(Record::Window2);
        out.u16(kWindow2Flags);
        out.u16(0);  // top row shown
        out.u16(0);  // left column shown
        out.u16(64); // grid line colour: automatic
        out.u16(0);
        out.u16(0); // zoom of the page break preview: default
        out.u16(0); // zoom of the normal view: default
        out.u32(0);
        out.end();
        for (std::size_t from = 0; from < merged_.size(); from += kMostRangesPerRecord) {
            const std::size_t count = std::min(kMostRangesPerRecord, merged_.size() - from);
            out.begin(Record::MergedCells);
            out.u16(static_cast<std::uint16_t>(count));
            for (std::size_t i = from; i < from + count; ++i) {
                out.u16(merged_[i].row);
                out.u16(merged_[i].row);
                out.u16(merged_[i].firstColumn);
                out.u16(merged_[i].lastColumn);
            }
            out.end();
        }
        out.emptyRecord(Record::Eof);
    }

    void writePageSetup(BiffStream& out) const {
        const std::pair<std::uint16_t, double> margins[] = {
            {Record::LeftMargin, page_.margins.left},
            {Record::RightMargin, page_.margins.right},
            {Record::TopMargin, page_.margins.top},
            {Record::BottomMargin, page_.margins.bottom},
        };
        for (const auto& [id, mm] : margins) {
            out.begin(id);
            out.f64(mm / kMillimetresPerInch);
            out.end();
        }
        const bool a4 =
            std::abs(page_.paperWidth - 210.0) < 1 && std::abs(page_.paperHeight - 297.0) < 1;
        out.begin(Record::Setup);
        out.u16(a4 ? kPaperA4 : 0);
        out.u16(100); // scale, %
        out.u16(1);   // first page number
        out.u16(1);   // fit to pages across
        out.u16(1);   // fit to pages down
        out.u16(page_.orientation == Orientation::Portrait ? kSetupPortrait : 0);
        out.u16(600); // resolution, dots per inch
        out.u16(600);
        out.f64(kHeaderFooterMarginInches);
        out.f64(kHeaderFooterMarginInches);
        out.u16(1); // copies
        out.end();
    }

    void writeRow(BiffStream& out, std::uint16_t r, const SheetRow& row) const {
        out.begin(Record::Row);
        out.u16(r);
        out.u16(row.cells.empty() ? 0 : row.cells.front().column);
        out.u16(row.cells.empty() ? 0 : row.cells.back().column + 1); // one past the last cell
        out.u16(row.twips);
        out.u16(0);
        out.u16(0);
        out.u16(kRowCustomHeight);
        out.u16(kDefaultCellXf);
        out.end();
        for (const SheetCell& cell : row.cells) {
            const std::uint16_t id = cell.kind == CellKind::Number ? Record::Number
                                     : cell.kind == CellKind::Text ? Record::LabelSst
                                                                   : Record::Blank;
            out.begin(id);
            out.u16(r);
            out.u16(cell.column);
            out.u16(cell.xf);
            if (cell.kind == CellKind::Number)
                out.f64(cell.number);
            else if (cell.kind == CellKind::Text)
                out.u32(stringPlace_[cell.text]);
            out.end();
        }
    }

    PageSetup page_;
    const QString separator_ = text::decimalSeparator();
    std::size_t rowCount_ = 0;
    std::size_t columnCount_ = 0; // one past the last column that holds a cell
    qint64 rowBytes_ = 0;         // of the records of every row
    std::vector<std::uint16_t> pageBreaks_;
    std::vector<double> columnEdges_;  // mm from the sheet's left edge
    std::vector<double> columnWidths_; // mm
    std::vector<MergedRange> merged_;
    std::map<FontLook, std::uint16_t> fonts_;
    std::map<QString, std::uint16_t> formats_;
    std::map<CellLook, std::uint16_t> looks_;
    std::map<std::tuple<int, int, int, bool>, std::uint16_t> xfCache_;
    // Looked up for every text cell, twice: a plain hash of the characters is the quickest.
    struct TextHash {
        std::size_t operator()(const QString& text) const {
            return std::hash<std::u16string_view>()(
                std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()),
                                    static_cast<std::size_t>(text.size())));
        }
    };
    std::unordered_map<QString, std::uint32_t, TextHash> stringIndex_;
    std::vector<QString> strings_;           // in the order the cells met them
    std::vector<std::uint32_t> stringOrder_; // the order they are written in
    std::vector<std::uint32_t> stringPlace_; // where each one is written
    std::uint32_t stringReferences_ = 0;
};

} // namespace

WriteOutcome writeXls(const QString& path, const PreparedReport& report,
                      const XlsOptions& options) {
    if (const std::optional<QString> problem = sheetNameProblem(options.sheetName))
        return {false, *problem};
    Workbook workbook(report.layout().page);
    QString reason;
    if (!workbook.take(report, &reason))
        return {false, reason};
    return writeStreamed(path, [&](StreamedFile& file) {
        return workbook.write(report, options.sheetName, file)
                   ? QString()
                   : QStringLiteral("Отчет изменился во время записи");
    });
}

} // namespace platform::report
