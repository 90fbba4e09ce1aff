#include "platform/settings/programsettings.h"
#include "platform/testing/testsupport.h"
#include "platform/ui/scripteddialogs.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace platform::ui;

TEST(Dialogs, ScriptedDoubleAnswersInOrderAndRecords) {
    ScriptedDialogs script;
    script.answerMessage(Button::No);
    script.answerFile(QStringLiteral("/tmp/a.txt"));
    EXPECT_FALSE(confirm(nullptr, QStringLiteral("Перезаписать?")));
    EXPECT_TRUE(confirm(nullptr, QStringLiteral("Again?"))); // unscripted: first button, Yes
    EXPECT_EQ(dialogs().saveFile(nullptr, FileRequest{QStringLiteral("t"), {}, 1, {}, {}}),
              QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(dialogs().openFile(nullptr, FileRequest{}), std::nullopt); // unscripted: cancel
    ASSERT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(script.messages[0].icon, Icon::Question);
    EXPECT_EQ(script.messages[0].buttons, Button::Yes | Button::No);
    ASSERT_EQ(script.files.size(), 2u);
    EXPECT_TRUE(script.files[0].save);
    EXPECT_FALSE(script.files[1].save);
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
        fail(nullptr, QStringLiteral("Ошибка"));
        EXPECT_EQ(outer.messageTexts(), QStringList{QStringLiteral("Ошибка")});
    }
    EXPECT_EQ(&dialogs(), real);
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
