/*
 * Shows one measurement row as a bar diagram. setRow only records the table and row; each show
 * centres the window and runs FormShow. FormShow rebuilds everything from that row: the date and
 * time label, one bar per stored single value, a mean line at R across the same positions, and
 * legend entries only for the bar colours actually drawn. diagramBar turns each stored number into
 * a bar height and a flag. The two buttons print or save whatever the chart holds at that moment.
 */
#include "comload/forms/tform5.h"

#include "comload/core/measurementtable.h"
#include "platform/app/application.h"
#include "platform/text/numbertext.h"
#include "platform/ui/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace comload {

namespace {

constexpr QSize kWindowSize(570, 357);
constexpr int kTextLineX = 224;
constexpr int kMeanLineWidth = 3;
constexpr double kPrintMarginPercent = 4;
constexpr std::int64_t kFlagBit = 15;
constexpr std::int64_t kValueBits = 0x7FFF;
const QColor kPlainBar = Qt::blue;
const QColor kFlaggedBar = Qt::red;
const QColor kMeanLine = Qt::black;
// The legend says what the bars' colours mean, for each colour the diagram shows.
const QString kPlainBarTitle = QStringLiteral("Удар");
const QString kFlaggedBarTitle = QStringLiteral("Удар, отмеченный прибором");

// Arial where it is installed, else its metric twin.
QFont arial(int points) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSize(points);
    return font;
}

// A numeric field's value; a blank field counts as 0.
double numberOr0(const platform::dbf::Table& table, std::int64_t row, int field) {
    return table.number(row, field).value_or(0);
}

} // namespace

// Worked examples: 24.5 becomes tenfold 245, giving height 24.5 and no flag. 3280.1 becomes 32801;
// its low 15 bits give 33, so the height is 3.3, and 32801 >> 15 is 1, so the bar is flagged. The
// flag is set only when w is between 32768 and 65535.
DiagramBar diagramBar(double storedValue) {
    // Tenfold values beyond any stored field are no values; they draw as 0.
    const double tenfold = std::isfinite(storedValue) ? std::round(storedValue * 10) : 0;
    // The 1e15 bound keeps the cast inside the int64 range. NaN, infinities and huge values all
    // become 0.
    const std::int64_t w = std::abs(tenfold) < 1e15 ? static_cast<std::int64_t>(tenfold) : 0;
    return {static_cast<double>(w & kValueBits) / 10, (w >> kFlagBit) == 1};
}

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("График"));
    resize(kWindowSize);

    Label1 = new QLabel(this);
    Chart1 = new platform::chart::Chart(this);
    BitBtn1 = new QPushButton(QStringLiteral("Печать"), this);
    Button1 = new QPushButton(QStringLiteral("Export to bmp"), this);
    // Without this, Enter in the dialog would press a button and start printing or exporting.
    for (QPushButton* button : {BitBtn1, Button1})
        button->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm5::BitBtn1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);

    auto* textLine = new QHBoxLayout;
    // Shifts the date and time line to the right, past the left part of the chart.
    textLine->addSpacing(kTextLineX);
    textLine->addWidget(Label1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addLayout(textLine);
    layout->addWidget(Chart1, 1);
    layout->addLayout(buttons);

    Chart1->zoomByDragging = true;
    platform::chart::ChartModel& chart = Chart1->model();
    chart.background = Qt::white;
    chart.title.visible = false;
    chart.leftAxis.title = QStringLiteral("R, MPa");
    for (platform::chart::Axis* axis : {&chart.leftAxis, &chart.bottomAxis}) {
        axis->labelFont = arial(16);
        axis->labelColour = Qt::black;
    }
    chart.bottomAxis.increment = 1;
    chart.legend.visible = true;
    chart.legend.position = platform::chart::Edge::Bottom;
    chart.legend.reversed = true;
    chart.legend.font = arial(16);

    Series1 = &chart.addBarSeries();
    Series1->marks.visible = true;
    Series1->shownInLegend = false;
    // The mean line is a separate series. Only that series is listed in the legend, while the bar
    // colours get their own legend items in FormShow.
    Series1->hasOrigin = true; // bars stand on 0, so that their lengths compare
    Series1->origin = 0;

    Series2 = &chart.addLineSeries();
    Series2->colour = kMeanLine;
    Series2->width = kMeanLineWidth;
    Series2->marks.visible = false;
    Series2->shownInLegend = true;
    Series2->title = QStringLiteral("Среднее");
}

TForm5::~TForm5() = default;

void TForm5::setRow(const platform::dbf::Table* table, std::int64_t row) {
    table_ = table;
    row_ = row;
}

void TForm5::showEvent(QShowEvent* event) {
    platform::app::CentreOnScreen(*this);
    FormShow();
    QDialog::showEvent(event);
}

void TForm5::FormShow() {
    Chart1->hide();
    // Without the unzoom, a zoom dragged on the previous row would carry over to this one.
    Chart1->unzoom(); // a new row is shown whole
    Series1->clear();
    Series2->clear();
    Label1->clear();
    bool plain = false, flagged = false;
    double mean = 0;
    // A missing or closed table, or a row outside 0..rowCount-1, leaves the chart empty. The mean
    // stays 0, so the legend shows "Av (0)".
    if (table_ && table_->isOpen() && row_ >= 0 && row_ < table_->rowCount()) {
        Label1->setText(table_->text(row_, column::DATE) + QLatin1Char(' ') +
                        table_->text(row_, column::TIME));
        // COUNT says how many of M1..M15 hold values; a damaged count reads no further than M15.
        const double count = numberOr0(*table_, row_, column::COUNT);
        // The count is clamped, then truncated: a COUNT of 20 draws 15 bars, 7.6 draws 7, and a
        // negative or blank count draws none.
        const int n = static_cast<int>(std::clamp(count, 0.0, double(kImpactFields)));
        mean = numberOr0(*table_, row_, column::R);
        for (int k = 1; k <= n; ++k) {
            const DiagramBar bar = diagramBar(numberOr0(*table_, row_, column::M1 + k - 1));
            Series1->addXY(k, bar.height, bar.flagged ? kFlaggedBar : kPlainBar);
            // One mean point per bar position, so the line spans exactly the bars' x range, 1..n.
            Series2->addXY(k, mean);
            (bar.flagged ? flagged : plain) = true;
        }
    }
    std::vector<platform::chart::LegendItem>& colours = Chart1->model().legend.items;
    // The legend is rebuilt on each show, so a colour from the previous row never lingers.
    colours.clear();
    if (plain)
        colours.push_back({kPlainBarTitle, kPlainBar});
    if (flagged)
        colours.push_back({kFlaggedBarTitle, kFlaggedBar});
    // The mean series is titled with its value, for example "Av (16.3)".
    Series2->title =
        QStringLiteral("Av (") + platform::text::formatGeneral(mean) + QLatin1Char(')');
    Chart1->show();
    Chart1->update();
}

// "Печать"
void TForm5::BitBtn1Click() {
    // A failed print preview is reported; a cancelled one is not checked here.
    if (!Chart1->printPreview(this, platform::chart::PrintOptions{kPrintMarginPercent, false}))
        platform::ui::fail(this, QStringLiteral("Не удалось напечатать диаграмму."));
}

// "Export to bmp"
void TForm5::Button1Click() {
    const platform::ui::FileRequest SaveDialog1{
        {}, QStringLiteral("*.bmp|*.bmp"), 1, QStringLiteral("bmp"), {}};
    const std::optional<QString> path = platform::ui::saveFileName(this, SaveDialog1);
    // Cancelling the save dialog, or an empty name, ends the export without any message.
    if (!path || path->isEmpty())
        return;
    QString error;
    // The reason the chart gives for a failed save is shown under the path.
    if (!Chart1->savePicture(*path, "BMP", &error))
        platform::ui::fail(
            this,
            QStringLiteral("Не удалось сохранить диаграмму в файл %1.\n%2").arg(*path, error));
}

} // namespace comload
