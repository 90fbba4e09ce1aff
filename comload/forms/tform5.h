#pragma once
// The diagram of one measurement, "График": the single values of a table row as bars with their
// values (red for an impact the instrument marked, blue otherwise), the row's strength R as a mean
// line across them and the row's date and time above; the legend names each colour shown and the
// mean. "Печать" opens the chart's print preview, "Export to
// bmp" saves the chart as a bitmap.

#include "platform/chart/chart.h"
#include "platform/dbf/table.h"

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;

namespace comload {

// One bar of the diagram. A stored single value carries a flag in bit 15 of its tenfold value:
// the low 15 bits are the value in tenths, a set bit 15 marks the impact drawn red.
struct DiagramBar {
    double height = 0;
    bool flagged = false;
};
DiagramBar diagramBar(double storedValue);

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

    // The row the window shows from its next show on; no table shows an empty diagram.
    void setRow(const platform::dbf::Table* table, std::int64_t row);

    // Fills the text line and the chart from the row; run on every show.
    void FormShow();

    void BitBtn1Click(); // "Печать"
    void Button1Click(); // "Export to bmp"

    QLabel* Label1 = nullptr; // the row's date and time
    platform::chart::Chart* Chart1 = nullptr;
    platform::chart::BarSeries* Series1 = nullptr;  // the single values
    platform::chart::LineSeries* Series2 = nullptr; // the mean
    QPushButton* BitBtn1 = nullptr;                 // "Печать"
    QPushButton* Button1 = nullptr;                 // "Export to bmp"

protected:
    void showEvent(QShowEvent* event) override;

private:
    const platform::dbf::Table* table_ = nullptr;
    std::int64_t row_ = -1;
};

} // namespace comload
