// The diagram of one measurement as a user reaches it from the grid's context menu: the focused
// row's single values as bars (red where bit 15 of the tenfold value is set), the mean line and
// its legend title, the print preview and the bitmap export.

#include "comload/core/measurementtable.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform1.h"
#include "comload/forms/tform5.h"
#include "platform/testing/readers.h"
#include "platform/testing/scripteddialogs.h"
#include "windowfixture.h"

#include <QAction>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace comload;
using platform::testing::ScriptedDialogs;

namespace {

// A ЗОРБЕЛ.03 basic-method row (tab 1) with these single values.
MeasurementRow measurement(double n, double r, std::optional<double> count,
                           std::vector<double> values) {
    MeasurementRow row;
    row.N = n;
    row.DATE = QStringLiteral("0%1.03.2024").arg(n);
    row.TIME = QStringLiteral("10:2%1:00").arg(n);
    row.R = r;
    row.COUNT = count;
    for (std::size_t i = 0; i < values.size() && i < row.M.size(); ++i)
        row.M[i] = values[i];
    row.MODE = 0;
    row.TYPE = 3;
    return row;
}

// What the window shows, read while it is open.
struct Shown {
    QString text;
    std::vector<std::pair<double, QColor>> bars;
    std::vector<double> mean;
    QStringList legend;
    bool modal = false;
    bool zoomed = false;
};

Shown read(const TForm5& form) {
    Shown shown;
    shown.text = form.Label1->text();
    for (const platform::chart::Bar& bar : form.Series1->bars)
        shown.bars.emplace_back(bar.value, bar.colour);
    for (const platform::chart::LinePoint& point : form.Series2->points)
        shown.mean.push_back(point.y);
    // Each entry as the legend draws it, with the colour of its swatch.
    for (const platform::chart::LegendItem& entry : form.Chart1->model().legendItems())
        shown.legend << entry.title + " " + entry.colour.name();
    shown.modal = form.isModal();
    shown.zoomed = form.Chart1->model().zoom.zoomed();
    return shown;
}

class Diagram : public tests::WindowTest {
protected:
    void open(const std::vector<MeasurementRow>& rows) {
        WindowTest::open(rows);
        ASSERT_EQ(form_.currentTab(), 1);
    }
    void focus(int gridRow) {
        QTableView& grid = *form_.DBGridPro[0];
        grid.setCurrentIndex(grid.model()->index(gridRow, 0));
    }
    // "Диаграмма" from the context menu; what the modal window showed, empty when none opened.
    std::optional<Shown> diagram() {
        std::optional<Shown> shown;
        QTimer::singleShot(0, form_.Form5, [&] {
            if (form_.Form5->isVisible()) {
                shown = read(*form_.Form5);
                tests::screenshot(form_.Form5, QStringLiteral("diagram-%1").arg(++shots_));
                form_.Form5->reject();
            }
        });
        form_.N34->trigger();
        QCoreApplication::processEvents(); // the check above, when no window opened
        return shown;
    }
    int shots_ = 0;
};

const QColor kRed = Qt::red;
const QColor kBlue = Qt::blue;

TEST_F(Diagram, TheFocusedRowShowsItsFlaggedValuesAndMean) {
    // 3312.3 is (32768 + 355) / 10: 35.5 with the flag; 12.34 is drawn to one decimal.
    open({measurement(1, 30.25, 4, {35.5, 3312.3, 3276.8, 12.34}), measurement(2, 40, 1, {40})});
    EXPECT_TRUE(form_.N34->isEnabled());

    focus(0);
    std::optional<Shown> shown = diagram();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->modal);
    EXPECT_EQ(form_.Form5->windowTitle(), "График");
    EXPECT_EQ(shown->text, "01.03.2024 10:21:00");
    using Bars = std::vector<std::pair<double, QColor>>;
    EXPECT_EQ(shown->bars, (Bars{{35.5, kBlue}, {35.5, kRed}, {0, kRed}, {12.3, kBlue}}));
    EXPECT_EQ(shown->mean, (std::vector<double>{30.25, 30.25, 30.25, 30.25}));
    // The legend tells what the bars' colours mean, then names the mean line.
    EXPECT_EQ(shown->legend, QStringList({"Удар #0000ff", "Удар, отмеченный прибором #ff0000",
                                          "Av (30,25) #000000"}));

    // Sorted by R downwards the first grid row is the second table row; the window is refilled
    // and shows the whole chart again after a zoom.
    EXPECT_TRUE(form_.Form5->Chart1->zoomByDragging);
    form_.Form5->Chart1->model().zoom = {0, 0.5, 0, 1};
    MeasurementModel& tab = form_.model(1);
    int rColumn = -1;
    for (std::size_t c = 0; c < tab.columns().size(); ++c) {
        if (tab.columns()[c].field == column::R)
            rColumn = static_cast<int>(c);
    }
    tab.sortBy(rColumn, SortMark::SortedUp);
    focus(0);
    shown = diagram();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, "02.03.2024 10:22:00");
    EXPECT_EQ(shown->bars, (Bars{{40, kBlue}}));
    EXPECT_EQ(shown->legend, QStringList({"Удар #0000ff", "Av (40) #000000"})); // no red bar
    EXPECT_FALSE(shown->zoomed);
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Diagram, NoWindowWithoutATableOrACurrentRow) {
    EXPECT_FALSE(diagram());
    open({measurement(1, 30, 1, {30})});
    form_.DBGridPro[0]->setCurrentIndex({});
    EXPECT_FALSE(diagram());
}

TEST_F(Diagram, TheCountDecidesHowManyValuesAreDrawn) {
    std::vector<double> values(15, 20);
    values[14] = (32768 + 25) / 10.0; // M15: 2.5, flagged
    struct Case {
        std::optional<double> count;
        std::size_t bars;
    };
    // A count beyond the 15 value fields draws those 15; a negative or blank count none.
    const Case cases[] = {{0, 0}, {15, 15}, {99, 15}, {-3, 0}, {std::nullopt, 0}};
    std::vector<MeasurementRow> rows;
    for (const Case& c : cases)
        rows.push_back(measurement(static_cast<double>(rows.size() + 1), 22.5, c.count, values));
    open(rows);
    TForm5& window = *form_.Form5;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        window.setRow(&form_.table(), static_cast<std::int64_t>(i));
        window.FormShow();
        const Shown shown = read(window);
        EXPECT_EQ(shown.bars.size(), cases[i].bars) << i;
        EXPECT_EQ(shown.mean.size(), cases[i].bars) << i;
        EXPECT_EQ(shown.legend,
                  cases[i].bars ? QStringList({"Удар #0000ff", "Удар, отмеченный прибором #ff0000",
                                               "Av (22,5) #000000"})
                                : QStringList({"Av (22,5) #000000"}))
            << i;
        if (cases[i].bars == 15) {
            EXPECT_EQ(shown.bars.back(), std::make_pair(2.5, kRed));
        }
    }
}

TEST_F(Diagram, ExportToBmpWritesTheChartAtItsSize) {
    open({measurement(1, 30.25, 3, {35.5, 3312.3, 28})});
    TForm5& window = *form_.Form5;
    window.setRow(&form_.table(), 0);
    window.show();
    const QString bmp = dir_.filePath(QStringLiteral("chart.bmp"));

    dialogs_.answerFile(bmp);
    window.Button1->click();
    ASSERT_EQ(dialogs_.files.size(), 2u); // "Открыть", then this one
    const platform::ui::FileRequest& request = dialogs_.files.back().request;
    EXPECT_TRUE(dialogs_.files.back().save);
    EXPECT_EQ(request.filter, "*.bmp|*.bmp");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.defaultExtension, "bmp");
    EXPECT_TRUE(request.fileName.isEmpty());
    QImageReader reader(bmp);
    EXPECT_EQ(reader.format(), "bmp");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), window.Chart1->size());
    int red = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            red += image.pixelColor(x, y) == kRed;
            blue += image.pixelColor(x, y) == kBlue;
        }
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 200);

    // Cancelled or an empty name: nothing written. A folder that does not exist: a message.
    QFile::remove(bmp);
    dialogs_.answerFile(std::nullopt);
    window.Button1->click();
    dialogs_.answerFile(QString());
    window.Button1->click();
    EXPECT_EQ(QDir(dir_.path()).entryList({"*.bmp"}, QDir::Files), QStringList());
    EXPECT_TRUE(dialogs_.messages.empty());
    dialogs_.answerFile(dir_.filePath(QStringLiteral("no/such/folder/chart.bmp")));
    dialogs_.answerMessage(platform::ui::Button::Ok); // the reason, which names the file
    window.Button1->click();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].icon, platform::ui::Icon::Error);
    EXPECT_TRUE(dialogs_.messages[0].text.contains("chart.bmp"));
    window.hide();
}

TEST_F(Diagram, PrintOpensThePreviewWithFourPercentMargins) {
    open({measurement(1, 30.25, 3, {35.5, 3312.3, 28})});
    TForm5& window = *form_.Form5;
    window.setRow(&form_.table(), 0);
    window.show();
    const QString pdf = dir_.filePath(QStringLiteral("preview.pdf"));
    dialogs_.answerPrintPreview(pdf);
    window.BitBtn1->click();
    EXPECT_EQ(dialogs_.printPreviews, 1);
    EXPECT_EQ(dialogs_.printerSetups, 0);
    EXPECT_TRUE(dialogs_.messages.empty());

    // Every word inside the margins, and the legend at the bottom margin's edge.
    const QString html = platform::testing::runTool("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_TRUE(html.contains("(30,25)"));
    const auto page =
        QRegularExpression(R"re(<page width="([\d.]+)" height="([\d.]+)")re").match(html);
    ASSERT_TRUE(page.hasMatch());
    const double width = page.captured(1).toDouble();
    const double height = page.captured(2).toDouble();
    EXPECT_GT(width, height);
    const QRegularExpression box(
        R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)")re");
    double lowest = 0;
    for (auto it = box.globalMatch(html); it.hasNext();) {
        const auto word = it.next();
        EXPECT_GE(word.captured(1).toDouble(), width * 0.04 - 1);
        EXPECT_GE(word.captured(2).toDouble(), height * 0.04 - 1) << word.captured(0).toStdString();
        EXPECT_LE(word.captured(3).toDouble(), width * 0.96 + 1);
        EXPECT_LE(word.captured(4).toDouble(), height * 0.96 + 1);
        lowest = std::max(lowest, word.captured(4).toDouble());
    }
    EXPECT_GT(lowest, height * 0.92);

    // A preview that cannot be painted is reported.
    dialogs_.answerPrintPreview(dir_.filePath(QStringLiteral("no/such/folder/preview.pdf")));
    dialogs_.expectMessage("Не удалось напечатать диаграмму.");
    window.BitBtn1->click();
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{"Не удалось напечатать диаграмму."});
    window.hide();
}

} // namespace
