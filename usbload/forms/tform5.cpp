/*
 * Shows the diagram of one measurement record as a dialog with a chart and a menu of "Печать" and
 * "Экспорт". The constructor sets up the chart once: a bar series for the impacts, coloured by
 * whether each is marked, and a line series for the record's mean. FillDiagram refills both series
 * and the chart title, so one window can be reused for row after row, and ShowModal then centres
 * it on its owner and runs it. The menu prints the chart in landscape or saves it as a picture
 * file.
 */
#include "usbload/forms/tform5.h"

#include "platform/text/numbertext.h"
#include "platform/ui/dialogs.h"

#include <QMenuBar>
#include <QPrinter>
#include <QVBoxLayout>

namespace usbload {

// Pairs of description and pattern, separated by bars; the default extension applies when the name
// typed has none.
const QString kSavePictureFilter = QStringLiteral(
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Portable Network Graphics "
    "(*.png)|*.png|Bitmaps (*.bmp)|*.bmp");
const QString kSavePictureDefaultExtension = QStringLiteral("JPG");

namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 500;
constexpr int kMeanLineWidth = 2;
constexpr double kPrintMarginPercent = 4;
const QColor kOrdinaryImpact = Qt::red;
const QColor kMarkedImpact = Qt::blue;
const QColor kMeanLine = Qt::black;

} // namespace

// Positions count every impact word from 1, but absent words are skipped without renumbering: with
// words 0 and 2 present the bars stand at 1 and 3, leaving a gap at 2.
std::vector<DiagramImpact> DiagramImpacts(const MeasurementRecord& record) {
    std::vector<DiagramImpact> impacts;
    const auto words = record.Impacts();
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].present())
            impacts.push_back({static_cast<int>(i + 1), words[i].value(), words[i].marked()});
    }
    return impacts;
}

QString MeanTitle(const MeasurementRecord& record) {
    // Strength is held in tenths, so a Strength of 253 is shown as 25.3 in the legend entry of the
    // mean line.
    return QStringLiteral("Среднее (") +
           platform::text::formatFixed(record.Strength() / 10.0, 15, 1) + QLatin1Char(')');
}

QString DiagramTitle(int measurement, const QString& dateText) {
    return QStringLiteral("Промежуточные значения  Измерение №") + QString::number(measurement) +
           QStringLiteral(" Дата ") + dateText;
}

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    // Only the system menu among the title bar's icons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Диаграмма промежуточных значений"));
    resize(kClientWidth, kClientHeight);

    MainMenu1 = new QMenuBar(this);
    N1 = MainMenu1->addAction(QStringLiteral("Печать"), this, &TForm5::N1Click);
    N2 = MainMenu1->addAction(QStringLiteral("Экспорт"), this, &TForm5::N2Click);

    Chart1 = new platform::chart::Chart(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(Chart1);

    platform::chart::ChartModel& chart = Chart1->model();
    chart.background = Qt::white;
    // Stays hidden until FillDiagram gives the title its text.
    chart.title.visible = false;
    chart.legend.visible = true;
    chart.legend.position = platform::chart::Edge::Bottom;
    // One series draws the bars of both colours: the legend names each colour.
    using platform::chart::LegendItem;
    chart.legend.items = {LegendItem{kOrdinaryImpactTitle.toString(), kOrdinaryImpact},
                          LegendItem{kMarkedImpactTitle.toString(), kMarkedImpact}};
    chart.bottomAxis.title = QStringLiteral("№ Удара");
    chart.bottomAxis.labelsVisible = true;
    chart.bottomAxis.increment = 1;
    chart.leftAxis.title = QStringLiteral("R, МПа");
    chart.topAxis.visible = false;

    Series1 = &chart.addBarSeries();
    // Bars stand on zero, so that a low impact among high ones is seen for what it is.
    Series1->hasOrigin = true;
    Series1->origin = 0;
    // Each bar carries a label with its value.
    Series1->marks.visible = true;
    Series1->shownInLegend = false;

    Series2 = &chart.addLineSeries();
    Series2->colour = kMeanLine;
    Series2->width = kMeanLineWidth;
    // Only this series takes its title from a series; the bar colours are named by the two legend
    // items set above.
    Series2->shownInLegend = true;
}

TForm5::~TForm5() = default;

void TForm5::FillDiagram(const MeasurementRecord& record, int measurement,
                         const QString& dateText) {
    // Hidden while the old points are cleared and the new ones added, then shown again once the
    // chart is complete.
    Chart1->hide();
    Series1->clear();
    Series2->clear();
    platform::chart::ChartModel& chart = Chart1->model();
    chart.title.text.clear();

    const double strength = record.Strength() / 10.0;
    for (const DiagramImpact& impact : DiagramImpacts(record)) {
        // The mean line gets one point at each impact position, all at the same height, so it
        // spans exactly the bars drawn; a record without impacts leaves both series empty.
        Series2->addXY(impact.position, strength);
        Series1->addXY(impact.position, impact.value,
                       impact.marked ? kMarkedImpact : kOrdinaryImpact);
    }
    Series2->title = MeanTitle(record);
    chart.title.text = DiagramTitle(measurement, dateText);
    chart.title.visible = true;
    Chart1->show();
    Chart1->update();
}

// Centres the dialog on the owner's frame: with that frame's centre at (500, 400) and the dialog
// 800 by 500, it moves to (100, 150); without a parent it stays where it is.
int TForm5::ShowModal() {
    if (const QWidget* owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    return exec();
}

// "Печать"
void TForm5::N1Click() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(windowTitle());
    // Nothing happens when the printer setup is cancelled; an error box appears only when printing
    // was asked for and failed.
    if (platform::ui::dialogs().printerSetup(this, printer) &&
        !Chart1->print(printer, platform::chart::PrintOptions{kPrintMarginPercent, false}))
        platform::ui::fail(this, QStringLiteral("Не удалось напечатать диаграмму."));
}

// "Экспорт"
void TForm5::N2Click() {
    const platform::ui::FileRequest SavePictureDialog1{
        {}, kSavePictureFilter, 1, kSavePictureDefaultExtension, {}};
    const std::optional<QString> path = platform::ui::saveFileName(this, SavePictureDialog1);
    if (!path)
        return;
    // The picture in the format its extension names; other names get a bitmap.
    QString error;
    // The error text filled in by savePicture is what the box shows.
    if (!Chart1->savePicture(*path, &error))
        platform::ui::fail(this, error);
}

} // namespace usbload
