// How the main window writes: a new table's name is checked before the download and taken only
// while it is still free, a change never goes to a file that replaced the one the window opened
// (the table can be saved as another file instead), every write runs off the window's thread,
// and a failed write says what failed.

#include "comload/core/measurementtable.h"
#include "comload/core/tablecommands.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform1.h"
#include "comload/session/tablebatch.h"
#include "comload/tests/windowfixture.h"
#include "platform/settings/programsettings.h"
#include "platform/testing/programrun.h"
#include "platform/testing/readers.h"
#include "platform/testing/testsupport.h"
#include "tools/comsim/instrument.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QtEndian>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace comload;
using comload::tests::settle;
using platform::testing::dbfRows;
using platform::testing::folderEntries;
using platform::testing::readFile;
using platform::ui::Button;

namespace {

const QString kNotRegular = QStringLiteral("Это не обычный файл, а устройство или канал");

// The question a change of a table whose file went meanwhile asks.
QString replacedQuestion(const QString& path) {
    return "Файл " + path +
           " заменен другим файлом или удален другой программой. Изменение не записано: "
           "программа записывает таблицу только в тот файл, который открыла. Данные в окне "
           "остались прежними.\n\nСохранить таблицу вместе с изменением в другой файл "
           "(«Сохранить как…»)?";
}

// A ЗОРБЕЛ.03 table lacking its last row, so that an append has one to add.
bool tableLackingARow(const QString& path) {
    if (!createTableFromImage(path, bytesOf(tests::golden("zorb03-current")), 3,
                              Zorb03Layout::Current)
             .ok())
        return false;
    platform::dbf::Table table;
    return table.open(path) && table.remove({table.rowCount() - 1});
}

// A table of `rows` ЗОРБЕЛ.03 rows (the golden image's rows over and over), written fast.
void writeLargeTable(const QString& path, std::int64_t rows) {
    ASSERT_TRUE(createTableFromImage(path, bytesOf(tests::golden("zorb03-current")), 3,
                                     Zorb03Layout::Current)
                    .ok());
    QByteArray bytes = readFile(path);
    platform::dbf::Layout layout;
    ASSERT_TRUE(platform::dbf::readLayout({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size())},
                                          static_cast<std::uint64_t>(bytes.size()), &layout));
    const QByteArray records =
        bytes.mid(layout.headerLength, layout.recordCount * layout.recordLength);
    QByteArray file = platform::dbf::headerFor(measurementFields(), rows, QDate::currentDate());
    file.reserve(file.size() + rows * layout.recordLength + 1);
    for (std::int64_t row = 0; row < rows; ++row)
        file.append(
            records.mid((row % layout.recordCount) * layout.recordLength, layout.recordLength));
    file.append('\x1A');
    ASSERT_TRUE(platform::testing::writeFile(path, file));
}

class WindowWrites : public tests::WindowTest {
protected:
    WindowWrites() {
        form_.setDownloadStep([this](QWidget*, InstrumentImage& image) {
            ++downloads_;
            if (meanwhile_)
                std::exchange(meanwhile_, {})();
            fill(image);
            return true;
        });
    }
    void fill(InstrumentImage& image) const {
        const QByteArray bytes = tests::golden(downloadImage_);
        std::copy(bytes.begin(), bytes.end(), image.FlashImage.begin());
        image.ImageLength = static_cast<std::uint16_t>(bytes.size());
        image.InstrumentType = static_cast<std::uint8_t>(downloadType_);
        image.VersionNumber = QStringLiteral("070219");
    }
    // "--create" or "--append" as the command line runs it, the download being this one.
    struct LineRun {
        int status = -1;
        QString err;
    };
    LineRun runTheLine(const QString& table, bool append) {
        TableBatch batch;
        batch.table = table;
        batch.create = !append;
        batch.append = append;
        LineRun run;
        QString out;
        QTextStream outStream(&out), errStream(&run.err);
        run.status = RunTableBatch(
            batch,
            [this](const QString&, InstrumentImage& image, QString*) {
                ++downloads_;
                if (meanwhile_)
                    std::exchange(meanwhile_, {})();
                fill(image);
                return true;
            },
            outStream, errStream);
        return run;
    }
    int columnOf(int tab, const char* title) {
        const MeasurementModel& m = form_.model(tab);
        for (int c = 0; c < m.columnCount(); ++c) {
            if (m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() ==
                QString::fromUtf8(title))
                return c;
        }
        return -1;
    }
    // What the grids of the visible tabs show, row by row.
    QStringList shown() {
        QStringList rows;
        for (int tab = 1; tab <= 6; ++tab) {
            if (!form_.PageControl1->isTabVisible(tab - 1))
                continue;
            const MeasurementModel& m = form_.model(tab);
            for (int r = 0; r < m.rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < m.columnCount(); ++c)
                    cells << m.index(r, c).data().toString();
                rows << cells.join('|');
            }
        }
        return rows;
    }
    void selectRows(int tab, std::initializer_list<int> rows) {
        for (int r : rows)
            grid(tab).selectionModel()->select(grid(tab).model()->index(r, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    }
    QStringList enabledCommands() const {
        QStringList names;
        const std::pair<const char*, QAction*> actions[] = {
            {"Создать", form_.N2},         {"Открыть", form_.N3},           {"Дополнить", form_.N4},
            {"Сохранить", form_.N5},       {"Закрыть", form_.N6},           {"Удалить", form_.N36},
            {"Перенумеровать", form_.N37}, {"Просмотр", form_.ToolButton4}, {"S&V", form_.SV1}};
        for (const auto& [name, action] : actions) {
            if (action->isEnabled())
                names << QString::fromUtf8(name);
        }
        return names;
    }

    int downloads_ = 0;
    std::function<void()> meanwhile_; // what another program does during the download
    const char* downloadImage_ = "zorb03-current";
    int downloadType_ = 3;
};

} // namespace

// Each output the window and the command line are given for a new table or an append, checked
// before the download where it can be: the window asks before it replaces a table, the command
// line never replaces one; a file that takes the name during the download stays, and the new
// table is kept beside it; an append goes to the table checked before the download or nowhere,
// and a table that may not be changed is refused before it.
TEST_F(WindowWrites, ATableIsCheckedBeforeTheDownloadAndWrittenOnlyWhereChecked) {
    const QByteArray another = "another program's file";
    struct Case {
        const char* what;
        // Puts what the case needs at `path`; false when this system cannot.
        std::function<bool(const QString& path, std::unique_ptr<platform::testing::ReadOnlyFile>*)>
            prepare;
        // The window: the answer to "Заменить?" (None: not asked), the downloads, the message
        // ("" for none; "kept" for one that names the file kept beside), a table made.
        Button replace;
        int downloads;
        QString windowSays;
        bool made;
        // The command line: its message ("kept" as above); it never replaces and fails.
        QString lineSays;
        int lineDownloads;
        // What another program does at `path` during the download.
        std::function<void(const QString& path)> meanwhile = {};
        // "Дополнить" of the table at `path` (the window opens it first) instead of "Создать";
        // `made` is then the table still open.
        bool append = false;
        const char* image = "zorb03-current"; // the download's
        int type = 3;
        QByteArray left = {}; // what `path` holds after a change during the download
    };
    const auto makeFile = [&another](const QString& path) {
        ASSERT_TRUE(platform::testing::writeFile(path, another));
    };
    const auto makeFifo = [](const QString& path) {
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    };
    const auto fileOf = [&another](const QString& path, auto*) {
        return platform::testing::writeFile(path, another);
    };
    const auto folderTakesNoFile = [](const QString& path,
                                      std::unique_ptr<platform::testing::ReadOnlyFile>* held) {
        *held = std::make_unique<platform::testing::ReadOnlyFile>(QFileInfo(path).path());
        return (*held)->ok();
    };
    const auto readOnlyFile = [&another](const QString& path,
                                         std::unique_ptr<platform::testing::ReadOnlyFile>* held) {
        platform::testing::writeFile(path, another);
        *held = std::make_unique<platform::testing::ReadOnlyFile>(path);
        return (*held)->ok();
    };
    const auto aTable = [](const QString& path, auto*) { return tableLackingARow(path); };
    const auto aTableThat = [](const QString& heldPath) {
        return [heldPath](const QString& path,
                          std::unique_ptr<platform::testing::ReadOnlyFile>* held) {
            if (!tableLackingARow(path))
                return false;
            *held = std::make_unique<platform::testing::ReadOnlyFile>(
                heldPath == "folder" ? QFileInfo(path).path() : path);
            return (*held)->ok();
        };
    };
    // Another table, of the same instrument, takes the table's name.
    const QString otherPath = dir_.filePath("other.db");
    ASSERT_TRUE(tableLackingARow(otherPath));
    const QByteArray otherTable = readFile(otherPath);
    const auto replaceByAnotherTable = [&](const QString& path) {
        const QString moved = dir_.filePath("moved.db");
        ASSERT_TRUE(platform::testing::writeFile(moved, otherTable));
        ASSERT_EQ(
            ::rename(QFile::encodeName(moved).constData(), QFile::encodeName(path).constData()), 0);
    };
    const QString readOnly = "Таблица %1 открыта только для чтения";
    const QString otherGeneration =
        "Таблица содержит измерения ЗОРБЕЛ.03, а принят архив ЗОРБЕЛ.01. Измерения другого "
        "прибора в эту таблицу не добавлены.";
    const QString exists = "Файл %1 уже существует: новая таблица не записана поверх него.";
    const QString failed = "Не удалось записать файл %1: ";
    const Case cases[] = {
        {"a FIFO",
         [](const QString& path, auto*) {
             return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
         },
         Button::None, 0, failed + kNotRegular, false, exists, 0},
        {"a link to a device",
         [](const QString& path, auto*) { return QFile::link("/dev/null", path); }, Button::None, 0,
         failed + kNotRegular, false, exists, 0},
        {"a folder", [](const QString& path, auto*) { return QDir().mkpath(path); }, Button::None,
         0, failed + "Это имя папки, а не файла", false, exists, 0},
        {"a folder that takes no new file", folderTakesNoFile, Button::None, 0,
         failed + "В папке %2 нельзя создавать файлы", false,
         failed + "В папке %2 нельзя создавать файлы", 0},
        {"a file the user keeps", fileOf, Button::No, 0, "", false, exists, 0},
        {"a file the user replaces", fileOf, Button::Yes, 1, "", true, exists, 0},
        {"a file the user may not change", readOnlyFile, Button::None, 0, failed + "Нет доступа",
         false, exists, 0},
        // The window's own table gives way to the new one once it is closed.
        {"the table open in the window",
         [this](const QString& path, auto*) {
             return createTableFromImage(path, bytesOf(tests::golden("zorb01")), 1,
                                         Zorb03Layout::Current)
                        .ok() &&
                    form_.Open_DB(path);
         },
         Button::Yes, 1, "", true, exists, 0},
        {"a file that appears during the download", [](const QString&, auto*) { return true; },
         Button::None, 1, "kept", false, "kept", 1, makeFile},
        // Its check for another program's lock would wait on a FIFO for ever.
        {"a file replaced by a FIFO during the download", fileOf, Button::Yes, 1,
         failed + kNotRegular, false, exists, 0, makeFifo},
        // Appends. A table that may not be changed is refused before the download.
        {"an append to a table the user may not change",
         aTableThat("file"),
         Button::None,
         0,
         readOnly,
         true,
         readOnly,
         0,
         {},
         true},
        {"an append to a table in a folder that takes no new file",
         aTableThat("folder"),
         Button::None,
         0,
         readOnly,
         true,
         readOnly,
         0,
         {},
         true},
        {"an append of another instrument's image",
         aTable,
         Button::None,
         1,
         otherGeneration,
         true,
         otherGeneration,
         1,
         {},
         true,
         "zorb01",
         1},
        // The rows go to the file checked before the download or nowhere: not to another table
        // that took its name meanwhile. The window offers to save its table as another file.
        {"an append to a table replaced during the download", aTable, Button::None, 1, "replaced",
         true, "Файл %1 заменен или удален другой программой: изменения в него не записаны", 1,
         replaceByAnotherTable, true, "zorb03-current", 3, otherTable},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool window : {true, false}) {
            SCOPED_TRACE(window ? "window" : "command line");
            const QString folder = dir_.filePath(QString::number(++n));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString path = folder + "/T.db";
            std::unique_ptr<platform::testing::ReadOnlyFile> held;
            if (!c.prepare(path, &held)) {
                ADD_FAILURE() << "not prepared"; // ReadOnlyFile's reason, where it has none
                continue;
            }
            const QStringList before = folderEntries(folder);
            const QByteArray bytesBefore = QFileInfo(path).isFile() ? readFile(path) : "";
            if (c.meanwhile)
                meanwhile_ = [&] { c.meanwhile(path); };
            downloads_ = 0;
            downloadImage_ = c.image;
            downloadType_ = c.type;
            QString said;
            const bool replacedBehind = window && c.windowSays == "replaced";
            if (window) {
                if (c.append) {
                    ASSERT_TRUE(form_.Open_DB(path));
                } else {
                    dialogs_.answerFile(path);
                }
                if (c.replace != Button::None)
                    dialogs_.expectMessage("Файл " + path + " уже существует.\nЗаменить его?",
                                           c.replace);
                if (replacedBehind)
                    dialogs_.expectMessage(replacedQuestion(path), Button::No);
                else if (!c.windowSays.isEmpty())
                    dialogs_.answerMessage(Button::Ok);
                dialogs_.messages.clear();
                if (c.append)
                    form_.N4Click();
                else
                    form_.N2Click();
                settle(form_);
                EXPECT_EQ(form_.tableOpen(), c.made);
                if (!c.windowSays.isEmpty() && dialogs_.messages.empty()) {
                    ADD_FAILURE() << "nothing said";
                } else if (!c.windowSays.isEmpty()) {
                    EXPECT_EQ(dialogs_.messages.back().icon, replacedBehind
                                                                 ? platform::ui::Icon::Warning
                                                                 : platform::ui::Icon::Error);
                    said = dialogs_.messages.back().text;
                }
                EXPECT_EQ(downloads_, c.downloads);
            } else {
                const LineRun run = runTheLine(path, c.append);
                EXPECT_EQ(run.status, 1);
                said = run.err.trimmed();
                EXPECT_EQ(downloads_, c.lineDownloads);
            }
            const QString expected = replacedBehind ? replacedQuestion(path)
                                     : window       ? c.windowSays
                                                    : c.lineSays;
            held.reset();
            if (expected == "kept") {
                // The other program's file stays; the download is kept beside it, and the
                // message names both.
                EXPECT_EQ(readFile(path), another);
                QStringList added = folderEntries(folder);
                for (const QString& name : before + QStringList{"T.db"})
                    added.removeAll(name);
                ASSERT_EQ(added.size(), 1) << said.toStdString();
                const QString kept = folder + "/" + added[0];
                EXPECT_TRUE(said.startsWith(failed.arg(path))) << said.toStdString();
                EXPECT_TRUE(said.contains(kept)) << said.toStdString();
                EXPECT_EQ(dbfRows(kept).size(), 1u + 7u);
            } else {
                EXPECT_EQ(said, QString(expected).replace("%1", path).replace("%2", folder));
                if (c.made && window && !c.append) {
                    EXPECT_EQ(dbfRows(path).size(), 1u + 7u);
                } else {
                    EXPECT_EQ(folderEntries(folder), before);
                    if (QFileInfo(path).isFile()) {
                        EXPECT_EQ(readFile(path), c.left.isEmpty() ? bytesBefore : c.left);
                    }
                }
            }
            if (form_.tableOpen())
                form_.N6Click();
        }
    }
}

// The same through the download dialog and the command line's own download, against the
// simulated instrument on a pseudo-terminal: while the archive comes in, another program makes
// the new table's file, or puts another table in the place of the one an append goes to.
TEST_F(WindowWrites, AFileMadeDuringARealDownloadStays) {
    comsim::InstrumentConfig config;
    config.paced = true;
    config.counts = {4, 3, 2};
    const QString otherPath = dir_.filePath("other.db");
    ASSERT_TRUE(tableLackingARow(otherPath));
    const QByteArray otherTable = readFile(otherPath);
    const QString replacedText =
        "Файл %1 заменен или удален другой программой: изменения в него не записаны";
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "create");
        for (const bool window : {true, false}) {
            SCOPED_TRACE(window ? "window" : "command line");
            comsim::InstrumentThread instrument(config);
            ASSERT_TRUE(instrument.opened());
            const QString folder =
                dir_.filePath(QString(window ? "window" : "line") + (append ? "-append" : ""));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString path = folder + "/T.db";
            if (append) {
                ASSERT_TRUE(tableLackingARow(path));
            }
            // Once the archive is asked for, the name is taken.
            bool taken = false;
            QTimer other;
            QObject::connect(&other, &QTimer::timeout, [&] {
                if (taken || !instrument.received().contains('N'))
                    return;
                taken = true;
                if (!append) {
                    platform::testing::writeFile(path, "another");
                    return;
                }
                const QString moved = dir_.filePath("moved.db");
                platform::testing::writeFile(moved, otherTable);
                ::rename(QFile::encodeName(moved).constData(), QFile::encodeName(path).constData());
            });
            other.start(5);
            QString said;
            if (window) {
                platform::ProgramSettings("ZORB").setText("ComPort", instrument.portPath());
                TForm1 form; // with its own download dialog
                dialogs_.messages.clear();
                if (append) {
                    ASSERT_TRUE(form.Open_DB(path));
                    dialogs_.expectMessage(replacedQuestion(path), Button::No);
                    form.N4Click();
                } else {
                    dialogs_.answerFile(path);
                    dialogs_.answerMessage(Button::Ok);
                    form.N2Click();
                }
                settle(form);
                EXPECT_EQ(form.tableOpen(), append);
                ASSERT_EQ(dialogs_.messages.size(), 1u);
                said = dialogs_.messages[0].text;
            } else {
                QProcess line;
                line.setProcessEnvironment(platform::testing::BatchEnvironment());
                line.start(COMLOAD_EXECUTABLE,
                           append ? QStringList{path, "--append", "--port", instrument.portPath()}
                                  : QStringList{"--create", path, "--port", instrument.portPath()});
                ASSERT_TRUE(line.waitForStarted());
                while (!line.waitForFinished(10))
                    QCoreApplication::processEvents();
                EXPECT_EQ(line.exitCode(), 1);
                said = QString::fromUtf8(line.readAllStandardError()).trimmed().split('\n').last();
            }
            EXPECT_TRUE(taken);
            if (append) {
                // The rows went nowhere: the other table is as it was.
                EXPECT_EQ(readFile(path), otherTable);
                EXPECT_EQ(folderEntries(folder), QStringList({"T.db"}));
                EXPECT_EQ(said, window ? replacedQuestion(path) : QString(replacedText).arg(path));
                continue;
            }
            EXPECT_EQ(readFile(path), "another");
            QStringList added = folderEntries(folder);
            added.removeAll("T.db");
            ASSERT_EQ(added.size(), 1) << added.join(", ").toStdString();
            const QString kept = folder + "/" + added[0];
            EXPECT_TRUE(said.startsWith("Не удалось записать файл " + path + ": "))
                << said.toStdString();
            EXPECT_TRUE(said.contains(kept)) << said.toStdString();
            EXPECT_EQ(dbfRows(kept).size(), 1u + 4u + 3u);
        }
    }
}

// A change of a table whose file another program replaced (or removed) is written nowhere: the
// window says so, keeps its data, and offers to save the table as another file, where the change
// is then written.
TEST_F(WindowWrites, AReplacedTableIsNotWrittenAndCanBeSavedAs) {
    // The table lacks its last row, so that an append has one to add.
    {
        ASSERT_TRUE(createTableFromImage(tablePath(), bytesOf(tests::golden("zorb03-current")), 3,
                                         Zorb03Layout::Current)
                        .ok());
        platform::dbf::Table table;
        ASSERT_TRUE(table.open(tablePath()));
        ASSERT_TRUE(table.remove({table.rowCount() - 1}));
    }
    const QString other = dir_.filePath("other.db");
    ASSERT_TRUE(
        createTableFromImage(other, bytesOf(tests::golden("zorb01")), 1, Zorb03Layout::Current)
            .ok());
    const QByteArray otherBytes = readFile(other);
    ASSERT_TRUE(form_.Open_DB(tablePath()));
    show(1);
    const QStringList before = shown();
    ASSERT_EQ(
        ::rename(QFile::encodeName(other).constData(), QFile::encodeName(tablePath()).constData()),
        0);
    const int comment = columnOf(1, "Примечание");
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a typed comment",
         [&] {
             EXPECT_TRUE(
                 form_.model(1).setData(form_.model(1).index(0, comment), "правка", Qt::EditRole));
         }},
        {"deleted rows",
         [&] {
             selectRows(1, {0, 1});
             dialogs_.answerMessage(Button::Yes);
             form_.N36Click();
         }},
        {"new numbers",
         [&] {
             dialogs_.answerMessage(Button::Yes);
             form_.N37Click();
         }},
        {"an append", [&] { form_.N4Click(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        dialogs_.messages.clear();
        change.make();
        dialogs_.expectMessage(replacedQuestion(tablePath()), Button::No);
        settle(form_);
        ASSERT_FALSE(dialogs_.messages.empty());
        EXPECT_EQ(dialogs_.messages.back().text, replacedQuestion(tablePath()));
        EXPECT_EQ(dialogs_.messages.back().icon, platform::ui::Icon::Warning);
        EXPECT_EQ(readFile(tablePath()), otherBytes);
        EXPECT_EQ(shown(), before);
        EXPECT_TRUE(form_.tableOpen());
        grid(1).clearSelection();
    }

    // "Да": the table as the window holds it goes to the file chosen, and the change after it.
    const QString saved = dir_.filePath("saved.db");
    dialogs_.expectMessage(replacedQuestion(tablePath()), Button::Yes);
    dialogs_.answerFile(saved);
    EXPECT_TRUE(form_.model(1).setData(form_.model(1).index(1, comment), "в копии", Qt::EditRole));
    EXPECT_EQ(form_.model(1).index(1, comment).data().toString(), "в копии");
    settle(form_);
    EXPECT_EQ(dialogs_.files.back().request.title, "Сохранить как…");
    EXPECT_EQ(readFile(tablePath()), otherBytes);
    EXPECT_EQ(form_.windowTitle(), "saved - ЗОРБЕЛ[*]");
    const auto commented = [&saved] {
        int count = 0;
        for (const QStringList& row : dbfRows(saved))
            count += row.at(column::COMMENT) == "в копии";
        return count;
    };
    EXPECT_EQ(dbfRows(saved).size(), 1u + 6u);
    EXPECT_EQ(commented(), 1);
    EXPECT_EQ(form_.model(1).index(1, comment).data().toString(), "в копии");

    // The copy is the window's table now; removed behind it, it can be saved again, under its
    // own name, which is free then; the deletion goes there.
    ASSERT_TRUE(QFile::remove(saved));
    selectRows(1, {0});
    dialogs_.answerMessage(Button::Yes);
    dialogs_.expectMessage(replacedQuestion(saved), Button::Yes);
    dialogs_.answerFile(saved);
    form_.N36Click();
    settle(form_);
    EXPECT_EQ(dbfRows(saved).size(), 1u + 5u);
    EXPECT_EQ(commented(), 1);
    EXPECT_EQ(form_.model(1).rowCount() + form_.model(2).rowCount(), 5);
    EXPECT_EQ(readFile(tablePath()), otherBytes);
}

// The window goes on while a large table is written: a timer fires, the grid paints, the status
// bar and the pointer say that a write is under way and the commands that change the table are
// off. Closing the window waits for the write.
TEST_F(WindowWrites, AWriteRunsOffTheWindowsThread) {
    constexpr std::int64_t kRows = 100000;
    const QString big = dir_.filePath("big.db");
    writeLargeTable(big, kRows);
    ASSERT_TRUE(form_.Open_DB(big));
    show(1);
    selectRows(1, {0, 1, 2});
    dialogs_.answerMessage(Button::Yes);
    const auto recordsInFile = [&big] {
        QFile file(big);
        const QByteArray header = file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
        return header.size() < 8 ? -1 : qFromLittleEndian<qint32>(header.constData() + 4);
    };
    // Ticks while the window writes (the grid paints meanwhile). How many come before the file
    // is in place depends on how busy the machine is; that the call returned before is checked
    // below.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (form_.writing() && ++ticks == 1) {
            EXPECT_FALSE(grid(1).viewport()->grab().isNull());
        }
    });
    timer.start(1);
    form_.N36Click();
    // The call returned before the write ended: the file still holds every row (packing 55 MB
    // takes about 100 ms; a write on this thread would have ended within the call).
    EXPECT_EQ(recordsInFile(), kRows);
    ASSERT_TRUE(form_.writing());
    EXPECT_TRUE(form_.WriteState->isVisible());
    EXPECT_EQ(form_.WriteState->text(), "Подождите, идет запись в файл big.db ...");
    EXPECT_EQ(form_.cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(enabledCommands(), QStringList({"Закрыть", "Просмотр", "S&V"}));
    const QModelIndex comment = form_.model(1).index(5, columnOf(1, "Примечание"));
    EXPECT_FALSE(form_.model(1).flags(comment) & Qt::ItemIsEditable); // rows may move meanwhile
    EXPECT_FALSE(form_.close());                                      // waits for the write
    EXPECT_TRUE(form_.isVisible());
    settle(form_);
    EXPECT_GT(ticks, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form_.isVisible());
    EXPECT_FALSE(form_.tableOpen());
    EXPECT_FALSE(form_.WriteState->isVisible());
    EXPECT_EQ(form_.cursor().shape(), Qt::ArrowCursor);
    platform::dbf::Table written;
    ASSERT_TRUE(written.open(big));
    EXPECT_EQ(written.rowCount(), kRows - 3);
}

// A value typed while the last one is still written waits its turn; the cells show both at once.
TEST_F(WindowWrites, TypedValuesWaitTheirTurn) {
    create("zorb03-current", 3);
    show(1);
    MeasurementModel& m = form_.model(1);
    const int comment = columnOf(1, "Примечание");
    EXPECT_TRUE(m.setData(m.index(0, comment), "первая", Qt::EditRole));
    EXPECT_TRUE(form_.writing());
    EXPECT_TRUE(m.flags(m.index(1, comment)) & Qt::ItemIsEditable); // typing goes on
    EXPECT_TRUE(m.setData(m.index(1, comment), "вторая", Qt::EditRole));
    EXPECT_TRUE(m.setData(m.index(0, comment), "снова первая", Qt::EditRole));
    EXPECT_EQ(m.index(0, comment).data().toString(), "снова первая");
    EXPECT_EQ(m.index(1, comment).data().toString(), "вторая");
    settle(form_);
    const auto rows = dbfRows(tablePath());
    EXPECT_EQ(rows[1 + m.tableRow(0)].at(column::COMMENT), "снова первая");
    EXPECT_EQ(rows[1 + m.tableRow(1)].at(column::COMMENT), "вторая");
    EXPECT_TRUE(dialogs_.messages.empty());
}

// "Значение не подходит для столбца" is said of a value the column cannot hold, and only of one:
// a write the system refused names the file and the reason, and the cell shows what the file
// still holds.
TEST_F(WindowWrites, AFailedWriteIsNoValueThatDoesNotFit) {
    create("zorb03-current", 3);
    show(1);
    MeasurementModel& m = form_.model(1);
    const QModelIndex variation = m.index(0, columnOf(1, "Коэфициент вариации V,%"));
    const QModelIndex comment = m.index(0, columnOf(1, "Примечание"));
    const QString shownBefore = variation.data().toString();
    const QByteArray before = readFile(tablePath());
    struct Case {
        const char* what;
        QModelIndex cell;
        const char* typed;
        std::function<std::shared_ptr<void>()> arrange; // held while the value is written
        QString says;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"a number too long for the field", variation, "123456789012", [] { return nullptr; },
         "Значение не подходит для столбца \"Коэфициент вариации V,%\": Значение "
         "«123456789012.000000000» не помещается в поле V_135 (18)."},
        {"a write past the file size limit", comment, "не поместится",
         [] { return std::make_shared<platform::testing::FileSizeLimit>(100); },
         "Не удалось записать файл " + tablePath() + ": Файл превышает допустимый размер"},
        // Immutable, as a medium turned read-only refuses writes to a file open for writing (a
        // mode changed after the opening would stop no write: root only).
        {"a table made read-only after it was opened", comment, "на защищенный носитель",
         [this] { return std::make_shared<platform::testing::ReadOnlyFile>(tablePath()); },
         "Не удалось записать файл " + tablePath() + ": Нет доступа", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cerr << "skipped, needs root: " << c.what << '\n';
            continue;
        }
        const QString cellBefore = c.cell.data().toString();
        dialogs_.messages.clear();
        dialogs_.answerMessage(Button::Ok);
        {
            const std::shared_ptr<void> arranged = c.arrange();
            EXPECT_TRUE(m.setData(c.cell, QString::fromUtf8(c.typed), Qt::EditRole));
            settle(form_);
        }
        ASSERT_EQ(dialogs_.messages.size(), 1u);
        EXPECT_EQ(dialogs_.messages[0].text, c.says);
        EXPECT_EQ(dialogs_.messages[0].icon, platform::ui::Icon::Error);
        EXPECT_EQ(c.cell.data().toString(), cellBefore);
        EXPECT_EQ(readFile(tablePath()), before);
    }
    EXPECT_EQ(variation.data().toString(), shownBefore);
}
