/*
 * Builds the printable report for each of the six tabs of the measurement window and feeds it the
 * table's values. A static list of column specs per tab is turned once into a landscape page
 * template: a title band with the instrument and archive, a header band with one framed cell per
 * column, a data band whose cells hold variables naming a table field, and a footer with page
 * numbers. When a report is prepared, the value callback maps each variable name to a field and
 * reads it from the row at the same position in a given list of row numbers, so the report follows
 * the shown order. The export settings and the windowless export reuse the same preparation.
 */
#include "comload/forms/comloadreport.h"

#include "comload/core/generations.h"
#include "comload/core/measurementtable.h"
#include "comload/core/strengthstats.h"
#include "comload/core/tablecommands.h"
#include "comload/forms/measurementmodel.h"
#include "comload/session/commandtab.h"
#include "platform/text/cp1251.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstdio>

namespace comload {

using namespace platform::report;

namespace {

// The page in report pixels (96 per inch): A4 landscape is 1123 x 794. The cells stand where the
// templates put them from the sheet's left edge: the table from x 25, the footer ending at 1046.
constexpr double kLeftEdge = 25;
// The right margin is what lies beyond the footer's right edge: 1123 − 1046 = 77 report pixels.
constexpr double kRightEdge = 1046;
constexpr double kSheetWidth = 1123;
constexpr double kTopMargin = 38; // 10 mm

constexpr double kTitleHeight = 64;
constexpr double kHeaderHeight = 40;
constexpr double kDataHeight = 20;
constexpr double kFooterHeight = 20;

const char* const kDirectionFont = "DejaVu Sans"; // has all five arrows

// One printed column: the field it reads, its heading, its width, and a format string copied into
// the data cell's numberFormat.
struct ReportColumn {
    int field;
    const char* title; // two lines split by '\n'
    double width;      // report pixels
    const char* format = "";
};

// The column layout of one tab's report, under the name reportName returns.
struct TabReport {
    const char* name;
    std::vector<ReportColumn> columns;
};

const std::array<TabReport, 6>& tabReports() {
    using namespace column;
    // Indexed by tab − 1. The widths add up to about 1020 report pixels (exactly 1020 for the
    // first tab), so the rows end next to the footer's right edge at 1046.
    static const std::array<TabReport, 6> all = {{
        {"frReport2",
         {{N, "N", 44},
          {DATE, "Дата", 83},
          {TIME, "Время", 72},
          {GROUP, "Участок\n(Констр.)", 81},
          {R, "R, МПа", 68, "0.0"},
          {B_135, "Класс бетона B", 77},
          {V_135, "V, %", 42},
          {MATERIAL, "Материал", 149},
          {ARTICLE, "Изделие", 99},
          {DIR, "Напр.\nудара", 56},
          {AGE, "Возраст", 72},
          {COND, "Услов. стар.", 63},
          {K_C, "Kc", 41, "0.00"},
          {COMMENT, "Примеч.", 73}}},
        {"frReport1",
         {{N, "N", 61},
          {DATE, "Дата", 88},
          {TIME, "Время", 72},
          {GROUP, "Участок\n(Констр.)", 79},
          {R, "R, МПа", 83, "0.0"},
          {B_135, "Класс бетона B", 77},
          {V_135, "V, %", 56},
          {ARTICLE, "Индивид.\nзависим. №", 101, "0"},
          {MATERIAL, "Изделие\n(Материал)", 166},
          {DIR, "Напр.\nудара", 61},
          {K_C, "Kc", 45, "0.00"},
          {S_T, "Sт", 45, "0.00"},
          {COMMENT, "Примеч.", 86}}},
        {"frReport3",
         {{N, "N", 61},
          {GROUP, "Участок\n(Конструкция)", 126},
          {R, "R, МПа", 247, "0.0"},
          {ARTICLE, "Изделие", 163},
          {DIR, "Направление\nудара", 124},
          {K_C, "Kc", 64, "0.00"},
          {COMMENT, "Примечание", 235}}},
        {"frReport4",
         {{N, "N", 61},
          {GROUP, "Участок\n(Конструкция)", 126},
          {R, "R, МПа", 210, "0.0"},
          {ARTICLE, "Индивид.\nзависим. №", 105},
          {MATERIAL, "Изделие", 185},
          {DIR, "Напр.\nудара", 82},
          {K_C, "Kc", 50, "0.00"},
          {S_T, "Sт, МПа", 73, "0.00"},
          {COMMENT, "Примечание", 129}}},
        {"frReport5",
         {{N, "N", 61},
          {DATE, "Дата", 84},
          {TIME, "Время", 80},
          {GROUP, "Участок\n(Конструкция)", 126},
          {R, "R, МПа", 247, "0.0"},
          {DIR, "Направление\nудара", 124},
          {K_C, "Kc", 64, "0.00"},
          {COMMENT, "Примечание", 235}}},
        {"frReport6",
         {{N, "N", 61},
          {DATE, "Дата", 88},
          {TIME, "Время", 72},
          {GROUP, "Участок\n(Констр.)", 79},
          {R, "R, МПа", 83, "0.0"},
          {ARTICLE, "Индивид.\nзависим. №", 177, "0"},
          {DIR, "Напр.\nудара", 105},
          {K_C, "Kc", 45, "0.00"},
          {COMMENT, "Примеч.", 310}}},
    }};
    return all;
}

// at() throws std::out_of_range for a tab outside 1..6 instead of reading past the array.
const TabReport& tabReportOf(int tab) {
    return tabReports().at(static_cast<std::size_t>(tab - 1));
}

// The report's title: the instrument of the tab's rows and their archive.
QString instrumentOf(int tab) {
    return generationOfTab(tab)->name;
}
QString archiveOf(int tab) {
    // Mode 0 is the basic-dependency archive; any other mode is the individual one.
    return tabMode(tab) == 0 ? QStringLiteral("Архив базовых зависимостей")
                             : QStringLiteral("Архив индивидуальных зависимостей");
}

CellFont arial(double points, bool bold = false) {
    // Sizes are given in points and converted to report pixels; the text is never italic.
    return CellFont{QStringLiteral("Arial"), pointsToPixels(points), bold, false};
}

QString fieldName(int field) {
    // Field numbers are indexes into measurementFields, the order the column constants use.
    return measurementFields()[static_cast<std::size_t>(field)].name;
}

ReportTemplate buildTemplate(int tab) {
    ReportTemplate layout;
    // The margins make the printable area run from x 25 to 1046, with 10 mm at top and bottom;
    // at() measures from that left margin, so at(25) is 0 mm.
    layout.page = PageSetup::a4(Orientation::Landscape);
    layout.page.margins = Margins{pixelsToMm(kLeftEdge), pixelsToMm(kTopMargin),
                                  pixelsToMm(kSheetWidth - kRightEdge), pixelsToMm(kTopMargin)};
    const auto at = [](double x) { return pixelsToMm(x - kLeftEdge); };

    Band& title =
        layout.addBand(BandKind::ReportTitle, QStringLiteral("ReportTitle1"), pixelsToMm(64));
    // The instrument name sits at the left of the printable area, and the archive name is centred
    // in a cell starting at x 392.
    title.cells.push_back(textCell(QStringLiteral("Memo1"), at(25), pixelsToMm(205),
                                   pixelsToMm(kTitleHeight), instrumentOf(tab), arial(16, true),
                                   Qt::AlignLeft | Qt::AlignTop, Frame::None));
    title.cells.push_back(textCell(QStringLiteral("Memo2"), at(392), pixelsToMm(287),
                                   pixelsToMm(kTitleHeight), archiveOf(tab), arial(14, true),
                                   Qt::AlignHCenter | Qt::AlignTop, Frame::None));

    Band& header =
        layout.addBand(BandKind::PageHeader, QStringLiteral("PageHeader1"), pixelsToMm(40));
    Band& data =
        layout.addBand(BandKind::MasterData, QStringLiteral("MasterData1"), pixelsToMm(20));
    // Built once outside the loop; only the direction column uses it.
    const CellFont arrows{QString::fromLatin1(kDirectionFont), pointsToPixels(10), false, false};
    double x = kLeftEdge;
    for (const ReportColumn& column : tabReportOf(tab).columns) {
        header.cells.push_back(textCell({}, at(x), pixelsToMm(column.width),
                                        pixelsToMm(kHeaderHeight), QString::fromUtf8(column.title),
                                        arial(12, true), Qt::AlignCenter, Frame::All));
        // A title is printed as it is, without variables.
        header.cells.back().expressions = false;
        // Each data cell holds a variable such as [Dbf1."R"], which the prepared report resolves
        // for every row through the value callback.
        Cell cell =
            textCell({}, at(x), pixelsToMm(column.width), pixelsToMm(kDataHeight),
                     QStringLiteral("[Dbf1.\"%1\"]").arg(fieldName(column.field)),
                     column.field == column::DIR ? arrows : arial(10), Qt::AlignCenter, Frame::All);
        cell.numberFormat = QString::fromLatin1(column.format);
        data.cells.push_back(std::move(cell));
        // Columns are laid side by side: x advances by each width, starting at the left edge.
        x += column.width;
    }

    Band& footer =
        layout.addBand(BandKind::PageFooter, QStringLiteral("PageFooter1"), pixelsToMm(20));
    Cell pages = textCell(QStringLiteral("Memo3"), at(844), pixelsToMm(202),
                          pixelsToMm(kFooterHeight), QStringLiteral("Стр. [PAGE#] из [TOTALPAGES]"),
                          arial(10), Qt::AlignRight | Qt::AlignTop, Frame::None);
    // Expressions are on so that [PAGE#] and [TOTALPAGES] are replaced in the footer text.
    pages.expressions = true;
    footer.cells.push_back(std::move(pages));
    return layout;
}

// The field a data cell's variable `Dbf1."R"` names (without regard to case), or -1.
int fieldOfVariable(const QString& name) {
    // The prefix may be in any case, but at least one character and a closing quote must follow
    // it: Dbf1."" has size 7 = prefix 6 + 1 and is refused.
    static const QString prefix = QStringLiteral("Dbf1.\"");
    if (name.size() <= prefix.size() + 1 || !name.startsWith(prefix, Qt::CaseInsensitive) ||
        !name.endsWith(QLatin1Char('"')))
        return -1;
    // The field name is what lies between the prefix and the final quote; it is matched against
    // each field in order, ignoring case.
    const QStringView field = QStringView(name).mid(prefix.size(), name.size() - prefix.size() - 1);
    for (int f = 0; f < column::Count; ++f) {
        if (field.compare(fieldName(f), Qt::CaseInsensitive) == 0)
            return f;
    }
    return -1;
}

// The same, looked up at once for the names as the templates spell them.
int quickFieldOfVariable(const QString& name) {
    // Built on first use from the exact spellings the templates write, so those names skip the
    // linear scan; any other spelling, such as a lower-case variant, falls back to
    // fieldOfVariable.
    static const QHash<QString, int> templateNames = [] {
        QHash<QString, int> names;
        for (int field = 0; field < column::Count; ++field)
            names.insert(QStringLiteral("Dbf1.\"%1\"").arg(fieldName(field)), field);
        return names;
    }();
    const auto known = templateNames.constFind(name);
    return known != templateNames.cend() ? *known : fieldOfVariable(name);
}

} // namespace

QString reportName(int tab) {
    return QString::fromLatin1(tabReportOf(tab).name);
}

const ReportTemplate& reportTemplate(int tab) {
    // Each template is built once, on the first call, and kept for the program's lifetime, so
    // callers may hold the returned reference.
    static const std::array<ReportTemplate, 6> templates = {buildTemplate(1), buildTemplate(2),
                                                            buildTemplate(3), buildTemplate(4),
                                                            buildTemplate(5), buildTemplate(6)};
    return templates.at(static_cast<std::size_t>(tab - 1));
}

namespace {

// The value of a field (or -1) of a table row, as reportValue answers it.
QVariant fieldValue(const platform::dbf::Table& table, std::int64_t row, int field) {
    // A field of -1, a closed table or a row outside the table gives an empty QVariant.
    if (field < 0 || !table.isOpen() || row < 0 || row >= table.rowCount())
        return {};
    // The direction is returned as displayText gives it for that row, not as the stored value.
    if (field == column::DIR)
        return displayText(table, row, field);
    if (table.fields()[static_cast<std::size_t>(field)].type == platform::dbf::FieldType::Numeric) {
        const std::optional<double> number = table.number(row, field);
        // A blank numeric field gives an empty QVariant, not 0.
        return number ? QVariant(*number) : QVariant();
    }
    const QString text = table.text(row, field);
    // The dependency number is stored as text; a whole number is returned as int so the "0" format
    // can apply, and anything else stays text.
    if (field == column::ARTICLE) {
        bool whole = false;
        const int dependency = text.toInt(&whole);
        if (whole)
            return dependency;
    }
    return text;
}

} // namespace

QVariant reportValue(const platform::dbf::Table& table, std::int64_t row, const QString& name) {
    return fieldValue(table, row, quickFieldOfVariable(name));
}

PreparedReport prepareTabReport(const platform::dbf::Table& table, int tab,
                                std::vector<std::int64_t> rows) {
    // The report reads the table's rows as it makes its pages: the value event keeps the order of
    // the rows, and the table must stay open while the report is in use.
    const int count = static_cast<int>(rows.size());
    return prepareReport(
        reportTemplate(tab), count,
        // A cell asks with the same name string row after row: its field is looked up once. Each
        // name is kept, so that no other string can take its address while the report lives.
        [&table, rows = std::move(rows),
         asked = std::vector<std::pair<QString, int>>()](const QString& name, int row) mutable {
            // A negative row gives no value.
            if (row < 0)
                return QVariant();
            // Names are matched by data pointer and length, not by contents: the report asks with
            // the same string object each time, so a pointer match finds its field without
            // comparing text.
            const auto known = std::find_if(asked.begin(), asked.end(), [&](const auto& seen) {
                return seen.first.constData() == name.constData() &&
                       seen.first.size() == name.size();
            });
            // A name seen for the first time is resolved and remembered, so the list grows by one
            // entry per distinct name string.
            const int field = known != asked.end()
                                  ? known->second
                                  : asked.emplace_back(name, quickFieldOfVariable(name)).second;
            // The report's row number indexes the captured list, so the n-th printed row is the
            // n-th given table row.
            return fieldValue(table, rows[static_cast<std::size_t>(row)], field);
        });
}

PreparedReport prepareTabReport(const platform::dbf::Table& table, const MeasurementModel& shown) {
    std::vector<std::int64_t> rows;
    // The model's rows in shown order become table row numbers, so the report prints only those
    // rows, in the grid's order.
    rows.reserve(static_cast<std::size_t>(shown.rowCount()));
    for (int row = 0; row < shown.rowCount(); ++row)
        rows.push_back(shown.tableRow(row));
    return prepareTabReport(table, shown.tab(), std::move(rows));
}

namespace {

ExportFormat excel2007() {
    // Starts from the library's xlsx format and changes only its caption and file filter.
    ExportFormat xlsx = exportFormat(u"xlsx");
    xlsx.caption = QStringLiteral("Excel 2007");
    xlsx.filter = QStringLiteral("Книга Excel 2007|*.xlsx");
    return xlsx;
}

} // namespace

std::vector<ExportFormat> excelExport() {
    std::vector<ExportFormat> formats = {exportFormat(u"xls"), excel2007()};
    // Each format's title is emptied; the caption and filter stay.
    for (ExportFormat& format : formats)
        format.title.clear();
    return formats;
}

ReportExports reportExports(int tab) {
    ReportExports exports{
        QStringLiteral("comload"),
        {exportFormat(u"xls"), excel2007(), exportFormat(u"pdf"), exportFormat(u"csv")},
        {}};
    // The PDF information and the sheet name both come from the tab's instrument and archive
    // texts.
    exports.settings.document = PdfInfo{archiveOf(tab), QStringLiteral("Velmar"), instrumentOf(tab),
                                        QStringLiteral("comload")};
    exports.settings.sheetName = instrumentOf(tab);
    // Code page 1251 has no arrows: the CSV keeps the direction character the table stores.
    exports.settings.csv.fallback = platform::text::directionWord; // 1251 has no arrows
    return exports;
}

int RunExport(const QString& tablePath, const QString& out, const QString& tabText) {
    platform::dbf::Table table;
    QString refusal;
    int tab = 0;
    // Opening failures and tab refusals are only recorded here; the export callback reports them,
    // so the export machinery runs the same way in both cases.
    if (const platform::dbf::Status opened = openMeasurementTable(table, tablePath); !opened) {
        refusal = openFailureText(opened);
    } else {
        const CommandTab shown = commandTab(table, tabText);
        refusal = shown.refusal;
        tab = shown.tab;
    }
    return exportWithoutWindow(
        reportExports(refusal.isEmpty() ? tab : 1), out, [&]() -> std::optional<PreparedReport> {
            if (!refusal.isEmpty()) {
                std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
                return std::nullopt;
            }
            TableOrder fileOrder;
            MeasurementModel shown(table, fileOrder, tab);
            // The model is reloaded from the table before prepareTabReport collects its rows.
            shown.reload();
            return prepareTabReport(table, shown);
        });
}

} // namespace comload
