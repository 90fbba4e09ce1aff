// The main window's commands and the program's start: enabling, the close and exit questions,
// help, about, the splash and the command line.
#include "platform/testing/menus.h"
#include "platform/ui/scripteddialogs.h"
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

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>

using namespace usbload;
using platform::testing::visibleCaptions;
using platform::ui::Button;
using platform::ui::Icon;
using platform::ui::ScriptedDialogs;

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
    EXPECT_EQ(box.buttons, Button::Ok | Button::Cancel);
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
    script.answerMessage(Button::Cancel);
    form.N4->trigger();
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

TEST(MainWindowCommands, CloseAsksToSaveAndHidesTheTableWhateverTheAnswer) {
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.db");
    struct Case {
        Button answer;
        bool writes;
    };
    for (const Case& c : {Case{Button::Cancel, false}, Case{Button::Ok, true}}) {
        ScriptedDialogs script;
        TForm1 form;
        const Archive archive = downloaded(3);
        form.acceptDownloadedArchive(archive);
        script.answerMessage(c.answer);
        script.answerFile(saved);
        form.N4Click();

        ASSERT_EQ(script.messages.size(), 1u);
        expectSaveQuestion(script.messages[0]);
        EXPECT_EQ(script.files.size(), c.writes ? 1u : 0u);
        EXPECT_EQ(QFileInfo::exists(saved), c.writes);
        EXPECT_TRUE(form.StringGrid1->isHidden());
        EXPECT_FALSE(form.SaveArchive->isEnabled());
        EXPECT_EQ(form.archive(), archive);
        if (c.writes) {
            EXPECT_TRUE(script.files[0].save);
            EXPECT_EQ(script.files[0].request.filter, "Архив|*.db");
            QFile file(saved);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                      *ArchiveFileBytes(archive));
        }
    }
}

TEST(MainWindowCommands, ExitAsksToSaveOnlyAboveSixRecords) {
    QTemporaryDir dir;
    struct Case {
        int records;
        std::optional<Button> answer; // none: no question
        bool saves;
    };
    const Case cases[] = {
        {0, std::nullopt, false},
        {6, std::nullopt, false},
        {7, Button::Cancel, false},
        {7, Button::Ok, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        ScriptedDialogs script;
        TForm1 form;
        form.acceptDownloadedArchive(downloaded(c.records));
        form.show();
        if (c.answer)
            script.answerMessage(*c.answer);
        const QString saved = dir.filePath(QStringLiteral("exit%1.db").arg(c.records));
        script.answerFile(saved);
        form.N8->trigger();

        ASSERT_EQ(script.messages.size(), c.answer ? 1u : 0u);
        if (c.answer)
            expectSaveQuestion(script.messages[0]);
        EXPECT_EQ(QFileInfo::exists(saved), c.saves);
        EXPECT_FALSE(form.isVisible()) << "the program ends";
        QFile::remove(saved);
    }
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

TEST(MainWindowCommands, HelpOpensTheHelpFileOfTheProgramsFolder) {
    const QString help = QDir(QCoreApplication::applicationDirPath()).filePath("zorb.chm");
    QFile::remove(help);
    {
        ScriptedDialogs script;
        TForm1 form;
        form.N10->trigger();
        EXPECT_TRUE(script.openedDocuments.isEmpty());
        ASSERT_EQ(script.messages.size(), 1u) << "a missing help file is reported";
        EXPECT_TRUE(script.messages[0].text.contains(QDir::toNativeSeparators(help)));
        EXPECT_EQ(script.messages[0].icon, Icon::Error);
    }
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ScriptedDialogs script;
    TForm1 form;
    form.N10->trigger();
    EXPECT_EQ(script.openedDocuments, QStringList{help});
    EXPECT_TRUE(script.messages.empty());
    script.failOpenDocument();
    form.N10->trigger();
    EXPECT_EQ(script.messages.size(), 1u) << "a file the desktop refuses is reported";
    QFile::remove(help);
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
    const std::unique_ptr<TForm1> form = StartWindows(line, 60 * 1000);
    EXPECT_EQ(script.messageTexts(), QStringList{"Ошибка файла CRC"});
    EXPECT_EQ(form->StatusPanel0->text(), "Ошибка файла CRC");
    EXPECT_TRUE(form->StringGrid1->isHidden());
}

// "Скачать архив" as a user drives it. Once the dialog has identified the instrument and emptied
// the table's rows (it repaints while it works, so a check may come in between and is then
// repeated), `whenReady` looks at the table and presses the dialog's buttons; "Отмена" follows if
// the dialog is still open.
void runDownloadDialog(TForm1& form, const std::function<void()>& whenReady) {
    int attempts = 0;
    std::function<void()> ready = [&] {
        if (form.Form2->Label5->text() != "ЗОРБЕЛ.04" || !form.table().text(1, 0).isEmpty()) {
            if (++attempts < 100)
                QTimer::singleShot(0, &form, ready);
            else
                form.Form2->reject();
            return;
        }
        whenReady();
        if (form.Form2->isVisible())
            form.Form2->Button2->click();
    };
    QTimer::singleShot(0, &form, ready);
    form.N13->trigger();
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
// the report show it again: after "Отмена", after a damaged cell, and after an instrument whose
// records cannot be read, which is said plainly and never followed by "Готово". "Сохранить" then
// writes the archive that is held.
TEST(MainWindowCommands, DownloadWithoutACompletedArchiveShowsTheArchiveHeld) {
    hidsim::UsbBus& bus = hidsim::UsbBus::instance();
    const QString unreadable = QStringLiteral("Записи версии протокола 3.0 прочитать нельзя");
    struct Case {
        const char* name;
        std::uint8_t major;
        int damagedCell; // -1: none
        bool pressDownload;
        QStringList boxes;
    };
    const Case cases[] = {
        {"cancelled", 2, -1, false, {}},
        {"damaged cell", 2, 1, true, {"Ошибка целостности ячейки 2", "Ошибка чтения ячейки2"}},
        {"records of major 3", 3, -1, true, {unreadable}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.reset();
        hidsim::Instrument& instrument = bus.plug().instrument;
        instrument.setProtocol(c.major, 0);
        instrument.setRecords(hidsim::sampleRecords(5));
        if (c.damagedCell >= 0)
            instrument.damageCell(c.damagedCell);
        ScriptedDialogs script;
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

        EXPECT_EQ(script.messageTexts(), c.boxes);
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
