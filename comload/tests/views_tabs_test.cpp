// The six views of the measurement table as a user drives them: which tabs a table shows, the
// columns of each tab, sorting by a title, renumbering, deleting rows and editing a cell.

#include "comload/core/measurementtable.h"
#include "comload/core/tablecommands.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform1.h"
#include "platform/testing/menus.h"
#include "platform/testing/readers.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace comload;
using comload::tests::settle;
using platform::testing::dbfRows;
using platform::testing::ScriptedDialogs;

namespace {

class Views : public tests::WindowTest {
protected:
    QString path() const { return tablePath(); }

    QStringList visibleTabs() const {
        QStringList tabs;
        for (int i = 0; i < 6; ++i) {
            if (form_.PageControl1->isTabVisible(i))
                tabs << QString::number(i + 1) + ":" + form_.PageControl1->tabText(i);
        }
        return tabs;
    }
    QStringList visibleTitles(int tab) {
        QStringList titles;
        QAbstractItemModel* model = grid(tab).model();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (!grid(tab).isColumnHidden(c))
                titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        }
        return titles;
    }
    int columnOf(int tab, const QString& title) {
        QAbstractItemModel* model = grid(tab).model();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == title)
                return c;
        }
        return -1;
    }
    QStringList cells(int tab, const QString& title) {
        QStringList texts;
        QAbstractItemModel* model = grid(tab).model();
        const int c = columnOf(tab, title);
        for (int r = 0; r < model->rowCount(); ++r)
            texts << model->index(r, c).data().toString();
        return texts;
    }
    // A click on a column title, as the mouse gives it.
    void clickTitle(int tab, const QString& title) {
        QHeaderView* titles = grid(tab).horizontalHeader();
        const int c = columnOf(tab, title);
        const QPoint at(titles->sectionViewportPosition(c) + titles->sectionSize(c) / 2,
                        titles->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, titles->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(titles->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, titles->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(titles->viewport(), &release);
    }
    // The title's mark as the header shows it: "up", "down" or "" for none.
    QString markOf(int tab) {
        const QHeaderView* titles = grid(tab).horizontalHeader();
        if (titles->sortIndicatorSection() < 0)
            return {};
        return titles->model()
                   ->headerData(titles->sortIndicatorSection(), Qt::Horizontal)
                   .toString() +
               (titles->sortIndicatorOrder() == Qt::DescendingOrder ? " up" : " down");
    }
    void selectRows(int tab, std::initializer_list<int> rows) {
        grid(tab).clearSelection();
        for (int r : rows)
            grid(tab).selectionModel()->select(grid(tab).model()->index(r, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    }
    // Column `name` of the file's live rows as python3-dbfread reads them.
    QStringList fileColumn(const QString& name) {
        const auto rows = dbfRows(path());
        QStringList values;
        const auto c = rows.at(0).indexOf(name);
        for (std::size_t r = 1; r < rows.size(); ++r)
            values << rows[r].at(c);
        return values;
    }
};

MeasurementRow row(double n, int mode, std::optional<double> r, const char* date, int type = 3) {
    MeasurementRow m;
    m.N = n;
    m.MODE = mode;
    m.R = r;
    m.DATE = QString::fromUtf8(date);
    m.TYPE = type;
    m.DIR = QStringLiteral("б");
    return m;
}

} // namespace

TEST_F(Views, EachGenerationShowsItsTabsWithTheirColumns) {
    const QStringList zorb03Basic = {"N",
                                     "Дата",
                                     "Время",
                                     "Участок (Конструкция)",
                                     "Rср, МПа",
                                     "Класс бетона B",
                                     "Коэфициент вариации V,%",
                                     "Материал",
                                     "Изделие",
                                     "Направление удара",
                                     "Возраст",
                                     "Условия твердения",
                                     "Kc",
                                     "Примечание"};
    const QStringList zorb03Individual = {"N",
                                          "Дата",
                                          "Время",
                                          "Участок (Конструкция)",
                                          "Rср, МПа",
                                          "Класс бетона B",
                                          "Коэффициент вариации V,%",
                                          "Индивидуальная зависимость №",
                                          "Изделие (Материал)",
                                          "Направление удара",
                                          "Kc",
                                          "St, МПа",
                                          "Примечание"};
    // After a ЗОРБЕЛ.01 decoding the class and variation columns are hidden.
    const QStringList zorb01Basic = {"N",         "Участок (Конструкция)", "Rср, МПа",
                                     "Изделие",   "Направление удара",     "Kc",
                                     "Примечание"};
    const QStringList zorb01Individual = {
        "N",         "Участок (Конструкция)", "Rср, МПа", "Индивидуальная зависимость №",
        "Изделие",   "Направление удара",     "Kc",       "St, МПа",
        "Примечание"};
    const QStringList zorb02Basic = {
        "N",  "Дата",   "Время", "Участок (Конструкция)", "Rср, МПа", "Impact direction",
        "Kc", "Comment"};
    const QStringList zorb02Individual = {"N",
                                          "Дата",
                                          "Время",
                                          "Участок (Конструкция)",
                                          "Rср, МПа",
                                          "Индивидуальная зависимость №",
                                          "Направление удара ",
                                          "Kc",
                                          "Примечание"};
    struct Case {
        const char* image;
        int type;
        int basicTab;
        QStringList basic, individual;
    };
    const Case cases[] = {{"zorb03-current", 3, 1, zorb03Basic, zorb03Individual},
                          {"zorb01", 1, 3, zorb01Basic, zorb01Individual},
                          {"zorb02", 5, 5, zorb02Basic, zorb02Individual}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        create(c.image, c.type);
        EXPECT_EQ(visibleTabs(),
                  QStringList({QString::number(c.basicTab) + ":Базовые",
                               QString::number(c.basicTab + 1) + ":Индивидуальные"}));
        EXPECT_EQ(visibleTitles(c.basicTab), c.basic);
        EXPECT_EQ(visibleTitles(c.basicTab + 1), c.individual);
        form_.N6Click();
    }
    EXPECT_TRUE(dialogs_.messages.empty());

    // The first ЗОРБЕЛ.03 row: R 25.3, Kc 1.05, V 12.3, the direction "б" shown as its arrow (the
    // file keeps "б").
    create("zorb03-current", 3);
    EXPECT_EQ(cells(1, "Rср, МПа").at(0), "25,3");
    EXPECT_EQ(cells(1, "Kc").at(0), "1,05");
    EXPECT_EQ(cells(1, "Коэфициент вариации V,%").at(0), "12,3");
    EXPECT_EQ(cells(1, "Направление удара").mid(0, 2), QStringList({"↑", "↗"}));
    EXPECT_EQ(fileColumn("DIR").at(0), "б");
    {
        platform::testing::LocaleScope point(platform::testing::LocaleScope::point());
        EXPECT_EQ(cells(1, "Rср, МПа").at(0), "25.3");
    }
    EXPECT_EQ(grid(1).selectionMode(), QAbstractItemView::ExtendedSelection);
    form_.N6Click();

    // A ЗОРБЕЛ.02 table with basic rows only: the single tab "Базовые".
    open({row(1, 0, 20, "", 2), row(2, 0, 21, "", 2)});
    EXPECT_EQ(visibleTabs(), QStringList({"5:Базовые"}));
}

TEST_F(Views, TitleClicksSortInMemoryAndRenumberFollowsTheOrder) {
    // R with a tie and a blank; dates that a text order would put by day of month.
    open({row(1, 0, 20, "05.03.2021"), row(2, 0, std::nullopt, ""), row(3, 0, 30, "12.01.2020"),
          row(4, 0, 20, "05.03.2020"), row(5, 0, 10, "01.02.2021"), row(7, 1, 15, "01.01.2020"),
          row(8, 1, 25, "03.01.2019")});
    show(1);
    clickTitle(1, "Rср, МПа"); // mark "sorted up": descending, ties in file order, blank last
    EXPECT_EQ(cells(1, "N"), QStringList({"3", "1", "4", "5", "2"}));
    EXPECT_EQ(markOf(1), "Rср, МПа up");
    clickTitle(1, "Rср, МПа"); // "sorted down": ascending, blank first
    EXPECT_EQ(cells(1, "N"), QStringList({"2", "5", "1", "4", "3"}));
    EXPECT_EQ(markOf(1), "Rср, МПа down");

    clickTitle(1, "Дата"); // one sorted column: the date's mark replaces R's
    EXPECT_EQ(markOf(1), "Дата up");
    EXPECT_EQ(cells(1, "N"), QStringList({"1", "5", "4", "3", "2"}));
    clickTitle(1, "Дата");
    EXPECT_EQ(cells(1, "Дата"),
              QStringList({"", "12.01.2020", "05.03.2020", "01.02.2021", "05.03.2021"}));

    // The order belongs to the table: the other tab shows its rows by date too, with the mark.
    show(2);
    EXPECT_EQ(cells(2, "N"), QStringList({"8", "7"}));
    EXPECT_EQ(markOf(2), "Дата down");
    clickTitle(2, "Rср, МПа"); // a sort chosen on tab 2 orders tab 1 as well
    EXPECT_EQ(cells(2, "N"), QStringList({"8", "7"}));
    show(1);
    EXPECT_EQ(markOf(1), "Rср, МПа up");
    EXPECT_EQ(cells(1, "N"), QStringList({"3", "1", "4", "5", "2"}));
    clickTitle(1, "Дата");
    clickTitle(1, "Дата");
    EXPECT_EQ(cells(1, "N"), QStringList({"2", "3", "4", "5", "1"}));

    // "Перенумировать" asks first, for it cannot be undone; "Нет" leaves every number.
    const QString question = "Перенумеровать 5 строк вкладки «Базовые» таблицы table.db по "
                             "порядку, в котором они показаны (1, 2, 3 …) ?\nПрежние номера "
                             "будут заменены. Отменить это будет нельзя.";
    const auto fileBefore = dbfRows(path());
    dialogs_.expectMessage(question, platform::ui::Button::No);
    form_.N37Click();
    settle(form_);
    EXPECT_EQ(dbfRows(path()), fileBefore);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].caption, "ЗОРБЕЛ");
    EXPECT_EQ(dialogs_.messages[0].icon, platform::ui::Icon::Question);
    EXPECT_EQ(dialogs_.messages[0].buttons, platform::ui::Button::Yes | platform::ui::Button::No);
    EXPECT_EQ(dialogs_.messages[0].defaultButton, platform::ui::Button::No); // Enter keeps them
    dialogs_.expectMessage(question, platform::ui::Button::Yes);
    form_.N37Click(); // in date order; the individual rows keep their numbers
    settle(form_);
    EXPECT_EQ(cells(1, "N"), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(fileColumn("N"), QStringList({"5.0", "1.0", "2.0", "3.0", "4.0", "7.0", "8.0"}));
    EXPECT_FALSE(form_.modified());

    // A sort lasts while the table is open: the next opening shows file order without a mark.
    form_.N6Click();
    dialogs_.answerFile(path());
    form_.N3Click();
    show(1);
    EXPECT_EQ(markOf(1), "");
    EXPECT_EQ(cells(1, "Дата").at(0), "05.03.2021");
    clickTitle(1, "Дата");
    show(2);
    form_.N20Click(); // "Убрать сортировку" on either tab: file order everywhere, no mark
    EXPECT_EQ(markOf(2), "");
    EXPECT_EQ(cells(2, "N"), QStringList({"7", "8"}));
    show(1);
    EXPECT_EQ(markOf(1), "");
    EXPECT_EQ(cells(1, "Дата").at(0), "05.03.2021");
}

TEST_F(Views, DeleteRemovesTheSelectedRowsFromTheFileAtOnce) {
    create("zorb03-current", 3);
    show(1);
    const QStringList basicBefore = cells(1, "N");
    const QStringList individualBefore = cells(2, "N");
    const auto fileRows = dbfRows(path()).size();

    form_.N36Click(); // nothing selected: nothing deleted, nothing asked

    settle(form_);
    EXPECT_EQ(dbfRows(path()).size(), fileRows);
    EXPECT_FALSE(form_.modified());
    EXPECT_TRUE(dialogs_.messages.empty());

    // The rows leave the file at once, so the user is asked first; "Нет" keeps them.
    selectRows(1, {0, 2});
    const QString question = "Удалить 2 строки из таблицы table.db ?\nОтменить это будет нельзя.";
    dialogs_.expectMessage(question, platform::ui::Button::No);
    form_.N36Click();
    settle(form_);
    EXPECT_EQ(cells(1, "N"), basicBefore);
    EXPECT_EQ(dbfRows(path()).size(), fileRows);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].caption, "ЗОРБЕЛ");
    EXPECT_EQ(dialogs_.messages[0].buttons, platform::ui::Button::Yes | platform::ui::Button::No);
    EXPECT_EQ(dialogs_.messages[0].defaultButton, platform::ui::Button::No); // Enter keeps them
    dialogs_.expectMessage(question, platform::ui::Button::Yes);
    form_.N36Click();
    settle(form_);
    QStringList expected = basicBefore;
    expected.removeAt(2);
    expected.removeAt(0);
    EXPECT_EQ(cells(1, "N"), expected);
    EXPECT_EQ(cells(2, "N"), individualBefore);
    EXPECT_EQ(dbfRows(path()).size(), fileRows - 2);
    EXPECT_EQ(dbfRows(path(), true).size(), 1u); // packed: no deleted record left, only the names
    // What is in the file already is not marked unsaved: closing asks nothing that could make
    // the user believe "Нет" brings the rows back.
    EXPECT_FALSE(form_.modified());
    EXPECT_EQ(form_.windowTitle(), "table - ЗОРБЕЛ[*]");
    form_.N6Click();
    EXPECT_EQ(dialogs_.messages.size(), 2u);

    // The count is told in Russian: one row, a few rows, many rows.
    create("zorb03-current", 3);
    show(1);
    dialogs_.expectMessage("Удалить 1 строку из таблицы table.db ?\nОтменить это будет нельзя.",
                           platform::ui::Button::Yes);
    selectRows(1, {0});
    form_.N36Click();
    settle(form_);
    EXPECT_EQ(dbfRows(path()).size(), fileRows - 1);
}

TEST_F(Views, ACellStillBeingTypedIsWrittenBySaveAndClose) {
    create("zorb03-current", 3);
    show(2);
    // The user types a comment and chooses "Сохранить" (a tool button takes no focus), then
    // types another and chooses "Закрыть", both times without leaving the cell.
    const struct {
        QAction* command;
        const char* text;
    } steps[] = {{form_.N5, "после сохранения"}, {form_.N6, "перед закрытием"}};
    for (const auto& step : steps) {
        const QModelIndex comment = grid(2).model()->index(0, columnOf(2, "Примечание"));
        const std::int64_t row = form_.model(2).tableRow(0);
        grid(2).setCurrentIndex(comment);
        grid(2).edit(comment);
        auto* editor = qobject_cast<QLineEdit*>(grid(2).indexWidget(comment));
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromUtf8(step.text));
        if (step.command == form_.N6)
            dialogs_.answerMessage(platform::ui::Button::Yes); // keep the changes
        step.command->trigger();
        settle(form_);
        EXPECT_EQ(fileColumn("COMMENT").at(row), QString::fromUtf8(step.text));
    }
}

// The keyboard in the letter column: a typed letter is stored and Down/Up go to the neighbouring
// row, as everywhere in the grid; the list moves only by typing or when opened.
TEST_F(Views, UpAndDownInTheLetterEditorMoveToTheNextRowWithWhatWasTyped) {
    create("zorb03-current", 3);
    show(1);
    const int column = columnOf(1, "Участок (Конструкция)");
    const auto press = [](QWidget* target, int key, const QString& text = {},
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &event);
        QApplication::processEvents();
    };
    const auto editor = [this] { return grid(1).viewport()->findChild<QComboBox*>(); };
    grid(1).setFocus();
    grid(1).setCurrentIndex(grid(1).model()->index(0, column));
    press(&grid(1), Qt::Key_A, "a"); // typing starts the editor with the letter
    ASSERT_NE(editor(), nullptr);
    press(editor(), Qt::Key_Down);
    EXPECT_EQ(grid(1).currentIndex().row(), 1);
    EXPECT_EQ(cells(1, "Участок (Конструкция)").mid(0, 3), QStringList({"A", "", ""}));

    press(&grid(1), Qt::Key_F2); // an untouched editor on an empty cell writes nothing
    ASSERT_NE(editor(), nullptr);
    press(editor(), Qt::Key_Down);
    EXPECT_EQ(grid(1).currentIndex().row(), 2);
    press(&grid(1), Qt::Key_C, "c");
    press(editor(), Qt::Key_Up);
    EXPECT_EQ(grid(1).currentIndex().row(), 1);
    EXPECT_EQ(cells(1, "Участок (Конструкция)").mid(0, 3), QStringList({"A", "", "C"}));
    settle(form_);
    EXPECT_EQ(fileColumn("GROUP").mid(0, 3), QStringList({"A", "", "C"}));
    EXPECT_TRUE(dialogs_.messages.empty());
}

// The tabs change from the keyboard wherever the focus is, round the tabs shown and never onto a
// tab the table does not show; F1 opens the guide.
TEST_F(Views, CtrlTabAndCtrlPageKeysSwitchTheTabsAndF1OpensTheGuide) {
    create("zorb03-current", 3); // tabs 1 and 2 of the six
    show(1);
    QApplication::setActiveWindow(&form_);
    grid(1).setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 2},
        {Qt::Key_Tab, Qt::ControlModifier, 1}, // round the end, past the hidden tabs 3 to 6
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {Qt::Key_PageUp, Qt::ControlModifier, 1},
        {Qt::Key_PageDown, Qt::ControlModifier, 2},
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
    };
    for (const auto& step : steps) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, step.key, step.modifiers);
        EXPECT_EQ(form_.currentTab(), step.tab)
            << QKeySequence(step.key | step.modifiers).toString().toStdString();
        EXPECT_TRUE(grid(step.tab).hasFocus()) << step.tab;
    }

    // A table with one tab stays on it.
    form_.N6Click();
    open({row(1, 0, 20, "05.03.2021")});
    QApplication::setActiveWindow(&form_);
    grid(1).setFocus();
    QTest::keyClick(&grid(1), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form_.currentTab(), 1);

    // F1: the built-in guide, as "Помощь" opens it.
    QFile::remove(QDir(QCoreApplication::applicationDirPath()).filePath("zorb.hlp"));
    QTest::keyClick(&grid(1), Qt::Key_F1);
    EXPECT_NE(platform::testing::expectGuideShown(form_, QStringLiteral("comload"), dialogs_),
              nullptr);
}

// The letters a Russian keyboard layout types: those that look like Latin letters are taken as
// their Latin twins, in either case; any other character gets a hint in the status bar.
TEST_F(Views, RussianLookAlikeLettersAreTakenAndOtherKeysGetAHint) {
    create("zorb03-current", 3);
    show(1);
    const int column = columnOf(1, "Участок (Конструкция)");
    const auto typeIn = [&](int row, const QString& text) {
        grid(1).setFocus();
        grid(1).setCurrentIndex(grid(1).model()->index(row, column));
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(&grid(1), &typed);
        auto* editor = qobject_cast<QComboBox*>(grid(1).indexWidget(grid(1).currentIndex()));
        if (!editor)
            return;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        QApplication::processEvents();
        settle(form_);
    };
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"С", "C"}, {"р", "P"}, {"Н", "H"}, {"х", "X"}, {"b", "B"}, {"Z", "Z"}};
    const int rows = grid(1).model()->rowCount();
    ASSERT_GE(rows, 2);
    int row = 0;
    for (const auto& c : cases) {
        row = (row + 1) % rows;
        typeIn(row, QString::fromUtf8(c.typed));
        EXPECT_EQ(cells(1, "Участок (Конструкция)").at(row), QString::fromUtf8(c.stored))
            << c.typed;
        EXPECT_EQ(fileColumn("GROUP").at(form_.model(1).tableRow(row)), QString::fromUtf8(c.stored))
            << c.typed;
        EXPECT_TRUE(form_.statusBar()->currentMessage().isEmpty()) << c.typed;
    }
    // "Ж" has no Latin twin, "5" is no letter: the cell stays as it was and the user is told why.
    const QString before = cells(1, "Участок (Конструкция)").at(1);
    for (const char* typed : {"Ж", "5"}) {
        typeIn(1, QString::fromUtf8(typed));
        EXPECT_EQ(cells(1, "Участок (Конструкция)").at(1), before) << typed;
        EXPECT_EQ(form_.statusBar()->currentMessage(),
                  QString::fromUtf8("«%1» — не буква участка. Участок обозначается латинской "
                                    "буквой от A до Z; русские А, В, С, Е, Н, К, М, О, Р, Т, Х "
                                    "принимаются как латинские.")
                      .arg(QString::fromUtf8(typed)))
            << typed;
    }
    EXPECT_TRUE(dialogs_.messages.empty()); // a hint, not a box
    // A value given to the cell some other way is read alike.
    QAbstractItemModel* model = grid(1).model();
    EXPECT_TRUE(model->setData(model->index(0, column), QString::fromUtf8("к")));
    settle(form_);
    EXPECT_EQ(fileColumn("GROUP").at(form_.model(1).tableRow(0)), "K");
}

TEST_F(Views, EditsAreWrittenToTheFileOrRefused) {
    create("zorb03-current", 3);
    show(1);
    // GROUP through its drop-down of letters.
    const QModelIndex group = grid(1).model()->index(1, columnOf(1, "Участок (Конструкция)"));
    grid(1).setCurrentIndex(group);
    grid(1).edit(group);
    auto* letters = grid(1).viewport()->findChild<QComboBox*>();
    ASSERT_NE(letters, nullptr);
    EXPECT_EQ(letters->count(), 26);
    EXPECT_FALSE(letters->isEditable());
    letters->setCurrentIndex(letters->findText("C"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(letters, &enter);
    QApplication::processEvents(); // the grid commits a finished edit from its event queue
    settle(form_);
    EXPECT_EQ(cells(1, "Участок (Конструкция)").at(1), "C");
    EXPECT_EQ(fileColumn("GROUP").at(form_.model(1).tableRow(1)), "C");
    EXPECT_FALSE(form_.modified()); // edits of tab 1 leave the mark alone

    // A comment longer than the field's 50 characters is refused with a message.
    QAbstractItemModel* model = grid(1).model();
    const QModelIndex comment = model->index(0, columnOf(1, "Примечание"));
    dialogs_.expectMessage("Значение не подходит для столбца \"Примечание\": не более 50 знаков.");
    EXPECT_FALSE(model->setData(comment, QString(51, u'ж')));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].text.contains("не более 50 знаков"));
    EXPECT_TRUE(model->setData(comment, QString(50, u'ж')));
    settle(form_);
    EXPECT_EQ(fileColumn("COMMENT").at(0), QString(50, u'ж'));
    EXPECT_TRUE(model->setData(model->index(0, columnOf(1, "Коэфициент вариации V,%")), "7,5"));
    settle(form_);
    EXPECT_EQ(fileColumn("V_135").at(0), "7.5");
    dialogs_.expectMessage(
        "Значение не подходит для столбца \"Коэфициент вариации V,%\": нужно число.");
    EXPECT_FALSE(model->setData(model->index(0, columnOf(1, "Коэфициент вариации V,%")), "abc"));
    EXPECT_FALSE(model->setData(model->index(0, columnOf(1, "Rср, МПа")), "1")); // read-only

    // An edit begun on the individual tab of ЗОРБЕЛ.03 sets the modified mark.
    show(2);
    const QModelIndex individualComment = grid(2).model()->index(0, columnOf(2, "Примечание"));
    grid(2).setCurrentIndex(individualComment);
    grid(2).edit(individualComment);
    EXPECT_TRUE(form_.modified());
    EXPECT_TRUE(form_.isWindowModified());
    // Finished, the edit is in the file: nothing is left for the close question to save.
    auto* editor = qobject_cast<QLineEdit*>(grid(2).indexWidget(individualComment));
    ASSERT_NE(editor, nullptr);
    editor->setText("на вкладке 2");
    QKeyEvent finish(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &finish);
    QApplication::processEvents();
    settle(form_);
    EXPECT_EQ(fileColumn("COMMENT").at(form_.model(2).tableRow(0)), "на вкладке 2");
    EXPECT_FALSE(form_.modified());
    form_.N6Click();
    EXPECT_EQ(dialogs_.messages.size(), 2u); // the two refusals above; no close question
}
