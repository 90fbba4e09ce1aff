#include "platform/settings/programsettings.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace platform::ui;
using platform::testing::ScriptedDialogs;

TEST(Dialogs, ScriptedDoubleAnswersInOrderAndRecords) {
    ScriptedDialogs script;
    script.expectMessage(QStringLiteral("Перезаписать?"), Button::No);
    script.answerMessage(Button::Yes);
    script.answerFile(QStringLiteral("/tmp/a.txt"));
    EXPECT_FALSE(confirm(nullptr, QStringLiteral("Перезаписать?")));
    EXPECT_TRUE(confirm(nullptr, QStringLiteral("Again?")));
    EXPECT_EQ(dialogs().saveFile(nullptr, FileRequest{QStringLiteral("t"), {}, 1, {}, {}}),
              (SaveChoice{QStringLiteral("/tmp/a.txt"), 1}));
    EXPECT_EQ(dialogs().openFile(nullptr, FileRequest{}), std::nullopt); // unscripted: cancel
    ASSERT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(script.messages[0].icon, Icon::Question);
    EXPECT_EQ(script.messages[0].buttons, Button::Yes | Button::No);
    ASSERT_EQ(script.files.size(), 2u);
    EXPECT_TRUE(script.files[0].save);
    EXPECT_FALSE(script.files[1].save);
}

// A box the test did not script fails it, naming the box; so do a box with another text than the
// one expected and an expected box that never came.
TEST(Dialogs, ScriptedDoubleFailsOnABoxNotExpected) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs script;
            EXPECT_EQ(warn(nullptr, QStringLiteral("Нет данных"), QStringLiteral("Отчет")),
                      Button::Ok);
        },
        "An unexpected message box: «Отчет»: «Нет данных»");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs script;
            script.expectMessage(QStringLiteral("Перезаписать?"), Button::No);
            EXPECT_FALSE(confirm(nullptr, QStringLiteral("Удалить?")));
        },
        "expected «Перезаписать?»");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs script;
            script.expectMessage(QStringLiteral("Перезаписать?"), Button::No);
        },
        "never shown: «Перезаписать?»");
}

TEST(Dialogs, ScriptedDoublePutsBackTheServiceItReplaced) {
    Dialogs* const real = &dialogs();
    {
        ScriptedDialogs outer;
        {
            ScriptedDialogs inner;
            ASSERT_EQ(&dialogs(), &inner);
        }
        // The real box would wait for a user; the outer double must answer it.
        ASSERT_EQ(&dialogs(), &outer);
        outer.expectMessage(QStringLiteral("Ошибка"));
        fail(nullptr, QStringLiteral("Ошибка"));
        EXPECT_EQ(outer.messageTexts(), QStringList{QStringLiteral("Ошибка")});
    }
    EXPECT_EQ(&dialogs(), real);
}

// The name a save dialog gives carries the extension of the filter it is written in: a name
// without one takes the chosen filter's, a name with one of the dialog's extensions keeps it and
// takes its filter.
TEST(Dialogs, SaveChoiceFollowsTheChosenFilterOrTheTypedExtension) {
    const FileRequest excel{{},
                            QStringLiteral("Книга Excel|*.xls|Книга Excel 2007|*.xlsx"),
                            1,
                            QStringLiteral("xls"),
                            {}};
    const FileRequest pictures{{},
                               QStringLiteral("JPEG (*.jpg)|*.jpg;*.jpeg|Все файлы|*.*"),
                               1,
                               QStringLiteral("jpg"),
                               {}};
    const FileRequest unfiltered{{}, {}, 1, QStringLiteral("db"), {}};
    const struct {
        const FileRequest* request;
        const char* typed;
        int filter; // as the user left it; 0: as the request chose it
        const char* path;
        int written;
    } cases[] = {
        {&excel, "/d/отчет", 2, "/d/отчет.xlsx", 2},
        {&excel, "/d/отчет", 0, "/d/отчет.xls", 1},
        {&excel, "/d/отчет.xls", 2, "/d/отчет.xls", 1},
        {&excel, "/d/отчет.XLSX", 1, "/d/отчет.XLSX", 2},
        {&excel, "/d/отчет.v2", 2, "/d/отчет.v2.xlsx", 2},
        {&excel, "/d.1/отчет", 2, "/d.1/отчет.xlsx", 2},
        {&excel, "", 2, "", 2},
        {&pictures, "/d/a.jpeg", 1, "/d/a.jpeg", 1},
        {&pictures, "/d/a", 1, "/d/a.jpg", 1},
        {&pictures, "/d/a.v2", 2, "/d/a.v2", 2},
        {&pictures, "/d/a", 2, "/d/a.jpg", 2},
        {&unfiltered, "/d/t", 0, "/d/t.db", 1},
    };
    ScriptedDialogs script;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const SaveChoice expected{QString::fromUtf8(c.path), c.written};
        EXPECT_EQ(saveChoice(*c.request, QString::fromUtf8(c.typed), c.filter), expected);
        script.answerFile(QString::fromUtf8(c.typed), c.filter); // as the dialog answers
        EXPECT_EQ(dialogs().saveFile(nullptr, *c.request), expected);
    }
}

// The desktop's file dialogs: each opens in the folder of the file last opened or saved through
// them, unless the request names a place of its own.
TEST(Dialogs, FileDialogsOpenWhereTheLastFileWasChosen) {
    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir named;
    const QString existing = QDir(first.path()).filePath(QStringLiteral("архив.bin"));
    QFile(existing).open(QIODevice::WriteOnly);
    // Answers the dialog that the next call opens with `file`; gives the folder it opened in.
    const auto answer = [](const QString& file) {
        auto opened = std::make_shared<QString>();
        QTimer::singleShot(0, [opened, file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            *opened = dialog->directory().absolutePath();
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept(); // as the dialog's own button does
        });
        return opened;
    };

    auto opened = answer(existing);
    EXPECT_EQ(dialogs().openFile(nullptr, FileRequest{}), existing);
    opened = answer(QDir(second.path()).filePath(QStringLiteral("список.txt")));
    ASSERT_TRUE(saveFileName(nullptr, FileRequest{}));
    EXPECT_EQ(*opened, first.path()) << "the save dialog opens where the last file was opened";
    // A dialog that started in a place of its own and was cancelled chose no file.
    FileRequest own;
    own.fileName = named.path();
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(dialogs().openFile(nullptr, own), std::nullopt);
    opened = answer(existing);
    ASSERT_TRUE(dialogs().openFile(nullptr, FileRequest{}));
    EXPECT_EQ(*opened, second.path()) << "the open dialog opens where the last file was saved";

    opened = answer(QDir(named.path()).filePath(QStringLiteral("таблица.dbf")));
    ASSERT_TRUE(saveFileName(nullptr, own));
    EXPECT_EQ(*opened, named.path());
}

TEST(Dialogs, FilterTranslation) {
    EXPECT_EQ(toQtFilter(QStringLiteral("Bin files (*.bin)|*.bin")),
              QStringLiteral("Bin files (*.bin)"));
    EXPECT_EQ(toQtFilter(QStringLiteral("Архив|*.db")), QStringLiteral("Архив (*.db)"));
    EXPECT_EQ(toQtFilter(QStringLiteral("A|*.a|B|*.b;*.c")),
              QStringLiteral("A (*.a);;B (*.b *.c)"));
}

TEST(ProgramSettings, KeepsTextValuesUnderTheVersionGroup) {
    platform::testing::SettingsScope scope;
    {
        platform::ProgramSettings settings(QStringLiteral("diskview"));
        EXPECT_FALSE(settings.contains(QStringLiteral("Start")));
        settings.setText(QStringLiteral("Start"), QStringLiteral("1"));
    }
    platform::ProgramSettings again(QStringLiteral("diskview"));
    EXPECT_EQ(again.text(QStringLiteral("Start")), QStringLiteral("1"));
    QFile ini(scope.folder() + QStringLiteral("/Velmar/diskview.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("[1.0]"));
}

// A settings file that is a link is read and written through to its target and stays a link; one
// that is no regular file (a FIFO would block the start for ever) is left alone: the program
// starts with its defaults.
TEST(ProgramSettings, ALinkIsFollowedAndAFifoLeftAlone) {
    platform::testing::SettingsScope scope;
    const QString folder = scope.folder() + QStringLiteral("/Velmar");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile real(scope.folder() + QStringLiteral("/real.ini"));
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.write("[1.0]\nStart=7\n");
    real.close();
    ASSERT_TRUE(QFile::link(real.fileName(), folder + QStringLiteral("/comload.ini")));
    {
        platform::ProgramSettings settings(QStringLiteral("comload"));
        EXPECT_EQ(settings.text(QStringLiteral("Start")), QStringLiteral("7"));
        settings.setText(QStringLiteral("Start"), QStringLiteral("8"));
    }
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/comload.ini")).isSymLink());
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    EXPECT_TRUE(real.readAll().contains("Start=8"));

    const QString fifo = folder + QStringLiteral("/usbload.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    platform::ProgramSettings settings(QStringLiteral("usbload")); // returns: nothing waits
    EXPECT_EQ(settings.text(QStringLiteral("Start"), QStringLiteral("default")),
              QStringLiteral("default"));
    settings.setText(QStringLiteral("Start"), QStringLiteral("1"));
    EXPECT_EQ(settings.text(QStringLiteral("Start")), QStringLiteral("1")); // for this run
    EXPECT_FALSE(QFileInfo(fifo).isFile());
}
