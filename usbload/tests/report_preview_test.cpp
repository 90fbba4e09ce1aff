// The report of the main table: its template, the value event by protocol major, the lines it
// prepares (titles row first, every record once, in order), the preview of "Печать", and its files
// written through the preview's export buttons and from the command line, read back by independent
// programs: pdftotext (poppler), python3's csv reader decoding code page 1251, and Debian's
// openpyxl for the workbook.
#include "platform/report/previewwindow.h"
#include "platform/report/reportexport.h"
#include "platform/testing/readers.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"
#include "usbload/core/archivefile.h"
#include "usbload/forms/commandline.h"
#include "usbload/forms/tform1.h"
#include "usbload/forms/usbloadreport.h"
#include "usbload/link/crc.h"
#include "usbload/tests/testdata.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace usbload;
using platform::report::dataLineTexts;
using platform::report::PreparedLine;
using platform::report::PreparedReport;
using platform::report::PreviewWindow;
using platform::testing::LocaleScope;
using platform::testing::ScriptedDialogs;

using platform::testing::containsInOrder;
using platform::testing::csvRows;
using platform::testing::runTool;
using platform::testing::workbookRows;

namespace {

// Same loader as in the content tests: EXPECT instead of ASSERT, because the function returns a
// value.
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

// Flattens the pages into one list in forEachLine order: title, titles, records and the footer of
// each page.
std::vector<PreparedLine> allLines(const PreparedReport& report) {
    std::vector<PreparedLine> lines;
    report.forEachLine([&](const PreparedLine& line) { lines.push_back(line); });
    return lines;
}

// The twelve printed columns of grid row `gridRow`: columns 0 to 7 and 9 to 12; for a 7-column
// table the last five are empty.
QStringList printedTexts(const ResultsTable& table, int gridRow) {
    QStringList texts;
    // Column 8 is left out, so the list matches the cells Cell1 to Cell8 and Cell10 to Cell13;
    // columns at or past columnCount give empty strings.
    for (int column : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12})
        texts.append(column < table.columnCount() ? table.text(gridRow, column) : QString());
    return texts;
}

// The printed cells of every record's grid row (the titles are printed in a line of their own).
std::vector<QStringList> printedLines(const ResultsTable& table) {
    std::vector<QStringList> lines;
    // Grid row 0 holds the titles, so the records start at 1.
    for (int r = 1; r < table.gridRowCount(); ++r)
        lines.push_back(printedTexts(table, r));
    return lines;
}

// The titles as the report prints them: "Направление" may break after "Направ-" (a soft hyphen).
QStringList printedTitles(const ResultsTable& table) {
    QStringList titles = printedTexts(table, 0);
    // replaceInStrings replaces within each title, so only the title holding that word gets the
    // U+00AD soft hyphen the prepared report carries.
    titles.replaceInStrings(QStringLiteral("Направление"), QStringLiteral("Направ\u00ADление"));
    return titles;
}

// A text as the files hold it: without the soft hyphens that only mark where a line may break.
QString fileText(QString text) {
    // Removes every soft hyphen, since the CSV and workbook must show the plain word.
    return text.remove(QChar::SoftHyphen);
}

// Loads a sample and prepares its report once. The members are declared in the order they are
// used: archive is built in the initializer list, then table, report and prepared are filled in
// the body from it. The result of fill is not checked here.
struct SampleReport {
    Archive archive;
    ResultsTable table;
    UsbloadReport report;
    PreparedReport prepared;

    explicit SampleReport(const QString& name) : archive(loadSample(name)) {
        table.fill(archive);
        report.PrepareDataSet(table, archive.ProtocolMajor);
        prepared = report.PrepareReport();
    }

    // The report's lines that have cells: title, then every grid row's printed cells.
    std::vector<QStringList> lines() const {
        std::vector<QStringList> texts;
        for (const PreparedLine& line : allLines(prepared)) {
            if (!line.cells.empty())
                texts.push_back(line.texts());
        }
        return texts;
    }
};

// The CSV stand-ins of the arrows, which code page 1251 lacks.
// Code page 1251 has no arrows: the CSV names the direction in words.
QString csvText(QString text) {
    // Soft hyphens go first, then each of the five arrows is replaced by its word, so the expected
    // CSV fields are what a cp1251 file can hold.
    text = fileText(text);
    const std::pair<char16_t, const char*> arrows[] = {{u'↑', "вверх"},
                                                       {u'↗', "вверх 45°"},
                                                       {u'→', "горизонтально"},
                                                       {u'↘', "вниз 45°"},
                                                       {u'↓', "вниз"}};
    for (const auto& [arrow, word] : arrows)
        text.replace(QChar(arrow), QString::fromUtf8(word));
    return text;
}

} // namespace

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

    const struct {
        const char* text;
        double widthPixels;
    } expected[] = {{"[Cell1]", 60.5},  {"[Cell2]", 129.8}, {"[Cell3]", 94.5},
                    {"[Cell4]", 55.4},  {"[Cell5]", 94.5},  {"[Cell6]", 64.3},
                    {"[Cell7]", 79.4},  {"[Cell8]", 75.6},  {"[Cell10]", 79.4},
                    {"[Cell11]", 75.6}, {"[Cell12]", 75.6}, {"[Cell13]", 158.7}};
    // The titles line, two text lines tall, and the data line: the same cells.
    const auto& titles = layout.bands.at(1);
    // Band 1 is a column header, reprinted on every page and 9 mm tall to fit two lines of wrapped
    // title. Band 2 is the 5 mm data band.
    EXPECT_EQ(titles.kind, platform::report::BandKind::ColumnHeader);
    EXPECT_TRUE(titles.reprintOnNewPage) << "the titles head every page";
    EXPECT_DOUBLE_EQ(titles.height, 9.0);
    const auto& data = layout.bands.at(2);
    EXPECT_EQ(data.kind, platform::report::BandKind::MasterData);
    EXPECT_DOUBLE_EQ(data.height, 5.0);
    // Both bands are held to the same twelve cells, widths, positions, frames and fonts, so a
    // title always sits over its own data column.
    for (const auto* band : {&titles, &data}) {
        ASSERT_EQ(band->cells.size(), std::size(expected));
        double left = 0;
        for (std::size_t i = 0; i < band->cells.size(); ++i) {
            const auto& cell = band->cells[i];
            EXPECT_EQ(cell.text, QString::fromLatin1(expected[i].text));
            EXPECT_NEAR(cell.geometry.width(),
                        platform::report::pixelsToMm(expected[i].widthPixels), 1e-9);
            EXPECT_NEAR(cell.geometry.left(), left, 1e-9) << i; // side by side
            EXPECT_EQ(cell.frame, platform::report::Frame::All);
            EXPECT_EQ(cell.alignment, Qt::AlignCenter);
            EXPECT_EQ(cell.font.pixelSize, 13.0);
            // Word wrap lets a long title break into a second line instead of being cut.
            EXPECT_TRUE(cell.wordWrap);
            left = cell.geometry.right();
        }
        EXPECT_LE(left, 277.0);
    }
    // The page footer numbers the pages at the right edge.
    const auto& footer = layout.bands.at(3);
    EXPECT_EQ(footer.kind, platform::report::BandKind::PageFooter);
    ASSERT_EQ(footer.cells.size(), 1u);
    // The footer text carries the [PAGE#] and [TOTALPAGES] placeholders, which the prepared report
    // replaces per page.
    EXPECT_EQ(footer.cells[0].text, QStringLiteral("Стр. [PAGE#] из [TOTALPAGES]"));
    EXPECT_DOUBLE_EQ(footer.cells[0].geometry.right(), 277.0);
}

TEST(UsbloadReport, ValueEventAnswersByProtocolMajor) {
    const Archive v2 = loadSample(QStringLiteral("sample-v2.db"));
    ResultsTable table;
    ASSERT_TRUE(table.fill(v2));
    UsbloadReport report;
    const auto value = [&](const char* name, int record) {
        return report.frxReport1GetValue(QString::fromLatin1(name), record);
    };

    // Same value-event rules as the report's template: the titles row is record 0, CellN reads
    // column N-1, and case is ignored.
    report.PrepareDataSet(table, 2);
    EXPECT_EQ(report.StringDS().name, QStringLiteral("StringDS"));
    EXPECT_EQ(report.StringDS().RangeEndCount, 4); // the titles row and three records
    EXPECT_EQ(value("Cell1", 0), QStringLiteral("№"));
    EXPECT_EQ(value("Cell8", 0), QStringLiteral("Pср, МПа"));
    EXPECT_EQ(value("Cell10", 0), QStringLiteral("Тип твердения"));
    EXPECT_EQ(value("Cell13", 0), QStringLiteral("Тип материала"));
    const std::pair<const char*, int> answered[] = {
        {"Cell1", 0}, {"Cell2", 1}, {"CELL3", 2},  {"cell4", 3},   {"Cell5", 4},   {"Cell6", 5},
        {"Cell7", 6}, {"Cell8", 7}, {"Cell10", 9}, {"Cell11", 10}, {"Cell12", 11}, {"Cell13", 12}};
    for (const auto& [name, column] : answered)
        EXPECT_EQ(value(name, 1), table.text(1, column)) << name;
    // Cell9 has no column; out-of-range numbers, a leading zero, no number, other prefixes and the
    // empty name all yield an invalid QVariant.
    for (const char* name : {"Cell9", "Cell0", "Cell14", "Cell01", "Cell", "Memo1", "Cell1x", ""})
        EXPECT_FALSE(value(name, 1).isValid()) << name;
    EXPECT_FALSE(value("Cell1", 4).isValid()); // past the grid
    EXPECT_FALSE(value("Cell1", -1).isValid());

    // Protocol major 1: the first seven only, even over a table that has more columns.
    report.PrepareDataSet(table, 1);
    // With major 1 the same 13-column table answers only the first seven cells.
    EXPECT_EQ(value("Cell7", 1), table.text(1, 6));
    for (const char* name : {"Cell8", "Cell10", "Cell11", "Cell12", "Cell13"})
        EXPECT_FALSE(value(name, 1).isValid()) << name;
}

TEST(UsbloadReport, SevenAndThirteenColumnTablesPrintTitlesFirstThenEveryRecord) {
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
        EXPECT_EQ(lines[0].texts(), QStringList({"ЗОРБЕЛ.04", "05.03.2024 09:07:02"}));
        const QStringList titles = lines[1].texts();
        // The titles line has row -1, so record walks skip it; it takes the 9 mm column-header
        // height.
        EXPECT_EQ(lines[1].row, -1);
        EXPECT_DOUBLE_EQ(lines[1].height, 9.0);
        // printedTitles is used, not printedTexts, because the prepared titles hold the soft
        // hyphen.
        EXPECT_EQ(titles, printedTitles(table)) << sample;
        EXPECT_EQ(titles.count(QString()), archive.ProtocolMajor == 1 ? 5 : 0) << sample;
        EXPECT_FALSE(titles.contains(QStringLiteral("Aср, м.с.кв.")));
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(lines[1 + r].texts(), printedTexts(table, r)) << sample << " row " << r;
        // The footer of a one-page report resolves to page 1 of 1.
        EXPECT_EQ(lines[5].texts().join("|").toStdString(), "Стр. 1 из 1");
    }
}

TEST(UsbloadReport, DateAndTimeFollowTheLocale) {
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
    // Fills every archive slot so the report spreads over many pages.
    for (std::size_t i = 0; i < kArchiveSlots; ++i) {
        archive.Records[i][record::kDay] = 1;
        archive.Records[i][record::kMonth] = 1;
    }
    ResultsTable table;
    ASSERT_TRUE(table.fill(archive));
    UsbloadReport report;
    report.PrepareDataSet(table, 2);
    const PreparedReport prepared = report.PrepareReport();
    // 190 mm: title 10, titles 9 and footer 6 leave 33 lines of 5 mm on the first page; then the
    // titles and the footer leave 35 a page.
    const int pages = 1 + (999 - 33 + 34) / 35;
    ASSERT_EQ(prepared.pageCount(), pages);
    // Page 1 holds the title, titles row, 33 records and footer; page 2 holds the titles row, 35
    // records and footer.
    EXPECT_EQ(prepared.pages()[0].lines.size(), 1u + 1u + 33u + 1u);
    EXPECT_EQ(prepared.pages()[1].lines.size(), 1u + 35u + 1u);
    // Every page opens with the titles and ends with its number.
    const QStringList titles = printedTitles(table);
    for (int p = 0; p < pages; ++p) {
        const auto& lines = prepared.pages()[p].lines;
        // The titles are at index 1 on the first page, after the title line, and at index 0 on
        // every later page.
        EXPECT_EQ(lines[p == 0 ? 1 : 0].texts(), titles) << "page " << p + 1;
        EXPECT_EQ(lines.back().texts(),
                  QStringList{QStringLiteral("Стр. %1 из %2").arg(p + 1).arg(pages)});
    }
    // As the PDF shows page 2.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    // Writes the PDF, and pdftotext reads back page 2 only (-f 2 -l 2) in raw stream order to
    // stdout. This shows the repeated titles and the page number really reach the file.
    ASSERT_TRUE(platform::report::writePdf(pdf, prepared, {}));
    const QString second =
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                 QStringLiteral("2"), QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(second.contains(QStringLiteral("Зависимость Kc"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Тип материала"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Стр. 2 из %1").arg(pages))) << second.toStdString();
    int next = 0;
    // Lines with a negative row (title, titles, footer) are skipped. Records must come as rows 0,
    // 1, 2 with no gaps, each showing row + 1 in its first cell.
    prepared.forEachLine([&](const PreparedLine& line) {
        if (line.row < 0)
            return;
        EXPECT_EQ(line.row, next);
        EXPECT_EQ(line.cells.front().text, QString::number(next + 1));
        ++next;
    });
    EXPECT_EQ(next, 999);
}

TEST(ReportExport, PreviewButtonsWritePdfCsvAndWorkbook) {
    // ScriptedDialogs answers the file dialogs in queue order, so the three paths must be queued
    // in the same order as the actions: PDF, CSV, workbook.
    ScriptedDialogs script;
    const SampleReport sample(QStringLiteral("sample-v2.db"));
    const std::vector<QStringList> lines = sample.lines();
    ASSERT_EQ(lines.size(), 6u); // title, titles row, three records, page number
    PreviewWindow preview;
    preview.setExporters(platform::report::previewExporters(frxReport1Exports()));
    preview.setReport(sample.prepared);
    ASSERT_EQ(preview.exportActions().size(), 3u);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const QString csv = dir.filePath(QStringLiteral("report.csv"));
    const QString xlsx = dir.filePath(QStringLiteral("report.xlsx"));
    for (const QString& path : {pdf, csv, xlsx})
        script.answerFile(path);
    for (QAction* action : preview.exportActions())
        action->trigger();
    // Each action opened exactly one save dialog, with the default extension of its format.
    ASSERT_EQ(script.files.size(), 3u);
    const char* const extensions[] = {"pdf", "csv", "xlsx"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(script.files[i].save);
        EXPECT_EQ(script.files[i].request.defaultExtension, QString::fromLatin1(extensions[i]));
    }
    // No message box means no export reported a failure.
    EXPECT_TRUE(script.messages.empty());

    // The records as printed lines; the titles break into lines of their own (see below).
    const QString pdfText =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    // Skipping the title and titles row, every record line must appear in the PDF text in order.
    EXPECT_TRUE(containsInOrder(pdfText, {lines.begin() + 2, lines.end()}))
        << pdfText.toStdString();
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // 297 by 210 mm at 72 points per inch is about 841.9 by 595.3 points, which the pattern allows
    // for.
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12][.\\d]* x 595"))))
        << info.toStdString(); // A4 landscape

    // Every line, title and footer included, goes into the CSV with soft hyphens removed and
    // arrows named in words; csvRows decodes the file from code page 1251.
    std::vector<QStringList> csvExpected;
    for (const QStringList& line : lines) {
        QStringList fields;
        for (const QString& text : line)
            fields.append(csvText(text));
        csvExpected.push_back(fields);
    }
    EXPECT_EQ(csvRows(csv), csvExpected);

    // Numbers as numbers: "№", strength, P; texts stay texts ("0,90" is Kc with two decimals).
    const std::vector<QStringList> rows = workbookRows(xlsx);
    ASSERT_EQ(rows.size(), lines.size());
    EXPECT_EQ(rows[0], QStringList({"s:ЗОРБЕЛ.04", "s:" + lines[0][1]}));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(rows[1].value(i), "s:" + fileText(lines[1][i])) << i;
    // The workbook title holds the plain word with no soft hyphen.
    EXPECT_EQ(rows[1].value(3), "s:Направление");
    EXPECT_EQ(rows[2].value(0), QStringLiteral("n:1"));
    EXPECT_EQ(rows[2].value(1), QStringLiteral("s:05.03.2024 09:07:02"));
    EXPECT_EQ(rows[2].value(3), QStringLiteral("s:↓"));
    EXPECT_EQ(rows[2].value(5), QStringLiteral("n:0.9"));
    EXPECT_EQ(rows[2].value(6), QStringLiteral("n:35.2"));
    EXPECT_EQ(rows[2].value(7), QStringLiteral("n:35.215"));
    EXPECT_EQ(rows[2].value(11), "s:" + lines[2][11]);
    EXPECT_EQ(rows[3].value(7), QStringLiteral("n:4294967.295"));
}

TEST(ReportExport, AFileThatCannotBeWrittenIsReportedInABox) {
    ScriptedDialogs script;
    const SampleReport sample(QStringLiteral("sample-v1.db"));
    QTemporaryDir dir;
    // The "no/such" folders do not exist inside the temporary directory, so writing must fail.
    const QString missing = dir.filePath(QStringLiteral("no/such/report.pdf"));
    script.answerFile(missing);
    script.answerMessage(platform::ui::Button::Ok); // the reason, which names the file
    const platform::report::ReportExports exports = frxReport1Exports();
    // exportReport takes a function that produces the prepared report, and is handed one returning
    // the sample's report.
    const auto prepared = [&] { return sample.prepared; };
    platform::report::exportReport(nullptr, exports, exports.formats[0], prepared);
    // The failure leaves no file, and one error box names the path.
    EXPECT_FALSE(QFile::exists(missing));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].icon, platform::ui::Icon::Error);
    EXPECT_TRUE(script.messages[0].text.contains(missing));
    // No file answer is left in the script, so this second dialog is cancelled, and the message
    // count must stay at one.
    platform::report::exportReport(nullptr, exports, exports.formats[1], prepared); // cancelled
    EXPECT_EQ(script.messages.size(), 1u);
}

TEST(ReportExport, CommandLineWritesTheReportOrTheChecksMessages) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, QByteArray bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QFile v1(dataFile(QStringLiteral("sample-v1.db")));
    ASSERT_TRUE(v1.open(QIODevice::ReadOnly));
    // The sample's last two bytes are swapped. The header comment below says withCrc appends a CRC
    // at the end of a body, so this swap makes the CRC check fail.
    QByteArray swapped = v1.readAll();
    std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
    // Files with a valid CRC: an empty major-2 archive, and a major-3 header that is refused.
    const auto withCrc = [](QByteArray body) {
        // CRC over the whole body from kCrcStart, appended low byte first, then high byte.
        const std::uint16_t crc =
            CrcBlock(kCrcStart, reinterpret_cast<const std::uint8_t*>(body.constData()),
                     static_cast<std::size_t>(body.size()));
        return body + char(crc & 0xFF) + char(crc >> 8);
    };
    const QByteArray emptyV2 = withCrc(QByteArray("\x02\x00\x00\x00", 4));
    const QByteArray major3 = withCrc(QByteArray("\x03\x00\x00\x00", 4));

    // For each case, a zero status must write the output file with silent stderr, and a status of
    // 1 must write no file and print the given text. "v2.CSV" passes and "v2.txt" fails, so the
    // extension picks the format without regard to case.
    const struct {
        QString archive;
        const char* out;
        int status;
        const char* stderrText;
    } cases[] = {
        {dataFile(QStringLiteral("sample-v1.db")), "v1.pdf", 0, ""},
        {dataFile(QStringLiteral("sample-v2.db")), "v2.CSV", 0, ""},
        {dataFile(QStringLiteral("sample-v2.db")), "v2.xlsx", 0, ""},
        {write(QStringLiteral("empty.db"), emptyV2), "empty.csv", 0, ""},
        {write(QStringLiteral("major3.db"), major3), "major3.pdf", 1, "протокола 1 или 2"},
        {write(QStringLiteral("swapped.db"), swapped), "swapped.pdf", 1, "Ошибка файла CRC: "},
        {write(QStringLiteral("short.db"), QByteArray("\xFF\xFF", 2)), "short.pdf", 1,
         "Ошибка размера файла стадия 0: "},
        {write(QStringLiteral("nothing.db"), {}), "nothing.pdf", 1,
         "nothing.db пуст: это не архив ЗОРБЕЛ.04.\n"},
        {QStringLiteral(ZORB_SAMPLES_DIR "/full-mode.bin"), "disk.pdf", 1,
         "full-mode.bin не является архивом ЗОРБЕЛ.04"},
        {dataFile(QStringLiteral("sample-v2.db")), "v2.txt", 1, "usbload: имя файла отчета"},
        {dir.filePath(QStringLiteral("absent.db")), "absent.pdf", 1, "absent.db"},
    };
    for (const auto& c : cases) {
        const QString out = dir.filePath(QString::fromLatin1(c.out));
        // CaptureStderr and GetCapturedStderr belong to gtest's internal namespace; they collect
        // what RunExport prints, decoded with the local 8-bit codec.
        testing::internal::CaptureStderr();
        const int status = RunExport(c.archive, out);
        const QString said = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
        EXPECT_EQ(status, c.status) << c.out;
        EXPECT_EQ(QFile::exists(out), c.status == 0) << c.out;
        if (c.status == 0)
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        else
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.stderrText))) << said.toStdString();
    }
    // The empty archive: its title, the titles row and the page number only.
    const std::vector<QStringList> rows = csvRows(dir.filePath(QStringLiteral("empty.csv")));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].value(0), QStringLiteral("№"));
}

// "Печать" and the hidden button fill the report from the table and show it in one preview
// window beside the main window, which stays usable.
TEST(ReportExport, PrintCommandPreviewsTheTableWithItsExportButtons) {
    // The hidden print button stays disabled until an archive fills the table.
    ScriptedDialogs script;
    TForm1 form;
    form.show();
    EXPECT_FALSE(form.ToolButton6->isEnabled()); // no table yet
    ASSERT_TRUE(form.OpenArchiveFile(dataFile(QStringLiteral("sample-v1.db"))));
    form.ToolButton6->trigger();
    auto* preview = form.findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(preview->isWindow());
    // No modal widget is active, so the preview does not block the main window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("ЗОРБЕЛ.04"));
    QStringList buttons;
    for (QAction* action : preview->exportActions())
        buttons.append(action->text());
    EXPECT_EQ(buttons, QStringList({"PDF", "CSV", "Excel"}));
    const auto& lines = preview->report().pages().at(0).lines;
    ASSERT_EQ(lines.size(), 1u + 4u + 1u);
    // Cell index 6 is the seventh printed title; index 7 is empty for a 7-column table.
    EXPECT_EQ(lines[1].cells.at(6).text, QStringLiteral("Прочность, МПа"));
    EXPECT_EQ(lines[1].cells.at(7).text, QString()); // a 7-column table

    // A 13-column table after it, through the hidden button: the same window, a new report.
    ASSERT_TRUE(form.OpenArchiveFile(dataFile(QStringLiteral("sample-v2.db"))));
    // findChildren counts one preview window: the existing one is reused, and its report now has
    // the 13-column titles.
    form.ToolButton5Click();
    EXPECT_EQ(form.findChildren<PreviewWindow*>().size(), 1);
    EXPECT_EQ(preview->report().pages().at(0).lines.at(1).cells.at(7).text,
              QStringLiteral("Pср, МПа"));
    EXPECT_TRUE(script.messages.empty());
}

// The preview follows the table: another archive file, a download or a deleted row, and the
// preview shows, prints and exports what the table then holds, without a new "Печать".
TEST(ReportExport, PreviewFollowsTheTableAfterAnotherArchiveADownloadOrADeletion) {
    LocaleScope comma(LocaleScope::comma());
    ScriptedDialogs script;
    TForm1 form;
    ASSERT_TRUE(form.OpenArchiveFile(dataFile(QStringLiteral("sample-v1.db"))));
    form.ToolButton6Click();
    auto* preview = form.findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    // The v1 sample gives three data lines, with the eighth printed cell empty.
    ASSERT_EQ(dataLineTexts(preview->report()).size(), 3u);
    EXPECT_EQ(dataLineTexts(preview->report()).at(0).at(7), QString()); // a 7-column table

    ASSERT_TRUE(form.OpenArchiveFile(dataFile(QStringLiteral("sample-v2.db"))));
    // Loading another archive refreshes the open preview without a new print command.
    EXPECT_EQ(dataLineTexts(preview->report()), printedLines(form.table()));
    EXPECT_EQ(preview->report().pages().at(0).lines.at(1).texts(), printedTitles(form.table()));
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("exported.csv"));
    script.answerFile(csv);
    // Action 1 is CSV (order PDF, CSV, Excel). The export writes the refreshed report: title,
    // titles, three records, page number.
    preview->exportActions()[1]->trigger();
    EXPECT_EQ(csvRows(csv).size(), 1u + 4u + 1u);

    // Six records make seven grid rows once the titles row is added.
    Archive downloaded;
    downloaded.ProtocolMajor = 2;
    downloaded.RecordCount = 6;
    for (std::size_t i = 0; i < 6; ++i) {
        downloaded.Records[i][record::kDay] = static_cast<std::uint8_t>(i + 1);
        downloaded.Records[i][record::kMonth] = 1;
    }
    form.acceptDownloadedArchive(downloaded);
    ASSERT_EQ(form.table().gridRowCount(), 7);
    EXPECT_EQ(dataLineTexts(preview->report()), printedLines(form.table()));

    // Deleting one selected row leaves six grid rows, and the preview follows again.
    form.selectRow(2);
    form.ToolButton8Click(); // "Удалить строку"
    ASSERT_EQ(form.table().gridRowCount(), 6);
    EXPECT_EQ(dataLineTexts(preview->report()), printedLines(form.table()));
    EXPECT_TRUE(script.messages.empty());
}

TEST(ReportExport, CommandLineExportNeedsTheArchiveAndNoDownload) {
    // The archive and --export with its target may come in either order. A missing archive or
    // target, a second --export, or --download with --export all set error.
    const struct {
        QStringList args;
        bool error;
    } cases[] = {
        {{"a.db", "--export", "out.pdf"}, false},
        {{"--export", "out.pdf", "a.db"}, false},
        {{"--export", "out.pdf"}, true},
        {{"a.db", "--export"}, true},
        {{"a.db", "--export", "x.pdf", "--export", "y.pdf"}, true},
        {{"--download", "d.db", "--export", "out.pdf"}, true},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(!line.error.isEmpty(), c.error) << c.args.join(' ').toStdString();
        if (!c.error) {
            EXPECT_EQ(line.archive, QStringLiteral("a.db"));
            EXPECT_EQ(line.exportTo, QStringLiteral("out.pdf"));
            EXPECT_TRUE(line.headless());
        }
    }
}

// The long titles break into two lines at the size of the data instead of shrinking, as
// pdftotext finds the words on the page: each second part below the first, at the same size as
// a record's text.
TEST(ReportExport, LongTitlesBreakIntoTwoLinesAtTheSizeOfTheData) {
    LocaleScope comma(LocaleScope::comma());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("titles.pdf"));
    ASSERT_EQ(RunExport(dataFile(QStringLiteral("sample-v2.db")), pdf), 0);
    struct Word {
        QString text;
        QRectF box;
    };
    std::vector<Word> words;
    // Matches each word element of pdftotext -bbox output, capturing xMin, yMin, xMax and yMax,
    // then the word text.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    const QString boxes =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    for (const QRegularExpressionMatch& m : word.globalMatch(boxes)) {
        words.push_back(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    const auto find = [&](const QString& text) {
        return std::find_if(words.begin(), words.end(),
                            [&](const Word& w) { return w.text == text; });
    };
    // A record's word sets the reference text height that the title parts must match.
    const auto record = find(QStringLiteral("изделие"));
    ASSERT_NE(record, words.end()) << boxes.toStdString();
    const double size = record->box.height();
    const std::pair<const char*, const char*> broken[] = {
        {"Направ-", "ление"}, {"Прочность,", "МПа"}, {"Время", "твердения"}};
    for (const auto& [first, second] : broken) {
        SCOPED_TRACE(first);
        const auto top = find(QString::fromUtf8(first));
        ASSERT_NE(top, words.end()) << boxes.toStdString();
        // Within 1% of the record's height, so the title is the same size as the data and not
        // shrunk to fit.
        EXPECT_NEAR(top->box.height(), size, 0.01 * size);
        // The second part in the same cell, one line further down.
        const auto below = std::find_if(words.begin(), words.end(), [&](const Word& w) {
            return w.text == QString::fromUtf8(second) && w.box.top() > top->box.top() &&
                   w.box.top() < top->box.bottom() + size &&
                   std::abs(w.box.center().x() - top->box.center().x()) < 3 * size;
        });
        ASSERT_NE(below, words.end()) << boxes.toStdString();
        EXPECT_NEAR(below->box.height(), size, 0.01 * size);
    }
}
