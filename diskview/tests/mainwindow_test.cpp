#include "diskview/core/archivebuffer.h"
#include "diskview/core/archivesearch.h"
#include "diskview/forms/commandline.h"
#include "diskview/forms/programstate.h"
#include "diskview/forms/tform1.h"
#include "platform/drives/driveroots.h"
#include "platform/help/helpwindow.h"
#include "platform/settings/programsettings.h"
#include "platform/testing/menus.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"
#include "tools/archivewriter/archivebuilder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::testing::readFile;

using namespace diskview;
using platform::testing::ScriptedDialogs;
using platform::ui::Button;

namespace {

const QString kFullSample = QStringLiteral(ZORB_SAMPLES_DIR "/full-mode.bin");

QString writeArchive(const QTemporaryDir& dir, int records, const QString& name = "a.bin") {
    sample::Archive archive;
    for (int i = 0; i < records; ++i) {
        sample::Record r;
        r.rMean = 10000 + 1000 * i;
        archive.records.push_back(r);
    }
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(sample::Build(archive));
    return f.fileName();
}

QStringList column0(TForm1& form) {
    QStringList numbers;
    for (int r = 0; r < form.mainTable().rowCount(); ++r)
        numbers.append(form.mainTable().text(r, 0));
    return numbers;
}

// The printer set-up item is never visible, and Qt keeps an invisible action disabled.
bool dataCommandsEnabled(const TForm1& f) {
    return f.N6->isEnabled() && f.Report->isEnabled() && f.FileSaveAs1->isEnabled() &&
           f.FileClose->isEnabled() && f.MenuEdit->menuAction()->isEnabled() &&
           f.MenuExport->menuAction()->isEnabled();
}

bool dataCommandsDisabled(const TForm1& f) {
    return !f.N6->isEnabled() && !f.Report->isEnabled() && !f.FileSaveAs1->isEnabled() &&
           !f.FileClose->isEnabled() && !f.FilePrintSetup1->isEnabled() &&
           !f.MenuEdit->menuAction()->isEnabled() && !f.MenuExport->menuAction()->isEnabled();
}

// Paths that name no readable file, and what "Открыть файл..." and the batch runs say to each:
// the file and the cause, in the words of usbload and comload. Tests run as root, who may read
// any file: permissions are tried only for other users.
struct UnreadableCase {
    QString path;
    QString message;
};

std::vector<UnreadableCase> unreadableCases(const QTemporaryDir& dir) {
    std::vector<UnreadableCase> cases;
    const auto add = [&](const QString& path, const char* cause) {
        cases.push_back(
            {path, "Не удалось открыть файл " + path + ": " + QString::fromUtf8(cause)});
    };
    add(dir.filePath(QStringLiteral("absent.bin")), "Файл или папка не найдены");
    const QString folder = dir.filePath(QStringLiteral("folder.bin"));
    QDir().mkpath(folder);
    add(folder, "Это имя папки, а не файла");
    const QString pipe = dir.filePath(QStringLiteral("pipe.bin"));
    if (!QFileInfo::exists(pipe))
        ::mkfifo(QFile::encodeName(pipe).constData(), 0600);
    add(pipe, "Это не обычный файл, а устройство или канал");
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    QFile::copy(kFullSample, plain);
    add(plain + QStringLiteral("/archive.bin"), "Папка не найдена"); // inside a file
    if (::geteuid() != 0) {
        const QString locked = dir.filePath(QStringLiteral("locked.bin"));
        QFile::copy(kFullSample, locked);
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        add(locked, "Нет доступа");
    }
    return cases;
}

} // namespace

TEST(MainWindow, EnablingRulesAcrossLoadAndClose) {
    TForm1 form;
    EXPECT_TRUE(dataCommandsDisabled(form));
    EXPECT_FALSE(form.PageControl1->isTabVisible(0));
    EXPECT_FALSE(form.PageControl1->isTabVisible(1));
    EXPECT_TRUE(form.N8->isEnabled() && form.FileOpen1->isEnabled() && form.N12->isEnabled());

    ASSERT_TRUE(form.LoadArchive(kFullSample));
    EXPECT_TRUE(dataCommandsEnabled(form));
    EXPECT_TRUE(form.PageControl1->isTabVisible(0));
    EXPECT_EQ(form.activePageIndex(), 0);
    EXPECT_EQ(form.mainTable().rowCount(), 6);

    form.FileCloseExecute();
    EXPECT_FALSE(form.PageControl1->isTabVisible(0));
    EXPECT_TRUE(dataCommandsDisabled(form));
    EXPECT_EQ(form.mainTable().rowCount(), 6); // closing keeps the rows
    form.LoadArchive(kFullSample);
    EXPECT_TRUE(form.PageControl1->isTabVisible(0));
    EXPECT_TRUE(dataCommandsEnabled(form));
}

// What is no readable file, as "Открыть файл..." meets it: each is named in a message and leaves
// the window as it was, whether a table is shown or every tab is closed.
TEST(MainWindow, UnreadableFileIsNamedAndTheWindowStaysAsItWas) {
    ScriptedDialogs script;
    QTemporaryDir dir;
    for (const UnreadableCase& c : unreadableCases(dir)) {
        SCOPED_TRACE(c.path.toStdString());
        TForm1 form;
        ASSERT_TRUE(form.LoadArchive(kFullSample));
        const QStringList shownLines = form.activeTableLines();
        script.messages.clear();
        script.expectMessage(c.message);
        form.FileOpen1Accept(c.path);
        ASSERT_EQ(script.messageTexts(), QStringList{c.message});
        EXPECT_EQ(script.messages[0].icon, platform::ui::Icon::Error);
        EXPECT_TRUE(form.PageControl1->isTabVisible(0));
        EXPECT_TRUE(dataCommandsEnabled(form));
        EXPECT_EQ(form.activeTableLines(), shownLines);

        // With every tab closed no command comes back over the hidden tables.
        form.FileCloseExecute();
        script.expectMessage(c.message);
        form.FileOpen1Accept(c.path);
        EXPECT_TRUE(dataCommandsDisabled(form));
        EXPECT_FALSE(form.PageControl1->isTabVisible(0) || form.PageControl1->isTabVisible(1));
    }
}

// The same files in a batch run: a failure with the message, no output, no wait on a pipe.
TEST(MainWindow, UnreadableFileFailsTheBatchRunsWithItsName) {
    QTemporaryDir dir;
    for (const UnreadableCase& c : unreadableCases(dir)) {
        for (const char* option : {"--save-as", "--export"}) {
            SCOPED_TRACE(c.path.toStdString() + " " + option);
            const QString out = dir.filePath(QStringLiteral("out.csv"));
            QProcess run;
            run.start(QStringLiteral(DISKVIEW_EXECUTABLE), {c.path, QLatin1String(option), out});
            ASSERT_TRUE(run.waitForFinished(20000));
            EXPECT_NE(run.exitCode(), 0);
            EXPECT_EQ(QString::fromUtf8(run.readAllStandardError()),
                      "diskview: " + c.message + "\n");
            EXPECT_FALSE(QFileInfo::exists(out));
        }
    }
}

TEST(MainWindow, LoadSetsColumnVisibilityAndArrows) {
    TForm1 form;
    form.LoadArchive(QStringLiteral(ZORB_SAMPLES_DIR "/short-mode.bin"));
    EXPECT_TRUE(form.NextGrid62->isColumnHidden(Column::HardeningType));
    EXPECT_TRUE(form.NextGrid62->isColumnHidden(Column::ConcreteClass));
    EXPECT_TRUE(form.NextGrid62->isColumnHidden(Column::EntryCount));
    EXPECT_EQ(form.mainTable().shownText(0, Column::Direction), QString::fromUtf8("↑"));
    EXPECT_EQ(form.mainTable().text(0, Column::Direction), "#");
    form.LoadArchive(kFullSample);
    EXPECT_FALSE(form.NextGrid62->isColumnHidden(Column::HardeningType));
    EXPECT_FALSE(form.NextGrid62->isColumnHidden(Column::ConcreteClass));
}

TEST(MainWindow, DeleteRemovesExactlyTheSelectedRows) {
    QTemporaryDir dir;
    const QString path = writeArchive(dir, 8);
    struct Case {
        std::vector<int> selected;
        QStringList remaining;
    };
    const Case cases[] = {
        {{3, 4, 5}, {"1", "2", "3", "7", "8"}},
        {{1, 4, 6}, {"1", "3", "4", "6", "8"}}, // not one block: nothing else goes
        {{}, {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const Case& c : cases) {
        TForm1 form;
        form.LoadArchive(path);
        for (int row : c.selected)
            form.NextGrid62->selectionModel()->select(form.mainTable().index(row, 0),
                                                      QItemSelectionModel::Select |
                                                          QItemSelectionModel::Rows);
        form.N11Click();
        EXPECT_EQ(column0(form), c.remaining);
    }
    // The Delete key in the main table does the same.
    TForm1 form;
    form.LoadArchive(path);
    form.NextGrid62->selectRow(0);
    form.NextGrid62KeyDown(Qt::Key_Delete);
    EXPECT_EQ(column0(form).first(), "2");
}

namespace {

// The sum of the shown columns' widths, after checking that each shows its title and every one of
// its texts whole.
int readableWidth(const QTableView& grid) {
    int total = 0;
    for (int c = 0; c < grid.model()->columnCount(); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        const QAbstractItemView& cells = grid; // the width the grid's own cells ask for
        EXPECT_GE(grid.columnWidth(c), cells.sizeHintForColumn(c)) << "texts of column " << c;
        EXPECT_GE(grid.columnWidth(c), grid.horizontalHeader()->sectionSizeHint(c))
            << "title of column " << c;
        total += grid.columnWidth(c);
    }
    return total;
}

} // namespace

// "Выровнить ячейки" and every load: each text is read whole (dates in a small window, the long
// names of the individual characteristics), the columns fill the grid and reach no further than
// it unless their texts need it, and then the scroll bar reaches the last column. The fit follows
// the window as it grows, until the user sets a width by hand.
TEST(MainWindow, FitShowsEveryTextWholeAndFollowsTheWindow) {
    TForm1 form;
    form.resize(600, 500);
    form.show();
    ASSERT_TRUE(form.LoadArchive(kFullSample));
    QCoreApplication::processEvents();
    QTableView& grid = *form.NextGrid62;
    ASSERT_EQ(form.mainTable().text(4, 3), "Индивидуальная характеристика 9");

    // Small: the texts keep their widths; the last column is scrolled to.
    EXPECT_GT(readableWidth(grid), grid.viewport()->width());
    const QModelIndex last = grid.model()->index(0, 17); // "Pср", the last shown column
    ASSERT_FALSE(grid.isColumnHidden(17));
    grid.scrollTo(last);
    EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(last)));

    // Grown to 1280 pixels: fitted again without a command, filling the grid exactly.
    form.resize(1280, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(readableWidth(grid), grid.viewport()->width());
    const int dateWidth = grid.columnWidth(1);
    form.N9Click();
    EXPECT_EQ(readableWidth(grid), grid.viewport()->width());
    EXPECT_EQ(grid.columnWidth(1), dateWidth) << "the command fits as the window did";

    // A width set by hand stays when the window grows; the command fits it again.
    grid.horizontalHeader()->resizeSection(3, 400);
    form.resize(1400, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.columnWidth(3), 400);
    EXPECT_EQ(grid.columnWidth(1), dateWidth);
    form.N9Click();
    EXPECT_EQ(readableWidth(grid), grid.viewport()->width());
    EXPECT_GT(grid.columnWidth(1), dateWidth);

    // The other tab's table is fitted by the command on it.
    form.PageControl1->setTabVisible(1, true);
    form.PageControl1->setCurrentIndex(1);
    QCoreApplication::processEvents();
    form.N9Click();
    EXPECT_EQ(readableWidth(*form.NextGrid61), form.NextGrid61->viewport()->width());
}

// The keyboard reaches every command: each menu gives its items access keys of their own, F10
// opens the menus, the shortcut stays. The captions read as they always did.
TEST(MainWindow, EveryMenuItemHasAnAccessKeyAndF10OpensTheMenus) {
    using platform::testing::visibleCaptions;
    TForm1 form;
    EXPECT_EQ(visibleCaptions(form.menuBar()->actions()),
              QStringList({"Файл", "Правка", "Экспорт", "Помощь"}));
    EXPECT_EQ(visibleCaptions(form.MenuFile->actions()),
              QStringList({"Открыть архив на приборе", "Открыть файл...", "Сохранить как...",
                           "Закрыть файл", "-", "Print Setup...", "Отчет", "-", "Выйти"}));
    EXPECT_EQ(visibleCaptions(form.MenuEdit->actions()),
              QStringList({"Выровнить ячейки", "-", "Удалить строки"}));
    EXPECT_EQ(visibleCaptions(form.MenuExport->actions()), QStringList({"PDF", "CSV"}));
    EXPECT_EQ(visibleCaptions(form.MenuHelp->actions()), QStringList({"Справка", "О программе"}));
    EXPECT_EQ(form.FileOpen1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    platform::testing::expectKeyboardMenus(form);
}

TEST(MainWindow, StartFlagWrittenOnFirstStartOnly) {
    platform::testing::SettingsScope scope;
    {
        TForm1 first;
        EXPECT_EQ(StartFlag, "1");
        EXPECT_EQ(DiagramSource, 0);
    }
    platform::ProgramSettings(QStringLiteral("diskview")).setText("Start", "2");
    TForm1 later;
    EXPECT_EQ(StartFlag, "2");
    EXPECT_EQ(platform::ProgramSettings(QStringLiteral("diskview")).text("Start"), "2");
}

TEST(MainWindow, OpenFileDialogAndMissingFile) {
    ScriptedDialogs script;
    TForm1 form;
    script.answerFile(QStringLiteral("/nonexistent/x.bin"));
    const QString missing = "Не удалось открыть файл /nonexistent/x.bin: Файл или папка не найдены";
    script.expectMessage(missing);
    form.FileOpen1Execute();
    ASSERT_EQ(script.files.size(), 1u);
    EXPECT_EQ(script.files[0].request.title, "Открыть файл...");
    EXPECT_EQ(script.files[0].request.filter, "Bin files (*.bin)|*.bin");
    EXPECT_EQ(script.files[0].request.defaultExtension, "bin");
    EXPECT_EQ(script.messageTexts(), QStringList({missing}));
    EXPECT_TRUE(dataCommandsDisabled(form));
    EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ");
    script.answerFile(kFullSample);
    form.FileOpen1Execute();
    EXPECT_EQ(form.mainTable().rowCount(), 6);
    EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ — full-mode.bin"); // the file shown, by its name
    form.FileCloseExecute();
    EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ");
}

// The desktop's own open dialog, the rest of the boxes answered and recorded.
class RealOpenDialog final : public platform::ui::Dialogs {
public:
    RealOpenDialog() : real_(platform::ui::dialogs()), previous_(platform::ui::install(this)) {}
    ~RealOpenDialog() override { platform::ui::install(previous_); }
    QStringList messages;

    Button message(QWidget*, const platform::ui::Message& m) override {
        messages.append(m.text);
        return Button::Ok;
    }
    std::optional<QString> openFile(QWidget* parent, const platform::ui::FileRequest& r) override {
        return real_.openFile(parent, r);
    }
    std::optional<platform::ui::SaveChoice> saveFile(QWidget*,
                                                     const platform::ui::FileRequest&) override {
        return std::nullopt;
    }
    bool openDocument(const QString&) override { return false; }
    bool printerSetup(QWidget*, QPrinter&) override { return false; }

private:
    platform::ui::Dialogs& real_;
    platform::ui::Dialogs* previous_;
};

// A user types a name that is not there into the open dialog: the dialog lets it through, and the
// program answers with its own message.
TEST(MainWindow, OpenDialogLetsAMistypedNameThroughToTheProgramsMessage) {
    QTemporaryDir dir;
    const QString mistyped = dir.filePath(QStringLiteral("arhive.bin"));
    RealOpenDialog dialogs;
    TForm1 form;
    int polls = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        if (++polls > 100) {
            modal->reject(); // the dialog kept the name to itself
        } else if (auto* open = qobject_cast<QFileDialog*>(modal)) {
            // Typed into the name field, as a user does, and "Open" pressed.
            if (auto* name = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(mistyped);
            QMetaObject::invokeMethod(open, "accept", Qt::QueuedConnection);
        }
    });
    user.start(20);
    form.FileOpen1Execute();
    user.stop();
    EXPECT_EQ(dialogs.messages,
              QStringList{"Не удалось открыть файл " + mistyped + ": Файл или папка не найдены"});
    EXPECT_TRUE(dataCommandsDisabled(form));
}

TEST(MainWindow, SaveAsWritesShownColumnsAndAsksBeforeOverwriting) {
    ScriptedDialogs script;
    QTemporaryDir dir;
    TForm1 form;
    form.LoadArchive(kFullSample);
    const QString out = dir.filePath("table.txt");
    script.answerFile(out);
    form.FileSaveAs1Execute();
    EXPECT_EQ(script.files.at(0).request.filter, "Text files (*.txt)|*.txt");
    EXPECT_EQ(script.files.at(0).request.title, "Сохранить как...");
    const QStringList lines = QString::fromUtf8(readFile(out)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("№\tДата\tВремя\tЗав-сть")));
    EXPECT_EQ(lines[0].count('\t'), 13);
    EXPECT_EQ(lines[1].section('\t', 8, 8), QString::fromUtf8("↑"));
    EXPECT_TRUE(script.messages.empty());

    // Same headless.
    const QString headless = dir.filePath("headless.txt");
    EXPECT_EQ(RunSaveAs(kFullSample, headless), 0);
    EXPECT_EQ(readFile(headless), readFile(out));

    // Overwrite answered No: the file keeps its content.
    QFile(out).resize(0);
    script.answerFile(out);
    script.answerMessage(Button::No);
    form.FileSaveAs1Execute();
    EXPECT_EQ(script.messages.back().text, "Файл " + out + " существует! Перезаписать?");
    EXPECT_EQ(script.messages.back().buttons, Button::Yes | Button::No);
    EXPECT_EQ(readFile(out), QByteArray());

    // A folder that does not exist cannot be written.
    script.answerFile(dir.filePath("absent/table.txt"));
    script.expectMessage("Ошибка сохранения файла!\nНе удалось записать файл " +
                         dir.filePath("absent/table.txt") + ": Папка не найдена");
    form.FileSaveAs1Execute();
    EXPECT_EQ(script.messages.back().text, "Ошибка сохранения файла!\nНе удалось записать файл " +
                                               dir.filePath("absent/table.txt") +
                                               ": Папка не найдена");
    EXPECT_NE(RunSaveAs(kFullSample, dir.filePath("absent/table.txt")), 0);
    EXPECT_NE(RunSaveAs(dir.filePath("absent.bin"), headless), 0);
}

TEST(MainWindow, HelpOpensTheDocumentFromTheCurrentFolderElseTheGuide) {
    ScriptedDialogs script;
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    TForm1 form;
    // F1 in the window, as "Справка": the document is missing, so the built-in guide.
    EXPECT_EQ(form.HelpContents1->shortcut(), QKeySequence(Qt::Key_F1));
    form.show();
    QApplication::processEvents(); // the window becomes the active one
    QTest::keyClick(&form, Qt::Key_F1);
    const platform::help::HelpWindow* guide =
        platform::testing::expectGuideShown(form, QStringLiteral("diskview"), script);
    ASSERT_NE(guide, nullptr);
    QFile(QStringLiteral("ЗОРБЕЛ.05.docx")).open(QIODevice::WriteOnly);
    form.HelpContents1Execute();
    QDir::setCurrent(previous);
    EXPECT_EQ(script.openedDocuments, QStringList({"ЗОРБЕЛ.05.docx"}));
    EXPECT_FALSE(guide->isVisible());
    EXPECT_TRUE(script.messages.empty());
}

TEST(MainWindow, TheGuideIsWhole) {
    const platform::help::Guide guide(QStringLiteral("diskview"));
    EXPECT_EQ(guide.brokenLinks().join('\n').toStdString(), "");
    EXPECT_GE(guide.pages().size(), 5u);
}

TEST(CommandLine, Parsing) {
    EXPECT_TRUE(ParseCommandLine({}).error.isEmpty());
    EXPECT_EQ(ParseCommandLine({"a.bin"}).archive, "a.bin");
    const CommandLine save = ParseCommandLine({"a.bin", "--save-as", "o.txt"});
    EXPECT_TRUE(save.headless());
    EXPECT_EQ(save.saveAs, "o.txt");
    for (const QStringList& bad : {QStringList{"--save-as", "o.txt"}, QStringList{"a", "b"},
                                   QStringList{"a", "--save-as"}, QStringList{"a", "--bogus"}})
        EXPECT_FALSE(ParseCommandLine(bad).error.isEmpty()) << bad.join(' ').toStdString();
}
