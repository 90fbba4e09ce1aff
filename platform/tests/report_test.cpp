/*
 * Tests the report subsystem from end to end. A template of bands and cells is prepared into pages
 * of lines by prepareReport, which asks a callback for each variable by name and data row. The
 * prepared report is then painted, previewed, printed, and exported to CSV, PDF, XLS and XLSX. The
 * exports are read back with outside tools that runTool runs (python3 with openpyxl, pdfinfo,
 * pdffonts, pdftotext), so those tools must be installed. Failed writes are provoked in forked
 * children, using file size limits, a small mounted disk or SIGKILL, so that the limits and kills
 * never reach the test process; LocaleScope switches the number notation where it matters.
 */
#include "platform/report/exportformats.h"
#include "platform/report/pdfdocument.h"
#include "platform/report/previewwindow.h"
#include "platform/report/reportexport.h"
#include "platform/report/reportpainter.h"
#include "platform/report/streamedfile.h"
#include "platform/report/xlsxexport.h"
#include "platform/testing/programrun.h"
#include "platform/testing/readers.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"
#include "platform/text/cp1251.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::report;
using platform::testing::LocaleScope;

using platform::testing::runTool;
using platform::testing::workbookNumbersWithComma;

namespace {

// The cell sits at the top of its band. Its geometry is in millimetres from the band's left edge,
// and the page margin is added when the report is prepared.
Cell framedCell(double left, double width, double height, const QString& text) {
    Cell cell;
    cell.geometry = QRectF(left, 0, width, height);
    cell.text = text;
    cell.alignment = Qt::AlignCenter;
    cell.frame = Frame::All;
    return cell;
}

// A4 portrait, 10 mm margins (277 mm of height): title 20, column header 10 (reprinted), data 10,
// footer 10. The first page holds (277 - 10 - 20 - 10) / 10 = 23 rows, later ones 25.
ReportTemplate listTemplate() {
    ReportTemplate layout;
    layout.page = PageSetup::a4(Orientation::Portrait);
    Band& title = layout.addBand(BandKind::ReportTitle, QStringLiteral("ReportTitle1"), 20);
    title.cells.push_back(framedCell(0, 100, 20, QStringLiteral("Список ↑")));
    title.cells.back().name = QStringLiteral("Memo1");
    Band& header = layout.addBand(BandKind::ColumnHeader, QStringLiteral("Header1"), 10);
    // Reprinting the column header at the top of every later page is why those pages hold 25 rows
    // rather than 23.
    header.reprintOnNewPage = true;
    // Declared right to left: lines must still run left to right.
    header.cells.push_back(framedCell(40, 40, 10, QStringLiteral("Значение")));
    header.cells.push_back(framedCell(0, 40, 10, QStringLiteral("№")));
    Band& data = layout.addBand(BandKind::MasterData, QStringLiteral("MasterData1"), 10);
    data.cells.push_back(framedCell(40, 40, 10, QStringLiteral("[Value]")));
    data.cells.push_back(framedCell(0, 40, 10, QStringLiteral("[N]")));
    Band& footer = layout.addBand(BandKind::PageFooter, QStringLiteral("PageFooter1"), 10);
    // Page# and TOTALPAGES are filled in for each page, for example "Стр. 2 из 3".
    footer.cells.push_back(framedCell(100, 90, 10, QStringLiteral("Стр. [Page#] из [TOTALPAGES]")));
    return layout;
}

// Names are compared without case because the template writes them as [N] and [Value]. Rows count
// from 0 but print from 1, and an unknown name gives an invalid QVariant.
QVariant listValue(const QString& name, int row) {
    if (name.compare(QLatin1String("n"), Qt::CaseInsensitive) == 0)
        return row + 1;
    if (name.compare(QLatin1String("value"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("знач %1").arg(row + 1);
    return {};
}

// One prepared line reduced to the name of its band, its data row and the texts of its cells, for
// compact comparisons.
struct LineSummary {
    QString band;
    int row;
    QStringList texts;
};

// Reads the pages through report.pages() and keeps them in order, with one vector of line
// summaries per page.
std::vector<std::vector<LineSummary>> summarise(const PreparedReport& report) {
    std::vector<std::vector<LineSummary>> pages;
    for (const PreparedPage& page : report.pages()) {
        pages.emplace_back();
        for (const PreparedLine& line : page.lines) {
            pages.back().push_back({report.bandOf(line).name, line.row, line.texts()});
        }
    }
    return pages;
}

} // namespace

// Each case gives a row count and the data rows expected on each page. For example, 49 rows fill
// 23 on the first page, 25 on the second and 1 on the third. Zero rows still make one page,
// holding the title, the header and the footer.
TEST(ReportPreparation, PaginatesEveryRowOnceWithHeadersAndFooters) {
    struct Case {
        int rows;
        std::vector<int> rowsPerPage;
    };
    const Case cases[] = {{0, {0}},      {1, {1}},       {23, {23}},
                          {24, {23, 1}}, {48, {23, 25}}, {49, {23, 25, 1}}};
    const ReportTemplate layout = listTemplate();
    for (const Case& c : cases) {
        const PreparedReport report = prepareReport(layout, c.rows, listValue);
        const auto pages = summarise(report);
        ASSERT_EQ(pages.size(), c.rowsPerPage.size()) << c.rows;
        int next = 0;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const auto& lines = pages[p];
            // The first page starts with the title and the header, and later pages start with the
            // reprinted header alone. Every page ends with one footer line.
            const std::size_t headLines = p == 0 ? 2 : 1;
            ASSERT_EQ(lines.size(), headLines + c.rowsPerPage[p] + 1) << c.rows << " page " << p;
            if (p == 0) {
                EXPECT_EQ(lines[0].band, QStringLiteral("ReportTitle1"));
            }
            // The header's texts come out left to right even though its cells were declared right
            // to left.
            EXPECT_EQ(lines[headLines - 1].texts, QStringList({"№", "Значение"}));
            // next counts data rows across all pages, so every row must appear exactly once and in
            // order. The final check compares it with the row count.
            for (int i = 0; i < c.rowsPerPage[p]; ++i, ++next) {
                const LineSummary& line = lines[headLines + i];
                EXPECT_EQ(line.row, next);
                EXPECT_EQ(line.texts, QStringList({QString::number(next + 1),
                                                   QStringLiteral("знач %1").arg(next + 1)}));
            }
            EXPECT_EQ(lines.back().texts.value(0),
                      QStringLiteral("Стр. %1 из %2").arg(p + 1).arg(pages.size()));
        }
        EXPECT_EQ(next, c.rows);
    }
}

// As a PageHeader, the column titles print under the title on the first page, at 10 mm of margin
// plus 20 mm of title, and at the top of the second page. The first page still holds rows 0 to 22.
TEST(ReportPreparation, PageHeaderUnderTheTitleOnFirstPageAtTheTopOfTheOthers) {
    ReportTemplate layout = listTemplate();
    layout.bands[1].kind = BandKind::PageHeader; // the column titles on every page
    const PreparedReport report = prepareReport(layout, 30, listValue);
    ASSERT_EQ(report.pageCount(), 2);
    const auto pages = summarise(report);
    EXPECT_EQ(pages[0][0].band, QStringLiteral("ReportTitle1"));
    EXPECT_EQ(pages[0][1].band, QStringLiteral("Header1"));
    EXPECT_EQ(pages[0][2].row, 0);
    EXPECT_EQ(pages[1][0].band, QStringLiteral("Header1"));
    EXPECT_EQ(pages[1][1].row, 23);
    EXPECT_DOUBLE_EQ(report.pages()[0].lines[1].top, 10.0 + 20.0);
}

// The first data line starts at 10 mm of margin, plus 20 mm of title and 10 mm of header, which is
// 40 mm. cells[1] is the cell at left 40 even though it was declared first, so prepared cells are
// ordered left to right.
TEST(ReportPreparation, PlacesBandsOnTheSheetInMillimetres) {
    const PreparedReport report = prepareReport(listTemplate(), 30, listValue);
    const PreparedLine& firstData = report.pages()[0].lines[2];
    EXPECT_DOUBLE_EQ(firstData.top, 10.0 + 20.0 + 10.0);
    EXPECT_EQ(firstData.cells[1].rect, QRectF(50, 40, 40, 10)); // margin 10 + left 40
    const PreparedLine& footer = report.pages()[0].lines.back();
    // The footer sits on the bottom margin: 297 - 10 - 10 = 277 mm.
    EXPECT_DOUBLE_EQ(footer.top, 297.0 - 10.0 - 10.0);
    EXPECT_DOUBLE_EQ(report.pages()[1].lines[0].top, 10.0); // the reprinted column header
}

// A 500 mm band cannot fit in the 210 mm height of landscape A4, so each data row gets a page of
// its own and no row is dropped. Each page's cell holds its row's N.
TEST(ReportPreparation, ABandTallerThanThePageGetsAPageOfItsOwn) {
    ReportTemplate layout;
    layout.page = PageSetup::a4(Orientation::Landscape);
    layout.addBand(BandKind::MasterData, QStringLiteral("Tall"), 500)
        .cells.push_back(framedCell(0, 10, 500, QStringLiteral("[N]")));
    const PreparedReport report = prepareReport(layout, 3, listValue);
    ASSERT_EQ(report.pageCount(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(report.pages()[p].lines.at(0).cells.at(0).text, QString::number(p + 1));
}

// Expected texts are written as under a comma locale. Under a point locale the comma becomes a
// point, but only for values that are not strings, because texts are never reformatted. The cases
// cover spaces inside the brackets, an unknown variable giving an empty text, an unclosed "[" and
// an empty "[]" left as they are, and a cell with expressions off left untouched.
TEST(ReportPreparation, VariablesLiteralsAndNumberFormats) {
    struct Case {
        const char* text;
        QVariant value;
        const char* format;
        const char* comma;
        bool expressions = true;
    };
    const Case cases[] = {
        {"[V]", 35.25, "0.0", "35,3"}, // a tie rounds away from zero
        {"[V]", 35.24, "0.0", "35,2"},
        {"[V]", 1.5, "0.00", "1,50"},
        {"[V]", 7.0, "0", "7"},
        {"[V]", 25.125, "", "25,125"},
        {"[V]", 12, "0.0", "12,0"},
        {"[V]", QStringLiteral("1.5 текст"), "0.0", "1.5 текст"}, // texts are not reformatted
        {"R = [ v ] МПа", 30.5, "", "R = 30,5 МПа"},
        {"[Unknown]", QVariant(), "", ""},
        {"[V] [", QStringLiteral("a"), "", "a ["},
        {"[] [V]", QStringLiteral("a"), "", "[] a"},
        {"[V]", QStringLiteral("a"), "", "[V]", false},
    };
    for (const Case& c : cases) {
        ReportTemplate layout;
        Cell cell = framedCell(0, 10, 10, QString::fromUtf8(c.text));
        cell.numberFormat = QString::fromUtf8(c.format);
        cell.expressions = c.expressions;
        layout.addBand(BandKind::MasterData, QStringLiteral("D"), 10).cells.push_back(cell);
        // Answers every row alike, and only for the name "v" in any case.
        const auto value = [&](const QString& name, int) {
            return name.compare(QLatin1String("v"), Qt::CaseInsensitive) == 0 ? c.value
                                                                              : QVariant();
        };
        for (bool comma : {true, false}) {
            LocaleScope locale(comma ? LocaleScope::comma() : LocaleScope::point());
            const PreparedReport report = prepareReport(layout, 1, value);
            QString expected = QString::fromUtf8(c.comma);
            if (!comma && c.value.typeId() != QMetaType::QString)
                expected.replace(QLatin1Char(','), QLatin1Char('.'));
            EXPECT_EQ(report.pages()[0].lines[0].cells[0].text, expected) << c.text;
        }
    }
}

// Only the data band's variables reach the callback, once per data row. N is asked before Value,
// although the data band declares Value first.
TEST(ReportPreparation, BandsOutsideTheDataAskForRowMinusOne) {
    std::vector<std::pair<QString, int>> asked;
    prepareReport(listTemplate(), 2, [&](const QString& name, int row) {
        asked.emplace_back(name, row);
        return QVariant();
    });
    const std::vector<std::pair<QString, int>> expected = {
        {"N", 0}, {"Value", 0}, {"N", 1}, {"Value", 1}};
    EXPECT_EQ(asked, expected); // title, header and footer hold no program variables
}

// How many pages a report has follows from the bands' heights alone. Preparing it makes its first
// page; any other page asks for the rows it shows when it is made, and the preview makes the page
// it shows and no other.
TEST(ReportPreparation, APageAsksForItsRowsWhenMadeAndThePreviewForThePageShownOnly) {
    // The pages hold 23, 25 and 12 rows. Asking for page 2 by index makes only that page, so rows
    // 48 to 59 are asked and rows 23 to 47 are not.
    std::set<int> asked;
    const PreparedReport report =
        prepareReport(listTemplate(), 60, [&](const QString& name, int row) {
            asked.insert(row);
            return listValue(name, row);
        }); // 23 + 25 + 12 rows
    // Returns the half-open range from first up to, but not including, end.
    const auto rows = [](int first, int end) {
        std::set<int> range;
        for (int row = first; row < end; ++row)
            range.insert(row);
        return range;
    };
    EXPECT_EQ(report.pageCount(), 3);
    EXPECT_EQ(asked, rows(0, 23));
    asked.clear();
    EXPECT_EQ(report.page(2).lines.back().texts(), QStringList{QStringLiteral("Стр. 3 из 3")});
    EXPECT_EQ(asked, rows(48, 60));

    asked.clear();
    PreviewWindow preview;
    preview.setReport(report);
    preview.show();
    preview.setZoom(2.0);
    // repaint paints at once, so any rows it asked for would be recorded before the check.
    preview.repaint();
    EXPECT_TRUE(asked.empty()); // the first page is the report's own
    preview.showPage(2);
    EXPECT_TRUE(asked.empty()); // and so are the pages made last
    // Showing page 1 and repainting at a new fit makes that page only, which asks for exactly rows
    // 23 to 47.
    preview.showPage(0);
    preview.showPage(1);
    preview.setFit(PreviewWindow::Fit::WholePage);
    preview.repaint();
    EXPECT_EQ(asked, rows(23, 48));
}

// Each prepared line becomes one CSV line, with its cells joined by ';' and ended by CRLF. A
// newline inside a cell becomes a space. A field holding ';' or '"' is quoted, with inner quotes
// doubled. The fallback is asked for characters that cp1251 lacks: directionWord gives the words
// for the arrows, and U+2192 gives a quote.
TEST(ReportExport, CsvLinesInCp1251WithFallbackAndQuoting) {
    ReportTemplate layout = listTemplate();
    // A soft hyphen only marks where a printed line may break: the file leaves it out.
    layout.findCell(QStringLiteral("Memo1"))->text = QStringLiteral("Спи\u00ADсок ↑ ↗ \"x\"; y\nz");
    const PreparedReport report = prepareReport(layout, 2, listValue);
    CsvOptions options;
    options.fallback = [](QChar ch) {
        if (ch == QChar(0x2192))
            return QStringLiteral("\""); // a fallback's quote gets quoted too
        return platform::text::directionWord(ch);
    };
    const QByteArray csv = csvDocument(report, options);
    EXPECT_EQ(platform::text::fromCp1251(csv),
              QStringLiteral("\"Список вверх вверх 45° \"\"x\"\"; y z\"\r\n"
                             "№;Значение\r\n"
                             "1;знач 1\r\n"
                             "2;знач 2\r\n"
                             "Стр. 1 из 1\r\n"));
    EXPECT_EQ(csv.left(7), QByteArray("\"\xD1\xEF\xE8\xF1\xEE\xEA")); // "Список in 1251
    // The title "→" alone falls back to a lone quote, which is doubled and then wrapped in quotes:
    // four quote characters.
    layout.findCell(QStringLiteral("Memo1"))->text = QStringLiteral("→");
    EXPECT_TRUE(
        csvDocument(prepareReport(layout, 0, listValue), options).startsWith("\"\"\"\"\r\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    ASSERT_TRUE(writeCsv(path, report, options));
    // Decodes the file with Python's own cp1251 codec. With newline='' the CRLFs are kept, and the
    // split's third line is the first data row.
    const QString decoded = runTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys; print(open(sys.argv[1], encoding='cp1251', newline='').read()"
                        ".split('\\r\\n')[2])"),
         path});
    EXPECT_EQ(decoded.trimmed(), QStringLiteral("1;знач 1"));
}

// A failed write says why in the user's words and leaves what was there. The full disk and the
// file size limit are real: a small file system, and a limit, of a child process's own.
TEST(ReportExport, FailedWritesSayWhyAndLeaveTheExistingFileAlone) {
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("disk")));
    const QByteArray old("old");
    const QByteArray large(64 * 1024, 'x');
    // Fails if the file cannot be opened or if fewer bytes than three are written, which makes the
    // child's preparation fail.
    const auto writeOld = [&](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(old) == old.size();
    };
    const QString kept = dir.filePath(QStringLiteral("keep.csv"));
    const QString keptOnDisk = disk + QStringLiteral("/keep.csv");
    const struct {
        const char* what;
        QString path;
        std::function<bool()> limit; // in a child process; none: written here
        const char* reason;
    } cases[] = {
        {"folder", dir.path(), {}, "Это имя папки, а не файла"},
        {"missing folder", dir.filePath(QStringLiteral("no/such/x.csv")), {}, "Папка не найдена"},
        {"file size limit", kept,
         [&] { return writeOld(kept) && platform::testing::LimitFileSize(16 * 1024); },
         "Файл превышает допустимый размер"},
        {"full disk", keptOnDisk,
         [&] { return platform::testing::MountSmallDisk(disk, 32 * 1024) && writeOld(keptOnDisk); },
         "Недостаточно места на диске"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.limit) {
            const WriteOutcome outcome = writeWhole(c.path, large);
            EXPECT_FALSE(outcome);
            EXPECT_EQ(outcome.error, QString::fromUtf8(c.reason));
            continue;
        }
        // The child says the reason, and whether the old file is still whole after the failure.
        const platform::testing::ProgramRun run = platform::testing::RunInChild(c.limit, [&] {
            const WriteOutcome outcome = writeWhole(c.path, large);
            QFile file(c.path);
            const bool whole = file.open(QIODevice::ReadOnly) && file.readAll() == old;
            std::fprintf(stderr, "%s", outcome.error.toUtf8().constData());
            return outcome ? 1 : whole ? 0 : 2;
        });
        // Where the child cannot set up its limit, that case is reported and skipped rather than
        // failed.
        if (run.exitCode == platform::testing::kChildUnprepared) {
            std::printf("(%s: not allowed here, not tried)\n", c.what);
            continue;
        }
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, QString::fromUtf8(c.reason));
    }
    // The small disk was the child's alone; the old file outside it is whole, and can be replaced.
    EXPECT_EQ(QDir(disk).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    file.close();
    // With no limit, the same large write replaces the old file in full.
    ASSERT_TRUE(writeWhole(kept, large));
    EXPECT_EQ(QFileInfo(kept).size(), large.size());
}

TEST(ReportExport, PdfIsReadableByAnIndependentReader) {
    const PreparedReport report = prepareReport(listTemplate(), 30, listValue);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    const PdfInfo info{QStringLiteral("ЗОРБЕЛ"), QStringLiteral("Velmar"), QStringLiteral("Отчет"),
                       QStringLiteral("tests")};
    ASSERT_TRUE(writePdf(path, report, info));

    // 595 by 842 points is A4 portrait, and 30 rows make 2 pages (23 + 7).
    const QString meta = runTool(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Title:\\s+ЗОРБЕЛ\n"))))
        << meta.toStdString();
    EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Author:\\s+Velmar\n"))));
    EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Subject:\\s+Отчет\n"))));
    EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\n"))));
    EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Page size:\\s+595.* x 842"))));

    // pdffonts: name, type, encoding, emb, sub, uni, object, generation.
    const QStringList fonts =
        runTool(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n')).mid(2);
    static const QRegularExpression columns(
        QStringLiteral("(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    for (const QString& font : fonts) {
        if (font.trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch match = columns.match(font);
        EXPECT_TRUE(match.hasMatch() && match.captured(1) == QLatin1String("yes") &&
                    match.captured(3) == QLatin1String("yes"))
            << "embedded, with Unicode map: " << font.toStdString();
    }

    const QString text = runTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Список ↑")));
    EXPECT_TRUE(text.contains(QStringLiteral("Стр. 2 из 2")));
    // A value must be followed by a newline or a space, so that "знач 1" is not matched inside
    // "знач 10" and the like.
    for (int row = 1; row <= 30; ++row)
        EXPECT_TRUE(text.contains(QStringLiteral("знач %1\n").arg(row)) ||
                    text.contains(QStringLiteral("знач %1 ").arg(row)))
            << row;
}

// Glyphs land where the layout put them, however far apart on one line (one TJ carries the
// moves) and on several lines; the texts read back as they were shaped.
TEST(ReportExport, PdfGlyphsLandWhereTheLayoutPutThem) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(200);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(PdfDocument::embeds(raw));
    // Device pixels at 1200 per inch, so dividing by this gives PDF points: 1200 px is 72 pt.
    constexpr double kPixelsPerPoint = 1200.0 / 72.0;
    struct Word {
        QString text;
        QPointF at; // device pixels
    };
    // The fractional x positions check that sub-pixel placement survives. "№1" is placed to the
    // left of "Жёлтый" although it comes after it in the run.
    const Word words[] = {{QStringLiteral("Прочность,"), {1200, 2400}},
                          {QStringLiteral("МПа"), {9000.5, 2400}},
                          {QStringLiteral("B22,5"), {12000.25, 2400}},
                          {QStringLiteral("Жёлтый"), {1200, 6000}},
                          {QStringLiteral("№1"), {700, 6000}}};
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QString texts;
    for (const Word& word : words) {
        const QList<quint32> wordGlyphs = raw.glyphIndexesForString(word.text);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(wordGlyphs);
        // Each word's pen starts at its own position and moves by each glyph's advance, so a
        // single glyph run carries every word at its own place.
        QPointF pen = word.at;
        for (qsizetype i = 0; i < wordGlyphs.size(); ++i) {
            glyphs.append(wordGlyphs[i]);
            positions.append(pen);
            pen += advances[i];
        }
        texts += word.text;
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("glyphs.pdf"));
    ASSERT_TRUE(writeStreamed(path, [&](StreamedFile& file) {
        // 842 by 595 points is a landscape A4 page. The whole string of texts is passed with the
        // glyphs so that the text can be read back.
        PdfDocument document(file, QSizeF(842, 595), kPixelsPerPoint);
        document.beginPage();
        document.drawGlyphs(run, texts, nullptr);
        document.endPage();
        document.finish({});
        return QString();
    }));

    static const QRegularExpression box(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    std::map<QString, QPointF> found;
    const QString boxes =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // Maps each word to the top-left corner of its box, in points measured down from the top of
    // the page.
    for (const QRegularExpressionMatch& m : box.globalMatch(boxes))
        found[m.captured(3)] = QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
    for (const Word& word : words) {
        SCOPED_TRACE(word.text.toStdString());
        ASSERT_EQ(found.count(word.text), 1u) << boxes.toStdString();
        // The 0.05 pt tolerance, about one device pixel, is what makes the fractional positions
        // count.
        EXPECT_NEAR(found[word.text].x(), word.at.x() / kPixelsPerPoint, 0.05);
    }
    EXPECT_DOUBLE_EQ(found[QStringLiteral("МПа")].y(), found[QStringLiteral("Прочность,")].y());
    // The second line, at 6000 px against 2400, must read as lower than the first, by more than
    // 200/6 pt.
    EXPECT_GT(found[QStringLiteral("Жёлтый")].y(), found[QStringLiteral("МПа")].y() + 200 / 6.0);
}

// A text whose letters the font sets as one glyph (the ligatures of "ffi", "fl") reads back as
// its letters: the PDF maps such glyphs back to the characters the font gives them.
TEST(ReportExport, PdfTextWithLigaturesReadsBack) {
    ReportTemplate layout;
    layout.page = PageSetup::a4(Orientation::Portrait);
    Band& title = layout.addBand(BandKind::ReportTitle, QStringLiteral("T"), 20);
    // Two cells side by side, at 0 and 90 mm, each in its own family, so the phrase must read back
    // twice.
    for (const char* family : {"DejaVu Sans", "Liberation Sans"}) {
        title.cells.push_back(
            framedCell(title.cells.size() * 90.0, 90, 20, QStringLiteral("office fluffy fish")));
        title.cells.back().font.family = QString::fromLatin1(family);
    }
    const PreparedReport report = prepareReport(layout, 0, listValue);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ligatures.pdf"));
    ASSERT_TRUE(writePdf(path, report, {}));
    const QString text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_EQ(text.count(QStringLiteral("office fluffy fish")), 2) << text.toStdString();
}

// Texts in a font whose glyphs the PDF cannot subset (outlines other than TrueType's) still make
// a PDF with those texts in it: Qt's writer makes it.
TEST(ReportExport, PdfOfAFontWithoutTrueTypeOutlines) {
    QString family;
    // Picks the first family that loads under its own name rather than a substitute, and whose
    // outlines PdfDocument does not embed.
    for (const QString& candidate : QFontDatabase::families()) {
        QFont font(candidate);
        font.setPixelSize(20);
        const QRawFont raw = QRawFont::fromFont(font);
        if (raw.isValid() && raw.familyName() == candidate && !PdfDocument::embeds(raw)) {
            family = candidate;
            break;
        }
    }
    if (family.isEmpty())
        GTEST_SKIP() << "no font without TrueType outlines on this machine";
    ReportTemplate layout = listTemplate();
    for (Band& band : layout.bands)
        for (Cell& cell : band.cells)
            cell.font.family = family;
    const PreparedReport report = prepareReport(layout, 30, listValue);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    ASSERT_TRUE(writePdf(path, report, {QStringLiteral("T"), {}, {}, {}}));
    const QString text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("знач 30"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Стр. 2 из 2")));
}

// cellNumber accepts only plain decimal notation in the current locale. That means an optional
// minus, no leading zeros apart from a lone 0, digits on both sides of the separator, no exponent,
// no plus, no spaces, and at most 15 digits. A trailing zero after the separator is allowed, as in
// "0,90".
TEST(ReportExport, CellNumbersArePlainNumbersInTheLocaleNotation) {
    struct Case {
        const char* comma; // the text under a comma locale; under a point locale ',' becomes '.'
        std::optional<double> number;
    };
    const Case cases[] = {
        {"35,2", 35.2},
        {"0,90", 0.9},
        {"12", 12.0},
        {"0", 0.0},
        {"-3,5", -3.5},
        {"1000", 1000.0},
        {"123456789012345", 123456789012345.0},
        {"1234567890123456", std::nullopt}, // more digits than a spreadsheet keeps
        {"007", std::nullopt},
        {"1e5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1,", std::nullopt},
        {",5", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"B25,0", std::nullopt},
        {"1 сут.", std::nullopt},
        {"05,03,2024 09:07:02", std::nullopt},
        {"+1", std::nullopt},
    };
    for (bool comma : {true, false}) {
        LocaleScope locale(comma ? LocaleScope::comma() : LocaleScope::point());
        for (const Case& c : cases) {
            QString text = QString::fromUtf8(c.comma);
            if (!comma)
                text.replace(QLatin1Char(','), QLatin1Char('.'));
            EXPECT_EQ(cellNumber(text), c.number) << text.toStdString();
        }
    }
    LocaleScope locale(LocaleScope::comma());
    EXPECT_EQ(cellNumber(QStringLiteral("35.2")), std::nullopt); // not this locale's separator
}

// The workbook as openpyxl (Debian's, an independent reader) sees it: for each row the cells up
// to the last one that is not blank, as [type, value, number format, bold, left border].
TEST(ReportExport, XlsxReadByAnIndependentReaderWithNumbersAsNumbers) {
    ReportTemplate layout = listTemplate();
    Cell& title = *layout.findCell(QStringLiteral("Memo1"));
    // The \x01 control character comes out of the workbook as a space, as the expected "Список ↑ "
    // shows.
    title.text = QStringLiteral("Спи\u00ADсок ↑\x01"); // no soft hyphen in the file
    title.font.bold = true;
    const auto values = [](const QString& name, int row) -> QVariant {
        // Only row 0 gives a text in number form, to show it stored as a number with two decimals
        // kept.
        if (name.compare(QLatin1String("value"), Qt::CaseInsensitive) == 0 && row == 0)
            return QStringLiteral("0,90");
        return listValue(name, row);
    };
    const PreparedReport report = prepareReport(layout, 30, values); // 2 pages
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    {
        // Written where the C library writes numbers with a comma (a Russian desktop, before or
        // without the programs' start-up): the numbers inside the file keep their point.
        const std::string before = std::setlocale(LC_NUMERIC, nullptr);
        ASSERT_NE(std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"), nullptr)
            << "ru_RU.UTF-8 is not generated (tools/install-deps.sh)";
        const WriteOutcome written =
            writeXlsx(path, report,
                      XlsxOptions{QStringLiteral("Отчет"), QStringLiteral("ЗОРБЕЛ"),
                                  QStringLiteral("Velmar")});
        // Restored right after the write, so the comma locale touches nothing but writeXlsx.
        std::setlocale(LC_NUMERIC, before.c_str());
        ASSERT_TRUE(written) << written.error.toStdString();
    }
    // An empty answer means the workbook holds no number written with a comma.
    EXPECT_EQ(workbookNumbersWithComma(path), "");

    // Prints one JSON object. For each row the script drops trailing cells whose value is None, so
    // row lengths show how many cells are filled.
    const QString json = runTool(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import json, sys, openpyxl\n"
             "wb = openpyxl.load_workbook(sys.argv[1])\n"
             "ws = wb.active\n"
             "rows = []\n"
             "for r in ws.iter_rows():\n"
             "    cells = [[c.data_type, c.value, c.number_format, bool(c.font.b),\n"
             "              c.border.left.style or ''] for c in r]\n"
             "    while cells and cells[-1][1] is None: cells.pop()\n"
             "    rows.append(cells)\n"
             "print(json.dumps({'sheet': ws.title, 'title': wb.properties.title,\n"
             "    'author': wb.properties.creator, 'orientation': ws.page_setup.orientation,\n"
             "    'breaks': [b.id for b in ws.row_breaks.brk], 'rows': rows}))"),
         path});
    const QJsonObject book = QJsonDocument::fromJson(json.toUtf8()).object();
    ASSERT_FALSE(book.isEmpty()) << json.toStdString();
    EXPECT_EQ(book[QLatin1String("sheet")].toString(), QStringLiteral("Отчет"));
    EXPECT_EQ(book[QLatin1String("title")].toString(), QStringLiteral("ЗОРБЕЛ"));
    EXPECT_EQ(book[QLatin1String("author")].toString(), QStringLiteral("Velmar"));
    EXPECT_EQ(book[QLatin1String("orientation")].toString(), QStringLiteral("portrait"));

    // Page 1: title, header, 23 rows, footer; page 2: header, 7 rows, footer.
    const QJsonArray rows = book[QLatin1String("rows")].toArray();
    ASSERT_EQ(rows.size(), 1 + 1 + 23 + 1 + 1 + 7 + 1);
    // The break after row 26 falls at the end of page 1: title, header, 23 rows and footer.
    EXPECT_EQ(book[QLatin1String("breaks")].toArray(), QJsonArray({26})); // after the footer
    const auto cell = [&](int row, int column) { return rows[row].toArray()[column].toArray(); };
    // The title is bold and thin-framed, and its soft hyphen is gone.
    EXPECT_EQ(cell(0, 0), QJsonArray({"s", "Список ↑ ", "General", true, "thin"}));
    EXPECT_EQ(rows[1].toArray().size(), 2);
    EXPECT_EQ(cell(1, 0), QJsonArray({"s", "№", "General", false, "thin"}));
    EXPECT_EQ(cell(2, 0), QJsonArray({"n", 1, "General", false, "thin"}));
    EXPECT_EQ(cell(2, 1), QJsonArray({"n", 0.9, "0.00", false, "thin"}));
    EXPECT_EQ(cell(3, 1), QJsonArray({"s", "знач 2", "General", false, "thin"}));
    EXPECT_EQ(cell(25, 0), QJsonArray({"s", "Стр. 1 из 2", "General", false, "thin"}));
    EXPECT_EQ(cell(26, 1), QJsonArray({"s", "Значение", "General", false, "thin"}));
    EXPECT_EQ(cell(33, 0), QJsonArray({"n", 30, "General", false, "thin"}));
    EXPECT_EQ(cell(34, 0), QJsonArray({"s", "Стр. 2 из 2", "General", false, "thin"}));
}

TEST(ReportExport, XlsxThatCannotBeWrittenLeavesNoFile) {
    const PreparedReport report = prepareReport(listTemplate(), 2, listValue);
    QTemporaryDir dir;
    const QString badSheet = dir.filePath(QStringLiteral("bad.xlsx"));
    // "a/b" is not a valid sheet name, so the write fails with a reason, and neither a file nor
    // any working file is left in the folder.
    const WriteOutcome outcome =
        writeXlsx(badSheet, report, XlsxOptions{QStringLiteral("a/b"), {}, {}});
    EXPECT_FALSE(outcome);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_FALSE(QFile::exists(badSheet));
    EXPECT_FALSE(writeXlsx(dir.filePath(QStringLiteral("no/such/x.xlsx")), report, {}));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// An export killed halfway leaves nothing behind: no part of the file beside it, nothing in the
// temporary folder, where the spreadsheet library keeps its rows.
TEST(ReportExport, AnExportKilledHalfwayLeavesNothingBehind) {
    // Each row asks for two values, so the kill comes halfway, at row 1000. For .xls the first
    // pass asks for all 4000 values, which moves the kill to 6000.
    constexpr int kRows = 2000; // two values each
    for (const char* extension : {"pdf", "csv", "xls", "xlsx"}) {
        SCOPED_TRACE(extension);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmp")));
        const ExportFormat format = exportFormat(QString::fromLatin1(extension));
        const QString out = dir.filePath(QStringLiteral("out/report.") + format.extension);
        // The .xls export reads the report twice: it is killed in the second pass, which writes.
        const int killedAt = (format.extension == QLatin1String("xls") ? 2 * kRows : 0) + kRows;
        int halfway[2];
        ASSERT_EQ(pipe(halfway), 0);
        // Runs in a forked child, so the kill leaves the test process alone.
        const pid_t child = platform::testing::ForkAlone();
        if (child == 0) {
            close(halfway[0]);
            // Points the libraries' temporary files into the folder that is checked afterwards.
            qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("tmp"))));
            int asked = 0;
            const auto values = [&](const QString& name, int row) {
                if (++asked == killedAt) {
                    (void)!write(halfway[1], "h", 1);
                    pause(); // until killed
                }
                return listValue(name, row);
            };
            format.write(out, prepareReport(listTemplate(), kRows, values), ExportSettings{});
            // _exit leaves the forked copy without running exit handlers. Reaching it means the
            // child was not killed, which the WIFSIGNALED check then reports.
            _exit(0);
        }
        close(halfway[1]);
        ASSERT_GT(child, 0);
        char said = 0;
        // Blocks until the child writes its byte. Because the parent closed its own write end
        // first, read returns 0 rather than hanging if the child dies without writing.
        const bool reached = read(halfway[0], &said, 1) == 1;
        close(halfway[0]);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(reached);
        EXPECT_TRUE(WIFSIGNALED(status));
        for (const char* folder : {"out", "tmp"}) {
            EXPECT_EQ(QDir(dir.filePath(QString::fromLatin1(folder)))
                          .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden |
                                     QDir::System),
                      QStringList())
                << folder;
        }
    }
}

// The spreadsheet library never speaks for itself: a workbook that cannot be written is told in
// the program's words, with the file and the reason, and nothing else reaches stderr.
TEST(ReportExport, XlsxFailuresAreToldInTheProgramsWordsAlone) {
    QTemporaryDir dir;
    testing::internal::CaptureStderr();
    const WriteOutcome badSheet =
        writeXlsx(dir.filePath(QStringLiteral("bad.xlsx")),
                  prepareReport(listTemplate(), 2, listValue), XlsxOptions{"a/b", {}, {}});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(badSheet.error, QStringLiteral("Недопустимое имя листа: a/b"));

    // A limit on the size of the files the program writes holds for the library's working files
    // too, which it does not notice: the program does.
    const QString out = dir.filePath(QStringLiteral("large.xlsx"));
    // The child returns exportWithoutWindow's status as its exit code. A 64 KiB limit is smaller
    // than the working files of 5000 rows, and the child inherits the parent's environment, so its
    // temporary folder is QDir::tempPath().
    const ReportExports exports{QStringLiteral("prog"), {exportFormat(u"xlsx")}, {}};
    const platform::testing::ProgramRun run =
        platform::testing::RunInChild([] { return platform::testing::LimitFileSize(64 * 1024); },
                                      [&] {
                                          return exportWithoutWindow(exports, out, [] {
                                              return prepareReport(listTemplate(), 5000, listValue);
                                          });
                                      });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("prog: Ошибка сохранения файла! ") + out +
                           QStringLiteral(": Не удалось записать рабочие файлы книги Excel в "
                                          "папку ") +
                           QDir::tempPath() + QLatin1Char('\n'));
    EXPECT_FALSE(QFile::exists(out));
}

// Cases in order: an extension in upper case is accepted. An unknown extension is refused before
// anything is prepared, with a message listing the formats. A preparer that cannot read its data
// stops the export without the exporter saying anything. A write into a missing folder fails after
// preparing.
TEST(ReportExportKit, CommandLineExportChecksTheNameThenPreparesThenWrites) {
    const ReportExports exports{QStringLiteral("prog"),
                                {exportFormat(u"pdf"), exportFormat(u"csv"), exportFormat(u"xlsx")},
                                {}};
    QTemporaryDir dir;
    const struct {
        const char* out;
        bool readable; // whether the program could read its file
        int status;
        bool prepared;
        const char* said;
    } cases[] = {
        {"a.CSV", true, 0, true, ""},
        {"a.txt", true, 1, false,
         "prog: имя файла отчета должно кончаться на .pdf, .csv или .xlsx: "},
        {"b.pdf", false, 1, true, ""},
        {"no/such/c.xlsx", true, 1, true, "prog: Ошибка сохранения файла! "},
    };
    for (const auto& c : cases) {
        const QString out = dir.filePath(QString::fromLatin1(c.out));
        bool prepared = false;
        testing::internal::CaptureStderr();
        const int status =
            exportWithoutWindow(exports, out, [&]() -> std::optional<PreparedReport> {
                prepared = true;
                if (!c.readable)
                    return std::nullopt;
                return prepareReport(listTemplate(), 2, listValue);
            });
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.out;
        EXPECT_EQ(prepared, c.prepared) << c.out;
        // The file exists exactly when the status is 0. rfind with position 0 tests that the
        // captured text starts with the expected prefix.
        EXPECT_EQ(QFile::exists(out), c.status == 0) << c.out;
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
    }
    // A failed write names the file and the reason, as the window does.
    testing::internal::CaptureStderr();
    const QString missing = dir.filePath(QStringLiteral("no/such/c.xlsx"));
    exportWithoutWindow(exports, missing,
                        [] { return prepareReport(listTemplate(), 2, listValue); });
    // Read as local 8-bit, the encoding in which the program writes to stderr.
    EXPECT_EQ(QString::fromLocal8Bit(testing::internal::GetCapturedStderr()),
              "prog: Ошибка сохранения файла! " + missing + ": Папка не найдена\n");
    QFile csv(dir.filePath(QStringLiteral("a.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().contains("1;"));
}

// The export of a button: the filter chosen in the dialog names the format written and the
// file's extension (a dialog may offer more than one), the overwrite question is the program's
// choice, and a failure shows the program's text with the file and the reason.
TEST(ReportExportKit, DialogQuestionAndFailureAsTheProgramChose) {
    platform::testing::ScriptedDialogs script;
    ReportExports exports{QStringLiteral("prog"), {exportFormat(u"pdf"), exportFormat(u"csv")}, {}};
    const ExportFormat& pdf = exports.formats[0];
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    int prepared = 0;
    const auto prepare = [&] {
        ++prepared;
        return prepareReport(listTemplate(), 2, listValue);
    };
    const auto content = [&](const QString& file = {}) {
        QFile read(file.isEmpty() ? path : file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    };

    // Cancelling the dialog prepares nothing. The PDF button's dialog still proposes "pdf" as the
    // default extension.
    script.answerFile(std::nullopt); // cancelled: nothing prepared, nothing written
    exportReport(nullptr, exports, pdf, prepare);
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(script.files.at(0).request.defaultExtension, QStringLiteral("pdf"));

    // One dialog for both formats: the name without an extension takes the chosen filter's.
    script.answerFile(dir.filePath(QStringLiteral("out")), 2);
    const std::optional<ExportTarget> target = askExportFile(nullptr, exports, exports.formats);
    ASSERT_TRUE(target);
    EXPECT_EQ(script.files.back().request.filter, "PDF (*.pdf)|*.pdf|CSV (*.csv)|*.csv");
    EXPECT_EQ(target->path, path);
    EXPECT_EQ(target->format.extension, "csv");
    ASSERT_TRUE(saveReport(nullptr, *target, prepare(), exports));
    EXPECT_TRUE(content().contains("\r\n1;")) << content().toStdString();

    // The PDF button's dialog offers no CSV: a name typed as CSV gets the PDF's extension.
    script.answerFile(path);
    // The name typed ends in .csv, but the PDF button appends ".pdf", giving out.csv.pdf.
    exportReport(nullptr, exports, pdf, prepare);
    EXPECT_TRUE(content(path + ".pdf").startsWith("%PDF"));

    script.answerFile(path, 2); // asked, declined: the file stays
    script.answerMessage(platform::ui::Button::No);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    exportReport(nullptr, exports, exports.formats[1], prepare);
    EXPECT_EQ(content(), QByteArray("old"));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, "Файл " + path + " существует! Перезаписать?");

    exports.askOverwrite = false; // not asked: written over
    script.answerFile(path);
    exportReport(nullptr, exports, exports.formats[1], prepare);
    EXPECT_NE(content(), QByteArray("old"));
    EXPECT_EQ(script.messages.size(), 1u);

    exports.failureText = QStringLiteral("Не записан %1: %2");
    const QString missing = dir.filePath(QStringLiteral("no/such/out.pdf"));
    script.answerFile(missing); // a folder that is not there: the write fails
    script.expectMessage("Не записан " + missing + ": Папка не найдена");
    // prepare runs before the write fails: once for the dialog with both formats, once for each of
    // the PDF export, the unasked overwrite and this failed write, which makes 4.
    exportReport(nullptr, exports, pdf, prepare);
    ASSERT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(script.messages[1].text, "Не записан " + missing + ": Папка не найдена");
    EXPECT_EQ(script.messages[1].icon, platform::ui::Icon::Error);
    EXPECT_EQ(prepared, 4); // never for a cancelled or declined file
}

// At 10 pixels per millimetre the 50 by 30 mm page fills the 500 by 300 image. The cell runs from
// the 5 mm margin to 45 mm across and from 5 to 25 mm down, which puts its frames at 50, 450, 50
// and 250 pixels.
TEST(ReportPainting, FramesAndTextLandInsideTheirCells) {
    ReportTemplate layout;
    layout.page.paperWidth = 50;
    layout.page.paperHeight = 30;
    layout.page.margins = Margins{5, 5, 5, 5};
    Band& band = layout.addBand(BandKind::ReportTitle, QStringLiteral("T"), 20);
    band.cells.push_back(framedCell(0, 40, 20, QStringLiteral("ЖЖЖ")));
    const PreparedReport report = prepareReport(layout, 0, {});
    QImage image(500, 300, QImage::Format_RGB32); // 10 pixels per mm
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintPage(painter, report, 0, 10.0);
    }
    // Anything darker than mid grey counts as ink, which tolerates antialiased edges.
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(50, 100));  // left frame at 5 mm
    EXPECT_TRUE(dark(450, 100)); // right frame at 45 mm
    EXPECT_TRUE(dark(250, 50));  // top frame
    EXPECT_TRUE(dark(250, 250)); // bottom frame
    EXPECT_FALSE(dark(20, 20));  // margin stays blank
    int inkInside = 0;
    // Ink is counted 1 mm inside the frame, so the frame lines themselves are not counted.
    for (int y = 60; y < 240; ++y) {
        for (int x = 60; x < 440; ++x)
            inkInside += dark(x, y) ? 1 : 0;
    }
    EXPECT_GT(inkInside, 100); // the text was drawn inside the frame
}

// A table of two rows of two framed cells, a text too long for its framed cell, and a text too
// long for a frameless one: the frames, joined where cells meet, still run the whole grid, and
// neither long text leaves its cell.
TEST(ReportPainting, JoinedFramesRunTheWholeGridAndLongTextsStayInTheirCells) {
    ReportTemplate layout;
    layout.page.paperWidth = 60;
    layout.page.paperHeight = 40;
    layout.page.margins = Margins{5, 5, 5, 5};
    // The title runs from 5 to 13 mm and the two data rows to 23 and 33 mm. The frameless title
    // has word wrap off and is aligned left, so its text runs past its 25 mm edge unless it is
    // clipped.
    Band& title = layout.addBand(BandKind::ReportTitle, QStringLiteral("T"), 8);
    title.cells.push_back(framedCell(0, 20, 8, QStringLiteral("WWWWWWWWWWWWWWWWWWWW")));
    title.cells.back().frame = Frame::None;
    title.cells.back().wordWrap = false;
    title.cells.back().alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Band& data = layout.addBand(BandKind::MasterData, QStringLiteral("D"), 10);
    data.cells.push_back(framedCell(0, 20, 10, QStringLiteral("[N]")));
    data.cells.push_back(framedCell(20, 20, 10, QStringLiteral("ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ")));
    data.cells.back().shrinkToFit = true;
    const PreparedReport report = prepareReport(layout, 2, listValue);
    QImage image(600, 400, QImage::Format_RGB32); // 10 pixels per mm
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintPage(painter, report, 0, 10.0);
    }
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    // The grid: rows at 13, 23 and 33 mm, columns at 5, 25 and 45 mm.
    for (int y : {130, 230, 330}) {
        // The samples stop 2 px short of each end line, so only a gap inside the grid can fail
        // them.
        for (int x = 52; x <= 448; x += 4)
            ASSERT_TRUE(dark(x, y)) << "row line at " << y << ", x " << x;
    }
    for (int x : {50, 250, 450}) {
        for (int y = 132; y <= 328; y += 4)
            ASSERT_TRUE(dark(x, y)) << "column line at " << x << ", y " << y;
    }
    const auto inkIn = [&](int left, int top, int right, int bottom) {
        int ink = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x)
                ink += dark(x, y) ? 1 : 0;
        }
        return ink;
    };
    // The shrink-to-fit text must show within its cell and leave nothing right of 45.5 mm.
    EXPECT_GT(inkIn(260, 140, 440, 220), 100); // the shrunk text, inside its frame
    EXPECT_EQ(inkIn(455, 130, 600, 330), 0);   // and nothing of it beyond
    EXPECT_GT(inkIn(50, 50, 250, 130), 100);   // the frameless text, clipped at 25 mm
    // Nothing of the title may appear right of 25.5 mm, above the first row line.
    EXPECT_EQ(inkIn(255, 50, 600, 128), 0);
}

TEST(ReportPreview, NavigatesZoomsExportsAndPrints) {
    platform::testing::ScriptedDialogs script;
    PreviewWindow preview;
    preview.setWindowTitle(QStringLiteral("ЗОРБЕЛ"));
    int exported = 0;
    preview.setExporters({{QStringLiteral("PDF"), [&](QWidget* parent, const PreparedReport& r) {
                               EXPECT_EQ(parent, &preview);
                               exported += r.pageCount();
                           }}});
    // showPage clamps its index to the report, so 7 becomes 2 and -1 becomes 0. The whole-page fit
    // shrinks the zoom below 1, and a set zoom is kept exactly.
    preview.setReport(prepareReport(listTemplate(), 60, listValue)); // 3 pages
    preview.show();
    EXPECT_EQ(preview.currentPage(), 0);
    preview.showPage(7);
    EXPECT_EQ(preview.currentPage(), 2);
    preview.showPage(-1);
    EXPECT_EQ(preview.currentPage(), 0);
    preview.setFit(PreviewWindow::Fit::WholePage);
    EXPECT_LT(preview.zoom(), 1.0);
    preview.setZoom(1.5);
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.5);

    // Each exporter becomes one action named by its label. The callback gets the preview as parent
    // and the report shown, so the total adds up the 3 pages.
    ASSERT_EQ(preview.exportActions().size(), 1u);
    EXPECT_EQ(preview.exportActions()[0]->text(), QStringLiteral("PDF"));
    preview.exportActions()[0]->trigger();
    EXPECT_EQ(exported, 3);

    // A new report starts again at its first page.
    preview.showPage(2);
    preview.setReport(prepareReport(listTemplate(), 1, listValue));
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_EQ(preview.report().pageCount(), 1);

    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    // printerSetups counts printer dialogs, the cancelled one included, which is why it reaches 2
    // after the scripted print.
    preview.printAction()->trigger(); // unscripted: the printer dialog is cancelled
    EXPECT_FALSE(QFile::exists(printed));
    script.answerPrinterSetup(true, printed);
    preview.printAction()->trigger();
    EXPECT_EQ(script.printerSetups, 2);
    ASSERT_TRUE(QFile::exists(printed));
    const QString text = runTool(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("знач 1")));
    EXPECT_TRUE(script.messages.empty());

    // Printing without a dialog: on the default printer, or a box saying there is none.
    preview.setPrintWithoutDialog(true);
    preview.setErrorCaption(QStringLiteral("Ошибка"));
    script.expectMessage(QStringLiteral("Принтер не установлен"));
    preview.printAction()->trigger();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, QStringLiteral("Принтер не установлен"));
    EXPECT_EQ(script.messages[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(script.messages[0].icon, platform::ui::Icon::Error);
    const QString onDefault = dir.filePath(QStringLiteral("default.pdf"));
    script.setDefaultPrinter(onDefault);
    preview.printAction()->trigger();
    EXPECT_EQ(script.printerSetups, 2);
    EXPECT_EQ(script.messages.size(), 1u);
    EXPECT_TRUE(runTool(QStringLiteral("pdftotext"), {onDefault, QStringLiteral("-")})
                    .contains(QStringLiteral("знач 1")));
}

#include <QApplication>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>

// Esc closes the preview, wherever the focus is in it, and so does "Закрыть", the last button of
// its tool bar; a program's own buttons come before it.
TEST(ReportPreview, EscAndTheCloseButtonCloseIt) {
    PreviewWindow preview;
    preview.setReport(prepareReport(listTemplate(), 60, listValue));
    int helped = 0;
    // A command added by the program goes before the close action, which stays last on the tool
    // bar.
    QAction* help = preview.addCommand(QStringLiteral("Помощь"), QIcon(), [&] { ++helped; });
    const QList<QAction*> buttons = preview.findChild<QToolBar*>()->actions();
    ASSERT_GE(buttons.size(), 2);
    EXPECT_EQ(buttons.last(), preview.closeAction());
    EXPECT_EQ(buttons[buttons.size() - 2], help);
    EXPECT_EQ(preview.closeAction()->text(), QStringLiteral("Закрыть"));
    help->trigger();
    EXPECT_EQ(helped, 1);

    // Activating the window and processing events makes sure the key clicks reach the preview and
    // its focused child.
    const auto shown = [&] {
        preview.show();
        QApplication::setActiveWindow(&preview);
        QApplication::processEvents();
        return preview.isVisible();
    };
    ASSERT_TRUE(shown());
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());

    ASSERT_TRUE(shown());
    auto* pageBox = preview.findChild<QSpinBox*>();
    ASSERT_NE(pageBox, nullptr);
    pageBox->setFocus();
    // Esc pressed inside the page spin box must still close the preview.
    QTest::keyClick(pageBox, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());

    ASSERT_TRUE(shown());
    preview.closeAction()->trigger();
    EXPECT_FALSE(preview.isVisible());
}
