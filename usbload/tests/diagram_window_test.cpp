// The diagram window: bars and mean line of one measurement, its titles, printing and saving the
// picture (ScriptedDialogs answers the printer and file dialogs).
#include "platform/chart/chartpainter.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"
#include "usbload/forms/tform1.h"
#include "usbload/forms/tform5.h"
#include "usbload/tests/testdata.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>

using namespace usbload;
using platform::testing::LocaleScope;
using platform::testing::ScriptedDialogs;

namespace {

// A 54-byte record with these impact words (the rest 0) and strength word.
std::array<std::uint8_t, kRecordSizeV2> recordBytes(std::initializer_list<std::uint16_t> words,
                                                    std::uint16_t strength) {
    std::array<std::uint8_t, kRecordSizeV2> bytes{};
    std::size_t at = record::kImpacts;
    for (std::uint16_t word : words) {
        bytes[at++] = static_cast<std::uint8_t>(word & 0xFF);
        bytes[at++] = static_cast<std::uint8_t>(word >> 8);
    }
    bytes[record::kStrength] = static_cast<std::uint8_t>(strength & 0xFF);
    bytes[record::kStrength + 1] = static_cast<std::uint8_t>(strength >> 8);
    return bytes;
}

// Impacts in positions 1, 2 and 5 only, the one in 5 marked (0x8190: 32768 + 400).
const auto kThreeImpacts = recordBytes({352, 0x8000, 0, 0, 0x8190}, 352);

MeasurementRecord view(const std::array<std::uint8_t, kRecordSizeV2>& bytes) {
    return *MeasurementRecord::FromBytes(bytes);
}

} // namespace

TEST(DiagramWindow, BarsAndMeanLineOnlyAtThePositionsOfImpacts) {
    TForm5 form;
    form.FillDiagram(view(kThreeImpacts), 3, QStringLiteral("05.03.2024 09:07:02"));

    ASSERT_EQ(form.Series1->bars.size(), 3u);
    const struct {
        double x;
        double value;
        QColor colour;
    } bars[] = {{1, 35.2, Qt::red}, {2, 3276.8, Qt::red}, {5, 40.0, Qt::blue}};
    for (std::size_t i = 0; i < std::size(bars); ++i) {
        EXPECT_EQ(form.Series1->bars[i].x, bars[i].x) << i;
        EXPECT_DOUBLE_EQ(form.Series1->bars[i].value, bars[i].value) << i;
        EXPECT_EQ(form.Series1->bars[i].colour, bars[i].colour) << i;
    }
    ASSERT_EQ(form.Series2->points.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(form.Series2->points[i].x, bars[i].x);
        EXPECT_DOUBLE_EQ(form.Series2->points[i].y, 35.2);
    }

    const auto& chart = form.Chart1->model();
    EXPECT_TRUE(chart.title.visible);
    EXPECT_EQ(chart.title.text,
              QStringLiteral("Промежуточные значения  Измерение №3 Дата 05.03.2024 09:07:02"));
    const auto legend = chart.legendEntries();
    ASSERT_EQ(legend.size(), 1u); // the bar series itself is not listed
    EXPECT_EQ(legend[0]->title, QStringLiteral("Среднее (35,2)"));
    // The legend says what the colours of the bars mean, in the colours they are drawn in, and
    // then names the mean line.
    using platform::chart::LegendItem;
    const std::vector<LegendItem> drawn = chart.legendItems();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].title, QStringLiteral("Удар"));
    EXPECT_EQ(drawn[0].colour, bars[0].colour);
    EXPECT_EQ(drawn[1].title, QStringLiteral("Отмеченный удар"));
    EXPECT_EQ(drawn[1].colour, bars[2].colour);
    EXPECT_EQ(drawn[2].title, QStringLiteral("Среднее (35,2)"));
    EXPECT_EQ(drawn[2].swatch, LegendItem::Swatch::Line);

    // A second measurement replaces the first; one without impacts leaves both series empty.
    form.FillDiagram(view(recordBytes({}, 0)), 1, QString());
    EXPECT_TRUE(form.Series1->bars.empty());
    EXPECT_TRUE(form.Series2->points.empty());
    EXPECT_EQ(form.Series2->title, QStringLiteral("Среднее (0,0)"));
}

// A low impact among high ones: the bars stand on 0, so that 20,2 is drawn half as high as 40,
// not as a sliver above an axis that starts near it.
TEST(DiagramWindow, BarsStandOnZero) {
    TForm5 form;
    form.FillDiagram(view(recordBytes({420, 202, 385, 490, 441}, 400)), 1, QString());
    const platform::chart::ChartLayout layout =
        platform::chart::ChartPainter(form.Chart1->model()).layout(QSizeF(800, 500));
    EXPECT_EQ(layout.values.min, 0);
    EXPECT_GE(layout.values.max, 49);
}

TEST(DiagramWindow, MeanTitleHasOneDecimalWithTheLocaleSeparator) {
    const struct {
        QLocale locale;
        std::uint16_t strength;
        const char* title;
    } cases[] = {{LocaleScope::comma(), 352, "Среднее (35,2)"},
                 {LocaleScope::point(), 352, "Среднее (35.2)"},
                 {LocaleScope::comma(), 350, "Среднее (35,0)"},
                 {LocaleScope::comma(), 65535, "Среднее (6553,5)"}};
    for (const auto& c : cases) {
        LocaleScope locale(c.locale);
        EXPECT_EQ(MeanTitle(view(recordBytes({1}, c.strength))), QString::fromUtf8(c.title));
    }
}

TEST(DiagramWindow, ExportWritesThePictureFormatOfTheChosenExtension) {
    ScriptedDialogs script;
    TForm5 form;
    form.FillDiagram(view(kThreeImpacts), 1, QString());
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray magic;
    } cases[] = {{"d.jpg", QByteArray("\xFF\xD8\xFF", 3)},
                 {"d.png", QByteArray("\x89PNG", 4)},
                 {"d.bmp", QByteArray("BM")}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        script.answerFile(path);
        form.N2->trigger();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(file.read(c.magic.size()), c.magic) << c.name;
    }
    ASSERT_EQ(script.files.size(), std::size(cases));
    const auto& request = script.files[0].request;
    EXPECT_TRUE(script.files[0].save);
    EXPECT_EQ(request.defaultExtension, QStringLiteral("JPG"));
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.filter,
              QStringLiteral("JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
                             "Portable Network Graphics (*.png)|*.png|Bitmaps (*.bmp)|*.bmp"));

    // Cancelled: nothing; a folder that does not exist: the reason in a box, no file.
    form.N2->trigger();
    const QString missing = dir.filePath(QStringLiteral("no/such/d.png"));
    script.answerFile(missing);
    script.expectMessage("Не удалось записать файл " + missing + ": Папка не найдена");
    form.N2->trigger();
    EXPECT_FALSE(QFile::exists(missing));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].icon, platform::ui::Icon::Error);
}

TEST(DiagramWindow, PrintAsksForThePrinterAndPrintsTheChart) {
    ScriptedDialogs script;
    TForm5 form;
    form.FillDiagram(view(kThreeImpacts), 2, QStringLiteral("05.03.2024 09:07:02"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("diagram.pdf"));
    form.N1->trigger(); // unscripted: the printer dialog is cancelled
    EXPECT_FALSE(QFile::exists(pdf));
    script.answerPrinterSetup(true, pdf);
    form.N1->trigger();
    EXPECT_EQ(script.printerSetups, 2);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    for (const char* expected : {"Промежуточные значения Измерение №2 Дата 05.03.2024 09:07:02",
                                 "Среднее (35,2)", "№ Удара", "R, МПа", "3276,8", "40"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    // A printer that cannot print: the failure in a box.
    EXPECT_TRUE(script.messages.empty());
    script.answerPrinterSetup(true, dir.filePath(QStringLiteral("no/such/diagram.pdf")));
    script.expectMessage(QStringLiteral("Не удалось напечатать диаграмму."));
    form.N1->trigger();
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral("Не удалось напечатать диаграмму.")});
}

// A double click on a row, the Enter key in the table and "Диаграмма измерений" show the diagram
// of the current row modally, centred on the main window; the titles row has none.
TEST(DiagramWindow, DoubleClickEnterAndMenuShowTheCurrentRowModally) {
    ScriptedDialogs script;
    TForm1 form;
    form.setGeometry(100, 100, 1000, 700);
    form.show();
    ASSERT_TRUE(form.OpenArchiveFile(dataFile(QStringLiteral("sample-v2.db"))));
    struct Shown {
        QString title;
        std::size_t bars = 0;
        bool centred = false;
    };
    std::vector<Shown> shown;
    const auto closeWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            auto* diagram = qobject_cast<TForm5*>(QApplication::activeModalWidget());
            ASSERT_NE(diagram, nullptr);
            const QPoint offset = diagram->frameGeometry().center() - form.frameGeometry().center();
            shown.push_back({diagram->Chart1->model().title.text, diagram->Series1->bars.size(),
                             offset.manhattanLength() <= 2});
            diagram->reject();
        });
    };

    form.selectRow(1);
    closeWhenShown();
    emit form.StringGrid1->doubleClicked(form.StringGrid1->currentIndex());
    form.selectRow(2);
    closeWhenShown();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.StringGrid1, &enter);
    form.selectRow(3);
    closeWhenShown();
    form.DiagramItem->trigger();

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title,
              QStringLiteral("Промежуточные значения  Измерение №1 Дата 05.03.2024 09:07:02"));
    EXPECT_EQ(shown[0].bars, 5u);
    EXPECT_EQ(shown[1].title,
              QStringLiteral("Промежуточные значения  Измерение №2 Дата 31.12.2007 23:59:59"));
    EXPECT_EQ(shown[1].bars, 15u);
    EXPECT_EQ(shown[2].bars, 0u); // a record without impacts
    EXPECT_TRUE(shown[0].centred);
    EXPECT_EQ(form.findChildren<TForm5*>().size(), 1); // one diagram window, shown again
    EXPECT_TRUE(script.messages.empty());
}
