// Column colours and layouts kept in the settings between tables, the context menu, help, the
// about box and "Выход", as a user drives the main window.

#include "comload/core/tablecommands.h"
#include "comload/forms/columnfit.h"
#include "comload/forms/commandline.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform1.h"
#include "comload/forms/tform4.h"
#include "comload/forms/tform6.h"
#include "platform/help/helpwindow.h"
#include "platform/settings/programsettings.h"
#include "platform/testing/menus.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <numeric>

using namespace comload;
using platform::testing::ScriptedDialogs;

namespace {

class Layouts : public ::testing::Test {
protected:
    Layouts() {
        form_.resize(1400, 700);
        form_.show();
    }
    // A table decoded from a golden image, opened with "Открыть".
    void open(const char* image, int type, const char* name = "table.db") {
        QFile file(QStringLiteral(COMLOAD_TEST_DATA "/") + image + ".bin");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString path = dir_.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(
            createTableFromImage(path, bytesOf(file.readAll()), type, Zorb03Layout::Current).ok());
        dialogs_.answerFile(path);
        form_.N3Click();
        ASSERT_TRUE(form_.tableOpen());
        form_.PageControl1->setCurrentIndex(0);
    }
    QTableView& grid1() { return *form_.DBGridPro[0]; }
    int column(const QString& title) {
        for (int c = 0; c < grid1().model()->columnCount(); ++c) {
            if (grid1().model()->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        }
        return -1;
    }
    QColor colourOf(const QString& title) {
        return grid1().model()->index(0, column(title)).data(Qt::BackgroundRole).value<QColor>();
    }
    QString setting(const char* name) {
        return platform::ProgramSettings("ZORB").text(QString::fromLatin1(name));
    }

    platform::testing::SettingsScope settings_;
    QTemporaryDir dir_;
    ScriptedDialogs dialogs_;
    TForm1 form_;
};

} // namespace

TEST_F(Layouts, AColumnColourComesBackWithTheNextTableOfTheGeneration) {
    open("zorb03-current", 3, "first.db");
    // The first opening without a saved layout: widths after the values, stored at once.
    const QString first = setting("Table_1");
    ASSERT_TRUE(first.startsWith("grid-layout 1\n")) << first.toStdString();
    const QHeaderView* titles = grid1().horizontalHeader();
    EXPECT_LT(titles->sectionSize(column("N")), titles->sectionSize(column("Дата")));

    grid1().setCurrentIndex(grid1().model()->index(0, column("Kc")));
    dialogs_.answerColour(QColor(255, 255, 0));
    form_.N28Click(); // "Задать цвет"
    EXPECT_EQ(dialogs_.colourDialogs, 1);
    EXPECT_EQ(colourOf("Kc"), QColor(255, 255, 0));
    form_.N28Click(); // cancelled: the colour stays
    EXPECT_EQ(colourOf("Kc"), QColor(255, 255, 0));
    form_.N6Click();
    EXPECT_TRUE(setting("Table_1").contains("K_C\t"));

    form_.N30Click(); // no table: nothing happens
    open("zorb03-current", 3, "second.db");
    EXPECT_EQ(colourOf("Kc"), QColor(255, 255, 0));
    EXPECT_FALSE(colourOf("Rср, МПа").isValid());
    grid1().setCurrentIndex(grid1().model()->index(1, column("Kc")));
    form_.N29Click(); // "Убрать цвет" of the current column
    EXPECT_FALSE(colourOf("Kc").isValid());
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Layouts, DamagedOrPartialLayoutsAreAppliedAsFarAsTheyGo) {
    platform::ProgramSettings settings("ZORB");
    // A layout of another format, then lines that cannot be read around one that can; a saved
    // column the grid has not, and grid columns the layout does not name.
    const QString cases[] = {
        "\x01garbage\tR\twidth=abc",
        "grid-layout 1\n\tcolour=#00ff00\nR\tcolour=#00ff00\twidth=-5\talign=sideways\n"
        "NOSUCH\tcolour=#ff0000\nDATE\tcolour=no-colour\tsort=sideways\n=\n",
    };
    for (const QString& text : cases) {
        settings.setText("Table_1", text);
        open("zorb03-current", 3);
        EXPECT_TRUE(dialogs_.messages.empty());
        EXPECT_FALSE(colourOf("Дата").isValid());
        EXPECT_EQ(form_.model(1).sortMark(), SortMark::None);
        EXPECT_EQ(colourOf("Rср, МПа").isValid(), text.startsWith("grid-layout"));
        form_.N6Click();
    }
    EXPECT_EQ(colourOf("Rср, МПа"), QColor());       // no table: no rows
    EXPECT_TRUE(setting("Table_1").contains("R\t")); // the layout saved again whole
}

// On a small screen (the test's is 800 pixels wide) every date, time, number, class and
// direction is read whole, on every tab of every generation: at the first opening, after
// "Выровнять столбцы" and with a saved layout that squeezed a column. Only free text (material,
// product, comment) gives way, showing the cut text in its tooltip.
TEST_F(Layouts, DatesTimesAndNumbersAreNeverCut) {
    const QStringList freeText = {"Материал",           "Изделие",
                                  "Примечание",         "Comment",
                                  "Изделие (Материал)", "Индивидуальная зависимость №"};
    // "title: text" of every cell whose text the column cuts, and whether the grid scrolls.
    const auto cut = [&](int tab, bool free) {
        QTableView& grid = *form_.DBGridPro[tab - 1];
        QAbstractItemModel* model = grid.model();
        QStyleOptionViewItem option;
        option.initFrom(&grid);
        option.font = grid.font();
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (grid.isColumnHidden(c))
                continue;
            const QString title = model->headerData(c, Qt::Horizontal).toString().trimmed();
            if (freeText.contains(title) != free)
                continue;
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex index = model->index(r, c);
                if (grid.itemDelegate()->sizeHint(option, index).width() > grid.columnWidth(c))
                    cells << title + ": " + index.data().toString();
            }
        }
        return cells;
    };
    struct Generation {
        const char* image;
        int type;
        int tabs[2];
    };
    for (const Generation& g : {Generation{"zorb03-current", 3, {1, 2}},
                                Generation{"zorb01", 1, {3, 4}}, Generation{"zorb02", 5, {5, 6}}}) {
        SCOPED_TRACE(g.image);
        for (const char* step : {"first opening", "Выровнять столбцы", "saved layout"}) {
            SCOPED_TRACE(step);
            if (QString(step) == "saved layout") // one that squeezes the date and the strength
                for (int tab : g.tabs)
                    platform::ProgramSettings("ZORB").setText(
                        QStringLiteral("Table_%1").arg(tab),
                        "grid-layout 1\nN\twidth=300\nDATE\twidth=5\nR\twidth=5\n");
            open(g.image, g.type);
            for (int tab : g.tabs) {
                form_.PageControl1->setCurrentIndex(tab - 1);
                QCoreApplication::processEvents();
                if (QString(step) == "Выровнять столбцы")
                    form_.N31Click();
                EXPECT_EQ(cut(tab, false), QStringList()) << tab;
            }
            form_.N6Click();
        }
    }
    // The free text of a ЗОРБЕЛ.03's basic tab gives way, whole in its tooltip.
    open("zorb03-current", 3);
    form_.N31Click();
    const QStringList freeCut = cut(1, true);
    EXPECT_FALSE(freeCut.isEmpty());
    for (const QString& text : freeCut)
        EXPECT_TRUE(text.startsWith("Материал") || text.startsWith("Изделие"))
            << text.toStdString();
    QTableView& grid = grid1();
    const QModelIndex material = grid.model()->index(0, column("Материал"));
    const QRect cell = grid.visualRect(material);
    QHelpEvent help(QEvent::ToolTip, cell.center(), grid.viewport()->mapToGlobal(cell.center()));
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    option.rect = cell;
    EXPECT_TRUE(grid.itemDelegate()->helpEvent(&help, &grid, option, material));
    EXPECT_EQ(QToolTip::text(), material.data().toString());
    QToolTip::hideText();
}

// The widths of a ЗОРБЕЛ.03's basic tab as measured on a 1024 × 768 screen (DejaVu Sans): the N,
// date, time, letter, R, class, V, material, product, direction, age, hardening, Kc and comment
// columns, each with what its values and title need, its title alone (free text) and its values.
TEST(ColumnFit, A1024PixelGridShowsEveryValueAndTitleAndCutsOnlyFreeText) {
    const std::vector<ColumnNeed> needs = {{26, 26, 26},  {76, 76, 76}, {61, 61, 61}, {98, 98, 26},
                                           {34, 34, 34},  {50, 50, 35}, {85, 85, 34}, {151, 68, 68},
                                           {138, 60, 60}, {90, 90, 26}, {69, 69, 69}, {74, 74, 44},
                                           {34, 34, 34},  {84, 84, 26}};
    const auto total = [](const std::vector<int>& widths) {
        return std::accumulate(widths.begin(), widths.end(), 0);
    };
    // 1018 pixels: the whole needs are 1070, so material and product give way, nothing else.
    std::vector<int> widths = sharedWidths(needs, 1018);
    EXPECT_LE(total(widths), 1018);
    EXPECT_GE(total(widths), 1017); // what the proportional shares leave
    for (std::size_t c = 0; c < needs.size(); ++c) {
        if (c == 7 || c == 8) {
            EXPECT_LT(widths[c], needs[c].whole) << c;
            EXPECT_GT(widths[c], needs[c].reduced) << c;
        } else {
            EXPECT_EQ(widths[c], needs[c].whole) << c;
        }
    }
    // A saved layout of equal widths comes back with every value whole, filling the grid.
    widths = keptWidths(needs, std::vector<int>(needs.size(), 72), 1018);
    EXPECT_LE(total(widths), 1018);
    for (std::size_t c = 0; c < needs.size(); ++c)
        EXPECT_GE(widths[c], needs[c].reduced) << c;
    // A layout a little short in a few columns takes the pixels from those that spare them,
    // down to their needs exactly and no further.
    std::vector<int> tight;
    for (const ColumnNeed& need : needs)
        tight.push_back(need.whole + 1);
    tight[1] -= 4; // the date 3 pixels short
    tight[2] -= 3; // the time 2 pixels short
    widths = keptWidths(needs, tight, total(tight));
    EXPECT_EQ(total(widths), total(tight));
    for (std::size_t c = 0; c < needs.size(); ++c)
        EXPECT_GE(widths[c], needs[c].whole) << c;
    // Widths that already show everything stay as the user left them, scaled to the grid.
    std::vector<int> roomy;
    for (const ColumnNeed& need : needs)
        roomy.push_back(need.whole + 10);
    EXPECT_EQ(keptWidths(needs, roomy, total(roomy)), roomy);
    widths = keptWidths(needs, roomy, 2 * total(roomy));
    for (std::size_t c = 0; c < needs.size(); ++c)
        EXPECT_NEAR(widths[c], 2 * roomy[c], 1) << c;
    // Wider than the needs: the rest in equal shares ("Выровнять столбцы").
    widths = sharedWidths(needs, 1070 + 140);
    for (std::size_t c = 0; c < needs.size(); ++c)
        EXPECT_EQ(widths[c], needs[c].whole + 10) << c;
    // 800 pixels: titles give way to the values too; below the values' needs the grid scrolls.
    widths = sharedWidths(needs, 800);
    EXPECT_LE(total(widths), 800);
    for (std::size_t c = 0; c < needs.size(); ++c)
        EXPECT_GE(widths[c], needs[c].least) << c;
    widths = sharedWidths(needs, 400);
    for (std::size_t c = 0; c < needs.size(); ++c)
        EXPECT_EQ(widths[c], needs[c].least) << c;
}

// Widths saved in a narrow window keep their proportions and fill a wider one at once.
TEST_F(Layouts, SavedWidthsFitTheGridWidthWhenATableOpens) {
    platform::ProgramSettings("ZORB").setText(
        "Table_1", "grid-layout 1\nN\twidth=40\nDATE\twidth=80\nR\twidth=80\n");
    open("zorb03-current", 3);
    const QHeaderView* titles = grid1().horizontalHeader();
    int total = 0;
    for (int c = 0; c < grid1().model()->columnCount(); ++c)
        total += grid1().isColumnHidden(c) ? 0 : titles->sectionSize(c);
    EXPECT_EQ(total, grid1().viewport()->width());
    EXPECT_NEAR(titles->sectionSize(column("Дата")), 2 * titles->sectionSize(column("N")), 2);
}

// The widths a user gives the columns of either tab of a pair come back after a restart, also
// on the tab that is not shown first, and the next close keeps them, as long as they show every
// value whole. (On the test's 800-pixel screen a ЗОРБЕЛ.03 tab has no width to spare.)
TEST_F(Layouts, EveryTabKeepsItsWidthsAcrossARestart) {
    struct Generation {
        const char* image;
        int type;
        int tabs[2];
    };
    for (const Generation& g : {Generation{"zorb01", 1, {3, 4}}, Generation{"zorb02", 5, {5, 6}}}) {
        SCOPED_TRACE(g.image);
        const auto widths = [](TForm1& form, int tab) {
            const QTableView& grid = *form.DBGridPro[tab - 1];
            QList<int> shown;
            for (int c = 0; c < grid.model()->columnCount(); ++c)
                if (!grid.isColumnHidden(c))
                    shown << grid.columnWidth(c);
            return shown;
        };
        const auto savedWidths = [this](TForm1& form, int tab) {
            const QString text = setting(qPrintable(QStringLiteral("Table_%1").arg(tab)));
            const QRegularExpression width(QStringLiteral("\\twidth=(\\d+)"));
            const QTableView& grid = *form.DBGridPro[tab - 1];
            QList<int> shown;
            int c = 0;
            for (const QString& line : text.split('\n'))
                if (const auto m = width.match(line); m.hasMatch() && !grid.isColumnHidden(c++))
                    shown << m.captured(1).toInt();
            return shown;
        };
        // Widths as shares of the grid: a window of another size scales them alike.
        const auto same = [](const QList<int>& got, const QList<int>& expected) {
            const double gotTotal = std::accumulate(got.begin(), got.end(), 0.0);
            const double total = std::accumulate(expected.begin(), expected.end(), 0.0);
            if (got.size() != expected.size())
                return false;
            for (qsizetype i = 0; i < got.size(); ++i)
                if (std::abs(got[i] / gotTotal - expected[i] / total) > 0.01)
                    return false;
            return true;
        };
        open(g.image, g.type, "widths.db");
        std::map<int, QList<int>> dragged;
        for (int tab : g.tabs) {
            form_.PageControl1->setCurrentIndex(tab - 1);
            QCoreApplication::processEvents();
            // The user drags the first column's border 8 pixels to the right, and takes them from
            // the column with the most room beyond its values and title.
            QTableView& grid = *form_.DBGridPro[tab - 1];
            const std::vector<ColumnNeed> needs = columnNeeds(grid, form_.freeTextColumns(tab));

            int roomiest = -1, most = 0, shown = 0;
            for (int c = 0; c < grid.model()->columnCount(); ++c) {
                if (grid.isColumnHidden(c))
                    continue;
                const int room = grid.columnWidth(c) - needs.at(shown++).whole;
                if (c > 0 && room > most) {
                    roomiest = c;
                    most = room;
                }
            }
            if (most >= 8) { // else the tab has no room on this screen: its widths as they are
                grid.horizontalHeader()->resizeSection(0, grid.columnWidth(0) + 8);
                grid.horizontalHeader()->resizeSection(roomiest, grid.columnWidth(roomiest) - 8);
            }
            QCoreApplication::processEvents();
            dragged[tab] = widths(form_, tab);
        }
        form_.PageControl1->setCurrentIndex(g.tabs[0] - 1);
        form_.N6Click();
        for (int tab : g.tabs)
            EXPECT_PRED2(same, savedWidths(form_, tab), dragged[tab]) << tab;

        TForm1 restarted; // the program started again
        restarted.resize(1200, 600);
        restarted.show();
        dialogs_.answerFile(dir_.filePath("widths.db"));
        restarted.N3Click();
        ASSERT_TRUE(restarted.tableOpen());
        restarted.PageControl1->setCurrentIndex(g.tabs[0] - 1);
        restarted.N6Click(); // closed without a look at the second tab
        for (int tab : g.tabs)
            EXPECT_PRED2(same, savedWidths(restarted, tab), dragged[tab]) << tab;
        dialogs_.answerFile(dir_.filePath("widths.db"));
        restarted.N3Click();
        for (int tab : g.tabs) {
            restarted.PageControl1->setCurrentIndex(tab - 1);
            QCoreApplication::processEvents();
            EXPECT_PRED2(same, widths(restarted, tab), dragged[tab]) << tab;
        }
        restarted.N6Click();
        for (int tab : g.tabs)
            EXPECT_PRED2(same, savedWidths(restarted, tab), dragged[tab]) << tab;
    }
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Layouts, ExitLeavesWithoutTheSaveQuestionOrSavedLayouts) {
    open("zorb03-current", 3);
    form_.setModified(true);
    const QString saved = setting("Table_1");
    grid1().setCurrentIndex(grid1().model()->index(0, column("Kc")));
    dialogs_.answerColour(QColor(0, 0, 255));
    form_.N28Click();
    form_.Dsjl1Click(); // "Выход"
    form_.close();
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(setting("Table_1"), saved);
}

TEST_F(Layouts, ContextMenuHelpAndAbout) {
    EXPECT_EQ(
        platform::testing::visibleCaptions(form_.PopupMenu1->actions()),
        QStringList({"Диаграмма", "Печать", "-", "Задать цвет", "Убрать цвет", "Убрать все цвета",
                     "Выровнять столбцы", "-", "Экспорт", "-", "Удалить"}));
    EXPECT_EQ(form_.N23->shortcut(), QKeySequence(Qt::Key_F1));

    // Help: the built-in guide while "zorb.hlp" is missing beside the program, the desktop opens
    // it once it is there.
    const QString help = QDir(QCoreApplication::applicationDirPath()).filePath("zorb.hlp");
    QFile::remove(help);
    form_.N23Click();
    const platform::help::HelpWindow* guide =
        platform::testing::expectGuideShown(form_, QStringLiteral("comload"), dialogs_);
    ASSERT_NE(guide, nullptr);
    {
        QFile file(help);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    form_.N23Click();
    QFile::remove(help);
    EXPECT_EQ(dialogs_.openedDocuments, QStringList({help}));
    EXPECT_FALSE(guide->isVisible());
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(
        platform::help::Guide(QStringLiteral("comload")).brokenLinks().join('\n').toStdString(),
        "");

    Tform6 form6;
    EXPECT_EQ(form6.windowTitle(), "О программе");
    EXPECT_EQ(form6.Label2->text(), "Версия " + Program().version);
    TForm4 form4;
    EXPECT_EQ(form4.size(), QSize(400, 77));
}

// The keyboard reaches every command: each menu, the context menu too, gives its items access keys
// of their own, F10 opens the menus. The captions read as they always did.
TEST_F(Layouts, EveryMenuItemHasAnAccessKeyAndF10OpensTheMenus) {
    using platform::testing::visibleCaptions;
    const QList<QAction*> menus = form_.menuBar()->actions();
    EXPECT_EQ(visibleCaptions(menus), QStringList({"Файл", "Правка", "Вид", "Сервис", "Справка"}));
    EXPECT_EQ(
        visibleCaptions(menus[0]->menu()->actions()),
        QStringList({"Создать", "Открыть", "Дополнить", "Сохранить", "Закрыть", "-",
                     "Предварительный просмотр", "Печать", "-", "Загрузить bin файл", "Выход"}));
    EXPECT_EQ(visibleCaptions(menus[2]->menu()->actions()),
              QStringList({"Выровнять столбцы", "-", "Задать цвет", "Убрать цвет",
                           "Убрать все цвета", "-", "Убрать сортировку"}));
    EXPECT_EQ(visibleCaptions(menus[3]->menu()->actions()),
              QStringList({"Экспорт в Excel", "Перенумировать", "-", "Расчет S & V"}));
    EXPECT_EQ(visibleCaptions(menus[4]->menu()->actions()),
              QStringList({"Помощь", "-", "О программе..."}));
    platform::testing::expectAccessKeys(*form_.PopupMenu1);
    platform::testing::expectKeyboardMenus(form_);
}
