// "Расчет Sm и Vm" as a user drives it: letters checked with the keyboard, typed boxes,
// "Расчитать", the locks, the settings kept between openings; and the command line on the same
// tables giving the same texts.

#include "comload/forms/commandline.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform1.h"
#include "comload/forms/tform3.h"
#include "comload/session/headlessstats.h"
#include "comload/tests/stats_tables.h"
#include "platform/settings/programsettings.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace comload;
using comload::testing::groupRows;
using comload::testing::StatsRow;
using platform::testing::ScriptedDialogs;
using platform::ui::Icon;

namespace {

std::vector<StatsRow> concat(std::initializer_list<std::vector<StatsRow>> parts) {
    std::vector<StatsRow> rows;
    for (const auto& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

void key(QWidget* target, int code, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// With ZORB_SCREENSHOTS set to a folder, the dialog's look is saved there for a person to check.
void screenshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("ZORB_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class StatsDialog : public ::testing::Test {
protected:
    void openTable(const std::vector<StatsRow>& rows) {
        path_ = dir_.filePath(QStringLiteral("t.db"));
        table_.close();
        ASSERT_TRUE(comload::testing::writeStatsTable(path_, rows));
        ASSERT_TRUE(table_.open(path_));
    }
    void show(int tab) {
        tab_ = tab;
        form_.setTable(&table_, tab);
        form_.show();
        QApplication::setActiveWindow(&form_);
        QApplication::processEvents();
    }
    void hide() {
        form_.hide();
        QApplication::processEvents();
    }
    QStringList letters() const {
        QStringList list;
        for (int i = 0; i < form_.CheckListBox1->count(); ++i)
            list << form_.CheckListBox1->item(i)->text();
        return list;
    }
    QListWidgetItem* item(const QString& letter) const {
        const auto found = form_.CheckListBox1->findItems(letter, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    bool enabled(const QString& letter) const {
        return item(letter)->flags().testFlag(Qt::ItemIsEnabled);
    }
    bool checked(const QString& letter) const { return item(letter)->checkState() == Qt::Checked; }
    // The user moves to the letter and presses the space bar, which toggles its check mark.
    void toggle(const QString& letter) {
        form_.CheckListBox1->setFocus();
        form_.CheckListBox1->setCurrentItem(item(letter));
        key(form_.CheckListBox1, Qt::Key_Space, QStringLiteral(" "));
        QApplication::processEvents();
    }
    // The user selects the box's text and types over it.
    void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        for (QChar c : text)
            key(edit, c.toUpper().unicode(), QString(c));
    }
    void calculate() {
        form_.Button1->click();
        QApplication::processEvents();
    }
    QString results() const { return form_.Label5->text() + " " + form_.Label6->text(); }
    // The same calculation from the command line.
    QString commandLine(const QString& mode, const QString& groups, const QString& r = {},
                        const QString& st = {}) {
        // The dialog's table is held open by it: the command line gets a copy of the file.
        const QString copy = dir_.filePath(QStringLiteral("copy.db"));
        QFile::remove(copy);
        QFile::copy(path_, copy);
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const int status =
            RunStats({copy, mode, groups, QString::number(tab_), r, st}, outStream, errStream);
        return QString::number(status) + "|" + out.trimmed().replace('\n', ' ') + "|" +
               err.trimmed();
    }

    platform::testing::SettingsScope settings_;
    ScriptedDialogs dialogs_;
    QTemporaryDir dir_;
    QString path_;
    platform::dbf::Table table_;
    int tab_ = 1;
    TForm3 form_;
};

} // namespace

TEST_F(StatsDialog, SectionOnABasicTabWithTheSingleLetterLock) {
    // A is the worked example (R 10, 20, 30, 40); its rows carry S_T 5, which a basic tab does not
    // use. B has 4 rows, C only 3; D lies on the individual tab only.
    openTable(concat({groupRows("A", {10, 20, 30, 40}, 0, 5), groupRows("B", {1, 2, 3, 4}),
                      groupRows("C", {1, 2, 3}), groupRows("D", {1, 2, 3, 4}, 1)}));
    show(1);
    EXPECT_EQ(form_.windowTitle(), "Расчет Sm и Vm");
    EXPECT_EQ(form_.size(), QSize(457, 299));
    EXPECT_TRUE(form_.RadioButton1->isChecked());
    EXPECT_EQ(letters(), QStringList({"A", "B"}));
    EXPECT_FALSE(form_.Button1->isEnabled());
    EXPECT_EQ(form_.currentRow(), 0);

    toggle("A");
    EXPECT_TRUE(checked("A"));
    EXPECT_FALSE(enabled("B"));
    EXPECT_TRUE(form_.Button1->isEnabled());
    EXPECT_EQ(form_.Edit1->text(), "5"); // the letter's S_T, shown but not used here
    toggle("B");                         // locked: nothing happens
    EXPECT_FALSE(checked("B"));

    calculate();
    screenshot(&form_, "stats-section");
    EXPECT_EQ(results(), "=16,34 МПа =65,4%");
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(commandLine("section", "A"), "0|Sm =16,34 МПа Vm =65,4%|");
    EXPECT_EQ(form_.savedFilter(), "MODE=0");

    toggle("A"); // unchecked: every letter free again, results reset
    EXPECT_TRUE(enabled("B"));
    EXPECT_FALSE(form_.Button1->isEnabled());
    EXPECT_EQ(results(), "= =");
}

// Sm and Vm shown belong to the letters, boxes and tab on screen: anything that changes what a
// calculation would take puts "=" back until the next "Расчитать".
TEST_F(StatsDialog, ResultsNeverOutliveWhatTheyWereComputedFrom) {
    openTable(concat({groupRows("A", {10, 20, 30, 40}, 0, 5), groupRows("B", {1, 2, 3, 4}, 1, 2),
                      groupRows("C", {5, 6, 7, 8})}));
    const auto computed = [this](int tab, const QString& letter) {
        show(tab);
        form_.RadioButton1->click();
        if (form_.CheckBox1->isChecked())
            form_.CheckBox1->click();
        toggle(letter);
        calculate();
        EXPECT_NE(results(), "= =") << letter.toStdString();
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"reopened on the other tab",
         [this] {
             hide();
             show(2);
         }},
        {"reopened on the same tab",
         [this] {
             hide();
             show(1);
         }},
        {"construction chosen", [this] { form_.RadioButton2->click(); }},
        {"manual entry switched", [this] { form_.CheckBox1->click(); }},
    };
    for (const auto& [change, step] : changes) {
        computed(1, "A");
        step();
        EXPECT_EQ(results(), "= =") << change;
        hide();
    }
    // Another letter checked instead.
    computed(1, "A");
    toggle("A");
    toggle("C");
    screenshot(&form_, "stats-after-switching-letters");
    EXPECT_EQ(results(), "= =");
    hide();
    // With manual entry, a typed r or St is not what the results were made of.
    for (QLineEdit* box : {form_.Edit2, form_.Edit1}) {
        show(1);
        form_.RadioButton1->click();
        if (!form_.CheckBox1->isChecked())
            form_.CheckBox1->click();
        toggle("A");
        calculate();
        ASSERT_NE(results(), "= =");
        type(box, "0,8");
        EXPECT_EQ(results(), "= =") << (box == form_.Edit1 ? "St" : "r");
        hide();
    }
    // The letters of the other tab, computed there, are not shown on the first one.
    computed(2, "B");
    screenshot(&form_, "stats-computed-on-tab-2");
    hide();
    show(1);
    screenshot(&form_, "stats-reopened-on-tab-1");
    EXPECT_EQ(results(), "= =");
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(StatsDialog, ConstructionOnAnIndividualTabFromFourLetters) {
    openTable(comload::testing::constructionRows());
    show(2);
    form_.RadioButton2->click();
    EXPECT_FALSE(form_.Label1->isEnabled());
    EXPECT_EQ(letters(), QStringList({"A", "B", "C", "D"}));
    for (const char* letter : {"A", "B", "C"})
        toggle(letter);
    EXPECT_TRUE(enabled("D")); // no lock in construction mode
    EXPECT_FALSE(form_.Button1->isEnabled());
    toggle("D");
    EXPECT_TRUE(form_.Button1->isEnabled());
    EXPECT_EQ(form_.Edit1->text(), "3"); // S_T of D's first individual row
    calculate();
    screenshot(&form_, "stats-construction");
    EXPECT_EQ(results(), "=5,34 МПа =20,5%"); // worked by hand in constructionRows()
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(commandLine("construction", "D,C,B,A"), "0|Sm =5,34 МПа Vm =20,5%|");
    EXPECT_TRUE(commandLine("construction", "A,B,C").startsWith("1||"));
    EXPECT_TRUE(commandLine("section", "A,B").startsWith("1||"));
    EXPECT_TRUE(commandLine("section", "E").startsWith("1||Буква E не предлагается"));
    // Back to section mode: the marks are cleared.
    form_.RadioButton1->click();
    EXPECT_FALSE(checked("D"));
    EXPECT_FALSE(form_.Button1->isEnabled());
}

TEST_F(StatsDialog, ManualEntryOfRAndSt) {
    // St 3 over N - 1 = 3 and r 1: Sm = (12.9099 + 1) / 1 = 13.91, Vm 55.6.
    openTable(groupRows("A", {10, 20, 30, 40}, 1, 2));
    show(2);
    // Which boxes a user can type into.
    struct Case {
        bool section, manual, rBox, stBox, rLabel;
    };
    const Case cases[] = {{true, true, true, true, true},
                          {true, false, false, false, true},
                          {false, true, false, true, false},
                          {false, false, false, false, false}};
    for (const Case& c : cases) {
        (c.section ? form_.RadioButton1 : form_.RadioButton2)->click();
        form_.CheckBox1->setChecked(c.manual);
        EXPECT_EQ(form_.Edit2->isEnabled(), c.rBox) << c.section << c.manual;
        EXPECT_EQ(form_.Edit1->isEnabled(), c.stBox) << c.section << c.manual;
        EXPECT_EQ(form_.Label1->isEnabled(), c.rLabel) << c.section << c.manual;
        EXPECT_TRUE(form_.Label2->isEnabled());
    }
    form_.RadioButton1->click();
    form_.CheckBox1->setChecked(true);
    toggle("A");
    EXPECT_EQ(form_.Edit1->text(), "2");

    type(form_.Edit2, "0.69");
    EXPECT_EQ(form_.Edit2->text(), "0,69"); // "." typed becomes ","
    dialogs_.expectMessage("Вне диапазона (не менее 0.7) !");
    calculate();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "Вне диапазона (не менее 0.7) !");
    EXPECT_EQ(dialogs_.messages[0].caption, "Дополнение");
    EXPECT_EQ(dialogs_.messages[0].icon, Icon::Error);
    EXPECT_EQ(results(), "= =");
    EXPECT_EQ(commandLine("section", "A", "0.69"), "1||Вне диапазона (не менее 0.7) !");

    type(form_.Edit2, "1");
    for (const char* box : {"Вне диапазона (от 0 до 100 МПа) !",
                            "Вне диапазона (от 0 до 100 МПа) !", "Неверный формат данных!"})
        dialogs_.expectMessage(box);
    for (const char* bad : {"100,01", "-1", "x"}) {
        type(form_.Edit1, bad);
        calculate();
        EXPECT_EQ(results(), "= =") << bad;
    }
    EXPECT_EQ(dialogs_.messageTexts().mid(1),
              QStringList({"Вне диапазона (от 0 до 100 МПа) !", "Вне диапазона (от 0 до 100 МПа) !",
                           "Неверный формат данных!"}));
    type(form_.Edit1, "100");
    calculate();
    EXPECT_EQ(dialogs_.messages.size(), 4u);
    type(form_.Edit1, "3");
    calculate();
    EXPECT_EQ(results(), "=13,91 МПа =55,6%");
    EXPECT_EQ(commandLine("section", "A", "1", "3"), "0|Sm =13,91 МПа Vm =55,6%|");
    // A refused calculation does not leave the last results beside the new input.
    type(form_.Edit1, "x");
    dialogs_.expectMessage("Неверный формат данных!");
    calculate();
    EXPECT_EQ(results(), "= =");
    dialogs_.messages.pop_back();
    type(form_.Edit1, "3");
    EXPECT_EQ(commandLine("section", "A", "1", "100.01"), "1||Вне диапазона (от 0 до 100 МПа) !");

    // Enter in a box checks St and moves on to the letters; leaving the r box checks r.
    type(form_.Edit1, "1.5");
    EXPECT_EQ(form_.Edit1->text(), "1,5");
    key(form_.Edit1, Qt::Key_Return);
    EXPECT_TRUE(form_.GroupBox1->hasFocus());
    EXPECT_EQ(dialogs_.messages.size(), 4u);
    type(form_.Edit2, "0,5");
    dialogs_.expectMessage("Вне диапазона (не менее 0.7) !");
    form_.Edit1->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.messageTexts().back(), "Вне диапазона (не менее 0.7) !");
    EXPECT_TRUE(form_.Edit2->hasFocus());
}

TEST_F(StatsDialog, SettingsWrittenAtOnceAndKeptOnReopening) {
    openTable(concat({groupRows("A", {10, 20, 30, 40}, 1, 2), groupRows("B", {1, 2, 3, 4}, 1),
                      groupRows("C", {1, 2, 3, 4}, 1), groupRows("D", {1, 2, 3, 4}, 1)}));
    show(2);
    {
        platform::ProgramSettings settings("ZORB");
        for (const char* name : {"V_MODE", "KP", "ST", "KP_MAN"})
            EXPECT_TRUE(settings.contains(name)) << name;
        EXPECT_TRUE(settings.flag("V_MODE"));
        EXPECT_EQ(settings.text("KP"), "0,7");
        EXPECT_EQ(settings.text("ST"), "0,00");
        EXPECT_FALSE(settings.flag("KP_MAN"));
    }
    EXPECT_EQ(form_.Edit2->text(), "0,7");
    EXPECT_EQ(form_.Edit1->text(), "0,00");
    toggle("A");
    calculate();
    const QString sectionResults = results();

    form_.RadioButton2->click();
    EXPECT_FALSE(form_.CheckBox1->isChecked());
    form_.CheckBox1->click(); // ST_MAN on
    type(form_.Edit1, "2,5");
    hide();
    {
        platform::ProgramSettings settings("ZORB");
        EXPECT_FALSE(settings.flag("V_MODE"));
        EXPECT_TRUE(settings.flag("ST_MAN"));
        EXPECT_FALSE(settings.flag("KP_MAN"));
        EXPECT_EQ(settings.text("ST"), "2,5");
    }
    show(2);
    EXPECT_TRUE(form_.RadioButton2->isChecked());
    EXPECT_TRUE(form_.CheckBox1->isChecked());
    EXPECT_EQ(form_.Edit1->text(), "2,5");
    EXPECT_EQ(form_.Edit2->text(), "0,7");
    EXPECT_NE(sectionResults, "= =");
    EXPECT_EQ(results(), "= ="); // the last opening's results are not shown again
    form_.RadioButton1->click();
    EXPECT_FALSE(form_.CheckBox1->isChecked()); // section mode has its own flag
    hide();
}

TEST_F(StatsDialog, DifferentDependenciesCloseTheDialog) {
    openTable(concat({groupRows("A", {1, 2, 3, 4}, 1, 0, "1"), groupRows("B", {1, 2}, 1, 0, "2"),
                      groupRows("B", {3, 4}, 1, 0, "3")}));
    // The system's refusal, then which letter mixes which dependencies, so that the user knows
    // what to put right.
    const QString refusal = "Измерения проведены с разными индивидуальными зависимостями\n"
                            "Буква B в столбце «Участок (Конструкция)» стоит у измерений: "
                            "зависимость №2 — 2 измерения, зависимость №3 — 2 измерения. Для "
                            "расчета у измерений одной буквы должна быть одна зависимость (одно "
                            "изделие).";
    dialogs_.expectMessage(refusal);
    show(2);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, refusal);
    EXPECT_EQ(dialogs_.messages[0].icon, Icon::Error);
    EXPECT_FALSE(form_.isVisible());
    EXPECT_EQ(form_.savedFilter(), "MODE=1");
    EXPECT_EQ(form_.currentRow(), 0);
    EXPECT_EQ(commandLine("section", "A"), "1||" + refusal);
}

TEST_F(StatsDialog, ZeroMeanStrengthShowsSmAndAMessageInPlaceOfVm) {
    openTable(groupRows("A", {0, 0, 0, 0}, 1, 3));
    show(2);
    toggle("A");
    calculate();
    EXPECT_EQ(form_.Label5->text(), "=1,27 МПа"); // s = 3 / 3, Sm = 1 / 0.79
    EXPECT_EQ(form_.Label6->text(), kVmUndefined);
    screenshot(&form_, "stats-zero-mean");
    EXPECT_EQ(commandLine("section", "A"), "0|Sm =1,27 МПа Vm " + kVmUndefined + "|");
}

TEST(StatsCommandLine, OptionsAndTheirFaults) {
    const CommandLine line = ParseCommandLine(
        {"t.db", "--stats", "construction", "--groups", "A,B,C,D", "--tab", "2", "--st", "1.5"});
    EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    EXPECT_TRUE(line.headless());
    EXPECT_TRUE(line.table.isEmpty()); // no window
    EXPECT_EQ(line.stats.table, "t.db");
    EXPECT_EQ(line.stats.mode, "construction");
    EXPECT_EQ(line.stats.groups, "A,B,C,D");
    EXPECT_EQ(line.stats.tab, "2");
    EXPECT_EQ(line.stats.st, "1.5");
    const QStringList faults[] = {
        {"t.db", "--stats", "sections", "--groups", "A"},
        {"t.db", "--stats", "section"},
        {"t.db", "--stats", "section", "--groups", "a"},
        {"t.db", "--stats", "section", "--groups", "A,A"},
        {"t.db", "--stats", "section", "--groups", "A", "--tab", "7"},
        {"--stats", "section", "--groups", "A"},
        {"t.db", "--groups", "A"},
        {"t.db", "--stats", "section", "--groups", "A", "--append"},
    };
    for (const QStringList& args : faults)
        EXPECT_FALSE(ParseCommandLine(args).error.isEmpty()) << args.join(' ').toStdString();
}

namespace {

// "Расчет S && V" chosen in the main window over a table of its own; the command line gets a
// copy of the same file (the window holds its table open).
class StatsFromTheMainWindow : public ::testing::Test {
protected:
    void open(const std::vector<StatsRow>& rows) {
        const QString path = dir_.filePath("t.db");
        ASSERT_TRUE(comload::testing::writeStatsTable(path, rows));
        ASSERT_TRUE(QFile::copy(path, copy_));
        ASSERT_TRUE(Form1.Open_DB(path));
    }
    // The command on a tab; `work` drives the dialog while it is open. The letters it offered.
    QStringList run(int tab, const std::function<void(TForm3&)>& work) {
        Form1.PageControl1->setCurrentIndex(tab - 1);
        QStringList offered;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TForm3*>(QApplication::activeModalWidget());
            if (!form)
                return; // the dialog refused and closed by itself
            for (int i = 0; i < form->CheckListBox1->count(); ++i)
                offered << form->CheckListBox1->item(i)->text();
            work(*form);
            form->close();
        });
        Form1.SV1->trigger();
        return offered;
    }
    // The first letter offered checked and "Расчитать": the two results.
    QString calculateFirst(int tab, QStringList* offered = nullptr) {
        QString results;
        const QStringList letters = run(tab, [&](TForm3& form) {
            form.CheckListBox1->item(0)->setCheckState(Qt::Checked);
            form.Button1->click();
            results = form.Label5->text() + " " + form.Label6->text();
            screenshot(&form, QStringLiteral("stats-from-window-tab%1").arg(tab));
        });
        if (offered)
            *offered = letters;
        return results;
    }
    // `--stats section` on the copy.
    QString commandLine(int tab, const QString& letters) {
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const int status = RunStats({copy_, "section", letters, QString::number(tab), {}, {}},
                                    outStream, errStream);
        return QString::number(status) + "|" + out.trimmed().replace('\n', ' ') + "|" +
               err.trimmed();
    }

    platform::testing::SettingsScope settings_;
    ScriptedDialogs dialogs_;
    QTemporaryDir dir_;
    QString copy_ = dir_.filePath("copy.db");
    TForm1 Form1;
};

} // namespace

TEST_F(StatsFromTheMainWindow, TheCommandOpensTheDialogOnTheCurrentTab) {
    // A on the basic tab, B on the individual tab of a ЗОРБЕЛ.03 table.
    open(concat({groupRows("A", {10, 20, 30, 40}), groupRows("B", {1, 2, 3, 4}, 1)}));
    ASSERT_TRUE(Form1.SV1->isEnabled());
    for (int tab : {1, 2}) {
        Form1.PageControl1->setCurrentIndex(tab - 1);
        // Strength descending, and the user on the grid's third row.
        MeasurementModel& shown = Form1.model(tab);
        for (int c = 0; c < static_cast<int>(shown.columns().size()); ++c)
            if (shown.columns()[static_cast<std::size_t>(c)].field == comload::column::R)
                shown.sortBy(c, SortMark::SortedUp);
        QTableView* grid = Form1.DBGridPro[tab - 1];
        grid->setCurrentIndex(shown.index(2, 0));
        QStringList offered;
        const QString results = calculateFirst(tab, &offered);
        EXPECT_EQ(offered, QStringList(tab == 1 ? "A" : "B"));
        if (tab == 1) {
            EXPECT_EQ(results, "=16,34 МПа =65,4%");
        }
        // The statistics leave the table on the group's first row in the grid's order (the
        // strongest measurement), and the grid follows.
        const QModelIndex current = grid->currentIndex();
        ASSERT_TRUE(current.isValid()) << tab;
        EXPECT_EQ(current.row(), 0) << tab;
        EXPECT_EQ(shown.tableRow(current.row()), tab == 1 ? 3 : 7) << tab;
    }
    EXPECT_TRUE(dialogs_.messages.empty());
}

// A letter's group is every row of the table that carries it, on either tab of the pair: the
// window gives what the command line gives for the same table, tab and letter.
TEST_F(StatsFromTheMainWindow, ALetterIsComputedOverBothTabsAsTheCommandLineDoesIt) {
    // B: three basic rows and two individual ones (R 10 … 50: Rmean 30, Q 1000, s = sqrt(250),
    // Sm = 15.811 / 0.79 = 20.01, Vm = 66.7 %); C on the individual tab only.
    open(concat({groupRows("B", {10, 20, 30}), groupRows("B", {40, 50}, 1),
                 groupRows("C", {1, 2, 3, 4}, 1)}));
    for (int tab : {1, 2}) {
        QStringList offered;
        EXPECT_EQ(calculateFirst(tab, &offered), "=20,01 МПа =66,7%") << tab;
        EXPECT_EQ(offered, tab == 1 ? QStringList({"B"}) : QStringList({"B", "C"})) << tab;
        EXPECT_EQ(commandLine(tab, "B"), "0|Sm =20,01 МПа Vm =66,7%|") << tab;
    }
    EXPECT_EQ(commandLine(1, "C"), "1||Буква C не предлагается на вкладке 1");
    EXPECT_TRUE(dialogs_.messages.empty());
}

// Four basic rows and one individual row of the same letter, measured with another dependency:
// the window refuses as the command line does instead of computing over the basic rows alone.
TEST_F(StatsFromTheMainWindow, DifferentDependenciesAcrossTheTabsAreRefused) {
    open(concat({groupRows("A", {10, 20, 30, 40}), groupRows("A", {25}, 1, 0, "1")}));
    const QString refusal = kDifferentDependencies +
                            "\nБуква A в столбце «Участок (Конструкция)» стоит у измерений: "
                            "изделие «Стена» — 4 измерения, зависимость №1 — 1 измерение. Для "
                            "расчета у измерений одной буквы должна быть одна зависимость (одно "
                            "изделие).";
    for (int tab : {1, 2}) {
        dialogs_.expectMessage(refusal);
        EXPECT_EQ(run(tab, [](TForm3&) {}), QStringList()) << tab;
        ASSERT_EQ(dialogs_.messageTexts(), QStringList({refusal})) << tab;
        dialogs_.messages.clear();
        EXPECT_EQ(commandLine(tab, "A"), "1||" + refusal) << tab;
    }
}
