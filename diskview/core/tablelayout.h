#pragma once
// Columns of the two result tables (captions, visibility at start, widths) and the lines that
// "Сохранить как..." writes.

#include "diskview/core/archivedecoder.h"
#include "platform/files/safewrite.h"

#include <QStringList>
#include <vector>

namespace diskview {

struct ColumnSpec {
    QString caption;
    bool shownAtStart = false;
    int width = 0; // 0: the table's default width; "Выровнить ячейки" gives at least this
    int minimumWidth = 0; // 0: none
};

// 87 columns of the main table and 35 of the individual table.
const std::vector<ColumnSpec>& MainColumns();
const std::vector<ColumnSpec>& IndividualColumns();

// Which columns of the main table a decoded archive shows, starting from what was shown before.
std::vector<bool> ApplyVisibility(std::vector<bool> shown, const DecodedArchive& archive);
std::vector<bool> InitialVisibility(const std::vector<ColumnSpec>& columns);

// Save-as lines: the captions of the shown columns, then one line per row with the texts of its
// shown columns, separated by a tab. `shownText` gives a cell as the table shows it.
template <typename ShownText>
QStringList TableLines(const std::vector<ColumnSpec>& columns, const std::vector<bool>& shown,
                       int rowCount, ShownText shownText) {
    QStringList lines;
    lines.reserve(rowCount + 1);
    QStringList fields;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (shown[c])
            fields.append(columns[c].caption);
    }
    lines.append(fields.join(QLatin1Char('\t')));
    for (int r = 0; r < rowCount; ++r) {
        fields.clear();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (shown[c])
                fields.append(shownText(r, static_cast<int>(c)));
        }
        lines.append(fields.join(QLatin1Char('\t')));
    }
    return lines;
}

} // namespace diskview

namespace diskview {

// The save-as lines of the main table right after decoding, as the window shows it.
QStringList MainTableLines(const DecodedArchive& archive);

// Writes the lines as UTF-8 text, whole or not at all.
platform::files::WriteResult WriteLines(const QString& path, const QStringList& lines);

} // namespace diskview
