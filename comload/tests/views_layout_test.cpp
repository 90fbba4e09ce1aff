// Column colours and layouts kept in the settings between tables, the context menu, help, the
// about box and "Выход", as a user drives the main window.

#include "comload/core/tablecommands.h"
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
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    // The first opening without a saved layout: equal widths, stored at once.
    const QString first = setting("Table_1");
    ASSERT_TRUE(first.startsWith("grid-layout 1\n")) << first.toStdString();
    const QHeaderView* titles = grid1().horizontalHeader();
    EXPECT_EQ(titles->sectionSize(column("N")), titles->sectionSize(column("Kc")));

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
// on the tab that is not shown first, and the next close keeps them.
TEST_F(Layouts, EveryTabKeepsItsWidthsAcrossARestart) {
    struct Generation {
        const char* image;
        int type;
        int tabs[2];
    };
    for (const Generation& g : {Generation{"zorb03-current", 3, {1, 2}},
                                Generation{"zorb01", 1, {3, 4}}, Generation{"zorb02", 5, {5, 6}}}) {
        SCOPED_TRACE(g.image);
        const auto ratio = [](TForm1& form, int tab) {
            const QHeaderView* titles = form.DBGridPro[tab - 1]->horizontalHeader();
            return double(titles->sectionSize(0)) / titles->sectionSize(1);
        };
        const auto savedRatio = [this](int tab) {
            const QString text = setting(qPrintable(QStringLiteral("Table_%1").arg(tab)));
            const QRegularExpression width(QStringLiteral("\\twidth=(\\d+)"));
            QList<double> widths;
            for (const QString& line : text.split('\n'))
                if (const auto m = width.match(line); m.hasMatch())
                    widths << m.captured(1).toDouble();
            return widths.size() > 1 ? widths[0] / widths[1] : 0.0;
        };
        open(g.image, g.type, "widths.db");
        for (int tab : g.tabs) {
            form_.PageControl1->setCurrentIndex(tab - 1);
            QHeaderView* titles = form_.DBGridPro[tab - 1]->horizontalHeader();
            titles->resizeSection(0, 3 * titles->sectionSize(1)); // the user drags a border
        }
        form_.PageControl1->setCurrentIndex(g.tabs[0] - 1);
        form_.N6Click();
        for (int tab : g.tabs)
            EXPECT_NEAR(savedRatio(tab), 3.0, 0.1) << tab;

        TForm1 restarted; // the program started again
        restarted.resize(1200, 600);
        restarted.show();
        dialogs_.answerFile(dir_.filePath("widths.db"));
        restarted.N3Click();
        ASSERT_TRUE(restarted.tableOpen());
        restarted.PageControl1->setCurrentIndex(g.tabs[0] - 1);
        restarted.N6Click(); // closed without a look at the second tab
        for (int tab : g.tabs)
            EXPECT_NEAR(savedRatio(tab), 3.0, 0.1) << tab;
        dialogs_.answerFile(dir_.filePath("widths.db"));
        restarted.N3Click();
        for (int tab : g.tabs) {
            restarted.PageControl1->setCurrentIndex(tab - 1);
            QCoreApplication::processEvents();
            EXPECT_NEAR(ratio(restarted, tab), 3.0, 0.1) << tab;
        }
        restarted.N6Click();
        for (int tab : g.tabs)
            EXPECT_NEAR(savedRatio(tab), 3.0, 0.1) << tab;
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
