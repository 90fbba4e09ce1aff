/*
 * Checks the printed report and its PDF and CSV exports of the main table against lines this file
 * builds on its own from the table model. `rowTexts` and `reportLines` give the expected texts and
 * page layout. They are compared with the report's prepared pages and with its `Cell` value
 * lookup. They are also compared with the PDF text, the CSV rows, the preview window and the
 * command-line export. Tests that compare the title date hold a `FixedPrintingTime` on
 * `kPrintingTime`, so the date is known even across midnight.
 */
#include "diskview/core/archivebuffer.h"
#include "diskview/forms/diskviewreport.h"
#include "diskview/forms/tform1.h"
#include "platform/report/previewwindow.h"
#include "platform/testing/readers.h"
#include "platform/testing/scripteddialogs.h"
#include "tools/archivewriter/archivebuilder.h"

#include "platform/testing/testsupport.h"
#include "platform/text/cp1251.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::testing::readFile;

using namespace diskview;
using namespace platform::report;
using namespace platform::testing;
using platform::testing::ScriptedDialogs;
using platform::ui::Button;

namespace {

// Its table has six rows. The CSV test's count of one title, one header line and six rows rests on
// this.
const QString kFullSample = QStringLiteral(ZORB_SAMPLES_DIR "/full-mode.bin");
// 998 rows. Sixteen go on the first page and 982 remain, which at 17 a page need 58 more pages, so
// 59 pages in all.
const QString k998Sample = QStringLiteral(ZORB_SAMPLES_DIR "/full-998.bin");

// Fourteen titles, one per `Cell`. This is the header line expected on every printed page and once
// in the CSV.
const QStringList kHeaderTexts = {"№",
                                  "Дата",
                                  "Время",
                                  "Инд. зав-сть",
                                  "Материал",
                                  "Тип изделия",
                                  "Тип твердения",
                                  "Время твердения",
                                  "Направ-е удара",
                                  "Кс",
                                  "Rср., МПа",
                                  "Класс бетона W",
                                  "Aср., м.куб.",
                                  "Pср."};

// The table columns behind Cell1 .. Cell14.
constexpr int kReportColumns[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 17};

// The day the commands print on, fixed so that a test that runs across midnight still knows it.
const QDateTime kPrintingTime(QDate(2031, 7, 15), QTime(23, 59, 59));

// Uses the current locale's short format, so the expectation matches whatever locale the tests run
// under.
QString printedDate() {
    return QLocale().toString(kPrintingTime.date(), QLocale::ShortFormat);
}

// Five records, one per direction code 0 to 4 (↑ ↗ → ↘ ↓).
QString writeFiveRows(const QTemporaryDir& dir) {
    sample::Archive archive;
    for (std::uint32_t i = 0; i < 5; ++i) {
        sample::Record r;
        r.direction = i;
        r.rMean = 20000 + 1000 * i;
        // Every record gets exactly one entry.
        r.entries.push_back({1000, 2000, r.rMean, 0});
        archive.records.push_back(r);
    }
    // Written into the caller's temporary folder, so the file goes when that folder does; the full
    // path is returned for loading.
    QFile f(dir.filePath(QStringLiteral("five.bin")));
    f.open(QIODevice::WriteOnly);
    f.write(sample::Build(archive));
    return f.fileName();
}

// The texts a report line must show for row r of the table, left to right.
QStringList rowTexts(const ResultTableModel& table, int r, bool arrows) {
    QStringList texts;
    // Walking `kReportColumns` keeps the texts in `Cell1` to `Cell14` order and leaves out the
    // table columns the report does not print.
    for (int column : kReportColumns)
        texts.append(arrows ? table.shownText(r, column) : table.text(r, column));
    return texts;
}

// The lines of the report of `table`. Its pages: the title, then on every page the column
// titles, its rows (16 on the first page, 17 on the others) and its number. The CSV, a table
// file: the title, the column titles once and the rows, the direction in words.
std::vector<QStringList> reportLines(const ResultTableModel& table, bool csv) {
    const int rows = table.rowCount();
    // This is 1 plus the ceiling of (rows − 16) / 17, written as (rows − 16 + 16) / 17. For 17
    // rows it gives 1 + 17/17 = 2 pages, and for 998 it gives 1 + 998/17 = 59. An empty table
    // still gets one page.
    const int pages = rows <= 16 ? 1 : 1 + (rows - 16 + 16) / 17;
    // The report's title line: the program name and the printing date.
    std::vector<QStringList> lines = {{"ЗОРБЕЛ", printedDate()}};
    int r = 0;
    for (int p = 0; p < pages; ++p) {
        // The printed form repeats the column titles on each page, while the CSV has them only
        // under the title.
        if (p == 0 || !csv)
            lines.push_back(kHeaderTexts);
        // `r` carries over between pages. Each page takes at most 16 rows on the first page or 17
        // after, capped at the row count.
        for (const int last = std::min(rows, r + (p == 0 ? 16 : 17)); r < last; ++r) {
            QStringList texts = rowTexts(table, r, true);
            // Only for the CSV, the arrow in the direction column becomes the word `directionWord`
            // gives for it. If it has no word, the text stays as it is.
            if (const QString word = platform::text::directionWord(texts[8].front());
                csv && !word.isEmpty())
                texts[8] = word;
            lines.push_back(texts);
        }
        // Page numbers are only in the printed form, at the end of each page.
        if (!csv)
            lines.push_back({QStringLiteral("Стр. %1 из %2").arg(p + 1).arg(pages)});
    }
    return lines;
}

} // namespace

TEST(DiskviewReport, ValueEventAnswersCell1ToCell14) {
    // A one-row table made by hand, so each cell's text shows which table column it came from.
    ResultTableModel table(MainColumns(), Column::Direction);
    RowTexts row;
    for (int c = 0; c < kMainColumnCount; ++c)
        row[c] = QStringLiteral("c%1").arg(c);
    // A direction code that the report must show as ↗ in `Cell9`; every other cell is passed
    // through as text.
    row[Column::Direction] = QStringLiteral("&");
    table.setRows({row});
    DiskviewReport report;
    report.PrepareDataSet(table);

    // `Cell` i+1 answers table column `kReportColumns`[i], so `Cell14` gives "c17".
    for (int i = 0; i < 14; ++i) {
        const QString expected = i == 8 ? QStringLiteral("↗") : row[kReportColumns[i]];
        EXPECT_EQ(report.frxReport1GetValue(QStringLiteral("Cell%1").arg(i + 1), 0), expected);
    }
    // The name is matched without regard to case.
    EXPECT_EQ(report.frxReport1GetValue(QStringLiteral("cell14"), 0), QStringLiteral("c17"));
    EXPECT_EQ(report.frxReport1GetValue(QStringLiteral("CELL3"), 0), QStringLiteral("c2"));
    // These are refused: numbers outside 1 to 14, a leading zero, no number, another prefix, text
    // after the number, and an empty name. Each yields an invalid value.
    for (const char* name : {"Cell0", "Cell15", "Cell01", "Cell", "Memo9", "Cell1x", ""})
        EXPECT_FALSE(report.frxReport1GetValue(QString::fromLatin1(name), 0).isValid()) << name;
    // The second argument is the row, and a one-row table has no row 1.
    EXPECT_FALSE(report.frxReport1GetValue(QStringLiteral("Cell1"), 1).isValid()); // no such row
}

// Every page opens with the column titles (the first under the report's title) and ends with
// its number; every row comes once, in order.
TEST(DiskviewReport, EveryPageHasTheColumnTitlesAndItsNumberAndEveryRowOnce) {
    struct Case {
        QString archive;
        int rows;
        int pages;
    };
    QTemporaryDir dir;
    // 190 mm of printable height less the 6 mm footer: 16 rows of 10.06 mm under the title and the
    // column titles, then 17 a page under the column titles.
    const Case cases[] = {{writeFiveRows(dir), 5, 1}, {k998Sample, 998, 59}};
    for (const Case& c : cases) {
        // Read from the archive file and decoded, just as a load does.
        auto buffer = std::make_unique<ArchiveBuffer>();
        ASSERT_TRUE(buffer->ReadFile(c.archive));
        ResultTableModel table(MainColumns(), Column::Direction);
        table.setRows(DecodeArchive(*buffer).rows);
        ASSERT_EQ(table.rowCount(), c.rows);
        DiskviewReport report;
        // The date given here is the one the title line prints.
        report.PrepareDataSet(table, QDate(2030, 1, 2));
        const PreparedReport prepared = report.PrepareReport();
        ASSERT_EQ(prepared.pageCount(), c.pages);

        int nextRow = 0;
        for (int p = 0; p < c.pages; ++p) {
            SCOPED_TRACE(p);
            const std::vector<PreparedLine>& lines = prepared.page(p).lines;
            // Even a page with few rows has at least the column titles, one row and the page
            // number.
            ASSERT_GE(lines.size(), 3u);
            std::size_t i = 0;
            if (p == 0) {
                EXPECT_EQ(lines[i++].texts(), QStringList({"ЗОРБЕЛ", "02.01.2030"}));
            }
            EXPECT_EQ(lines[i++].texts(), kHeaderTexts);
            const int firstRow = nextRow;
            // The loop stops before the last line, which is the page number. Each data line
            // carries its table row, and the count runs on across pages.
            for (; i + 1 < lines.size(); ++i, ++nextRow) {
                EXPECT_EQ(lines[i].row, nextRow);
                EXPECT_EQ(lines[i].texts(), rowTexts(table, nextRow, true));
            }
            // Every page but the last must be full. The last may be short, as for 998 rows, where
            // it holds 998 − 16 − 57·17 = 13 rows.
            if (p + 1 < c.pages) {
                EXPECT_EQ(nextRow - firstRow, p == 0 ? 16 : 17);
            }
            EXPECT_EQ(lines.back().texts(),
                      QStringList{QStringLiteral("Стр. %1 из %2").arg(p + 1).arg(c.pages)});
            // The 190 mm of printable height out of 210 leave 10 mm at each end, so the 6 mm
            // footer starts at 194 mm.
            EXPECT_DOUBLE_EQ(lines.back().top, 210.0 - 10.0 - 6.0); // at the foot of the page
        }
        EXPECT_EQ(nextRow, c.rows);

        // As a table file (the CSV): the column titles once, no page numbers.
        DiskviewReport tableFile(ReportUse::TableFile);
        tableFile.PrepareDataSet(table, QDate(2030, 1, 2));
        std::vector<QStringList> lines;
        tableFile.PrepareReport().forEachLine(
            [&](const PreparedLine& line) { lines.push_back(line.texts()); });
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.rows + 2));
        EXPECT_EQ(lines[1], kHeaderTexts);
        for (int r = 0; r < c.rows; ++r)
            EXPECT_EQ(lines[r + 2], rowTexts(table, r, true)) << r;
    }
}

TEST(DiskviewReport, ReportCommandShowsNoDataOrAPreviewBesideTheWindow) {
    const FixedPrintingTime printing(kPrintingTime);
    ScriptedDialogs script;
    script.expectMessage("Нет данных");
    TForm1 form;
    // Nothing is loaded, so the command only says "Нет данных" and makes no preview.
    form.N6Click();
    EXPECT_EQ(script.messageTexts(), QStringList({"Нет данных"}));
    EXPECT_EQ(form.findChild<PreviewWindow*>(), nullptr);

    QTemporaryDir dir;
    ASSERT_TRUE(form.LoadArchive(writeFiveRows(dir)));
    form.show();
    form.N6Click();
    auto* preview = form.findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // The preview is its own top-level window yet a child of the form, which is how `findChild`
    // finds it.
    EXPECT_TRUE(preview->isWindow());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("ЗОРБЕЛ"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // the main window stays usable
    EXPECT_EQ(preview->report().pageCount(), 1);
    // The title line's second text is the date, fixed by `printing` above.
    EXPECT_EQ(preview->report().pages()[0].lines[0].texts().value(1), printedDate());
    ASSERT_EQ(preview->exportActions().size(), 2u);
    EXPECT_EQ(preview->exportActions()[0]->text(), QStringLiteral("PDF"));
    EXPECT_EQ(preview->exportActions()[1]->text(), QStringLiteral("CSV"));

    // A new "Отчет" prepares the report again in the same window.
    form.N6Click();
    EXPECT_EQ(form.findChildren<PreviewWindow*>().size(), 1);
    EXPECT_EQ(script.messages.size(), 1u);
}

// The preview follows the table it was made from: another archive opened, or rows deleted, and
// what it shows, prints and exports is what the table now holds, without a new "Отчет".
TEST(DiskviewReport, PreviewFollowsTheTableAfterASecondArchiveIsOpened) {
    const FixedPrintingTime printing(kPrintingTime);
    ScriptedDialogs script;
    TForm1 form;
    QTemporaryDir dir;
    ASSERT_TRUE(form.LoadArchive(writeFiveRows(dir)));
    form.N6Click();
    auto* preview = form.findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    // The lambda reads the table anew at each call, so each check compares against the rows as
    // they stand then.
    const auto tableLines = [&] {
        std::vector<QStringList> lines;
        for (int r = 0; r < form.mainTable().rowCount(); ++r)
            lines.push_back(rowTexts(form.mainTable(), r, true));
        return lines;
    };
    ASSERT_EQ(dataLineTexts(preview->report()).size(), 5u);

    // Opening another archive while the preview stays open; the preview must switch to the six new
    // rows.
    form.FileOpen1Accept(kFullSample);
    ASSERT_EQ(form.mainTable().rowCount(), 6);
    EXPECT_EQ(dataLineTexts(preview->report()), tableLines());
    // Pending events are let through, so the page shown is redrawn from the new report and is back
    // at page 0.
    QCoreApplication::processEvents(); // the page on the screen is the new report's too
    EXPECT_EQ(preview->currentPage(), 0);
    EXPECT_EQ(preview->report().pageCount(), 1);

    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    // The printer set-up is answered with a file, so the printout lands in a PDF that `pdfText`
    // can read.
    script.answerPrinterSetup(true, printed);
    preview->printAction()->trigger();
    std::vector<QStringList> expected = {{"ЗОРБЕЛ", printedDate()}, kHeaderTexts};
    const std::vector<QStringList> rows = tableLines();
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_TRUE(containsInOrder(pdfText(printed), expected));
    const QString csv = dir.filePath(QStringLiteral("exported.csv"));
    script.answerFile(csv);
    preview->exportActions()[1]->trigger();
    EXPECT_EQ(csvRows(csv), reportLines(form.mainTable(), true)); // title, column titles, rows

    // Deleting one row must shrink the preview's lines too, again without a new "Отчет".
    form.NextGrid62->selectRow(0);
    form.N11Click(); // "Удалить строки"
    ASSERT_EQ(form.mainTable().rowCount(), 5);
    EXPECT_EQ(dataLineTexts(preview->report()), tableLines());
    EXPECT_TRUE(script.messages.empty());
}

TEST(DiskviewReport, PdfAndCsvOfTheMenuReadByIndependentReaders) {
    const FixedPrintingTime printing(kPrintingTime);
    ScriptedDialogs script;
    TForm1 form;
    ASSERT_TRUE(form.LoadArchive(kFullSample));
    const ResultTableModel& table = form.mainTable();
    QTemporaryDir dir;

    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    script.answerFile(pdf);
    form.PDF1Click();
    ASSERT_EQ(script.files.size(), 1u);
    EXPECT_TRUE(script.files[0].save);
    // Unlike the CSV dialog, the PDF save dialog has no title of its own.
    EXPECT_EQ(script.files[0].request.title, QString());
    EXPECT_EQ(script.files[0].request.filter, QStringLiteral("PDF files (*.pdf)|*.pdf"));
    EXPECT_EQ(script.files[0].request.defaultExtension, QStringLiteral("pdf"));
    // `pdfinfo`, an outside reader, checks the author, the single page and an A4 landscape page
    // size in points.
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Velmar\n"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+842 x 595"))));
    std::vector<QStringList> expected = {{"ЗОРБЕЛ", printedDate()}, kHeaderTexts};
    for (int r = 0; r < table.rowCount(); ++r)
        expected.push_back(rowTexts(table, r, true));
    EXPECT_TRUE(containsInOrder(pdfText(pdf), expected));

    const QString csv = dir.filePath(QStringLiteral("report.csv"));
    script.answerFile(csv);
    form.CSV1Click();
    ASSERT_EQ(script.files.size(), 2u);
    EXPECT_EQ(script.files[1].request.title, QStringLiteral("Сохранить в CSV"));
    EXPECT_EQ(script.files[1].request.filter, QStringLiteral("Excel files (*.csv)|*.csv"));
    EXPECT_EQ(script.files[1].request.defaultExtension, QStringLiteral("csv"));
    // Code page 1251 has no arrows: the direction is written in words.
    expected = reportLines(table, true);
    // One title line, one header line and the six rows of the full sample.
    ASSERT_EQ(expected.size(), 1u + 1u + 6u);
    EXPECT_EQ(csvRows(csv), expected);
    // In the raw bytes the word sits between semicolons, which shows both the code page and the
    // field separator.
    EXPECT_TRUE(readFile(csv).contains(platform::text::toCp1251(";горизонтально;")));
    EXPECT_TRUE(script.messages.empty());
}

TEST(DiskviewReport, CancelNoAndFailureLeaveFilesAlone) {
    struct Case {
        // Each case runs one export command through a member pointer, so both exports get the same
        // checks.
        void (TForm1::*command)();
        const char* name;
    };
    const Case cases[] = {{&TForm1::PDF1Click, "a.pdf"}, {&TForm1::CSV1Click, "a.csv"}};
    for (const Case& c : cases) {
        ScriptedDialogs script;
        TForm1 form;
        form.LoadArchive(kFullSample);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.name));

        // A cancelled dialog writes nothing.
        script.answerFile(std::nullopt); // cancelled
        (form.*c.command)();
        EXPECT_FALSE(QFile::exists(path));

        // A file that already exists, answered No, keeps its content, and the only box is the
        // Yes/No question.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        script.answerFile(path);
        script.answerMessage(Button::No);
        (form.*c.command)();
        EXPECT_EQ(readFile(path), QByteArray("old"));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text,
                  QStringLiteral("Файл ") + path + QStringLiteral(" существует! Перезаписать?"));
        EXPECT_EQ(script.messages[0].buttons, Button::Yes | Button::No);

        // A folder that is not there: the write fails, and the box names the file and why.
        const QString absent = dir.filePath(QStringLiteral("absent/") + QLatin1String(c.name));
        script.answerFile(absent);
        script.expectMessage("Ошибка сохранения файла!\n" + absent + ": Папка не найдена");
        (form.*c.command)();
        ASSERT_EQ(script.messages.size(), 2u);
        EXPECT_EQ(script.messages[1].text,
                  "Ошибка сохранения файла!\n" + absent + QStringLiteral(": Папка не найдена"));
        EXPECT_EQ(readFile(path), QByteArray("old"));

        // Answered Yes, the file is overwritten. The third box is that overwrite question.
        script.answerFile(path);
        script.answerMessage(Button::Yes);
        (form.*c.command)();
        EXPECT_NE(readFile(path), QByteArray("old"));
        EXPECT_EQ(script.messages.size(), 3u);
    }
}

TEST(DiskviewReport, EmptyTableExportsTitleAndHeaderOnly) {
    const FixedPrintingTime printing(kPrintingTime);
    ScriptedDialogs script;
    TForm1 form;
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("empty.csv"));
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    script.answerFile(csv);
    // With no archive loaded, both exports still write a file with the title and the header, and
    // the PDF adds its page number. This differs from "Отчет", which answers "Нет данных".
    form.CSV1Click();
    script.answerFile(pdf);
    form.PDF1Click();
    const std::vector<QStringList> expected = {{"ЗОРБЕЛ", printedDate()}, kHeaderTexts};
    EXPECT_EQ(csvRows(csv), expected);
    EXPECT_TRUE(containsInOrder(pdfText(pdf), {expected[0], expected[1], {"Стр. 1 из 1"}}));
    EXPECT_TRUE(script.messages.empty());
}

TEST(DiskviewReport, PreviewButtonsExportAndPrint) {
    const FixedPrintingTime printing(kPrintingTime);
    ScriptedDialogs script;
    TForm1 form;
    form.LoadArchive(kFullSample);
    form.N6Click();
    auto* preview = form.findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    QTemporaryDir dir;

    const QString csv = dir.filePath(QStringLiteral("preview.csv"));
    script.answerFile(csv);
    // The second export action is the CSV, with the same dialog title as the menu's CSV command.
    preview->exportActions()[1]->trigger();
    ASSERT_EQ(script.files.size(), 1u);
    EXPECT_EQ(script.files[0].request.title, QStringLiteral("Сохранить в CSV"));
    EXPECT_EQ(csvRows(csv), reportLines(form.mainTable(), true)); // title, column titles, rows

    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    script.answerPrinterSetup(true, printed);
    preview->printAction()->trigger();
    // A material text from the full sample, found in the printed output.
    EXPECT_TRUE(pdfText(printed).contains(QStringLiteral("Тяжелый бетон на граните")));
    EXPECT_TRUE(script.messages.empty());
}

TEST(DiskviewReport, CommandLineExport) {
    const FixedPrintingTime printing(kPrintingTime);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("all.pdf"));
    const QString csv = dir.filePath(QStringLiteral("all.csv"));
    // The format follows the output's extension, so the same call gives a PDF and a CSV.
    ASSERT_EQ(RunExport(k998Sample, pdf), 0);
    ASSERT_EQ(RunExport(k998Sample, csv), 0);

    auto buffer = std::make_unique<ArchiveBuffer>();
    ASSERT_TRUE(buffer->ReadFile(k998Sample));
    ResultTableModel table(MainColumns(), Column::Direction);
    table.setRows(DecodeArchive(*buffer).rows);
    EXPECT_TRUE(containsInOrder(pdfText(pdf), reportLines(table, false)));
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {pdf})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+59\n"))));
    EXPECT_EQ(csvRows(csv), reportLines(table, true));

    // Each failure returns 1: a missing archive, an extension that is neither pdf nor csv, or a
    // folder that does not exist. The unknown extension leaves no file behind.
    EXPECT_EQ(RunExport(dir.filePath(QStringLiteral("missing.bin")), csv), 1);
    EXPECT_EQ(RunExport(k998Sample, dir.filePath(QStringLiteral("all.txt"))), 1);
    EXPECT_EQ(RunExport(k998Sample, dir.filePath(QStringLiteral("no/such/all.pdf"))), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("all.txt"))));
}
