#pragma once
// The diagram of the single strength values of one measurement: a bar per value standing on 0
// (blue, black for a marked one), the mean as a red line across them, and a legend that says
// what the colours mean.

#include "platform/chart/chart.h"

#include <QDialog>

namespace diskview {

class TForm1;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(TForm1& form1);
    ~TForm3() override;

    // Fills the chart from DiagramSource, SelectedRow and ImpactCount; run on every show.
    void FormShow();

    platform::chart::Chart* Chart1 = nullptr;
    platform::chart::BarSeries* Series1 = nullptr;  // the single values
    platform::chart::LineSeries* Series2 = nullptr; // the mean, on the top axis

protected:
    void showEvent(QShowEvent* event) override;

private:
    TForm1& form1_;
};

extern TForm3* Form3; // the one diagram window, while it exists

} // namespace diskview
