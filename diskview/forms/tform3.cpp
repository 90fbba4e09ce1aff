#include "diskview/forms/tform3.h"

#include "diskview/forms/programstate.h"
#include "diskview/forms/tform1.h"
#include "platform/text/numbertext.h"
#include "platform/ui/dialogs.h"

#include <QVBoxLayout>

namespace diskview {

TForm3* Form3 = nullptr;

namespace {

constexpr int kClientWidth = 824;
constexpr int kClientHeight = 505;
constexpr int kMeanLineWidth = 5;
constexpr int kMeanMarksEvery = 10;
const QColor kPlainBar = Qt::blue;
const QColor kMarkedBar = Qt::black;
const QColor kMeanLine = Qt::red;

// A cell text back as a number. The tables write numbers with the locale's decimal separator
// (platform::text), so they are read back with that separator, whichever it is. A text that is
// no number shows the message and keeps the previous number.
double readNumber(QWidget* parent, const QString& text, double previous) {
    if (const auto value = platform::text::parseLocaleNumber(text))
        return *value;
    platform::ui::showMessage(parent, QStringLiteral("Ошибка преобразования! "));
    return previous;
}

} // namespace

TForm3::TForm3(TForm1& form1) : QDialog(&form1), form1_(form1) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(kClientWidth, kClientHeight);

    Chart1 = new platform::chart::Chart(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Chart1);

    platform::chart::ChartModel& chart = Chart1->model();
    chart.background = Qt::white;
    chart.title.visible = false;
    chart.bottomAxis.increment = 1;
    chart.bottomAxis.labelsVisible = false;
    // The bars stand on 0 against the value scale beside them, so that their heights compare
    // as the values do.
    chart.leftAxis.visible = true;
    chart.leftAxis.labelsVisible = true;
    chart.leftAxis.gridVisible = false;
    chart.topAxis.visible = false;
    // What the colours mean: one series draws the bars in two colours.
    chart.legend.visible = true;
    chart.legend.position = platform::chart::Edge::Bottom;
    chart.legend.items = {{QStringLiteral("Единичные значения R, МПа"), kPlainBar},
                          {QStringLiteral("Отмеченные значения"), kMarkedBar}};

    Series1 = &chart.addBarSeries();
    Series1->marks.visible = true;
    Series1->marks.framed = false;
    Series1->hasOrigin = true;
    Series1->origin = 0;
    Series1->shownInLegend = false;

    Series2 = &chart.addLineSeries();
    Series2->colour = kMeanLine;
    Series2->width = kMeanLineWidth;
    Series2->onTopAxis = true;
    Series2->marks.visible = true;
    Series2->marks.every = kMeanMarksEvery;

    Form3 = this;
}

TForm3::~TForm3() {
    if (Form3 == this)
        Form3 = nullptr;
}

void TForm3::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TForm3::FormShow() {
    Chart1->hide();
    Series1->clear();
    Series2->clear();

    const bool main = DiagramSource == kDiagramSourceMain;
    if (!main && DiagramSource != kDiagramSourceIndividual)
        return;
    const ResultTableModel& table = main ? form1_.mainTable() : form1_.individualTable();
    if (SelectedRow < 0 || SelectedRow >= table.rowCount() || ImpactCount <= 0)
        return;

    double value = 0;
    double mean = 0;
    for (int k = 0; k < ImpactCount; ++k) {
        value = readNumber(this, table.text(SelectedRow, Column::EntryStrength(k)), value);
        double shown = value;
        if (main && table.text(SelectedRow, Column::EntryMark(k)).toInt() != 0)
            shown = -shown;
        if (shown >= 0)
            Series1->add(shown, kPlainBar);
        else
            Series1->add(-shown, kMarkedBar);
        mean = readNumber(this, table.text(SelectedRow, Column::MeanStrength), mean);
        Series2->add(mean);
    }
    Series2->title =
        QStringLiteral("Среднее Rср = %1 МПа").arg(table.text(SelectedRow, Column::MeanStrength));
    setWindowTitle(QStringLiteral("Диаграмма единичных значений R, измерение № ") +
                   table.text(SelectedRow, Column::Number));
    Chart1->show();
    Chart1->update();
}

} // namespace diskview
