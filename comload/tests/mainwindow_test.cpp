// The main window's file commands as a user drives them, through the scripted dialogs. The
// download step hands over a golden image as the download dialog would after OK.

#include "comload/core/tablecommands.h"
#include "comload/forms/comloadreport.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform1.h"
#include "comload/session/tablebatch.h"
#include "comload/tests/windowfixture.h"
#include "platform/settings/programsettings.h"
#include "platform/testing/readers.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using platform::testing::readFile;

using namespace comload;
using comload::tests::settle;
using platform::testing::ScriptedDialogs;
using platform::ui::Button;
using platform::ui::Icon;

namespace {

// Builds the path from COMLOAD_TEST_DATA, the name and ".bin", so golden("zorb01") reads the file
// zorb01.bin in that folder.
QByteArray golden(const char* name) {
    return readFile(QStringLiteral(COMLOAD_TEST_DATA "/") + name + ".bin");
}

// Members are built in declaration order, so the window in form_ is constructed only after the
// settings scope, the temporary folder and the scripted dialogs exist. It is destroyed first,
// before any of them.
class MainWindow : public ::testing::Test {
protected:
    // Every download in these tests goes through the step installed here instead of the download
    // dialog. Each call is counted in downloads_, and the answer comes from nextImage_.
    MainWindow() {
        form_.setDownloadStep([this](QWidget*, InstrumentImage& image) {
            ++downloads_;
            // An empty nextImage_ answers as the dialog's Cancel does: false, and the image is
            // left untouched.
            if (!nextImage_)
                return false;                                                  // Cancel
            // The whole flash buffer is filled with 0xEE before the copy, so every byte past
            // ImageLength holds stale data rather than zeros. This is how a buffer looks after it
            // was reused from an earlier download.
            std::fill(image.FlashImage.begin(), image.FlashImage.end(), 0xEE); // an older download
            // Relies on the golden image being no longer than FlashImage; the copy starts at the
            // buffer's first byte.
            std::copy(nextImage_->bytes.begin(), nextImage_->bytes.end(), image.FlashImage.begin());
            // The length is narrowed to 16 bits, so the images handed over here are expected to
            // stay below 65536 bytes.
            image.ImageLength = static_cast<std::uint16_t>(nextImage_->bytes.size());
            // The type is narrowed to a byte. The window later reports it through
            // instrumentType(), as in the append checks, where 1, 3 and 5 name ЗОРБЕЛ.01, .03 and
            // .02.
            image.InstrumentType = static_cast<std::uint8_t>(nextImage_->type);
            image.VersionNumber = nextImage_->version;
            return true;
        });
    }
    // One scripted answer of the download step. Only bytes usually varies; type defaults to 3, the
    // ЗОРБЕЛ.03 of these tables.
    struct Download {
        QByteArray bytes;
        int type = 3;
        QString version = "070219";
    };
    // The answer is not consumed. Every later download gives the same image until this is called
    // again, and std::nullopt makes every later download a Cancel.
    void downloadGives(std::optional<Download> download) { nextImage_ = std::move(download); }
    // Visible tab captions, in order.
    QStringList visibleTabs() const {
        QStringList tabs;
        for (int i = 0; i < form_.PageControl1->count(); ++i) {
            if (form_.PageControl1->isTabVisible(i))
                tabs << QString::number(i + 1);
        }
        return tabs;
    }
    // Returns the labels of the enabled commands in the fixed order of the array below. That order
    // is the same as kAllTableCommands, so a whole list can be compared in a single check.
    QStringList enabledTableCommands() const {
        QStringList names;
        // Menu items and tool buttons are mixed. "Просмотр" and "Печать" are tool buttons, and the
        // rest are menu actions of the window.
        const std::pair<const char*, QAction*> actions[] = {
            {"Дополнить", form_.N4},       {"Сохранить", form_.N5},
            {"Закрыть", form_.N6},         {"Просмотр", form_.ToolButton4},
            {"Печать", form_.ToolButton5}, {"Удалить", form_.N36},
            {"Выровнять", form_.N31},      {"Цвет", form_.N28},
            {"Без цвета", form_.N29},      {"Без цветов", form_.N30},
            {"Сортировка", form_.N20},     {"Excel", form_.Excel1},
            {"Перенумеровать", form_.N37}, {"S&V", form_.SV1},
            {"Диаграмма", form_.N34}};
        // Only isEnabled is read; a command that is hidden but enabled still counts.
        for (const auto& [name, action] : actions) {
            if (action->isEnabled())
                names << QString::fromUtf8(name);
        }
        return names;
    }
    // Every file of a test lives in the temporary folder, which is removed with the fixture.
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Keeps the settings that the window reads and writes, such as ComPort and Default_dir, to
    // this test.
    platform::testing::SettingsScope settings_;
    QTemporaryDir dir_;
    // Answers file and message dialogs from queued answers, in the order they are queued, and
    // records every request and message it is shown.
    ScriptedDialogs dialogs_;
    TForm1 form_;
    // Kept between calls; see downloadGives.
    std::optional<Download> nextImage_;
    // Counts every call of the download step, including cancelled ones. It stays unchanged when
    // the window stops before the download, as after "Нет" to replacing a file.
    int downloads_ = 0;
};

// In the order of enabledTableCommands. Expected lists are built by removing the labels that a
// table disables.
const QStringList kAllTableCommands = {"Дополнить",      "Сохранить",  "Закрыть",    "Просмотр",
                                       "Печать",         "Удалить",    "Выровнять",  "Цвет",
                                       "Без цвета",      "Без цветов", "Сортировка", "Excel",
                                       "Перенумеровать", "S&V",        "Диаграмма"};

} // namespace

// The window is checked as it stands right after construction, before any command has run.
TEST_F(MainWindow, StartsInTheNoTableLookAndRemembersTheCurrentFolder) {
    EXPECT_FALSE(form_.tableOpen());
    EXPECT_TRUE(form_.PageControl1->isHidden());
    EXPECT_TRUE(enabledTableCommands().isEmpty());
    EXPECT_FALSE(form_.bin1->isVisible());
    EXPECT_TRUE(form_.N2->isEnabled() && form_.N3->isEnabled() && form_.Dsjl1->isEnabled());
    EXPECT_EQ(form_.windowTitle(), "ЗОРБЕЛ[*]");
    // Constructing the window already writes the current folder as Default_dir.
    EXPECT_EQ(platform::ProgramSettings("ZORB").text("Default_dir"), QDir::currentPath());
    // The tool buttons show pictures only: each picture is a resource of the program.
    for (QAction* button : form_.ToolBar1->actions())
        EXPECT_FALSE(button->icon().pixmap(24).isNull()) << button->text().toStdString();
}

// "Создать" asks for a file name first, then downloads, then decodes the image into the new table.
TEST_F(MainWindow, CreateDecodesTheDownloadIntoANewTable) {
    dialogs_.answerFile(path("new.db"));
    downloadGives(Download{golden("zorb03-current"), 3});
    form_.N2Click();
    settle(form_);
    ASSERT_TRUE(form_.tableOpen());
    // The first file request is a save dialog with the .db filter.
    EXPECT_EQ(dialogs_.files.at(0).request.filter, "Файлы данных|*.db");
    EXPECT_TRUE(dialogs_.files.at(0).save);
    // A type 3 table shows tabs 1 and 2; the cases of the Open test map types 1 and 5 to tabs 3, 4
    // and 5, 6.
    EXPECT_EQ(visibleTabs(), QStringList({"1", "2"}));
    EXPECT_EQ(enabledTableCommands(), kAllTableCommands);
    EXPECT_EQ(form_.windowTitle(), "new - ЗОРБЕЛ[*]"); // the new table's name, as after "Открыть"
    EXPECT_EQ(form_.defaultDir(), QDir::currentPath()); // "Создать" leaves the default folder
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(platform::testing::dbfRows(path("new.db")).size(), 1u + 7u);
}

// Four refusals are tried against one open table. None of them may change what the window shows.
TEST_F(MainWindow, CreateCancelledOrRefusedLeavesNoFile) {
    // A table is open; "Создать" keeps it open until a new table is really made: a cancelled
    // file dialog, "Нет" to replacing a file and a cancelled download leave it as it was.
    ASSERT_TRUE(
        createTableFromImage(path("open.db"), bytesOf(golden("zorb01")), 1, Zorb03Layout::Current)
            .ok());
    // An empty table with type 0 exists only so that the name is taken and the replace question
    // comes up.
    ASSERT_TRUE(createTableFromImage(path("taken.db"), {}, 0, Zorb03Layout::Current).ok());
    ASSERT_TRUE(form_.Open_DB(path("open.db")));
    // Captured once while open.db is shown. stillOpen compares against it after each refused step.
    const QStringList commandsOfTheOpenTable = enabledTableCommands();
    // A ЗОРБЕЛ.01 table shows tabs 3 and 4 and type 1. The step text names the case in a failure
    // message.
    const auto stillOpen = [&](const char* step) {
        EXPECT_TRUE(form_.tableOpen()) << step;
        EXPECT_EQ(form_.windowTitle(), "open - ЗОРБЕЛ[*]") << step;
        EXPECT_EQ(visibleTabs(), QStringList({"3", "4"})) << step;
        EXPECT_EQ(enabledTableCommands(), commandsOfTheOpenTable) << step;
        EXPECT_EQ(form_.instrumentType(), 1) << step;
    };
    // std::nullopt answers as a cancelled file dialog.
    dialogs_.answerFile(std::nullopt);
    form_.N2Click();
    settle(form_);
    stillOpen("no file name");
    dialogs_.answerFile(path("taken.db"));
    // "Нет" to replacing taken.db ends the command before any download.
    dialogs_.answerMessage(Button::No);
    form_.N2Click();
    settle(form_);
    stillOpen("the file is not replaced");
    // Both refusals above stop before the download step is reached.
    EXPECT_EQ(downloads_, 0);
    dialogs_.answerFile(path("new.db"));
    // The download step now answers Cancel.
    downloadGives(std::nullopt);
    form_.N2Click();
    settle(form_);
    // This time the step ran once and returned false.
    EXPECT_EQ(downloads_, 1);
    EXPECT_FALSE(QFile::exists(path("new.db")));
    stillOpen("the download cancelled");
    // The open table is still the program's: another one is refused it.
    platform::dbf::Table other;
    // While the window holds open.db, a second Table cannot open it.
    EXPECT_FALSE(other.open(path("open.db")));
    // Cleared so that the size check below counts only the message of the damaged image.
    dialogs_.messages.clear();

    // An image whose counts run past its end: a message, no file, no table.
    QByteArray damaged = golden("zorb03-current");
    // Only the first byte differs from the golden image.
    damaged[0] = char(0x40);
    dialogs_.answerFile(path("new.db"));
    downloadGives(Download{damaged, 3});
    dialogs_.expectMessage(
        "Данные прибора повреждены: записи не помещаются в принятый образ памяти");
    form_.N2Click();
    settle(form_);
    EXPECT_FALSE(QFile::exists(path("new.db")));
    // Unlike a cancelled download, a download that arrives but cannot be decoded leaves no table
    // open, not even the old one.
    EXPECT_FALSE(form_.tableOpen());
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].icon, Icon::Error);
    EXPECT_TRUE(dialogs_.messages[0].text.startsWith("Данные прибора повреждены"));

    // No file name: no download at all.
    dialogs_.answerFile(std::nullopt);
    form_.N2Click();
    settle(form_);
    // Still 2: a missing file name stops "Создать" before the download.
    EXPECT_EQ(downloads_, 2);

    // A download that comes in closes the open table and shows the new one in its place.
    ASSERT_TRUE(form_.Open_DB(path("open.db")));
    dialogs_.answerFile(path("new.db"));
    downloadGives(Download{golden("zorb03-current"), 3});
    form_.N2Click();
    settle(form_);
    EXPECT_TRUE(form_.tableOpen());
    EXPECT_EQ(form_.windowTitle(), "new - ЗОРБЕЛ[*]");
    EXPECT_EQ(visibleTabs(), QStringList({"1", "2"}));
    // Showing the new table released open.db, so the second Table can now open it.
    EXPECT_TRUE(other.open(path("open.db"))); // closed by the window
}

// Each case opens a table written with the earlier ЗОРБЕЛ.03 layout and checks what the window
// derives from it.
TEST_F(MainWindow, OpenSetsTheInstrumentTypeCaptionAndDefaultFolder) {
    struct Case {
        const char* image;
        int type;
        int expectedType;
        QStringList tabs;
        QStringList disabled;
    };
    // Each case gives the image, the type written, the type the window should report, the visible
    // tabs and the disabled commands. For "zorb02", type 5 shows tabs 5 and 6 and disables only
    // "S&V". The empty table with type 0 is reported as type 1.
    const Case cases[] = {
        {nullptr, 0, 1, {}, {"Диаграмма"}}, // an empty table
        {"zorb01", 1, 1, {"3", "4"}, {"Диаграмма"}},
        {"zorb02", 5, 5, {"5", "6"}, {"S&V"}},
        {"zorb03-earlier", 3, 3, {"1", "2"}, {}},
    };
    // A subfolder, so that opening a file moves the default folder away from the current one.
    QDir(dir_.path()).mkdir("sub");
    for (const Case& c : cases) {
        // The same name is used in every case. Its Cyrillic letters and space reach the window
        // title unchanged.
        const QString file = dir_.filePath("sub/Объект 1.db");
        // With no image, the table is created from empty bytes.
        ASSERT_TRUE(createTableFromImage(file, bytesOf(c.image ? golden(c.image) : QByteArray()),
                                         c.type, Zorb03Layout::Earlier)
                        .ok());
        dialogs_.answerFile(file);
        form_.N3Click();
        ASSERT_TRUE(form_.tableOpen()) << c.type;
        // "Открыть" uses a different filter text than "Создать".
        EXPECT_EQ(dialogs_.files.back().request.filter, "Базы данных|*.db");
        EXPECT_EQ(form_.instrumentType(), c.expectedType);
        EXPECT_EQ(visibleTabs(), c.tabs) << c.type;
        QStringList expectedEnabled = kAllTableCommands;
        for (const QString& name : c.disabled)
            expectedEnabled.removeAll(name);
        EXPECT_EQ(enabledTableCommands(), expectedEnabled) << c.type;
        EXPECT_EQ(form_.windowTitle(), "Объект 1 - ЗОРБЕЛ[*]");
        EXPECT_EQ(form_.defaultDir(), dir_.filePath("sub"));
        // Closes before the next case writes the same file again, and checks that closing resets
        // the title and the commands.
        form_.N6Click();
        EXPECT_EQ(form_.windowTitle(), "ЗОРБЕЛ[*]");
        EXPECT_TRUE(enabledTableCommands().isEmpty());
    }
    EXPECT_TRUE(dialogs_.messages.empty());
}

// Every case that fails to parse gives the same message and caption, "База данных повреждена !"
// and "Ошибка".
TEST_F(MainWindow, DamagedTablesGiveTheSystemMessageAndNoTable) {
    // The result of creating the table is not checked; only the file's bytes are kept, as the base
    // for the damaged variants.
    const QByteArray good = [&] {
        createTableFromImage(path("good.db"), bytesOf(golden("zorb02")), 5, Zorb03Layout::Current);
        return readFile(path("good.db"));
    }();
    // The variants are an empty file, two cuts of the good file, filler bytes, and the good file
    // with bytes 8 and 9 replaced.
    const QByteArray cases[] = {
        QByteArray(),                                              // empty file
        good.left(20),                                             // truncated header
        good.left(good.size() - 100),                              // record count beyond the file
        QByteArray(2000, 'x'),                                     // garbage
        QByteArray(good).replace(8, 2, QByteArray("\xff\x00", 2)), // header past the file
    };
    // Each variant overwrites bad.db, then "Открыть" is run on it.
    for (const QByteArray& bytes : cases) {
        QFile file(path("bad.db"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        dialogs_.answerFile(path("bad.db"));
        // The expected message is queued before the command that shows it.
        dialogs_.expectMessage("База данных повреждена !");
        form_.N3Click();
        EXPECT_FALSE(form_.tableOpen());
        ASSERT_FALSE(dialogs_.messages.empty());
        const platform::ui::Message& shown = dialogs_.messages.back();
        EXPECT_EQ(shown.text, "База данных повреждена !");
        EXPECT_EQ(shown.caption, "Ошибка");
        EXPECT_EQ(shown.icon, Icon::Error);
        // A failed open keeps the no-table look: the pages are hidden and no table command is
        // enabled.
        EXPECT_TRUE(form_.PageControl1->isHidden());
        EXPECT_TRUE(enabledTableCommands().isEmpty());
    }
    // An archive of the ЗОРБЕЛ.04's program has the same extension: it is named for what it is,
    // in the window and without one, and stays as it was.
    for (const char* archive : {"usbload-v1.db", "usbload-v2.db"}) {
        // The archive is copied, so the check that it stays unchanged reads the copy.
        const QString file = path(archive);
        ASSERT_TRUE(QFile::copy(QStringLiteral(COMLOAD_TEST_DATA "/") + archive, file));
        const QByteArray before = readFile(file);
        // The text names the file by the path as given. Only the replace question, further on,
        // converts it with toNativeSeparators.
        const QString text = "Файл " + file +
                             " — архив прибора ЗОРБЕЛ.04 (программа usbload), а не таблица "
                             "измерений ЗОРБЕЛ.01, .02, .03. Откройте его в usbload.";
        dialogs_.answerFile(file);
        dialogs_.expectMessage(text);
        form_.N3Click();
        EXPECT_FALSE(form_.tableOpen());
        EXPECT_EQ(dialogs_.messages.back().text, text);
        EXPECT_EQ(dialogs_.messages.back().icon, Icon::Error);
        ::testing::internal::CaptureStderr();
        // The export without a window refuses the archive with status 1 and writes the same text
        // to standard error.
        EXPECT_EQ(RunExport(file, path("out.csv"), {}), 1);
        EXPECT_EQ(QString::fromStdString(::testing::internal::GetCapturedStderr()).trimmed(), text);
        EXPECT_FALSE(QFile::exists(path("out.csv")));
        EXPECT_EQ(readFile(file), before);
        // One byte more and the length no longer fits: a damaged file, not an archive.
        QFile grown(file);
        ASSERT_TRUE(grown.open(QIODevice::Append));
        grown.write("x", 1);
        grown.close();
        dialogs_.answerFile(file);
        dialogs_.expectMessage("База данных повреждена !");
        form_.N3Click();
        // With the appended byte, the file is no longer reported as an archive.
        EXPECT_EQ(dialogs_.messages.back().text, "База данных повреждена !");
    }

    // A file that is a good table but cannot be opened now is not called damaged: the message
    // names the file and the cause.
    platform::dbf::Table other;
    // Held open by another Table, so good.db cannot be opened by the window.
    ASSERT_TRUE(other.open(path("good.db")));
    // One file is held by another program and one does not exist; each gets its own message
    // instead of the damaged-file message.
    const std::pair<QString, QString> cases2[] = {
        {path("good.db"), "Файл " + path("good.db") + " открыт другой программой"},
        {path("gone.db"), "Файл " + path("gone.db") + " не найден"},
    };
    for (const auto& [file, text] : cases2) {
        dialogs_.answerFile(file);
        dialogs_.expectMessage(text);
        form_.N3Click();
        EXPECT_FALSE(form_.tableOpen());
        EXPECT_EQ(dialogs_.messages.back().text, text);
        EXPECT_EQ(dialogs_.messages.back().icon, Icon::Error);
    }
}

// "Создать" on an existing name asks first. "Нет" keeps the file byte for byte, and "Да" replaces
// it.
TEST_F(MainWindow, CreateAsksBeforeReplacingAFile) {
    ASSERT_TRUE(
        createTableFromImage(path("old.db"), bytesOf(golden("zorb01")), 1, Zorb03Layout::Current)
            .ok());
    const QByteArray before = readFile(path("old.db"));
    // A download is ready, so only the answer "Нет" explains why downloads_ stays 0.
    downloadGives(Download{golden("zorb03-current"), 3});
    dialogs_.answerFile(path("old.db"));
    dialogs_.answerMessage(Button::No);
    form_.N2Click();
    settle(form_);
    EXPECT_EQ(downloads_, 0); // "Нет": nobody waits for a download
    EXPECT_FALSE(form_.tableOpen());
    EXPECT_EQ(readFile(path("old.db")), before);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    // Unlike the other messages here, this question names the file with native separators.
    EXPECT_EQ(dialogs_.messages[0].text, "Файл " + QDir::toNativeSeparators(path("old.db")) +
                                             " уже существует.\nЗаменить его?");
    EXPECT_EQ(dialogs_.messages[0].icon, Icon::Question);
    // The question offers only "Да" and "Нет".
    EXPECT_EQ(dialogs_.messages[0].buttons, Button::Yes | Button::No);

    // The same name again, now answered "Да".
    dialogs_.answerFile(path("old.db"));
    dialogs_.answerMessage(Button::Yes);
    form_.N2Click();
    settle(form_);
    ASSERT_TRUE(form_.tableOpen());
    // old.db now holds the ЗОРБЕЛ.03 rows instead of the ЗОРБЕЛ.01 ones.
    EXPECT_EQ(platform::testing::dbfRows(path("old.db")).size(), 1u + 7u);

    // A new name asks nothing.
    dialogs_.answerFile(path("new.db"));
    // nextImage_ still holds the image from above, so this download succeeds as well.
    form_.N2Click();
    settle(form_);
    EXPECT_TRUE(form_.tableOpen());
    // Still the two replace questions; a name not yet taken adds none.
    EXPECT_EQ(dialogs_.messages.size(), 2u);
}

// A write the system stops (here the process's file-size limit) names the file and the reason.
TEST_F(MainWindow, AFailedCreateNamesTheFileAndTheReason) {
    // The download succeeds; only writing the table fails.
    downloadGives(Download{golden("zorb03-current"), 3});
    dialogs_.answerFile(path("new.db"));
    dialogs_.expectMessage("Не удалось записать файл " + path("new.db") +
                           ": Файл превышает допустимый размер");
    {
        // The limit lives only in this block, so only the create runs under it, and later file
        // reads are not limited.
        const platform::testing::FileSizeLimit limit(2000);
        form_.N2Click();
        settle(form_);
    }
    EXPECT_FALSE(form_.tableOpen());
    EXPECT_EQ(dialogs_.messageTexts(), QStringList({"Не удалось записать файл " + path("new.db") +
                                                    ": Файл превышает допустимый размер"}));
    // Hidden files are listed too: a failed write leaves not even a partial or temporary file
    // behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A table whose file the system marks read-only still opens. Every command that writes is
// disabled, and the file stays unchanged.
TEST_F(MainWindow, AReadOnlyTableIsShownAndNothingWritesToIt) {
    ASSERT_TRUE(createTableFromImage(path("t.db"), bytesOf(golden("zorb03-current")), 3,
                                     Zorb03Layout::Current)
                    .ok());
    const QByteArray before = readFile(path("t.db"));
    // Some systems or users cannot make a file read-only; the test is then skipped, with the
    // reason.
    const platform::testing::ReadOnlyFile readOnly(path("t.db"));
    if (!readOnly.ok())
        GTEST_SKIP() << readOnly.why().toStdString();
    dialogs_.answerFile(path("t.db"));
    form_.N3Click();
    ASSERT_TRUE(form_.tableOpen());
    EXPECT_TRUE(dialogs_.messages.empty());
    // The read-only state shows in the title.
    EXPECT_EQ(form_.windowTitle(), "t - ЗОРБЕЛ (только чтение)[*]");
    QStringList expected = kAllTableCommands;
    for (const char* writes : {"Дополнить", "Сохранить", "Удалить", "Перенумеровать"})
        expected.removeAll(QString::fromUtf8(writes));
    EXPECT_EQ(enabledTableCommands(), expected);
    EXPECT_EQ(visibleTabs(), QStringList({"1", "2"}));
    // Reading works: rows, a sort; no cell can be edited.
    MeasurementModel& tab1 = form_.model(1);
    ASSERT_GT(tab1.rowCount(), 1);
    // Per the comment, column 4 is R; one click sorts it upward.
    tab1.titleClicked(4); // R
    EXPECT_EQ(tab1.sortMark(), SortMark::SortedUp);
    for (int c = 0; c < tab1.columnCount(); ++c)
        EXPECT_FALSE(tab1.flags(tab1.index(0, c)) & Qt::ItemIsEditable) << c;
    // The handlers are called directly, past the disabled actions, and still write nothing.
    form_.N36Click(); // the handlers refuse too, whatever calls them
    form_.N37Click();
    form_.N6Click();
    EXPECT_EQ(readFile(path("t.db")), before);
    EXPECT_TRUE(dialogs_.messages.empty());

    // Without a window: the export reads it, an append is refused before any download.
    EXPECT_EQ(RunExport(path("t.db"), path("t.csv"), "1"), 0);
    // The export ran and wrote a non-empty file from the read-only table.
    EXPECT_GT(QFileInfo(path("t.csv")).size(), 0);
    // A batch append without a window, refused with status 1 before any download.
    TableBatch append;
    append.table = path("t.db");
    append.append = true;
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    EXPECT_EQ(RunTableBatch(append, {}, outStream, errStream), 1);
    // The error names the table as given and ends with a newline.
    EXPECT_EQ(err, "Таблица " + path("t.db") + " открыта только для чтения\n");
    EXPECT_EQ(readFile(path("t.db")), before);
}

// "Дополнить" checks the generation first: an image of another instrument adds nothing.
TEST_F(MainWindow, AppendRefusesAnotherGenerationAndTellsWhatItAdded) {
    ASSERT_TRUE(createTableFromImage(path("t.db"), bytesOf(golden("zorb03-current")), 3,
                                     Zorb03Layout::Current)
                    .ok());
    ASSERT_TRUE(form_.Open_DB(path("t.db")));
    const QByteArray before = readFile(path("t.db"));
    // A ЗОРБЕЛ.01 image, type 1, is appended to a ЗОРБЕЛ.03 table.
    downloadGives(Download{golden("zorb01"), 1});
    dialogs_.expectMessage("Таблица содержит измерения ЗОРБЕЛ.03, а принят архив ЗОРБЕЛ.01. "
                           "Измерения другого прибора в эту таблицу не добавлены.");
    form_.N4Click();
    settle(form_);
    ASSERT_EQ(dialogs_.messageTexts(),
              QStringList({"Таблица содержит измерения ЗОРБЕЛ.03, а принят архив ЗОРБЕЛ.01. "
                           "Измерения другого прибора в эту таблицу не добавлены."}));
    EXPECT_EQ(dialogs_.messages[0].icon, Icon::Error);
    // After the refusal, the table's type and commands are as before.
    EXPECT_EQ(form_.instrumentType(), 3);
    EXPECT_EQ(enabledTableCommands(), kAllTableCommands);
    // Closed before the bytes are compared, so the comparison reads the file as the window left
    // it.
    form_.N6Click();
    EXPECT_EQ(readFile(path("t.db")), before);

    // ЗОРБЕЛ.01 stores no date: every record is added again, and the user is told so.
    ASSERT_TRUE(
        createTableFromImage(path("01.db"), bytesOf(golden("zorb01")), 1, Zorb03Layout::Current)
            .ok());
    // A ЗОРБЕЛ.01 table receives its own image again.
    ASSERT_TRUE(form_.Open_DB(path("01.db")));
    // Cleared so that messageTexts holds only the three boxes of this append.
    dialogs_.messages.clear();
    for (const char* box :
         {"Добавлено записей в базовый метод: 3", "Добавлено записей в индивидуальный метод: 2",
          "ЗОРБЕЛ.01 не хранит дату измерения: добавлены все 5 записей"})
        dialogs_.expectMessage(box);
    // The image's 3 base and 2 individual records are all added, 3 + 2 = 5, as the third box says.
    form_.N4Click();
    settle(form_);
    EXPECT_EQ(dialogs_.messageTexts(),
              QStringList({"Добавлено записей в базовый метод: 3",
                           "Добавлено записей в индивидуальный метод: 2",
                           "ЗОРБЕЛ.01 не хранит дату измерения: добавлены все 5 записей"}));
    form_.N6Click();

    // Rows of a ЗОРБЕЛ.02 appended to an empty table leave "Расчет S && V" off.
    ASSERT_TRUE(createTableFromImage(path("empty.db"), {}, 0, Zorb03Layout::Current).ok());
    // An empty table opens as type 1, where "S&V" is enabled.
    ASSERT_TRUE(form_.Open_DB(path("empty.db")));
    EXPECT_TRUE(form_.SV1->isEnabled());
    downloadGives(Download{golden("zorb02"), 5});
    dialogs_.expectMessage("Добавлено записей в базовый метод: 4");
    form_.N4Click();
    settle(form_);
    // Appending to the empty table takes the instrument type of the download: 5, with tabs 5 and
    // 6.
    EXPECT_EQ(form_.instrumentType(), 5);
    EXPECT_FALSE(form_.SV1->isEnabled());
    EXPECT_EQ(visibleTabs(), QStringList({"5", "6"}));
}

// Each section gets its own box with caption "Дополнение", even when nothing is added. A damaged
// image leaves both the file and the open table unchanged.
TEST_F(MainWindow, AppendReportsEachSectionAndAFailureChangesNothing) {
    ASSERT_TRUE(createTableFromImage(path("t.db"), bytesOf(golden("zorb03-current")), 3,
                                     Zorb03Layout::Current)
                    .ok());
    ASSERT_TRUE(form_.Open_DB(path("t.db")));
    // The same image as the table's own: nothing is new.
    downloadGives(Download{golden("zorb03-current"), 3});
    dialogs_.expectMessage("Добавлено записей в базовый метод: 0");
    dialogs_.expectMessage("Добавлено записей в индивидуальный метод: 0");
    form_.N4Click();
    settle(form_);
    ASSERT_EQ(dialogs_.messageTexts(),
              QStringList({"Добавлено записей в базовый метод: 0",
                           "Добавлено записей в индивидуальный метод: 0"}));
    EXPECT_EQ(dialogs_.messages[0].caption, "Дополнение");
    EXPECT_EQ(dialogs_.messages[0].icon, Icon::Information);

    // Read after the first append, which added nothing.
    const QByteArray before = readFile(path("t.db"));
    QByteArray damaged = golden("zorb03-current");
    // Only the first byte differs from the golden image, as in the create case.
    damaged[0] = char(0x40);
    downloadGives(Download{damaged, 3});
    dialogs_.expectMessage(
        "Данные прибора повреждены: записи не помещаются в принятый образ памяти");
    form_.N4Click();
    settle(form_);
    EXPECT_EQ(dialogs_.messages.back().icon, Icon::Error);
    // Unlike a failed "Создать", a failed append keeps the table open.
    EXPECT_TRUE(form_.tableOpen());
    form_.N6Click();
    EXPECT_EQ(readFile(path("t.db")), before);
}

// The question on closing decides only the mark; "Нет" does not undo an edit already posted to the
// file.
TEST_F(MainWindow, ClosingAModifiedTableAsksAndNoKeepsThePostedRows) {
    ASSERT_TRUE(createTableFromImage(path("t.db"), bytesOf(golden("zorb03-current")), 3,
                                     Zorb03Layout::Current)
                    .ok());
    ASSERT_TRUE(form_.Open_DB(path("t.db")));
    // setValue writes record 0 of the table; dbfRows shows that record at index 1.
    ASSERT_TRUE(form_.table().setValue(0, column::GROUP, QString("B"))); // a posted edit
    // The window's mark is set directly; the title then carries the modified mark.
    form_.setModified(true);
    EXPECT_TRUE(form_.isWindowModified());
    // An index file of that name is another program's: closing leaves it alone.
    QFile index(path("t.mdx"));
    // An empty t.mdx beside the table, which closing must not delete.
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.close();
    // "Нет" to the save question.
    dialogs_.answerMessage(Button::No);
    form_.N6Click();
    EXPECT_TRUE(QFile::exists(path("t.mdx")));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "Сохранить изменения в таблицах ?");
    EXPECT_EQ(dialogs_.messages[0].caption, "ЗОРБЕЛ");
    EXPECT_EQ(dialogs_.messages[0].buttons, Button::Yes | Button::No);
    // The posted edit "B" is still in the file after "Нет".
    EXPECT_EQ(platform::testing::dbfRows(path("t.db")).at(1).at(column::GROUP), "B");

    // "Сохранить" clears the mark: closing asks nothing.
    ASSERT_TRUE(form_.Open_DB(path("t.db")));
    form_.setModified(true);
    form_.N5Click();
    // "Сохранить" clears the mark, so the close below adds no message.
    EXPECT_FALSE(form_.modified());
    form_.N6Click();
    EXPECT_EQ(dialogs_.messages.size(), 1u);
}

// A modified table is open when the window is exited; neither "Выход" nor the close that follows
// asks anything or writes the default folder.
TEST_F(MainWindow, ClosingTheWindowWritesTheDefaultFolderButExitDoesNot) {
    // Opening from subfolder a moves the window's default folder there.
    QDir(dir_.path()).mkdir("a");
    ASSERT_TRUE(createTableFromImage(dir_.filePath("a/t.db"), bytesOf(golden("zorb01")), 1,
                                     Zorb03Layout::Current)
                    .ok());
    dialogs_.answerFile(dir_.filePath("a/t.db"));
    form_.N3Click();
    form_.setModified(true);
    // "Выход" comes before the window closes.
    form_.Dsjl1Click(); // "Выход"
    form_.close();
    // "Выход" ended the application's loop; running it once leaves later loops working.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    // One pass of the loop, so that later event loops run normally.
    QCoreApplication::exec();
    EXPECT_TRUE(dialogs_.messages.empty());
    // Still the folder written at construction, not a.
    EXPECT_EQ(platform::ProgramSettings("ZORB").text("Default_dir"), QDir::currentPath());

    // The first window, closed but not gone, still holds the table: the second is refused it.
    TForm1 second;
    dialogs_.answerFile(dir_.filePath("a/t.db"));
    // The second window is refused with the message for a file held open elsewhere.
    dialogs_.expectMessage("Файл " + dir_.filePath("a/t.db") + " открыт другой программой");
    second.N3Click();
    second.close();
    // Once the second window closes, the setting holds folder a, although its open was refused.
    EXPECT_EQ(platform::ProgramSettings("ZORB").text("Default_dir"), dir_.filePath("a"));
    EXPECT_FALSE(second.tableOpen());
}

// The hidden command reads a .bin image, then asks for a table name and creates a ЗОРБЕЛ.03 table
// from the image.
TEST_F(MainWindow, HiddenImageLoadCreatesAZorb03Table) {
    QFile image(path("image.bin"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(golden("zorb03-current"));
    image.close();
    dialogs_.answerFile(path("image.bin"));
    // Two file answers in order: the image first, then the table.
    dialogs_.answerFile(path("from-image.db"));
    form_.bin1Click();
    settle(form_);
    ASSERT_TRUE(form_.tableOpen());
    // The first request filters .bin files, the second .db files.
    EXPECT_EQ(dialogs_.files.at(0).request.filter, "Двоичные файлы|*.bin");
    EXPECT_EQ(dialogs_.files.at(1).request.filter, "Базы данных|*.db");
    EXPECT_EQ(platform::testing::dbfRows(path("from-image.db")).size(), 1u + 7u);
    form_.N6Click();

    // Longer than the image buffer: refused before the table's name is asked.
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    // 65537 bytes, one more than the 65536 of the image buffer.
    image.write(QByteArray(65537, '\0'));
    image.close();
    dialogs_.answerFile(path("image.bin"));
    // A table name is queued, but no file of that name may appear.
    dialogs_.answerFile(path("too-long.db"));
    dialogs_.expectMessage("Файл " + path("image.bin") +
                           " длиннее образа памяти прибора (65536 байт)");
    form_.bin1Click();
    settle(form_);
    // The refusal leaves no table open, and too-long.db is not created.
    EXPECT_FALSE(form_.tableOpen());
    EXPECT_FALSE(QFile::exists(path("too-long.db")));
    EXPECT_EQ(dialogs_.messages.back().icon, Icon::Error);
}
