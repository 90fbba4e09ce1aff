// The report of the main table: its template, the value event by protocol major and the lines it
// prepares from the table (titles row first, every record once, in order).
#include "platform/testing/testsupport.h"
#include "usbload/core/archivefile.h"
#include "usbload/forms/usbloadreport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace usbload;
using platform::report::PreparedLine;
using platform::report::PreparedReport;
using platform::testing::LocaleScope;

namespace {

// Resolves the name against the data folder beside this source file, taken from the compile-time
// __FILE__ path, so the samples are found whatever directory the tests run from.
QString dataFile(const QString& name) {
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("data/") + name);
}

// Reads the whole sample file and loads it with LoadArchiveBytes. The checks are EXPECT and not
// ASSERT because gtest's fatal assertions cannot sit in a function that returns a value, so a
// failed open or load is recorded and the caller still gets the archive as far as it was filled.
Archive loadSample(const QString& name) {
    QFile file(dataFile(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    Archive archive;
    EXPECT_EQ(LoadArchiveBytes({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size())},
                               archive),
              ArchiveFileStatus::Loaded);
    return archive;
}

// Collects the cells' texts in cell order, so a whole prepared line can be compared with one
// QStringList.
QStringList lineTexts(const PreparedLine& line) {
    QStringList texts;
    for (const auto& cell : line.cells)
        texts.append(cell.text);
    return texts;
}

// Copies every line that forEachLine yields, across all pages and in the order it visits them, so
// tests can index title, titles row, records and footer directly.
std::vector<PreparedLine> allLines(const PreparedReport& report) {
    std::vector<PreparedLine> lines;
    report.forEachLine([&](const PreparedLine& line) { lines.push_back(line); });
    return lines;
}

// The twelve printed columns of grid row `gridRow`: columns 0 to 7 and 9 to 12; for a 7-column
// table the last five are empty.
QStringList printedTexts(const ResultsTable& table, int gridRow) {
    QStringList texts;
    // Column 8 is skipped, so the twelve values line up with the template's cells Cell1 to Cell8
    // and Cell10 to Cell13 (CellN reads column N-1).
    for (int column : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12})
        texts.append(column < table.columnCount() ? table.text(gridRow, column) : QString());
    return texts;
}

} // namespace

// A4 landscape is 297 by 210 mm, and a 10 mm margin on each side leaves the 277 by 190 mm
// printable area that the other geometry checks measure against.
TEST(UsbloadReport, A4LandscapeTitleAndTwelveCellsInTheirOrderAndWidths) {
    const UsbloadReport report;
    const auto& layout = report.frxReport1();
    EXPECT_EQ(layout.page.orientation, platform::report::Orientation::Landscape);
    EXPECT_EQ(layout.page.size(), QSizeF(297, 210));
    EXPECT_EQ(layout.page.printableArea(), QRectF(10, 10, 277, 190));
    const auto* memo1 = layout.findCell(QStringLiteral("Memo1"));
    ASSERT_NE(memo1, nullptr);
    EXPECT_TRUE(memo1->font.bold);
    EXPECT_EQ(memo1->font.family, QStringLiteral("Arial"));
    EXPECT_EQ(memo1->font.pixelSize, 19.0);
    const auto* memo9 = layout.findCell(QStringLiteral("Memo9"));
    ASSERT_NE(memo9, nullptr);
    EXPECT_EQ(memo9->alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_DOUBLE_EQ(memo9->geometry.right(), 277.0); // at the right edge

    // Widths are given in pixels and turned into millimetres with pixelsToMm. Each cell must start
    // where the previous one ended, and the last right edge must not pass 277 mm.
    const struct {
        const char* text;
        double widthPixels;
    } expected[] = {{"[Cell1]", 60.5},  {"[Cell2]", 139.8}, {"[Cell3]", 94.5},
                    {"[Cell4]", 45.4},  {"[Cell5]", 94.5},  {"[Cell6]", 64.3},
                    {"[Cell7]", 79.4},  {"[Cell8]", 75.6},  {"[Cell10]", 79.4},
                    {"[Cell11]", 75.6}, {"[Cell12]", 75.6}, {"[Cell13]", 158.7}};
    // The template's band order is fixed: band 1 is the master-data band, and band 2 is a page
    // footer with no cells.
    const auto& data = layout.bands.at(1);
    EXPECT_EQ(data.kind, platform::report::BandKind::MasterData);
    ASSERT_EQ(data.cells.size(), std::size(expected));
    double left = 0;
    for (std::size_t i = 0; i < data.cells.size(); ++i) {
        const auto& cell = data.cells[i];
        EXPECT_EQ(cell.text, QString::fromLatin1(expected[i].text));
        EXPECT_NEAR(cell.geometry.width(), platform::report::pixelsToMm(expected[i].widthPixels),
                    1e-9);
        EXPECT_NEAR(cell.geometry.left(), left, 1e-9) << i; // side by side
        EXPECT_EQ(cell.frame, platform::report::Frame::All);
        EXPECT_EQ(cell.alignment, Qt::AlignCenter);
        EXPECT_EQ(cell.font.pixelSize, 13.0);
        left = cell.geometry.right();
    }
    EXPECT_LE(left, 277.0);
    EXPECT_EQ(layout.bands.at(2).kind, platform::report::BandKind::PageFooter);
    EXPECT_TRUE(layout.bands.at(2).cells.empty());
}

TEST(UsbloadReport, ValueEventAnswersByProtocolMajor) {
    const Archive v2 = loadSample(QStringLiteral("sample-v2.db"));
    ResultsTable table;
    ASSERT_TRUE(table.fill(v2));
    UsbloadReport report;
    const auto value = [&](const char* name, int record) {
        return report.frxReport1GetValue(QString::fromLatin1(name), record);
    };

    // Major 2 gives all twelve printed cells. RangeEndCount counts the grid rows, so the titles
    // row is record 0 and the three records are 1 to 3.
    report.PrepareDataSet(table, 2);
    EXPECT_EQ(report.StringDS().name, QStringLiteral("StringDS"));
    EXPECT_EQ(report.StringDS().RangeEndCount, 4); // the titles row and three records
    EXPECT_EQ(value("Cell1", 0), QStringLiteral("№"));
    EXPECT_EQ(value("Cell8", 0), QStringLiteral("Pср, МПа"));
    EXPECT_EQ(value("Cell10", 0), QStringLiteral("Тип твердения"));
    EXPECT_EQ(value("Cell13", 0), QStringLiteral("Тип материала"));
    // Names are matched without regard to case, as "CELL3" and "cell4" show.
    const std::pair<const char*, int> answered[] = {
        {"Cell1", 0}, {"Cell2", 1}, {"CELL3", 2},  {"cell4", 3},   {"Cell5", 4},   {"Cell6", 5},
        {"Cell7", 6}, {"Cell8", 7}, {"Cell10", 9}, {"Cell11", 10}, {"Cell12", 11}, {"Cell13", 12}};
    for (const auto& [name, column] : answered)
        EXPECT_EQ(value(name, 1), table.text(1, column)) << name;
    // Cell9 has no column, and Cell0, Cell14, a leading zero, a missing number, another prefix,
    // trailing characters and the empty name are all rejected with an invalid QVariant.
    for (const char* name : {"Cell9", "Cell0", "Cell14", "Cell01", "Cell", "Memo1", "Cell1x", ""})
        EXPECT_FALSE(value(name, 1).isValid()) << name;
    // The sample has four grid rows (0 to 3), so record 4 is the first one out of range.
    EXPECT_FALSE(value("Cell1", 4).isValid()); // past the grid
    EXPECT_FALSE(value("Cell1", -1).isValid());

    // Protocol major 1: the first seven only, even over a table that has more columns.
    report.PrepareDataSet(table, 1);
    // After switching to major 1 on the same 13-column table, Cell7 still reads column 6, but
    // every later cell goes invalid.
    EXPECT_EQ(value("Cell7", 1), table.text(1, 6));
    for (const char* name : {"Cell8", "Cell10", "Cell11", "Cell12", "Cell13"})
        EXPECT_FALSE(value(name, 1).isValid()) << name;
}

TEST(UsbloadReport, SevenAndThirteenColumnTablesPrintTitlesFirstThenEveryRecord) {
    // A comma locale with a fixed timestamp makes the title line exactly "05.03.2024 09:07:02".
    LocaleScope comma(LocaleScope::comma());
    for (const char* sample : {"sample-v1.db", "sample-v2.db"}) {
        const Archive archive = loadSample(QString::fromLatin1(sample));
        ResultsTable table;
        ASSERT_TRUE(table.fill(archive));
        UsbloadReport report;
        report.PrepareDataSet(table, archive.ProtocolMajor,
                              QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
        const std::vector<PreparedLine> lines = allLines(report.PrepareReport());
        ASSERT_EQ(lines.size(), 1u + 4u + 1u) << sample; // title, titles row, 3 records, footer
        EXPECT_EQ(lineTexts(lines[0]), QStringList({"ЗОРБЕЛ.04", "05.03.2024 09:07:02"}));
        const QStringList titles = lineTexts(lines[1]);
        EXPECT_EQ(titles, printedTexts(table, 0)) << sample;
        // A major-1 table has seven columns, so columns 7 and 9 to 12 print empty: five empty
        // titles. A major-2 table has none.
        EXPECT_EQ(titles.count(QString()), archive.ProtocolMajor == 1 ? 5 : 0) << sample;
        EXPECT_FALSE(titles.contains(QStringLiteral("Aср, м.с.кв.")));
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(lineTexts(lines[1 + r]), printedTexts(table, r)) << sample << " row " << r;
        EXPECT_TRUE(lines[5].cells.empty()); // the empty page footer
    }
}

TEST(UsbloadReport, DateAndTimeFollowTheLocale) {
    // The table is left empty; only the title cell Memo9, which PrepareDataSet fills with the
    // formatted time, is checked.
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 2));
    ResultsTable table;
    const struct {
        QLocale locale;
        const char* text;
    } cases[] = {{LocaleScope::comma(), "05.03.2024 09:07:02"},
                 {LocaleScope::point(), "3/5/24 9:07:02 AM"}};
    for (const auto& c : cases) {
        LocaleScope locale(c.locale);
        UsbloadReport report;
        report.PrepareDataSet(table, 2, when);
        EXPECT_EQ(report.frxReport1().findCell(QStringLiteral("Memo9"))->text,
                  QString::fromLatin1(c.text));
    }
}

TEST(UsbloadReport, NineHundredNinetyNineRecordsOnceEachInOrderOverPages) {
    Archive archive;
    archive.ProtocolMajor = 2;
    archive.RecordCount = static_cast<std::uint16_t>(kArchiveSlots);
    // Fills every archive slot so the report has to run over many pages.
    for (std::size_t i = 0; i < kArchiveSlots; ++i) {
        archive.Records[i][record::kDay] = 1;
        archive.Records[i][record::kMonth] = 1;
    }
    ResultsTable table;
    ASSERT_TRUE(table.fill(archive));
    UsbloadReport report;
    report.PrepareDataSet(table, 2);
    const PreparedReport prepared = report.PrepareReport();
    // 190 mm: title 10 and footer 6 leave 34 lines of 5 mm on the first page, then 36 a page.
    EXPECT_EQ(prepared.pageCount(), 1 + (1000 - 34 + 35) / 36);
    EXPECT_EQ(prepared.pages()[0].lines.size(), 1u + 34u + 1u);
    int next = 0;
    // Title and footer lines carry a negative row and are skipped. Grid rows must then come
    // strictly in order, row 0 showing "№" and row n its number.
    prepared.forEachLine([&](const PreparedLine& line) {
        if (line.row < 0)
            return;
        EXPECT_EQ(line.row, next);
        EXPECT_EQ(line.cells.front().text, next == 0 ? QStringLiteral("№") : QString::number(next));
        ++next;
    });
    EXPECT_EQ(next, 1000);
}
