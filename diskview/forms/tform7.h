#pragma once
// The A and P values of the single entries of a measurement without characteristic: a grid of
// two columns under a fixed title row.

#include <QDialog>

class QTableWidget;

namespace diskview {

class TForm7 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kColumns = 2;
    static constexpr int kRows = 16; // the title row and one row per entry

    explicit TForm7(QWidget* parent = nullptr);
    ~TForm7() override;

    // Cells[column][row] of the grid; row 0 is the title row.
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);

    QTableWidget* StringGrid1 = nullptr;
};

extern TForm7* Form7; // the one A,P window, while it exists

} // namespace diskview
