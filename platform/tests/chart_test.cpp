/*
 * Tests of the chart widget: its model's series and legend, the layout's axis ranges, its
 * tolerance of non-finite and extreme values, zooming by dragging, saving pictures and printing.
 * Most tests build a PointsAndMean chart and read results either from ChartPainter::layout for the
 * widget's size or from the pixels of chart.picture(), which depend on the same layout. The print
 * tests read the PDFs back with poppler's pdftotext, and the preview test goes through
 * ScriptedDialogs.
 */
#include "platform/chart/chart.h"
#include "platform/chart/chartpainter.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace platform::chart;

namespace {

// A 600×400 chart with blue bars labelled with their values but left out of the legend, and a line
// series with one point at the average per bar.
struct PointsAndMean {
    Chart chart;
    // The references are bound after chart because chart is declared first; moving the members
    // would bind them to a model not yet built.
    BarSeries& bars = chart.model().addBarSeries();
    LineSeries& mean = chart.model().addLineSeries();

    explicit PointsAndMean(std::initializer_list<double> values, double average = 31) {
        chart.resize(600, 400);
        bars.marks.visible = true;
        bars.shownInLegend = false;
        mean.title = QStringLiteral("Среднее (31)");
        for (double v : values) {
            bars.add(v, Qt::blue);
            mean.add(average);
        }
    }
};

} // namespace

// add without an x uses the next index, so the second bar sits at x = 1; add without a colour
// takes the series colour, green here.
TEST(ChartModel, KeepsBarsWithTheirColoursAndLinePoints) {
    ChartModel model;
    BarSeries& bars = model.addBarSeries();
    bars.colour = Qt::green;
    bars.add(25.5, Qt::blue);
    bars.add(30.0, Qt::black);
    bars.add(12.0); // the series' own colour
    bars.addXY(7, 3.5, Qt::red);
    LineSeries& line = model.addLineSeries();
    line.add(4.0);
    line.addXY(9, 5.0);

    ASSERT_EQ(bars.bars.size(), 4u);
    EXPECT_EQ(bars.bars[1].x, 1);
    EXPECT_EQ(bars.bars[1].value, 30.0);
    EXPECT_EQ(bars.bars[1].colour, QColor(Qt::black));
    EXPECT_EQ(bars.bars[2].colour, QColor(Qt::green));
    EXPECT_EQ(bars.bars[3].x, 7);
    ASSERT_EQ(line.points.size(), 2u);
    EXPECT_EQ(line.points[0].x, 0);
    EXPECT_EQ(line.points[1].x, 9);

    // Clearing empties the series but keeps both, so the references above stay valid and their
    // counts drop to 0.
    model.clearSeries();
    EXPECT_EQ(model.series().size(), 2u);
    EXPECT_EQ(bars.count() + line.count(), 0u);
}

// The hidden series gives no entry; the others are listed in the order they were added, and
// reversed turns that order round.
TEST(ChartModel, LegendListsTheShownSeriesInOrderOrReversed) {
    ChartModel model;
    BarSeries& hidden = model.addBarSeries();
    hidden.shownInLegend = false;
    LineSeries& first = model.addLineSeries();
    first.title = QStringLiteral("Среднее");
    BarSeries& second = model.addBarSeries();
    second.title = QStringLiteral("Удары");

    EXPECT_EQ(model.legendEntries(), (std::vector<const Series*>{&first, &second}));
    model.legend.reversed = true;
    EXPECT_EQ(model.legendEntries(), (std::vector<const Series*>{&second, &first}));
}

// Items of the legend's own (bar colours of one series) come first, then the series' entries,
// and are painted with their colours even where no series has them.
TEST(ChartModel, LegendItemsWithoutASeriesComeFirstAndArePainted) {
    PointsAndMean c({30, 28, 33});
    ChartModel& m = c.chart.model();
    m.legend.position = Edge::Bottom;
    const QColor green(0, 170, 0);
    const LegendItem marked{QStringLiteral("Отмеченные"), green};
    m.legend.items = {marked};
    // The legend's own item comes before the entry of the one series shown in the legend, the mean
    // line, which gets a line swatch.
    EXPECT_EQ(m.legendItems(), (std::vector<LegendItem>{marked,
                                                        {QStringLiteral("Среднее (31)"), Qt::black,
                                                         LegendItem::Swatch::Line, 1}}));

    // Counts pixels of exactly the item's green inside the legend rectangle that the layout gives
    // for the widget's size.
    const auto greenIn = [&](const QImage& picture) {
        const QRect legend = ChartPainter(m).layout(QSizeF(c.chart.size())).legend.toAlignedRect();
        int count = 0;
        for (int y = legend.top(); y <= legend.bottom(); ++y) {
            for (int x = legend.left(); x <= legend.right(); ++x)
                count += picture.pixelColor(x, y) == green;
        }
        return count;
    };
    // More than 20 such pixels means a swatch was painted, not a stray antialiased pixel.
    EXPECT_GT(greenIn(c.chart.picture()), 20);

    // Only items, no series listed: the legend is still there.
    c.mean.shownInLegend = false;
    // The legend's own items alone keep its rectangle; without them and without listed series it
    // is empty.
    EXPECT_FALSE(ChartPainter(m).layout(QSizeF(c.chart.size())).legend.isEmpty());
    EXPECT_GT(greenIn(c.chart.picture()), 20);
    m.legend.items.clear();
    EXPECT_TRUE(ChartPainter(m).layout(QSizeF(c.chart.size())).legend.isEmpty());
}

TEST(ChartLayout, BarsWithoutOriginKeepTheLowestBarVisibleAndRoomForMarks) {
    PointsAndMean c({30, 28, 33.1, 45.2});
    const ChartLayout l = ChartPainter(c.chart.model()).layout(QSizeF(c.chart.size()));
    // Without an origin the range only wraps the values, with room above the highest bar for its
    // label.
    EXPECT_LT(l.values.min, 28);
    EXPECT_GT(l.values.max, 45.2);
    // Bars from x = 0 to 3, half a bar's room on each side, every bar labelled at increment 1.
    c.chart.model().bottomAxis.increment = 1;
    const ChartLayout labelled = ChartPainter(c.chart.model()).layout(QSizeF(c.chart.size()));
    // Four bars at x = 0 to 3 plus half a bar each side give −0.5 to 3.5, and increment 1 puts a
    // label under each bar.
    EXPECT_DOUBLE_EQ(labelled.bottom.min, -0.5);
    EXPECT_DOUBLE_EQ(labelled.bottom.max, 3.5);
    EXPECT_EQ(labelled.bottom.ticks(), (std::vector<double>{0, 1, 2, 3}));

    c.bars.hasOrigin = true;
    // With an origin the value axis reaches down to zero.
    EXPECT_LE(ChartPainter(c.chart.model()).layout(QSizeF(c.chart.size())).values.min, 0);
}

TEST(ChartLayout, LineOnTheTopAxisSpansItsOwnRange) {
    PointsAndMean c({10, 20, 30});
    c.mean.onTopAxis = true;
    const ChartLayout l = ChartPainter(c.chart.model()).layout(QSizeF(c.chart.size()));
    // The top axis spans the line's own x values 0 to 2 with no half-bar margin, while the bottom
    // axis keeps the bars' −0.5.
    EXPECT_DOUBLE_EQ(l.top.min, 0);
    EXPECT_DOUBLE_EQ(l.top.max, 2);
    EXPECT_DOUBLE_EQ(l.bottom.min, -0.5);
}

namespace {

// Pixels where red clearly dominates (antialiased edges included).
int reddishPixels(const QImage& picture) {
    // Counts pixels whose red exceeds both green and blue by more than 60, which antialiased edges
    // of a red bar still pass.
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            count += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
        }
    }
    return count;
}

} // namespace

// Each case adds its values to both a bar and a line series; soundBarSeen says whether the red bar
// must still show.
TEST(ChartLayout, OutlandishValuesNeitherHangNorSpoilTheSoundOnes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Beside the outlandish blue bars and line points, one sound red bar of height 1 far to the
    // right (increment 1 would ask for 1e12 labels); it is drawn unless a value dwarfs it.
    const struct {
        std::vector<double> values;
        bool soundBarSeen;
    } cases[] = {{{}, true},
                 {{0}, true},
                 {{nan, 5}, true},
                 {{inf, -inf, 3}, true},
                 {{1e308, -1e308}, false},
                 {{1e-300, 2e-300}, true},
                 {{-5, -7}, true}};
    for (const auto& [values, soundBarSeen] : cases) {
        Chart chart;
        chart.resize(300, 200);
        chart.model().bottomAxis.increment = 1;
        BarSeries& bars = chart.model().addBarSeries();
        bars.marks.visible = true;
        LineSeries& line = chart.model().addLineSeries();
        line.marks.visible = true;
        for (double v : values) {
            bars.add(v, Qt::blue);
            line.add(v);
        }
        // The red bar at x = 1e12 makes the bottom axis span about 1e12 units, so increment 1
        // would ask for that many labels.
        bars.addXY(1e12, 1, Qt::red);
        const ChartLayout l = ChartPainter(chart.model()).layout(QSizeF(chart.size()));
        // At most 201 ticks per axis shows that the label count is bounded however wide the range.
        EXPECT_LE(l.bottom.ticks().size(), 201u);
        EXPECT_LE(l.values.ticks().size(), 201u);
        // The case is identified by its value count; the ±1e308 case is the one where the red bar
        // is too small to show.
        EXPECT_EQ(reddishPixels(chart.picture()) > 0, soundBarSeen) << values.size();
    }
}

namespace {
// A left-button drag on the widget, as the mouse gives it.
void drag(QWidget& widget, QPoint from, QPoint to) {
    // Sends press, a move to the midpoint, a move to the end and a release with no button held, as
    // a real mouse drag does.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}
} // namespace

TEST(ChartZoom, DraggingZoomsIntoTheBandAndBackWhenAllowed) {
    PointsAndMean c({10, 20, 30, 40, 50, 60, 70, 80});
    const ChartLayout whole = ChartPainter(c.chart.model()).layout(c.chart.size());
    const QRectF& plot = whole.plot;
    // The band over the first half of the bars and the lower half of the values.
    const QPoint from = QPointF(plot.left() + 1, plot.center().y()).toPoint();
    const QPoint to = QPointF(plot.center().x(), plot.bottom() - 1).toPoint();

    drag(c.chart, from, to); // not allowed: nothing changes
    EXPECT_FALSE(c.chart.model().zoom.zoomed());

    c.chart.zoomByDragging = true;
    drag(c.chart, from, to);
    ASSERT_TRUE(c.chart.model().zoom.zoomed());
    const ChartLayout zoomed = ChartPainter(c.chart.model()).layout(c.chart.size());
    // The tolerances allow for pixel rounding when the band is turned back into axis values.
    EXPECT_NEAR(zoomed.bottom.min, whole.bottom.min, 0.1);
    EXPECT_NEAR(zoomed.bottom.max, (whole.bottom.min + whole.bottom.max) / 2, 0.1);
    EXPECT_NEAR(zoomed.values.min, whole.values.min, 1);
    EXPECT_NEAR(zoomed.values.max, (whole.values.min + whole.values.max) / 2, 1);
    // A fresh unzoomed chart with the same values paints differently, so the zoom reaches the
    // picture too.
    EXPECT_NE(c.chart.picture(), PointsAndMean({10, 20, 30, 40, 50, 60, 70, 80}).chart.picture());

    // Dragging back leftwards, past the starting point, restores the whole chart.
    drag(c.chart, to, from - QPoint(10, 0)); // to the left: the whole chart
    EXPECT_FALSE(c.chart.model().zoom.zoomed());
    // A 2×2 pixel drag counts as a click and leaves the zoom off.
    drag(c.chart, from, from + QPoint(2, 2)); // a click is no zoom
    EXPECT_FALSE(c.chart.model().zoom.zoomed());
}

// Each row pairs a file name with the leading bytes expected: JPEG for .jpg in any case, PNG for
// .png, and a BMP for .bmp, .gif and a name without an extension.
TEST(ChartPicture, WritesTheFormatTheExtensionNamesAndABitmapForTheRest) {
    PointsAndMean c({30, 28, 33});
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray magic;
    } cases[] = {
        {"d.jpg", QByteArray("\xFF\xD8\xFF", 3)},
        {"d.JPEG", QByteArray("\xFF\xD8\xFF", 3)},
        {"d.png", QByteArray("\x89PNG", 4)},
        {"d.bmp", QByteArray("BM")},
        {"d.gif", QByteArray("BM")},
        {"noextension", QByteArray("BM")},
    };
    for (const auto& [name, magic] : cases) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(c.chart.savePicture(path)) << name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(magic.size()), magic) << name;
        // pictureFormatFor gives the format the file was written in, so a .gif that holds a BMP
        // still loads; the size is the widget's 600×400.
        EXPECT_EQ(QImage(path, pictureFormatFor(path)).size(), QSize(600, 400)) << name;
    }
}

TEST(ChartPicture, AGivenFormatWhateverTheExtensionAndWrittenWhole) {
    PointsAndMean c({30, 28, 33});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diagram.png"));
    // The explicit "BMP" wins over the .png extension.
    ASSERT_TRUE(c.chart.savePicture(path, "BMP"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), QByteArray("BM"));

    QString error;
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/d.bmp"));
    // A path in a missing folder gives false, an error text and no file left behind.
    EXPECT_FALSE(c.chart.savePicture(missingFolder, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(missingFolder));
}

// Prints to a PDF and reads the words back with poppler's pdftotext, with their positions.
TEST(ChartPrint, KeepsEverythingInsideThePageMargins) {
    PointsAndMean c({30.5, 28, 33});
    ChartModel& m = c.chart.model();
    m.title.text = QStringLiteral("Промежуточные значения");
    m.legend.position = Edge::Bottom;
    m.leftAxis.title = QStringLiteral("R, МПа");
    m.bottomAxis.title = QStringLiteral("№ Удара");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    // The words are later expected between 20% and 80% of the page's width and height, matching
    // the 20 passed in PrintOptions, with one point of slack.
    ASSERT_TRUE(c.chart.print(printer, PrintOptions{20, false}));
    ASSERT_TRUE(QFile::exists(pdf));

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // "30,5" is written with a decimal comma because testmain sets the Russian locale.
    for (const char* word : {"Промежуточные", "Удара", "МПа", "Среднее", "(31)", "30,5"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(word))) << word;

    const QRegularExpression page(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)")re"));
    const auto pageMatch = page.match(html);
    ASSERT_TRUE(pageMatch.hasMatch());
    const double width = pageMatch.captured(1).toDouble();
    const double height = pageMatch.captured(2).toDouble();
    EXPECT_GT(width, height); // landscape
    const QRegularExpression box(
        QStringLiteral(R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)")re"));
    int words = 0;
    // The counter rises in the loop's increment, once per matched word box.
    for (auto it = box.globalMatch(html); it.hasNext(); ++words) {
        const auto word = it.next();
        EXPECT_GE(word.captured(1).toDouble(), width * 0.2 - 1);
        EXPECT_GE(word.captured(2).toDouble(), height * 0.2 - 1);
        EXPECT_LE(word.captured(3).toDouble(), width * 0.8 + 1);
        EXPECT_LE(word.captured(4).toDouble(), height * 0.8 + 1);
    }
    // More than six boxes keeps the margin checks from passing on empty output.
    EXPECT_GT(words, 6);
}

TEST(ChartPrint, PreviewPaintsTheChartThroughTheDialogsService) {
    PointsAndMean c({30.5, 28, 33});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
    platform::testing::ScriptedDialogs dialogs;
    dialogs.answerPrintPreview(pdf);
    EXPECT_TRUE(c.chart.printPreview(nullptr, PrintOptions{4, false}));
    EXPECT_EQ(dialogs.printPreviews, 1);
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    // The scripted preview file holds the painted chart, legend text included.
    EXPECT_TRUE(QString::fromUtf8(pdftotext.readAllStandardOutput()).contains("Среднее (31)"));

    // A preview into a missing folder must report false.
    dialogs.answerPrintPreview(dir.filePath(QStringLiteral("no/such/folder/preview.pdf")));
    EXPECT_FALSE(c.chart.printPreview(nullptr, PrintOptions{}));
}

TEST(ChartPrint, AFailedPrinterIsReported) {
    PointsAndMean c({30, 28});
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The printer cannot create its output file, and print must report that as false.
    printer.setOutputFileName(dir.filePath(QStringLiteral("no/such/folder/chart.pdf")));
    EXPECT_FALSE(c.chart.print(printer, PrintOptions{}));
}
