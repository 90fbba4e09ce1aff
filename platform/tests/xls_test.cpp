// The Excel 97–2003 workbook export, checked through two independent readers (python3-xlrd and
// the C library libfreexl): every cell of the report, numbers as numbers, formats, bold headers,
// widths and page breaks, long texts, empty reports, a file large enough to need more FAT sectors
// than the container's header lists, and failures that leave no file.
#include "platform/report/exportformats.h"
#include "platform/report/xlsexport.h"
#include "platform/report/xlsxexport.h"
#include "platform/testing/readers.h"
#include "platform/testing/tablereport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace platform::report;
using platform::testing::ReportColumn;
using platform::testing::runTool;
using platform::testing::textCell;
using platform::testing::xlsRowsByFreexl;
using platform::testing::xlsRowsByXlrd;

namespace {

// The columns of the measurement table report (platform/testing/tablereport.h).
const ReportColumn kColumns[] = {
    {"N", "N", 44, ""},
    {"Дата", "DATE", 83, ""},
    {"Участок\n(Констр.)", "GROUP", 81, ""},
    {"R, МПа", "R", 68, "0.0"},
    {"Индивид.\nзависим. №", "ARTICLE", 101, "0"},
    {"Напр.\nудара", "DIR", 56, ""},
    {"Kc", "K_C", 41, "0.00"},
    {"Примеч.", "COMMENT", 73, ""},
};

ReportTemplate tableTemplate() {
    return platform::testing::tableTemplate(kColumns);
}

QVariant tableValue(const QString& name, int row) {
    static const QString arrows[] = {"↑", "↗", "→", "↘", "↓"};
    const QString field = name.toUpper();
    if (field == QLatin1String("N"))
        return row + 1;
    if (field == QLatin1String("DATE"))
        return QStringLiteral("%1.03.2024").arg(row % 28 + 1, 2, 10, QLatin1Char('0'));
    if (field == QLatin1String("GROUP"))
        return QStringLiteral("Уч-%1").arg(row / 10);
    if (field == QLatin1String("R"))
        return 20.0 + row * 0.37;
    if (field == QLatin1String("ARTICLE"))
        return row % 9 + 1;
    if (field == QLatin1String("DIR"))
        return arrows[row % 5];
    if (field == QLatin1String("K_C"))
        return 1.0 + (row % 7) * 0.05;
    if (field == QLatin1String("COMMENT"))
        return row % 4 == 0 ? QVariant() : QVariant(QStringLiteral("балка %1").arg(row));
    return {};
}

// What a reader must find: each report line a row, a cell that is a number in the report's
// notation a number, every other one its text, empty cells and trailing blanks left out.
std::vector<QStringList> expectedRows(const PreparedReport& report) {
    std::vector<QStringList> rows;
    for (const QStringList& line : lineTexts(report)) {
        QStringList cells;
        for (const QString& text : line) {
            if (const std::optional<double> number = cellNumber(text)) {
                cells.append(QStringLiteral("n:") +
                             (*number == std::trunc(*number)
                                  ? QString::number(static_cast<qint64>(*number))
                                  : QString::number(*number, 'g', QLocale::FloatingPointShortest)));
            } else {
                cells.append(text.isEmpty() ? QString() : QStringLiteral("s:") + text);
            }
        }
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        rows.push_back(cells);
    }
    return rows;
}

void expectBothReadersFind(const QString& path, const std::vector<QStringList>& expected) {
    const std::vector<QStringList> byXlrd = xlsRowsByXlrd(path);
    const std::vector<QStringList> byFreexl = xlsRowsByFreexl(path);
    ASSERT_EQ(byXlrd.size(), expected.size());
    ASSERT_EQ(byFreexl.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(byXlrd[r], expected[r]) << "xlrd, row " << r;
        EXPECT_EQ(byFreexl[r], expected[r]) << "libfreexl, row " << r;
    }
}

// How xlrd sees the look of the sheet: page breaks, column widths in 1/256 of a digit, and per
// row [number format, bold, left frame, wrapped] of each cell.
QJsonObject xlrdLook(const QString& path) {
    const QString json = runTool(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json, sys, xlrd\n"
                        "book = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                        "ws = book.sheet_by_index(0)\n"
                        "def look(c):\n"
                        "    xf = book.xf_list[c.xf_index]\n"
                        "    return [book.format_map[xf.format_key].format_str,\n"
                        "            book.font_list[xf.font_index].bold == 1,\n"
                        "            xf.border.left_line_style, xf.alignment.text_wrapped == 1]\n"
                        "print(json.dumps({'sheet': ws.name, 'merged': ws.merged_cells,\n"
                        "    'breaks': [b[0] for b in ws.horizontal_page_breaks],\n"
                        "    'widths': [ws.colinfo_map[c].width for c in sorted(ws.colinfo_map)],\n"
                        "    'looks': [[look(c) for c in ws.row(r)] for r in range(ws.nrows)]}))"),
         path});
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

std::vector<int> firstRowsOfPages(const PreparedReport& report) {
    std::vector<int> rows;
    int row = 0;
    for (const PreparedPage& page : report.pages()) {
        rows.push_back(row);
        for (const PreparedLine& line : page.lines)
            row += line.cells.empty() ? 0 : 1;
    }
    return rows;
}

} // namespace

TEST(XlsExport, EveryCellOfAReportOfSeveralPagesAsBothReadersSeeIt) {
    const PreparedReport report = prepareReport(tableTemplate(), 300, tableValue);
    ASSERT_GT(report.pageCount(), 5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.xls"));
    const WriteOutcome outcome = writeXls(path, report, {QStringLiteral("Архив")});
    ASSERT_TRUE(outcome) << outcome.error.toStdString();

    // The title's cells and the footer go into the data columns where they begin (the footer
    // begins right of the last one).
    std::vector<QStringList> expected = expectedRows(report);
    ASSERT_EQ(expected[0], QStringList({"s:ЗОРБЕЛ.03", "s:Архив базовых зависимостей"}));
    expected[0] = QStringList({"s:ЗОРБЕЛ.03", "", "", "", "s:Архив базовых зависимостей"});
    for (QStringList& row : expected) {
        if (row.value(0).startsWith(QStringLiteral("s:Стр. ")))
            row = QStringList(std::size(kColumns) - 1, QString()) << row[0];
    }
    expectBothReadersFind(path, expected);
    // The values themselves, not only their agreement with the report's texts.
    EXPECT_EQ(expected[1].value(2), QStringLiteral("s:Участок\n(Констр.)"));
    EXPECT_EQ(expected[3], QStringList({"n:2", "s:02.03.2024", "s:Уч-0", "n:20.4", "n:2", "s:↗",
                                        "n:1.05", "s:балка 1"}));

    const QJsonObject look = xlrdLook(path);
    ASSERT_FALSE(look.isEmpty());
    EXPECT_EQ(look[QLatin1String("sheet")].toString(), QStringLiteral("Архив"));
    QJsonArray breaks;
    const std::vector<int> pageStarts = firstRowsOfPages(report);
    for (std::size_t p = 1; p < pageStarts.size(); ++p)
        breaks.append(pageStarts[p]);
    EXPECT_EQ(look[QLatin1String("breaks")].toArray(), breaks);
    // [first row, row after, first column, column after]: title cells across the columns below.
    EXPECT_EQ(look[QLatin1String("merged")].toArray(),
              QJsonArray({QJsonArray({0, 1, 0, 3}), QJsonArray({0, 1, 4, 8})}));

    // Columns as wide as the report's: 1/256 of a 7-pixel digit.
    const QJsonArray widths = look[QLatin1String("widths")].toArray();
    ASSERT_EQ(widths.size(), std::size(kColumns));
    for (qsizetype c = 0; c < widths.size(); ++c)
        EXPECT_NEAR(widths[c].toDouble(), kColumns[c].widthPx * 256 / 7, 1) << c;

    const QJsonArray rows = look[QLatin1String("looks")].toArray();
    const auto cellLook = [&](int row, int column) {
        return rows[row].toArray()[column].toArray();
    };
    // Titles wrap in their cells as the report breaks them, data cells only at a line break.
    EXPECT_EQ(cellLook(0, 0), QJsonArray({"General", true, 0, true}));             // title
    EXPECT_EQ(cellLook(1, 3), QJsonArray({"General", true, 1, true}));             // header
    EXPECT_EQ(cellLook(2, 0), QJsonArray({"0", false, 1, false}));                 // N
    EXPECT_EQ(cellLook(2, 1), QJsonArray({"General", false, 1, false}));           // date text
    EXPECT_EQ(cellLook(2, 3), QJsonArray({"0.0", false, 1, false}));               // R
    EXPECT_EQ(cellLook(2, 4), QJsonArray({"0", false, 1, false}));                 // dependency
    EXPECT_EQ(cellLook(2, 6), QJsonArray({"0.00", false, 1, false}));              // Kc
    EXPECT_EQ(cellLook(pageStarts[1], 0), QJsonArray({"General", true, 1, true})); // header
}

// Programs offer the workbook as a row of the export formats, named by its extension.
TEST(XlsExport, IsTheExportFormatOfTheXlsExtension) {
    const ExportFormat format = exportFormat(u"XLS");
    ASSERT_TRUE(format.write);
    EXPECT_EQ(format.filter, QStringLiteral("Книга Excel|*.xls"));
    const PreparedReport report = prepareReport(tableTemplate(), 0, tableValue);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("row.xls"));
    ExportSettings settings;
    settings.sheetName = QStringLiteral("Архив");
    ASSERT_TRUE(format.write(path, report, settings));
    EXPECT_EQ(xlrdLook(path)[QLatin1String("sheet")].toString(), QStringLiteral("Архив"));
    EXPECT_EQ(xlsRowsByXlrd(path), expectedRows(report));
}

// Texts of every length land whole: ones that fill a record of the shared string table, ones
// split between two records, in UTF-16 and in one byte per character. libfreexl cannot follow a
// text through more than two records: a text that long (valid, and read by xlrd) must not spoil
// the others for it.
TEST(XlsExport, LongTextsSplitBetweenRecordsReadWhole) {
    const QString cyrillic = QStringLiteral("Примечание к участку ");
    QStringList texts;
    for (int i = 0; i < 400; ++i) // fills the first records with short texts
        texts.append(cyrillic + QString::number(i));
    texts.append(cyrillic.repeated(250).left(5000)); // 10,000 bytes: two records at least
    texts.append(QString(20000, QChar(0x0416)));     // three records
    const int overTwoRecords = static_cast<int>(texts.size()) - 1;
    texts.append(QStringLiteral("latin ").repeated(2700).left(16000));
    texts.append(QString(8000, QChar(0x0416)));
    texts.append(QStringLiteral("после длинных"));

    ReportTemplate layout;
    Band& data = layout.addBand(BandKind::MasterData, QStringLiteral("MasterData1"), 5);
    data.cells.push_back(textCell(0, 200, 20, QStringLiteral("[Text]"), 10, false));
    const PreparedReport report =
        prepareReport(layout, static_cast<int>(texts.size()),
                      [&](const QString&, int row) { return QVariant(texts[row]); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xls"));
    ASSERT_TRUE(writeXls(path, report));
    std::vector<QStringList> expected;
    for (const QString& text : texts)
        expected.push_back({QStringLiteral("s:") + text});
    EXPECT_EQ(xlsRowsByXlrd(path), expected);
    std::vector<QStringList> byFreexl = xlsRowsByFreexl(path);
    ASSERT_EQ(byFreexl.size(), expected.size());
    byFreexl[overTwoRecords] = expected[overTwoRecords];
    EXPECT_EQ(byFreexl, expected);
}

TEST(XlsExport, EmptyReportsGiveWorkbooksThatOpen) {
    ReportTemplate noBands;
    const PreparedReport nothing = prepareReport(noBands, 0, {});
    const PreparedReport noRows = prepareReport(tableTemplate(), 0, tableValue);
    QTemporaryDir dir;
    for (const PreparedReport* report : {&nothing, &noRows}) {
        const QString path = dir.filePath(QStringLiteral("empty.xls"));
        ASSERT_TRUE(writeXls(path, *report));
        EXPECT_GE(QFile(path).size(), 4096 + 512); // the stream padded to 4096 bytes
        expectBothReadersFind(path, expectedRows(*report));
    }
}

// 60,000 rows of a number and a text of 40 Cyrillic letters make a file of about 8 MB, whose FAT
// needs more sectors than the 109 the container's header lists: the rest are listed in DIFAT
// sectors.
TEST(XlsExport, LargeWorkbookNeedsDifatSectorsAndStillOpens) {
    ReportTemplate layout;
    Band& data = layout.addBand(BandKind::MasterData, QStringLiteral("MasterData1"), 1);
    data.cells.push_back(textCell(0, 40, 4, QStringLiteral("[N]"), 10, false));
    data.cells.push_back(textCell(40, 300, 4, QStringLiteral("[COMMENT]"), 10, false));
    const PreparedReport report = prepareReport(layout, 60000, [](const QString& name, int row) {
        if (name == QLatin1String("N"))
            return QVariant(row + 1);
        return QVariant(QStringLiteral("измерение %1 ").arg(row).leftJustified(40, QChar(0x0436)));
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.xls"));
    ASSERT_TRUE(writeXls(path, report));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(512);
    const auto u32At = [&](int at) {
        return static_cast<quint32>(static_cast<quint8>(header[at])) |
               static_cast<quint32>(static_cast<quint8>(header[at + 1])) << 8 |
               static_cast<quint32>(static_cast<quint8>(header[at + 2])) << 16 |
               static_cast<quint32>(static_cast<quint8>(header[at + 3])) << 24;
    };
    EXPECT_GT(u32At(0x2C), 109u); // FAT sectors
    EXPECT_GE(u32At(0x48), 1u);   // DIFAT sectors
    expectBothReadersFind(path, expectedRows(report));
}

TEST(XlsExport, WhatCannotBeWrittenLeavesNoFileAndKeepsTheOldOne) {
    QTemporaryDir dir;
    const PreparedReport small = prepareReport(tableTemplate(), 3, tableValue);
    ReportTemplate oneCell;
    Band& data = oneCell.addBand(BandKind::MasterData, QStringLiteral("MasterData1"), 1);
    data.cells.push_back(textCell(0, 50, 4, QStringLiteral("[N]"), 10, false));
    const PreparedReport tooManyRows = prepareReport(oneCell, kXlsMostRows + 1, tableValue);
    const PreparedReport tooLongText = prepareReport(oneCell, 1, [](const QString&, int) {
        return QVariant(QString(kXlsMostTextLength + 1, QLatin1Char('x')));
    });
    struct Case {
        const char* what;
        QString path;
        const PreparedReport* report;
        QString sheetName;
        const char* reason;
    };
    const Case cases[] = {
        {"missing folder", dir.filePath(QStringLiteral("no/such/x.xls")), &small, "Лист1",
         "Папка не найдена"},
        {"sheet name", dir.filePath(QStringLiteral("a.xls")), &small, "a/b",
         "Недопустимое имя листа: a/b"},
        {"empty sheet name", dir.filePath(QStringLiteral("a.xls")), &small, "",
         "Имя листа должно иметь от 1 до 31 символа: "},
        {"rows", dir.filePath(QStringLiteral("a.xls")), &tooManyRows, "Лист1",
         "Таблица слишком велика для формата .xls (не более 65 536 строк) — сохраните в .xlsx"},
        {"text", dir.filePath(QStringLiteral("a.xls")), &tooLongText, "Лист1",
         "Текст ячейки слишком длинный для формата .xls (не более 32 767 символов) — "
         "сохраните в .xlsx"},
    };
    for (const Case& c : cases) {
        const WriteOutcome outcome = writeXls(c.path, *c.report, {c.sheetName});
        EXPECT_FALSE(outcome) << c.what;
        EXPECT_EQ(outcome.error, QString::fromUtf8(c.reason)) << c.what;
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
            << c.what;
    }

    const QString existing = dir.filePath(QStringLiteral("old.xls"));
    ASSERT_TRUE(writeXls(existing, small));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    EXPECT_FALSE(writeXls(existing, tooManyRows));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}
