/*
 * Checks that DialogsReporter shows a failure in a plain Ok box before passing the same text to
 * its status callback. showMessage shows a box only. A reporter without a callback still shows its
 * boxes.
 */
#include "platform/ui/scripteddialogs.h"
#include "usbload/link/dialogsreporter.h"

#include <gtest/gtest.h>

TEST(LinkReporter, FailureGoesToABoxAndThenToTheStatusPanel) {
    platform::ui::ScriptedDialogs script;
    QStringList order;
    // The callback records how many boxes exist when it runs, which proves the box comes before
    // the status.
    usbload::DialogsReporter reporter(nullptr, [&](const QString& text) {
        order
            << QStringLiteral("boxes shown: %1, status: %2").arg(script.messages.size()).arg(text);
    });
    reporter.reportFailure(QStringLiteral("Ошибка CRC"));
    reporter.showMessage(QStringLiteral("notice"));

    ASSERT_EQ(script.messageTexts(), QStringList({"Ошибка CRC", "notice"}));
    EXPECT_EQ(script.messages[0].icon, platform::ui::Icon::None);
    EXPECT_EQ(script.messages[0].buttons, static_cast<int>(platform::ui::Button::Ok));
    EXPECT_EQ(order, QStringList({"boxes shown: 1, status: Ошибка CRC"}));

    usbload::DialogsReporter withoutPanel; // status texts dropped, boxes still shown
    withoutPanel.reportFailure(QStringLiteral("Ошибка приема"));
    // Three boxes in all: two from the first reporter and one from the reporter without a panel.
    EXPECT_EQ(script.messages.size(), 3u);
}
