#include "diskview/forms/programstate.h"
#include "diskview/forms/tform1.h"
#include "diskview/forms/tform3.h"
#include "diskview/forms/tform4.h"
#include "diskview/forms/tform5.h"
#include "diskview/forms/tform6.h"
#include "diskview/forms/tform7.h"
#include "platform/app/programversion.h"
#include "platform/chart/chartpainter.h"
#include "platform/settings/programsettings.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"
#include "tools/archivewriter/archivebuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace diskview;
using platform::testing::LocaleScope;
using platform::testing::ScriptedDialogs;

namespace {

const QString kConversionError = QStringLiteral("Ошибка преобразования! ");

// Closes a modal window as soon as its loop runs, and counts how often it was shown.
class ModalProbe : public QObject {
public:
    explicit ModalProbe(QDialog& dialog) : dialog_(dialog) { dialog.installEventFilter(this); }
    ~ModalProbe() override { dialog_.removeEventFilter(this); }
    int shown = 0;
    QString caption; // the window's caption while it was shown

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++shown;
            QTimer::singleShot(0, &dialog_, [this] {
                caption = dialog_.windowTitle();
                dialog_.done(0);
            });
        }
        return false;
    }

private:
    QDialog& dialog_;
};

// The main window with the windows it opens, created in the program's order.
struct Windows {
    platform::testing::SettingsScope settings;
    ScriptedDialogs script;
    TForm1 form1;
    TForm3 form3{form1};
    TForm4 form4{&form1};
    TForm5 form5{&form1};
    TForm7 form7{&form1};
    ModalProbe diagram{form3};
    ModalProbe ap{form7};
    QTemporaryDir dir;

    void load(const sample::Archive& archive) {
        const QString path = dir.filePath(QStringLiteral("archive.bin"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(sample::Build(archive));
        file.close();
        ASSERT_TRUE(form1.LoadArchive(path));
    }

    static void select(QTableView& view, int row) {
        view.selectionModel()->setCurrentIndex(view.model()->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
    }
};

// A measurement with 12 single values, the fifth marked.
sample::Record twelveWithFifthMarked() {
    sample::Record r;
    r.rMean = 31250;
    r.variation = 100;
    for (int k = 0; k < 12; ++k)
        r.entries.push_back({1000, 2000, static_cast<std::uint32_t>(25500 + 1000 * k),
                             static_cast<std::uint8_t>(k == 4 ? 1 : 0)});
    return r;
}

std::vector<double> barValues(const platform::chart::BarSeries& s) {
    std::vector<double> v;
    for (const auto& bar : s.bars)
        v.push_back(bar.value);
    return v;
}

} // namespace

TEST(Diagram, BlueAndBlackBarsAndTheRedMeanUnderEitherDecimalSeparator) {
    for (const QLocale& locale : {LocaleScope::comma(), LocaleScope::point()}) {
        SCOPED_TRACE(locale.name().toStdString());
        LocaleScope scope(locale);
        Windows w;
        w.load(sample::Archive{1, {sample::Record{}, twelveWithFifthMarked()}});
        Windows::select(*w.form1.NextGrid62, 1);
        w.form1.NextGrid62DblClick();

        EXPECT_EQ(w.diagram.shown, 1);
        EXPECT_EQ(w.ap.shown, 0);
        EXPECT_TRUE(w.script.messages.empty());
        EXPECT_EQ(DiagramSource, kDiagramSourceMain);
        EXPECT_EQ(SelectedRow, 1);
        EXPECT_EQ(ImpactCount, 12);
        EXPECT_EQ(w.diagram.caption, "Диаграмма единичных значений R, измерение № 2");

        const auto& bars = *w.form3.Series1;
        ASSERT_EQ(bars.bars.size(), 12u);
        for (int k = 0; k < 12; ++k) {
            EXPECT_DOUBLE_EQ(bars.bars[k].value, 25.5 + k) << k;
            EXPECT_EQ(bars.bars[k].colour, QColor(k == 4 ? Qt::black : Qt::blue)) << k;
        }
        const auto& mean = *w.form3.Series2;
        ASSERT_EQ(mean.points.size(), 12u);
        for (const auto& point : mean.points)
            EXPECT_DOUBLE_EQ(point.y, 31.25);
        EXPECT_EQ(mean.colour, QColor(Qt::red));

        // The legend says what the colours mean; the mean as the table writes it.
        using platform::chart::LegendItem;
        const QString meanText = locale.decimalPoint() == "," ? "31,25" : "31.25";
        const platform::chart::ChartModel& chart = w.form3.Chart1->model();
        EXPECT_TRUE(chart.legend.visible);
        EXPECT_EQ(chart.legendItems(),
                  (std::vector<LegendItem>{{"Единичные значения R, МПа", Qt::blue},
                                           {"Отмеченные значения", Qt::black},
                                           {"Среднее Rср = " + meanText + " МПа", Qt::red,
                                            LegendItem::Swatch::Line, 5}}));
        // Values of 25,5 to 36,5 are read against a scale from 0.
        const platform::chart::ChartLayout layout =
            platform::chart::ChartPainter(chart).layout(QSizeF(824, 505));
        EXPECT_EQ(layout.values.min, 0);
        EXPECT_FALSE(layout.legend.isEmpty());
    }
}

// Enter on a row of the main table opens what a double click opens: the diagram, or the A,P
// window for a record without characteristic (Enter of the keypad alike).
TEST(Diagram, EnterOnARowOpensWhatADoubleClickOpens) {
    Windows w;
    sample::Record bare;
    bare.dependency = 10;
    bare.entries = {{1400, 2100, 0, 0}};
    w.load(sample::Archive{1, {twelveWithFifthMarked(), bare}});
    const auto press = [&](int row, Qt::Key key) {
        Windows::select(*w.form1.NextGrid62, row);
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w.form1.NextGrid62, &event);
    };
    press(0, Qt::Key_Return);
    EXPECT_EQ(w.diagram.shown, 1);
    EXPECT_EQ(w.ap.shown, 0);
    press(1, Qt::Key_Enter);
    EXPECT_EQ(w.diagram.shown, 1);
    EXPECT_EQ(w.ap.shown, 1);
}

namespace {

// The height in pixels of each bar of the diagram as painted, measured at the middle of the bar:
// from the plot's bottom to the bar's topmost blue pixel.
std::vector<int> paintedBarHeights(const TForm3& form3, QSize size) {
    const QImage picture = form3.Chart1->picture(size);
    const platform::chart::ChartLayout l =
        platform::chart::ChartPainter(form3.Chart1->model()).layout(QSizeF(size));
    std::vector<int> heights;
    for (const auto& bar : form3.Series1->bars) {
        const int x =
            static_cast<int>(l.plot.left() + (bar.x - l.bottom.min) /
                                                 (l.bottom.max - l.bottom.min) * l.plot.width());
        int top = static_cast<int>(l.plot.bottom());
        for (int y = static_cast<int>(l.plot.bottom()); y >= static_cast<int>(l.plot.top()); --y) {
            const QColor c = picture.pixelColor(x, y);
            if (c.blue() > 120 && c.red() < 80 && c.green() < 80)
                top = y;
        }
        heights.push_back(static_cast<int>(l.plot.bottom()) - top);
    }
    return heights;
}

// Pixels of text or lines (dark) left of the plot: where the value scale is written.
int darkPixelsLeftOfPlot(const TForm3& form3, QSize size) {
    const QImage picture = form3.Chart1->picture(size);
    const platform::chart::ChartLayout l =
        platform::chart::ChartPainter(form3.Chart1->model()).layout(QSizeF(size));
    int count = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < static_cast<int>(l.plot.left()) - 1; ++x) {
            const QColor c = picture.pixelColor(x, y);
            count += c.red() < 100 && c.green() < 100 && c.blue() < 100;
        }
    }
    return count;
}

} // namespace

// The bars stand on 0: each bar's painted height is in proportion to its value (a 0 among values
// of 15 and 16 included), and the value axis shows the scale they are read on.
TEST(Diagram, LargerValuesDrawTallerBarsOnAShownScale) {
    const std::vector<QString> values = {"15", "16", "0", "15,5", "16,5", "15"};
    Windows w;
    RowTexts row;
    row[Column::Number] = "3";
    row[Column::Dependency] = "Базовая характеристика";
    row[Column::EntryCount] = QString::number(values.size());
    row[Column::MeanStrength] = "5";
    for (std::size_t k = 0; k < values.size(); ++k) {
        row[Column::EntryStrength(static_cast<int>(k))] = values[k];
        row[Column::EntryMark(static_cast<int>(k))] = "0";
    }
    w.form1.mainTable().setRows({row});
    Windows::select(*w.form1.NextGrid62, 0);
    w.form1.NextGrid62DblClick();
    ASSERT_EQ(w.diagram.shown, 1);

    const QSize size(824, 505);
    const std::vector<int> heights = paintedBarHeights(w.form3, size);
    const auto& bars = w.form3.Series1->bars;
    ASSERT_EQ(heights.size(), values.size());
    const double pixelsPerMpa = heights[0] / bars[0].value;
    EXPECT_GT(pixelsPerMpa, 10);
    for (std::size_t i = 0; i < bars.size(); ++i)
        EXPECT_NEAR(heights[i], bars[i].value * pixelsPerMpa, 2) << bars[i].value;
    EXPECT_GT(darkPixelsLeftOfPlot(w.form3, size), 50) << "no value scale beside the bars";
}

// The table writes numbers with the locale's separator; the diagram reads them back with it.
// Only a text that is no number under the locale fails, and keeps the number before it.
TEST(Diagram, ConversionFailuresKeepThePreviousNumber) {
    struct Case {
        QLocale locale;
        QString first, second, mean;
        std::vector<double> bars;
        std::vector<double> means;
        int failures;
    };
    const Case cases[] = {
        {LocaleScope::comma(), "25,5", "30", "27,75", {25.5, 30}, {27.75, 27.75}, 0},
        {LocaleScope::point(), "25.5", "30", "27.75", {25.5, 30}, {27.75, 27.75}, 0},
        {LocaleScope::comma(), "25.5", "30,5", "28", {0, 30.5}, {28, 28}, 1},
        {LocaleScope::point(), "25,5", "30.5", "28", {0, 30.5}, {28, 28}, 1},
        {LocaleScope::comma(), "31", "abc", "", {31, 31}, {0, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.locale.name() + " " + c.first + " " + c.second).toStdString());
        LocaleScope scope(c.locale);
        Windows w;
        RowTexts row;
        row[Column::Number] = "7";
        row[Column::Dependency] = "Базовая характеристика";
        row[Column::EntryCount] = "2";
        row[Column::MeanStrength] = c.mean;
        row[Column::EntryStrength(0)] = c.first;
        row[Column::EntryMark(0)] = "0";
        row[Column::EntryStrength(1)] = c.second;
        row[Column::EntryMark(1)] = "0";
        w.form1.mainTable().setRows({row});
        for (int i = 0; i < c.failures; ++i)
            w.script.expectMessage(kConversionError);
        Windows::select(*w.form1.NextGrid62, 0);
        w.form1.NextGrid62DblClick();

        ASSERT_EQ(w.diagram.shown, 1);
        EXPECT_EQ(barValues(*w.form3.Series1), c.bars);
        std::vector<double> means;
        for (const auto& p : w.form3.Series2->points)
            means.push_back(p.y);
        EXPECT_EQ(means, c.means);
        EXPECT_EQ(w.script.messageTexts(), QStringList(c.failures, kConversionError));
    }
}

TEST(ApWindow, RecordWithoutCharacteristicListsItsPairsUnderTheRowPosition) {
    Windows w;
    sample::Record plain;
    plain.rMean = 20000;
    plain.entries = {{1000, 2000, 20000, 0}};
    sample::Record bare;
    bare.dependency = 10; // "-": no characteristic, A and P only
    for (std::uint32_t k = 0; k < 15; ++k)
        bare.entries.push_back({1400 + 10 * k, 2100 + 5 * k, 0, 0});
    w.load(sample::Archive{1, {plain, bare}});
    ASSERT_EQ(w.form1.mainTable().text(1, Column::Dependency), "-");

    // After the first row is deleted the record sits at position 1 but keeps its number 2.
    Windows::select(*w.form1.NextGrid62, 0);
    w.form1.N11Click();
    ASSERT_EQ(w.form1.mainTable().text(0, Column::Number), "2");
    Windows::select(*w.form1.NextGrid62, 0);
    w.form1.NextGrid62DblClick();

    EXPECT_EQ(w.ap.shown, 1);
    EXPECT_EQ(w.diagram.shown, 0);
    EXPECT_EQ(w.ap.caption, "A,P - №1");
    EXPECT_EQ(w.form7.cell(0, 0), "Ускорение, А");
    EXPECT_EQ(w.form7.cell(1, 0), "Коэффициент, P");
    for (int r = 1; r <= 15; ++r) {
        EXPECT_EQ(w.form7.cell(0, r),
                  QString::number(1.4 + 0.01 * (r - 1), 'g', 15).replace('.', ','))
            << r;
        EXPECT_EQ(w.form7.cell(1, r), w.form1.mainTable().text(0, Column::EntryP(r - 1))) << r;
    }
    EXPECT_EQ(w.form7.cell(1, 15), "2,17");

    // A later double click on a row without a selection resets the window and shows nothing.
    w.form1.NextGrid62->selectionModel()->clear();
    w.form1.NextGrid62DblClick();
    EXPECT_EQ(w.ap.shown, 1);
    EXPECT_EQ(w.form7.windowTitle(), "A,P");
    EXPECT_EQ(w.form7.cell(0, 1), "");
}

TEST(Diagram, NothingForARowWithoutEntriesAndAtMostFifteenBars) {
    Windows w;
    sample::Record empty;
    empty.rMean = 20000;
    sample::Record overcounted = twelveWithFifthMarked();
    overcounted.entryCount = 200; // a damaged count: the record holds 15 entries at most
    w.load(sample::Archive{1, {empty, overcounted}});

    Windows::select(*w.form1.NextGrid62, 0);
    w.form1.NextGrid62DblClick();
    EXPECT_EQ(ImpactCount, 0);
    EXPECT_EQ(w.diagram.shown + w.ap.shown, 0);

    Windows::select(*w.form1.NextGrid62, 1);
    w.form1.NextGrid62DblClick();
    EXPECT_EQ(ImpactCount, 15);
    EXPECT_EQ(w.diagram.shown, 1);
    EXPECT_EQ(w.form3.Series1->bars.size(), 15u);
    EXPECT_TRUE(w.script.messages.empty());
}

TEST(Diagram, IndividualTableCountsItsFilledValueCells) {
    Windows w;
    RowTexts row;
    row[Column::Number] = "1";
    row[Column::MeanStrength] = "20";
    row[20] = "18,5";
    row[21] = "1"; // a mark column of the main table; the individual table has none
    row[22] = "21";
    w.form1.individualTable().setRows({row});
    Windows::select(*w.form1.NextGrid61, 0);
    w.script.expectMessage(kConversionError);
    w.form1.NextGrid61DblClick();

    EXPECT_EQ(DiagramSource, kDiagramSourceIndividual);
    EXPECT_EQ(ImpactCount, 3);
    EXPECT_EQ(w.diagram.shown, 1);
    // Three values are drawn from columns 20, 22 and 24; the last is empty and is no number.
    EXPECT_EQ(barValues(*w.form3.Series1), (std::vector<double>{18.5, 21, 21}));
    for (const auto& bar : w.form3.Series1->bars)
        EXPECT_EQ(bar.colour, QColor(Qt::blue));
    EXPECT_EQ(w.script.messageTexts(), QStringList{kConversionError});
}

TEST(Guide, StepsThroughItsFourMemosAndPicturesAndClosesOnTheFourthPress) {
    Windows w;
    TForm4& guide = w.form4;
    guide.show();
    // This is no Windows desktop: the third step shows the disk as Linux mounts it.
    const QStringList pictures = {"conn.gmm", "power.gmm", "mount.gmm", "open.gmm"};
    const QStringList captions = {"Далее", "Далее", "Далее", "Закрыть"};
    const std::array<QPlainTextEdit*, 4> memos = {guide.Memo1, guide.Memo2, guide.Memo3,
                                                  guide.Memo4};
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(guide.isVisible());
        EXPECT_EQ(guide.step(), step);
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(memos[m]->isVisible(), m == step) << m;
        EXPECT_EQ(guide.pictureFile(), ":/diskview/" + pictures[step]);
        ASSERT_NE(guide.Image1->movie(), nullptr);
        EXPECT_GT(guide.Image1->movie()->frameCount(), 1); // animated
        EXPECT_EQ(guide.SpeedButton1->text(), captions[step]);
        guide.SpeedButton1->click();
    }
    EXPECT_FALSE(guide.isVisible());
    EXPECT_TRUE(w.script.messages.empty());
    EXPECT_TRUE(guide.Memo3->toPlainText().contains("/media/"));
    EXPECT_FALSE(guide.Memo3->toPlainText().contains("CD/DVD"));

    // Shown again, it starts over.
    guide.show();
    EXPECT_EQ(guide.step(), 0);
    EXPECT_EQ(guide.SpeedButton1->text(), "Далее");
    guide.close();
}

// A Windows desktop asks how the disk is to be used: there the third step keeps the system's
// own text and picture of that question; elsewhere only that step differs.
TEST(Guide, TheThirdStepShowsTheDiskAsTheDesktopShowsIt) {
    const auto windows = GuideSteps(true);
    const auto elsewhere = GuideSteps(false);
    EXPECT_EQ(QString::fromUtf8(windows[2].text),
              "В окне \"Как вы \nхотитете \nиспользовать \nданный диск?\"\nвиберите \n"
              "вариант \"С \nпроигрывателем \nCD/DVD\"\nи нажмите \n\"Далее\".");
    EXPECT_STREQ(windows[2].picture, "sd.gmm");
    EXPECT_TRUE(QString::fromUtf8(elsewhere[2].text).contains("файловом \nменеджере"));
    EXPECT_STREQ(elsewhere[2].picture, "mount.gmm");
    for (int step : {0, 1, 3}) {
        EXPECT_STREQ(windows[step].text, elsewhere[step].text) << step;
        EXPECT_STREQ(windows[step].picture, elsewhere[step].picture) << step;
    }
    QMovie mount(":/diskview/mount.gmm");
    EXPECT_TRUE(mount.isValid());
    EXPECT_TRUE(QMovie(":/diskview/sd.gmm").isValid()); // built in for a Windows build
}

TEST(Guide, PicturesFromTheCurrentFolderFirst) {
    Windows w;
    QTemporaryDir folder;
    QFile::copy(":/diskview/open.gmm", folder.filePath("conn.gmm"));
    QFile broken(folder.filePath("power.gmm"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());

    w.form4.show();
    EXPECT_EQ(w.form4.pictureFile(), "conn.gmm");
    w.script.expectMessage("Не удалось загрузить рисунок \"power.gmm\".");
    w.form4.SpeedButton1Click();
    EXPECT_EQ(w.form4.pictureFile(), "");
    EXPECT_EQ(w.script.messageTexts(), QStringList{"Не удалось загрузить рисунок \"power.gmm\"."});
    w.form4.SpeedButton1Click();
    EXPECT_EQ(w.form4.pictureFile(), ":/diskview/mount.gmm");
    w.form4.close();
    QDir::setCurrent(previous);
}

TEST(Guide, TickTurnsStartIntoTwoAndTheNextStartKeepsIt) {
    Windows w;
    platform::ProgramSettings settings(QStringLiteral("diskview"));
    ASSERT_EQ(settings.text("Start"), "1"); // the first start wrote it
    ASSERT_EQ(StartFlag, "1");

    w.form4.show();
    w.form4.CheckBox1->click(); // ticked
    EXPECT_EQ(StartFlag, "2");
    EXPECT_EQ(platform::ProgramSettings(QStringLiteral("diskview")).text("Start"), "2");
    w.form4.CheckBox1->click(); // cleared: nothing changes
    EXPECT_EQ(StartFlag, "2");
    EXPECT_EQ(platform::ProgramSettings(QStringLiteral("diskview")).text("Start"), "2");
    w.form4.close();

    TForm1 nextStart;
    EXPECT_EQ(StartFlag, "2");
}

TEST(Guide, TickWritesNoValueThatIsNotThere) {
    platform::testing::SettingsScope settings;
    TForm4 guide;
    StartFlag = "1";
    guide.CheckBox1->setChecked(true);
    guide.CheckBox1Click();
    EXPECT_EQ(StartFlag, "2"); // in memory all the same
    EXPECT_FALSE(platform::ProgramSettings(QStringLiteral("diskview")).contains("Start"));
}

TEST(Splash, ClosesWithResultOneWhenItsTimerFiresAndShowsTheMainWindow) {
    platform::testing::SettingsScope settings;
    TForm1 form1;
    TForm6 splash(&form1);
    EXPECT_FALSE(splash.Image1->pixmap().isNull()); // the logo is among the resources

    splash.Timer1->setInterval(20); // the test does not wait three seconds
    EXPECT_FALSE(form1.isVisible());
    EXPECT_EQ(splash.exec(), 1);
    EXPECT_TRUE(form1.isVisible());
    EXPECT_TRUE(form1.isMaximized());
}

TEST(About, ShownModallyWithTheVersionOfTheBuild) {
    Windows w;
    ModalProbe about(w.form5);
    w.form1.N12Click();
    EXPECT_EQ(about.shown, 1);
    EXPECT_EQ(about.caption, "О программе");
    EXPECT_EQ(w.form5.Label2->text(),
              QStringLiteral("Версия: ") + QString::fromLatin1(platform::app::kProgramVersion));
}
