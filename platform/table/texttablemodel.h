#pragma once
// A read-only table of texts under a row of titles, as the programs' result grids show it. A
// program fills it with decoded rows; a subclass may show a stored text differently (an arrow
// for a stored symbol character) through shownText(). The view paints only what is visible, so
// a table of thousands of rows fills and scrolls at once.

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace platform::table {

class TextTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TextTableModel(QObject* parent = nullptr);
    TextTableModel(QStringList titles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QStringList titles() const { return titles_; }
    // The stored text of a cell; empty outside the table.
    QString text(int row, int column) const;
    // The text as the grid shows it, the stored one unless a subclass says otherwise.
    virtual QString shownText(int row, int column) const { return text(row, column); }

    // Alignment of every cell and title; none set gives the view's default.
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }

    // New titles and rows in place of everything shown. Every row gets as many texts as there are
    // titles (missing ones empty, extra ones dropped).
    void setTable(QStringList titles, std::vector<QStringList> rows);
    void setRows(std::vector<QStringList> rows);
    // Removes the given rows, whatever their order and repeats; the others keep their texts.
    void removeRowsAt(std::vector<int> rows);
    // Empties every text; the titles and the number of rows stay.
    void clearTexts();

private:
    QStringList titles_;
    std::vector<QStringList> rows_;
    Qt::Alignment alignment_;
};

} // namespace platform::table
