#pragma once
// The texts of the main table StringGrid1 as a model: a header row of titles and one row of texts
// per record. The table holds texts, not records: deleting a row moves the rows below it up with
// their texts ("№" included, so the numbers keep the gaps), and a download that starts shows the
// rows blank until it has completed or ended without a new archive. A major-1 archive shows the
// first 7 columns, a major-2 one all 13.

#include "platform/table/texttablemodel.h"
#include "usbload/core/archive.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace usbload {

// The number of columns of a table of `protocolMajor`; 0 for majors whose records are not kept.
int TableColumnCount(std::uint8_t protocolMajor);

// The titles of the first `columnCount` columns (at most 13).
QStringList ColumnTitles(int columnCount);

// The texts of the row of record `index` (from 0): 7 texts for major 1, 13 for major 2, none when
// the archive holds no such record. "№" is the instrument's cell number of the record.
QStringList RecordRowTexts(const Archive& archive, std::size_t index);

// Status panel 1 for record `index`: "Промежуточные значения: " and every impact that is not 0,
// the mark removed, with one decimal and "; " after each. Only the leading text when the archive
// holds no such record (a major other than 1 and 2).
QString ImpactListText(const Archive& archive, std::size_t index);

// A title as the grid shows it: in two lines where it has two words or more, so that the thirteen
// columns fit a screen 1024 pixels wide ("Прочность,\nМПа"); "Направление" as "Направ-\nление".
QString GridTitle(const QString& title);

class ResultsTable : public platform::table::TextTableModel {
    Q_OBJECT
public:
    explicit ResultsTable(QObject* parent = nullptr);

    // The table counted as the grid counts it: row 0 holds the titles, row r (from 1) the texts
    // of record r - 1 as shown. Empty outside the table. (The model's own rows are the data rows.)
    int gridRowCount() const { return rowCount() + 1; }
    QString text(int gridRow, int column) const;
    QString shownText(int row, int column) const override;
    // The titles in two lines (GridTitle); text(0, c) keeps them as the report prints them.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The titles and rows of `archive` in place of everything shown; an archive of a major other
    // than 1 and 2 leaves the table as it is. False in that case.
    bool fill(const Archive& archive);
    // Shows every data row empty (true) or with its texts again (false); the titles and the
    // number of rows stay. A fill shows the texts.
    void setBlank(bool blank);
    // Removes data row `row` (from 0); the rows below move up with their texts.
    void removeDataRow(int row) { removeRowsAt({row}); }

private:
    bool blank_ = false;
};

} // namespace usbload
