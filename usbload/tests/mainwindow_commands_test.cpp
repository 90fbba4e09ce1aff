// The main window's commands and the program's start: enabling, the close and exit questions,
// help, about, the splash and the command line.
#include "platform/help/helpwindow.h"
#include "platform/testing/menus.h"
#include "platform/testing/scripteddialogs.h"
#include "tools/hidsim/simrecord.h"
#include "tools/hidsim/usbbus.h"
#include "usbload/core/archivefile.h"
#include "usbload/forms/commandline.h"
#include "usbload/forms/tform1.h"
#include "usbload/forms/tform2.h"
#include "usbload/forms/tform3.h"
#include "usbload/forms/tform4.h"
#include "usbload/forms/tform5.h"
#include "usbload/forms/usbloadreport.h"
#include "usbload/tests/testdata.h"

#include "platform/testing/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using platform::testing::readFile;

using namespace usbload;
using platform::testing::ScriptedDialogs;
using platform::testing::visibleCaptions;
using platform::ui::Button;
using platform::ui::Icon;

namespace {

Archive downloaded(int count) {
    Archive archive;
    archive.ProtocolMajor = 2;
    archive.ProtocolMinor = 0;
    archive.RecordCount = static_cast<std::uint16_t>(count);
    archive.ArchiveDownloaded = true;
    for (int i = 0; i < count; ++i)
        archive.Records[i][record::kStrength] = static_cast<std::uint8_t>(i + 1);
    return archive;
}

// The archive commands, menu items and buttons alike, that need a table.
std::vector<QAction*> archiveActions(TForm1& f) {
    return {f.SaveArchive, f.N4, f.ToolButton6, f.ToolButton8, f.DiagramItem};
}

std::vector<QAction*> alwaysEnabled(TForm1& f) {
    return {f.LoadArchive, f.N8, f.N13, f.N10, f.N15};
}

void expectSaveQuestion(const platform::ui::Message& box) {
    EXPECT_EQ(box.text, "Сохранить файл");
    EXPECT_EQ(box.caption, "Внимание");
    EXPECT_EQ(box.icon, Icon::Question);
    EXPECT_EQ(box.buttons, Button::Yes | Button::No | static_cast<int>(Button::Cancel));
}

QByteArray fileOf(const Archive& archive) {
    const std::vector<std::uint8_t> bytes = *ArchiveFileBytes(archive);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// How the save question of "Закрыть", "Выход" and the title bar is answered.
struct SaveAnswer {
    const char* name;
    std::optional<Button> answer; // none: no question is expected
    std::optional<QString> file;  // the save dialog's answer after "Да"; none: cancelled
    bool saves;
    bool goesOn; // the command closes the table or the window
};

// "Да" saves and goes on, "Нет" goes on without saving, "Отмена" stays, and so does "Да" when
// the save dialog is cancelled: nothing goes on after a save that did not happen.
std::vector<SaveAnswer> saveAnswers(const QString& file) {
    return {{"Да", Button::Yes, file, true, true},
            {"Нет", Button::No, file, false, true},
            {"Отмена", Button::Cancel, file, false, false},
            {"Да, then the save dialog cancelled", Button::Yes, std::nullopt, false, false}};
}

} // namespace

TEST(MainWindowCommands, MenuToolbarAndEnabling) {
    TForm1 form;
    EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ.04");
    EXPECT_EQ(visibleCaptions(form.menuBar()->actions()),
              (QStringList{"Файл", "Правка", "Данные", "Справка"}));
    EXPECT_EQ(visibleCaptions(form.MenuFile->actions()),
              (QStringList{"Открыть", "Сохранить", "Закрыть", "-", "Печать", "-", "Выход"}));
    EXPECT_EQ(visibleCaptions(form.MenuEdit->actions()), (QStringList{"Удалить строку"}));
    EXPECT_EQ(visibleCaptions(form.MenuData->actions()),
              (QStringList{"Скачать архив", "Диаграмма измерений"}));
    EXPECT_EQ(visibleCaptions(form.MenuHelp->actions()), (QStringList{"Помощь", "О программе"}));

    const QList<QAction*> buttons = form.ToolBar1->actions();
    ASSERT_EQ(buttons.size(), 9);
    EXPECT_EQ(buttons, (QList<QAction*>{form.N13, form.LoadArchive, form.SaveArchive,
                                        form.ToolButton8, buttons[4], form.ToolButton5,
                                        form.ToolButton6, buttons[7], form.N10}));
    EXPECT_TRUE(buttons[4]->isSeparator() && buttons[7]->isSeparator());
    // Every visible button shows its picture (the pictures are resources of the program).
    for (QAction* a : {form.N13, form.LoadArchive, form.SaveArchive, form.ToolButton8,
                       form.ToolButton6, form.N10})
        EXPECT_FALSE(a->icon().pixmap(24).isNull()) << a->text().toStdString();

    // At start: no table, the archive commands off; ToolButton5 is never enabled.
    const auto expectEnabled = [&](bool enabled) {
        for (QAction* a : archiveActions(form))
            EXPECT_EQ(a->isEnabled(), enabled) << a->text().toStdString();
        for (QAction* a : alwaysEnabled(form))
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        EXPECT_EQ(form.StringGrid1->isHidden(), !enabled);
        EXPECT_FALSE(form.ToolButton5->isEnabled());
    };
    expectEnabled(false);
    ScriptedDialogs script;
    script.answerFile(dataFile("sample-v2.db"));
    form.LoadArchive->trigger();
    expectEnabled(true);
    form.N4->trigger(); // an archive only opened cannot be saved: nothing is asked
    EXPECT_TRUE(script.messages.empty());
    expectEnabled(false);
    EXPECT_EQ(form.archive().RecordCount, 3) << "closing keeps the archive";
    form.acceptDownloadedArchive(downloaded(1));
    expectEnabled(true);
}

// The keyboard reaches every command of the menus: access keys of their own in each menu, F10.
TEST(MainWindowCommands, EveryMenuItemHasAnAccessKeyAndF10OpensTheMenus) {
    TForm1 form;
    platform::testing::expectKeyboardMenus(form);
}

TEST(MainWindowCommands, CloseAsksAboutAnUnsavedDownloadWithYesNoAndCancel) {
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.db");
    for (const SaveAnswer& c : saveAnswers(saved)) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs script;
        TForm1 form;
        const Archive archive = downloaded(3);
        form.acceptDownloadedArchive(archive);
        form.selectRow(2);
        script.answerMessage(*c.answer);
        script.answerFile(c.file);
        form.N4Click();

        ASSERT_EQ(script.messages.size(), 1u);
        expectSaveQuestion(script.messages[0]);
        EXPECT_EQ(QFileInfo::exists(saved), c.saves);
        if (c.saves) {
            EXPECT_EQ(readFile(saved), fileOf(archive));
        }
        EXPECT_EQ(form.StringGrid1->isHidden(), c.goesOn);
        EXPECT_EQ(form.SaveArchive->isEnabled(), !c.goesOn);
        EXPECT_EQ(form.StatusPanel1->text().isEmpty(), c.goesOn) << "a hidden table lists nothing";
        EXPECT_EQ(form.archive(), archive);
        QFile::remove(saved);
    }
}

// "Выход" and the window's title bar ask the same question, and only about a downloaded archive
// that has not been saved since; "Отмена", or a save that did not happen, keeps the program open.
TEST(MainWindowCommands, ExitAndTheTitleBarAskAboutAnUnsavedDownload) {
    QTemporaryDir dir;
    const QString saved = dir.filePath("exit.db");
    const std::pair<const char*, std::function<void(TForm1&)>> ways[] = {
        {"Выход", [](TForm1& form) { form.N8->trigger(); }},
        {"title bar", [](TForm1& form) { form.windowHandle()->close(); }},
    };
    for (const auto& [way, closeWindow] : ways) {
        for (const SaveAnswer& c : saveAnswers(saved)) {
            SCOPED_TRACE(testing::Message() << way << ", " << c.name);
            ScriptedDialogs script;
            TForm1 form;
            form.acceptDownloadedArchive(downloaded(2)); // few records are data all the same
            form.show();
            script.answerMessage(*c.answer);
            script.answerFile(c.file);
            closeWindow(form);

            ASSERT_EQ(script.messages.size(), 1u);
            expectSaveQuestion(script.messages[0]);
            EXPECT_EQ(QFileInfo::exists(saved), c.saves);
            EXPECT_EQ(form.isVisible(), !c.goesOn) << "the program ends only when it may";
            QFile::remove(saved);
        }
    }

    // Nothing to ask: an archive only opened from a file, a download saved already, a download
    // whose table was closed.
    const std::pair<const char*, std::function<void(TForm1&, ScriptedDialogs&)>> quiet[] = {
        {"opened",
         [](TForm1& form, ScriptedDialogs& script) {
             script.answerFile(dataFile("sample-v2.db"));
             form.LoadArchive->trigger();
         }},
        {"saved",
         [&](TForm1& form, ScriptedDialogs& script) {
             form.acceptDownloadedArchive(downloaded(9));
             script.answerFile(saved);
             form.SaveArchive->trigger();
         }},
        {"closed without saving",
         [](TForm1& form, ScriptedDialogs& script) {
             form.acceptDownloadedArchive(downloaded(9));
             script.answerMessage(Button::No);
             form.N4->trigger();
         }},
    };
    for (const auto& [name, before] : quiet) {
        for (const auto& [way, closeWindow] : ways) {
            SCOPED_TRACE(testing::Message() << name << ", " << way);
            ScriptedDialogs script;
            TForm1 form;
            form.show();
            before(form, script);
            const std::size_t asked = script.messages.size();
            closeWindow(form);
            EXPECT_EQ(script.messages.size(), asked);
            EXPECT_FALSE(form.isVisible());
            QFile::remove(saved);
        }
    }

    // A row deleted after saving is a change to save again.
    ScriptedDialogs script;
    TForm1 form;
    form.acceptDownloadedArchive(downloaded(4));
    script.answerFile(saved);
    form.SaveArchive->trigger();
    form.show();
    form.selectRow(1);
    form.ToolButton8->trigger();
    script.answerMessage(Button::Cancel);
    form.windowHandle()->close();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_TRUE(form.isVisible());
}

// "Открыть" and "Скачать архив" would replace a download not saved yet: they ask the question of
// "Закрыть" first. "Отмена", or a save that did not happen, keeps the table and does not go on.
TEST(MainWindowCommands, OpenAndDownloadAskBeforeReplacingAnUnsavedDownload) {
    hidsim::UsbBus::instance().reset(); // no instrument: a download that goes on says so
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.db");
    const QString other = dir.filePath("other.db");
    ASSERT_TRUE(QFile::copy(dataFile("sample-v1.db"), other));
    const struct {
        const char* name;
        std::function<void(TForm1&, ScriptedDialogs&)> run; // the command, as far as it goes on
        std::function<void(ScriptedDialogs&)> goesOn;       // what it is answered when it does
        int recordsAfter;                                   // when it goes on
    } commands[] = {
        {"Открыть", [](TForm1& form, ScriptedDialogs&) { form.LoadArchive->trigger(); },
         [&](ScriptedDialogs& script) { script.answerFile(other); }, 3},
        {"Скачать архив", [](TForm1& form, ScriptedDialogs&) { form.N13->trigger(); },
         [](ScriptedDialogs& script) { script.expectMessage("Устройство не обнаружено"); }, 5},
    };
    for (const auto& command : commands) {
        for (const SaveAnswer& c : saveAnswers(saved)) {
            SCOPED_TRACE(testing::Message() << command.name << ", " << c.name);
            ScriptedDialogs script;
            TForm1 form;
            const Archive archive = downloaded(5);
            form.acceptDownloadedArchive(archive);
            script.answerMessage(*c.answer);
            if (c.answer == Button::Yes)
                script.answerFile(c.file);
            if (c.goesOn)
                command.goesOn(script);
            command.run(form, script);

            ASSERT_GE(script.messages.size(), 1u);
            expectSaveQuestion(script.messages[0]);
            EXPECT_EQ(QFileInfo::exists(saved), c.saves);
            if (c.saves) {
                EXPECT_EQ(readFile(saved), fileOf(archive));
            }
            EXPECT_EQ(form.archive().RecordCount, c.goesOn ? command.recordsAfter : 5);
            EXPECT_FALSE(form.StringGrid1->isHidden()) << "a table is shown either way";
            QFile::remove(saved);
        }
    }
    // Nothing to ask about an archive saved already.
    ScriptedDialogs script;
    TForm1 form;
    form.acceptDownloadedArchive(downloaded(5));
    script.answerFile(saved);
    form.SaveArchive->trigger();
    script.answerFile(other);
    form.LoadArchive->trigger();
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(form.archive().RecordCount, 3);
}

// An archive opened from a file and changed (rows deleted) can be saved, over the file it came
// from after the overwrite question, and closing asks about the change. The title names the
// archive shown and marks a change not saved.
TEST(MainWindowCommands, AChangedArchiveOpenedFromAFileIsSavedAndAskedAbout) {
    QTemporaryDir dir;
    const QString file = dir.filePath("site.db");
    ASSERT_TRUE(QFile::copy(dataFile("sample-v2.db"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    ScriptedDialogs script;
    TForm1 form;
    form.show();
    EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ.04");
    script.answerFile(file);
    form.LoadArchive->trigger();
    EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ.04 — site.db[*]");
    EXPECT_FALSE(form.isWindowModified());

    form.selectRow(2);
    form.ToolButton8->trigger();
    EXPECT_TRUE(form.isWindowModified()) << "the title marks the change";
    // "Закрыть" asks; "Отмена" keeps the table.
    script.answerMessage(Button::Cancel);
    form.N4->trigger();
    ASSERT_EQ(script.messages.size(), 1u);
    expectSaveQuestion(script.messages[0]);
    EXPECT_FALSE(form.StringGrid1->isHidden());

    // "Сохранить" proposes the file the archive came from and asks before replacing it.
    script.answerFile(file);
    script.expectMessage("Файл " + file + " уже существует.\nЗаменить его?", Button::Yes);
    form.SaveArchive->trigger();
    EXPECT_EQ(script.files.back().request.fileName, file);
    EXPECT_NE(form.StatusPanel0->text(), "Сначала считайте архив!");
    const QByteArray original = readFile(dataFile("sample-v2.db"));
    Archive expected;
    ASSERT_EQ(LoadArchiveBytes({reinterpret_cast<const std::uint8_t*>(original.constData()),
                                static_cast<std::size_t>(original.size())},
                               expected),
              ArchiveFileStatus::Loaded);
    expected.removeRecord(1);
    expected.CellNumbers.clear();
    EXPECT_EQ(readFile(file), fileOf(expected)) << "the file holds the two rows left";
    EXPECT_FALSE(form.isWindowModified());

    // Saved, and not downloaded in this run: nothing of the run is left to keep, and closing
    // asks nothing now.
    form.SaveArchive->trigger();
    EXPECT_EQ(script.files.size(), 2u) << "no dialog";
    EXPECT_EQ(form.StatusPanel0->text(), "Сначала считайте архив!");
    EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ.04 — site.db[*]");
    form.N4->trigger();
    EXPECT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ.04");

    // A download is "новый архив" until it is saved.
    form.acceptDownloadedArchive(downloaded(2));
    EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ.04 — новый архив[*]");
    EXPECT_TRUE(form.isWindowModified());
    script.answerFile(dir.filePath("new.db"));
    form.SaveArchive->trigger();
    EXPECT_EQ(form.windowTitle().toStdString(), "ЗОРБЕЛ.04 — new.db[*]");
    EXPECT_FALSE(form.isWindowModified());
}

// "Сохранить" over an existing file asks first; "Нет" leaves the file as it was.
TEST(MainWindowCommands, SaveAsksBeforeReplacingAFile) {
    QTemporaryDir dir;
    const QString old = dir.filePath("old.db");
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the old file");
    file.close();
    ScriptedDialogs script;
    TForm1 form;
    const Archive archive = downloaded(3);
    form.acceptDownloadedArchive(archive);

    script.answerFile(old);
    script.answerMessage(Button::No);
    form.SaveArchive->trigger();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text,
              "Файл " + QDir::toNativeSeparators(old) + " уже существует.\nЗаменить его?");
    EXPECT_EQ(script.messages[0].icon, Icon::Question);
    EXPECT_EQ(script.messages[0].buttons, Button::Yes | Button::No);
    EXPECT_EQ(readFile(old), "the old file");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.db"});

    script.answerFile(old);
    script.answerMessage(Button::Yes);
    form.SaveArchive->trigger();
    EXPECT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(readFile(old), fileOf(archive));

    // A new name asks nothing.
    script.answerFile(dir.filePath("new.db"));
    form.SaveArchive->trigger();
    EXPECT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(readFile(dir.filePath("new.db")), fileOf(archive));
}

TEST(MainWindowCommands, SaveBeforeAnyDownloadOnlySaysSoInStatusPanel0) {
    ScriptedDialogs script;
    TForm1 form;
    script.answerFile(dataFile("sample-v1.db"));
    form.LoadArchive->trigger();
    form.SaveArchive->trigger();
    EXPECT_EQ(form.StatusPanel0->text(), "Сначала считайте архив!");
    EXPECT_EQ(script.files.size(), 1u) << "no save dialog";
    EXPECT_TRUE(script.messages.empty());
}

TEST(MainWindowCommands, HelpOpensTheHelpFileOfTheProgramsFolderElseTheGuide) {
    const QString help = QDir(QCoreApplication::applicationDirPath()).filePath("zorb.chm");
    QFile::remove(help);
    ScriptedDialogs script;
    TForm1 form;
    form.show();
    QApplication::processEvents();      // the window becomes the active one
    QTest::keyClick(&form, Qt::Key_F1); // missing: the built-in guide
    const platform::help::HelpWindow* guide =
        platform::testing::expectGuideShown(form, QStringLiteral("usbload"), script);
    ASSERT_NE(guide, nullptr);

    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    form.N10->trigger();
    EXPECT_EQ(script.openedDocuments, QStringList{help});
    EXPECT_FALSE(guide->isVisible());
    script.failOpenDocument();
    form.N10->trigger(); // a file no program takes: the guide again
    EXPECT_TRUE(guide->isVisible());
    EXPECT_TRUE(script.messages.empty());
    QFile::remove(help);
}

TEST(MainWindowCommands, TheGuideIsWhole) {
    const platform::help::Guide guide(QStringLiteral("usbload"));
    EXPECT_EQ(guide.brokenLinks().join('\n').toStdString(), "");
    EXPECT_GE(guide.pages().size(), 5u);
}

TEST(MainWindowCommands, AboutIsShownModally) {
    TForm1 form;
    bool shownModal = false;
    QTimer::singleShot(0, form.Form4, [&] {
        shownModal = form.Form4->isVisible() && form.Form4->isModal();
        form.Form4->accept();
    });
    form.N15->trigger();
    EXPECT_TRUE(shownModal);
}

TEST(MainWindowCommands, DownloadWithoutAnInstrumentSaysSoInABoxAndInStatusPanel0) {
    hidsim::UsbBus::instance().reset();
    ScriptedDialogs script;
    script.expectMessage("Устройство не обнаружено");
    TForm1 form;
    form.N13->trigger();
    EXPECT_EQ(script.messageTexts(), QStringList{"Устройство не обнаружено"});
    EXPECT_EQ(form.StatusPanel0->text(), "Устройство не обнаружено");
    EXPECT_FALSE(form.Form2->isVisible());
}

TEST(ProgramStart, CommandLine) {
    struct Case {
        QStringList args;
        QString archive;
        QString downloadTo;
        bool error;
    };
    const Case cases[] = {
        {{}, "", "", false},
        {{"a.db"}, "a.db", "", false},
        {{"--download", "out.db"}, "", "out.db", false},
        {{"--download"}, "", "", true},
        {{"a.db", "b.db"}, "a.db", "", true},
        {{"a.db", "--download", "out.db"}, "a.db", "out.db", true},
        {{"--download", "a.db", "--download", "b.db"}, "", "a.db", true},
        {{"--save"}, "", "", true},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(!line.error.isEmpty(), c.error) << c.args.join(' ').toStdString();
        if (!c.error) {
            EXPECT_EQ(line.archive, c.archive);
            EXPECT_EQ(line.downloadTo, c.downloadTo);
            EXPECT_EQ(line.headless(), !c.downloadTo.isEmpty());
        }
    }
}

// The splash comes first and alone, stays until its timer fires and is then freed; the main
// window follows, maximised, with the file of the command line opened.
TEST(ProgramStart, SplashThenMaximisedMainWindowWithTheFile) {
    ScriptedDialogs script;
    EXPECT_EQ(TForm3::kInterval, 3000);
    constexpr int kLongInterval = 60 * 60 * 1000; // ended by the test, never waited for
    bool splashAlone = false;
    QTimer::singleShot(0, [&] {
        TForm3* splash = nullptr;
        bool mainWindow = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* s = qobject_cast<TForm3*>(w); s && s->isVisible())
                splash = s;
            mainWindow = mainWindow || qobject_cast<TForm1*>(w);
        }
        ASSERT_TRUE(splash);
        splashAlone = !mainWindow && splash->isModal() &&
                      splash->windowFlags().testFlag(Qt::FramelessWindowHint) &&
                      splash->windowTitle() == "ЗОРБЕЛ.04" && !splash->Image1->pixmap().isNull() &&
                      splash->Timer1->isActive() && splash->Timer1->interval() == kLongInterval;
        splash->Timer1Timer(); // its first tick
    });
    CommandLine line;
    line.archive = dataFile("sample-v2.db");
    const std::unique_ptr<TForm1> form = StartWindows(line, kLongInterval);

    EXPECT_TRUE(splashAlone);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TForm3*>(w)) << "the splash is freed";
    EXPECT_EQ(platform::ui::applicationTitle(), "ЗОРБЕЛ.04");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(form->size(), QGuiApplication::primaryScreen()->availableGeometry().size());
    EXPECT_EQ(form->archive().RecordCount, 3);
    EXPECT_FALSE(form->StringGrid1->isHidden());
    EXPECT_EQ(form->StatusPanel0->text(), "Готово");
    EXPECT_TRUE(script.messages.empty());
}

TEST(ProgramStart, AFileThatIsNoArchiveIsReportedAsOpenReportsIt) {
    ScriptedDialogs script;
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<TForm3*>(w))
                splash->Timer1Timer();
    });
    QTemporaryDir dir;
    QFile text(dir.filePath("notes.db"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("a text file, not an archive\n");
    text.close();
    CommandLine line;
    line.archive = text.fileName();
    const QString refusal = "Файл " + text.fileName() +
                            " не является архивом ЗОРБЕЛ.04: его размер и заголовок не те, что у "
                            "архива.";
    script.expectMessage(refusal);
    const std::unique_ptr<TForm1> form = StartWindows(line, 60 * 1000);
    EXPECT_EQ(script.messageTexts(), QStringList{refusal});
    EXPECT_EQ(form->StatusPanel0->text(), "Файл не является архивом ЗОРБЕЛ.04");
    EXPECT_TRUE(form->StringGrid1->isHidden());
}

// Files of other programs, and an empty one, are named and told to be no archive; an archive
// whose CRC fails keeps "Ошибка файла CRC". The table shown stays.
TEST(MainWindowCommands, OpenNamesAFileThatIsNoArchive) {
    QTemporaryDir dir;
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // A dBase table as comload keeps its measurements: header, one field, one row.
    QByteArray dbase(32, '\0');
    dbase[0] = 0x04;
    dbase[4] = 1;  // one row
    dbase[8] = 65; // header: 32 + 32 + 1
    dbase[10] = 6; // row: deletion flag + 5
    QByteArray field(32, '\0');
    field.replace(0, 1, "N");
    field[11] = 'N';
    field[16] = 5;
    dbase += field + '\r' + QByteArray(" 1234") + '\x1A';
    QByteArray damaged = readFile(dataFile("sample-v2.db"));
    damaged[10] = static_cast<char>(damaged[10] ^ 0x01);

    const QString notArchive = " не является архивом ЗОРБЕЛ.04: его размер и заголовок не те, что "
                               "у архива.";
    const struct {
        QString file;
        QString box;
        const char* status;
    } cases[] = {
        {write("empty.db", {}), "", "Файл пуст"},
        {QStringLiteral(ZORB_SAMPLES_DIR "/full-mode.bin"), notArchive,
         "Файл не является архивом ЗОРБЕЛ.04"},
        {write("table.db", dbase), notArchive, "Файл не является архивом ЗОРБЕЛ.04"},
        {write("damaged.db", damaged), "", "Ошибка файла CRC"},
    };
    ScriptedDialogs script;
    TForm1 form;
    ASSERT_TRUE(form.OpenArchiveFile(dataFile("sample-v1.db")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        script.messages.clear();
        const QString box = c.box.isEmpty()
                                ? (c.status == QStringLiteral("Файл пуст")
                                       ? "Файл " + c.file + " пуст: это не архив ЗОРБЕЛ.04."
                                       : QStringLiteral("Ошибка файла CRC: ") + c.file)
                                : "Файл " + c.file + c.box;
        script.expectMessage(box);
        EXPECT_FALSE(form.OpenArchiveFile(c.file));
        EXPECT_EQ(script.messageTexts().join('\n').toStdString(), box.toStdString());
        EXPECT_EQ(form.StatusPanel0->text().toStdString(), c.status);
        EXPECT_EQ(form.table().rowCount(), 3);
        EXPECT_EQ(form.windowTitle(), "ЗОРБЕЛ.04 — sample-v1.db[*]");
    }
}

// "Скачать архив" as a user drives it. Once the dialog has identified the instrument, emptied
// the table's rows and offered "Скачать" (the device worker identifies it while the window's event
// loop runs, so a check may come in between and is then repeated), `whenReady` looks at the table
// and presses the dialog's buttons; once the worker waits for the user again, "Отмена" follows if
// the dialog is still open.
void runDownloadDialog(TForm1& form, const std::function<void()>& whenReady) {
    int attempts = 0;
    std::function<void()> ready = [&] {
        if (form.Form2->Label5->text() != "ЗОРБЕЛ.04" || !form.table().text(1, 0).isEmpty() ||
            !form.Form2->Button1->isEnabled() || !form.Form2->idle()) {
            if (++attempts < 2000)
                QTimer::singleShot(1, &form, ready);
            else
                form.Form2->reject();
            return;
        }
        whenReady();
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Form2->idle(); }, 20000));
        if (form.Form2->isVisible())
            form.Form2->Button2->click();
    };
    QTimer::singleShot(0, &form, ready);
    form.N13->trigger();
    EXPECT_FALSE(form.Form2->running());
}

QStringList tableTexts(TForm1& form) {
    QStringList texts;
    for (int r = 0; r < form.table().gridRowCount(); ++r)
        for (int c = 0; c < form.table().columnCount(); ++c)
            texts << form.table().text(r, c);
    return texts;
}

// The dialog opens and empties the rows of the table shown, "Скачать" reads the instrument, and
// the completed download replaces table and archive, closes the dialog and can be saved.
TEST(MainWindowCommands, DownloadReplacesTheTableAndClosesTheDialog) {
    hidsim::UsbBus& bus = hidsim::UsbBus::instance();
    bus.reset();
    bus.plug().instrument.setRecords(hidsim::sampleRecords(12));
    ScriptedDialogs script;
    TForm1 form;
    script.answerFile(dataFile("sample-v1.db"));
    form.LoadArchive->trigger();

    QStringList seenWhileOpen;
    runDownloadDialog(form, [&] {
        for (int r = 0; r < form.table().gridRowCount(); ++r)
            seenWhileOpen << form.table().text(r, 0);
        form.Form2->Button1->click();
    });

    EXPECT_EQ(seenWhileOpen, (QStringList{"№", "", "", ""})) << "rows emptied, row count kept";
    EXPECT_FALSE(form.Form2->isVisible());
    EXPECT_TRUE(form.archive().ArchiveDownloaded);
    EXPECT_EQ(form.archive().ProtocolMajor, 2);
    EXPECT_EQ(form.archive().RecordCount, 12);
    EXPECT_EQ(form.table().columnCount(), 13);
    EXPECT_EQ(form.table().gridRowCount(), 13);
    EXPECT_EQ(form.table().text(12, 0), "12");
    EXPECT_FALSE(form.StringGrid1->isHidden());

    QTemporaryDir dir;
    script.answerFile(dir.filePath("downloaded.db"));
    form.SaveArchive->trigger();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("downloaded.db")));
    bus.reset();
}

// A download that does not complete leaves the program's archive, and the table, the diagram and
// the report show it again: after "Отмена", after a cell that cannot be read, and after an
// instrument whose records cannot be read, which is said plainly and never followed by "Готово".
// "Сохранить" then writes the archive that is held.
TEST(MainWindowCommands, DownloadWithoutACompletedArchiveShowsTheArchiveHeld) {
    hidsim::UsbBus& bus = hidsim::UsbBus::instance();
    const QString unreadable = QStringLiteral("Записи версии протокола 3.0 прочитать нельзя");
    struct Case {
        const char* name;
        std::uint8_t major;
        bool cellFails; // the second cell is not answered
        bool pressDownload;
        QStringList boxes;
    };
    const Case cases[] = {
        {"cancelled", 2, false, false, {}},
        {"cell not answered",
         2,
         true,
         true,
         {"Не соответствует число байт", "Ошибка чтения ячейки2"}},
        {"records of major 3", 3, false, true, {unreadable}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.reset();
        hidsim::Instrument& instrument = bus.plug().instrument;
        instrument.setProtocol(c.major, 0);
        instrument.setRecords(hidsim::sampleRecords(5));
        if (c.cellFails)
            instrument.addFault(
                {.fault = hidsim::Fault::NoAnswer, .command = 0x31, .skip = 1, .count = 1});
        ScriptedDialogs script;
        // The download held is not saved: "Нет" lets the new download go on.
        script.expectMessage("Сохранить файл", Button::No);
        for (const QString& box : c.boxes)
            script.expectMessage(box);
        TForm1 form;
        // An archive downloaded earlier in this run, so that it may be saved.
        Archive held = downloaded(3);
        held.Records[0][record::kDay] = 5;
        held.Records[0][record::kMonth] = 3;
        held.Records[0][record::kYear] = 24;
        held.Records[0][record::kImpacts] = 200; // one impact of 20,0
        form.acceptDownloadedArchive(held);
        const QStringList before = tableTexts(form);

        runDownloadDialog(form, [&] {
            if (c.pressDownload)
                form.Form2->Button1->click();
        });

        EXPECT_EQ(script.messageTexts(), QStringList{"Сохранить файл"} + c.boxes);
        EXPECT_FALSE(form.Form2->isVisible());
        EXPECT_EQ(form.archive(), held);
        EXPECT_EQ(tableTexts(form), before);
        EXPECT_NE(form.StatusPanel0->text(), "Готово");
        if (c.major == 3) {
            EXPECT_EQ(form.StatusPanel0->text(), unreadable);
            EXPECT_EQ(form.Form2->Label8->text(), unreadable);
        }

        // The diagram of the first row carries its date.
        QString diagramTitle;
        QTimer::singleShot(0, &form, [&] {
            auto* diagram = qobject_cast<TForm5*>(QApplication::activeModalWidget());
            ASSERT_NE(diagram, nullptr);
            diagramTitle = diagram->Chart1->model().title.text;
            EXPECT_EQ(diagram->Series1->bars.size(), 1u);
            diagram->reject();
        });
        form.selectRow(1);
        form.StringGrid1DblClick();
        EXPECT_TRUE(diagramTitle.endsWith("Дата 05.03.2024 00:00:00"))
            << diagramTitle.toStdString();

        // The report prints the rows held.
        UsbloadReport report;
        report.PrepareDataSet(form.table(), form.archive().ProtocolMajor);
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(report.frxReport1GetValue("Cell1", r).toString(), QString::number(r));
            EXPECT_EQ(report.frxReport1GetValue("Cell2", r).toString(), form.table().text(r, 1));
        }
        EXPECT_EQ(report.frxReport1GetValue("Cell2", 1).toString(), "05.03.2024 00:00:00");

        // "Сохранить" writes the archive held, byte for byte.
        const QString saved = dir.filePath(QString::fromLatin1(c.name) + ".db");
        script.answerFile(saved);
        form.SaveArchive->trigger();
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::vector<std::uint8_t> expected = *ArchiveFileBytes(held);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
    }
    bus.reset();
}

// The window closed while its download runs (the session ends, say, with the dialog open), or
// destroyed meanwhile: the download stops before its next cell, nothing more is asked or shown,
// the archive held stays, nothing waits for ever, and the worker closes the instrument's handle as
// it ends with the window.
TEST(MainWindowCommands, AWindowClosedOrDestroyedDuringADownloadEndsItCleanly) {
    hidsim::UsbBus& bus = hidsim::UsbBus::instance();
    constexpr int kRecords = 999;
    constexpr int kClosedAt = 100; // cells read when the window goes
    const struct {
        const char* name;
        bool destroyed; // else closed, and destroyed afterwards
    } cases[] = {{"closed", false}, {"destroyed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bus.reset();
        hidsim::Instrument& instrument = bus.plug().instrument;
        instrument.setRecords(hidsim::sampleRecords(kRecords));
        std::atomic<bool> reading = false;
        std::atomic<int> answered = 0;
        // On the worker's thread: from the 100th cell on, the instrument takes its time, so that
        // the window goes while the cells are read.
        instrument.whileReading = [&] {
            answered = instrument.cellsAnswered;
            if (answered >= kClosedAt) {
                reading = true;
                QThread::msleep(20);
            }
        };
        int answeredAtClose = 0;
        ScriptedDialogs script;
        auto form = std::make_unique<TForm1>();
        form->show();
        QElapsedTimer ending;
        if (c.destroyed) {
            ASSERT_TRUE(form->Form2->Start());
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return form->Form2->idle() && form->Form2->Button1->isEnabled(); }, 20000));
            form->Form2->Button1->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return reading.load(); }, 20000));
            ending.start();
            answeredAtClose = answered;
            form.reset();
        } else {
            runDownloadDialog(*form, [&] {
                form->Form2->Button1->click();
                ASSERT_TRUE(QTest::qWaitFor([&] { return reading.load(); }, 20000));
                ending.start();
                answeredAtClose = answered;
                form->close();
            });
            EXPECT_FALSE(form->isVisible());
            EXPECT_FALSE(form->Form2->isVisible());
            EXPECT_EQ(form->archive().RecordCount, 0);
            EXPECT_FALSE(form->archive().ArchiveDownloaded);
            EXPECT_FALSE(form->StatusPanel0->text().startsWith("Ошибка"));
            form.reset();
        }
        EXPECT_LT(ending.elapsed(), 5000);
        // The cell asked for as the window went is the last one.
        EXPECT_GE(answeredAtClose, kClosedAt);
        EXPECT_LE(instrument.cellsAnswered, answeredAtClose + 1);
        EXPECT_TRUE(script.messages.empty());
        EXPECT_EQ(bus.liveHandles, 0);
        instrument.whileReading = nullptr;
    }
    bus.reset();
}

// A damaged cell through the window: the other measurements fill the table, the end names the
// cell left out and claims no success, and what was read is saved and opens again.
TEST(MainWindowCommands, DownloadWithADamagedCellKeepsTheRestAndSavesIt) {
    hidsim::UsbBus& bus = hidsim::UsbBus::instance();
    bus.reset();
    hidsim::Instrument& instrument = bus.plug().instrument;
    instrument.setRecords(hidsim::sampleRecords(10));
    instrument.damageCell(2);
    ScriptedDialogs script;
    script.expectMessage("Архив принят не полностью: принято измерений 9 из 10.\n"
                         "Пропущены ячейки с ошибкой целостности: 3.");
    TForm1 form;
    form.resize(1100, 500);
    form.show();
    runDownloadDialog(form, [&] { form.Form2->Button1->click(); });

    EXPECT_EQ(script.messageTexts(),
              QStringList{"Архив принят не полностью: принято измерений 9 из 10.\n"
                          "Пропущены ячейки с ошибкой целостности: 3."});
    EXPECT_EQ(form.StatusPanel0->text(), "Архив принят не полностью");
    EXPECT_FALSE(form.Form2->isVisible());
    EXPECT_EQ(form.archive().RecordCount, 9);
    EXPECT_EQ(form.table().gridRowCount(), 10);
    const std::vector<std::uint8_t> fourth = instrument.cellRecord(3);
    EXPECT_TRUE(std::equal(fourth.begin(), fourth.end(), form.archive().Records[2].begin()))
        << "the record after the damaged cell follows the one before it";
    // The rows keep the instrument's cell numbers, the gap included, in the table, the report (what
    // its exports write) and the diagram's title.
    QStringList numbers;
    for (int r = 1; r < form.table().gridRowCount(); ++r)
        numbers << form.table().text(r, 0);
    EXPECT_EQ(numbers, (QStringList{"1", "2", "4", "5", "6", "7", "8", "9", "10"}));
    UsbloadReport report;
    report.PrepareDataSet(form.table(), form.archive().ProtocolMajor);
    EXPECT_EQ(report.frxReport1GetValue("Cell1", 3).toString(), "4");
    QString diagramTitle;
    QTimer::singleShot(0, &form, [&] {
        auto* diagram = qobject_cast<TForm5*>(QApplication::activeModalWidget());
        ASSERT_NE(diagram, nullptr);
        diagramTitle = diagram->Chart1->model().title.text;
        diagram->reject();
    });
    form.selectRow(3);
    form.StringGrid1DblClick();
    EXPECT_TRUE(diagramTitle.contains("Измерение №4 ")) << diagramTitle.toStdString();
    // Deleting a row keeps the others' numbers.
    form.selectRow(2);
    form.ToolButton8->trigger();
    EXPECT_EQ(form.table().text(2, 0), "4");
    EXPECT_EQ(form.archive().cellNumber(1), 4);
    if (!qEnvironmentVariableIsEmpty("ZORB_SCREENSHOTS"))
        form.grab().save(qEnvironmentVariable("ZORB_SCREENSHOTS") +
                         "/download-skipped-cell-table.png");

    QTemporaryDir dir;
    script.answerFile(dir.filePath("eight.db"));
    form.SaveArchive->trigger();
    EXPECT_EQ(form.table().text(2, 0), "4") << "the table shown keeps its numbers";
    Archive reopened;
    const QByteArray bytes = readFile(dir.filePath("eight.db"));
    ASSERT_EQ(LoadArchiveBytes({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size())},
                               reopened),
              ArchiveFileStatus::Loaded);
    // The file keeps the records, not the cell numbers: opened again, they are numbered in order.
    EXPECT_TRUE(reopened.CellNumbers.empty());
    reopened.ArchiveDownloaded = true;
    reopened.CellNumbers = form.archive().CellNumbers;
    EXPECT_EQ(reopened, form.archive());
    EXPECT_TRUE(form.OpenArchiveFile(dir.filePath("eight.db")));
    EXPECT_EQ(form.table().text(2, 0), "2");
    EXPECT_EQ(form.table().text(8, 0), "8");
    bus.reset();
}
