/*
 * Holds the column lists of the two result tables as function-local statics, built once on first
 * call. Each list is padded with hidden, caption-less columns up to its fixed count. The lists are
 * turned into visibility flags and save-as text. Visibility starts from each column's shownAtStart
 * and is then adjusted by flags decoded from the archive. MainTableLines chains these steps with
 * TableLines, so the text file carries the same columns the window shows, with direction cells
 * turned into arrows; WriteLines streams those lines to disk.
 */
#include "diskview/core/tablelayout.h"

namespace diskview {

namespace {

// Padded entries are value-initialised ColumnSpec: empty caption, not shown, width and minimum
// width 0, so every column past the named ones starts hidden.
std::vector<ColumnSpec> withUnnamedHidden(std::vector<ColumnSpec> named, int total) {
    named.resize(total);
    return named;
}

} // namespace

const std::vector<ColumnSpec>& MainColumns() {
    // Fields in order are caption, shownAtStart, width and minimumWidth, and omitted ones stay 0.
    // So {"Материал", true, 0, 90} keeps the table's default width but gets a minimum of 90.
    static const std::vector<ColumnSpec> columns = withUnnamedHidden(
        {
            {QStringLiteral("№"), true, 30},
            {QStringLiteral("Дата"), true},
            {QStringLiteral("Время"), true},
            {QStringLiteral("Зав-сть"), true, 90, 90},
            {QStringLiteral("Материал"), true, 0, 90},
            {QStringLiteral("Тип изделия"), true},
            {QStringLiteral("Тип твердения"), true},
            {QStringLiteral("Условия твердения"), true, 40},
            {QStringLiteral("Напр-е удара"), true, 90},
            {QStringLiteral("Кс, %"), true},
            {QStringLiteral("Rcp. МПа"), true},
            {QStringLiteral("Класс бетона В"), true},
            {QStringLiteral("T1, мкc"), false},
            {QStringLiteral("h, мм"), false},
            {QStringLiteral("R, МПа"), false},
            {QStringLiteral("Аср, м.куб."), true},
            {QStringLiteral("Коррекция по W"), false, 85},
            {QStringLiteral("Pср"), true},
            {QStringLiteral("E, Гпа"), false},
            {QStringLiteral("Примечание"), false},
        },
        kMainColumnCount);
    return columns;
}

const std::vector<ColumnSpec>& IndividualColumns() {
    static const std::vector<ColumnSpec> columns = withUnnamedHidden(
        {
            {QStringLiteral("№"), true, 30},
            {QStringLiteral("Дата"), true},
            {QStringLiteral("Время"), true},
            {QStringLiteral("Зав-сть"), true, 50},
            {QStringLiteral("Вид прозвуч."), true},
            {QStringLiteral("Тип изделия"), true},
            {QStringLiteral("Материал"), true},
            {QStringLiteral("Кс"), true, 40},
            {QStringLiteral("V, м/с"), true, 60},
            {QStringLiteral("T, мкc"), true},
            {QStringLiteral("L, мм"), true},
            {QStringLiteral("T0, мкc"), true},
            {QStringLiteral("T1, мкc"), true},
            {QStringLiteral("h, мм"), true},
            {QStringLiteral("R, МПа"), true},
            {QStringLiteral("А, дБ"), true},
            {QStringLiteral("Коррекция по W"), true, 85},
            {QStringLiteral("W, %"), true},
            {QStringLiteral("E, Гпа"), true},
            {QStringLiteral("Примечание"), false},
        },
        kIndividualColumnCount);
    return columns;
}

std::vector<bool> InitialVisibility(const std::vector<ColumnSpec>& columns) {
    std::vector<bool> shown;
    shown.reserve(columns.size());
    for (const ColumnSpec& c : columns)
        shown.push_back(c.shownAtStart);
    return shown;
}

// Each flag is optional: an absent one leaves the incoming visibility as it was, and a present one
// overrides it. The single hardening flag drives both hardening columns. The vector must be as
// long as the main column list, since it is indexed by Column values.
std::vector<bool> ApplyVisibility(std::vector<bool> shown, const DecodedArchive& archive) {
    if (archive.showHardening) {
        shown[Column::HardeningType] = *archive.showHardening;
        shown[Column::HardeningConditions] = *archive.showHardening;
    }
    if (archive.showConcreteClass)
        shown[Column::ConcreteClass] = *archive.showConcreteClass;
    return shown;
}

} // namespace diskview

#include "diskview/core/valuetexts.h"

namespace diskview {

QStringList MainTableLines(const DecodedArchive& archive) {
    const std::vector<bool> shown = ApplyVisibility(InitialVisibility(MainColumns()), archive);
    return TableLines(MainColumns(), shown, static_cast<int>(archive.rows.size()),
                      [&](int r, int c) {
                          // Only shown columns reach this call, so each row needs texts up to the
                          // highest shown column index.
                          const QString& text = archive.rows[r][c];
                          return c == Column::Direction ? DirectionArrow(text) : text;
                      });
}

platform::files::WriteResult WriteLines(const QString& path, const QStringList& lines) {
    return platform::files::writeStreamed(path, [&lines](platform::files::FileSink& sink) {
        for (const QString& line : lines) {
            // Each line is followed by one newline, so the file ends with one. The loop stops at
            // the first write the sink refuses.
            if (!sink.write(line.toUtf8()) || !sink.write("\n", 1))
                break;
        }
        return QString();
    });
}

} // namespace diskview
