/*
 * Checks a program's menus as the user meets them. Captions are rebuilt the way Qt draws them. The
 * items of each menu, separators skipped, must each carry a distinct access key. The menu bar must
 * answer F10 once the window is shown. expectKeyboardMenus runs the access-key check over the bar
 * and every submenu before showing the window. expectGuideShown inspects the guide windows a help
 * command left among the owner's children and closes the one it finds.
 */
#include "platform/testing/menus.h"

#include "platform/help/helpwindow.h"
#include "platform/testing/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace platform::testing {

namespace {

// Keys are collected in item order, so a repeated key is reported against the later item. A
// keyless item appends an empty key, and the isEmpty guard keeps two keyless items from also being
// reported as a pair.
void expectAccessKeys(const QList<QAction*>& items, const QString& where) {
    QStringList keys;
    for (const QAction* item : items) {
        if (item->isSeparator())
            continue;
        const QString key = QKeySequence::mnemonic(item->text()).toString();
        EXPECT_FALSE(key.isEmpty())
            << where.toStdString() << ": no access key in \"" << item->text().toStdString() << '"';
        EXPECT_FALSE(!key.isEmpty() && keys.contains(key))
            << where.toStdString() << ": " << key.toStdString() << " twice, again in \""
            << item->text().toStdString() << '"';
        keys.append(key);
    }
}

} // namespace

QString visibleCaption(const QString& caption) {
    QString shown;
    // A "&" at the very end is kept, since it has nothing after it to mark. Example: "&File" gives
    // "File", and "A && B" gives "A & B".
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i; // "&x" shows x underlined; "&&" shows one "&"
        shown.append(caption[i]);
    }
    return shown;
}

QStringList visibleCaptions(const QList<QAction*>& items) {
    QStringList captions;
    for (const QAction* item : items)
        captions.append(item->isSeparator() ? QStringLiteral("-") : visibleCaption(item->text()));
    return captions;
}

void expectAccessKeys(const QMenu& menu) {
    expectAccessKeys(menu.actions(), visibleCaption(menu.title()));
}

void expectKeyboardMenus(QMainWindow& window) {
    QMenuBar* bar = window.menuBar();
    expectAccessKeys(bar->actions(), QStringLiteral("menu bar"));
    for (const QAction* item : bar->actions()) {
        if (const QMenu* menu = item->menu())
            expectAccessKeys(*menu);
    }

    // The window is shown only after the access keys are checked, because F10 needs a shown,
    // active window.
    window.show();
    QApplication::processEvents(); // the window becomes the active one
    ASSERT_FALSE(bar->actions().isEmpty());
    QAction* first = bar->actions().constFirst();
    QTest::keyClick(&window, Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), first);
    EXPECT_EQ(QApplication::activePopupWidget(), first->menu()) << "F10 opens the first menu";
    // The opened popup is closed so that it does not stay open into the next test.
    if (QWidget* open = QApplication::activePopupWidget())
        open->close();
}

help::HelpWindow* expectGuideShown(QWidget& owner, const QString& program,
                                   const ScriptedDialogs& dialogs) {
    const QList<help::HelpWindow*> guides = owner.findChildren<help::HelpWindow*>();
    EXPECT_EQ(guides.size(), 1);
    if (guides.size() != 1)
        return nullptr;
    EXPECT_TRUE(guides[0]->isVisible());
    EXPECT_EQ(guides[0]->guide().name(), program);
    EXPECT_TRUE(dialogs.openedDocuments.isEmpty());
    guides[0]->close();
    return guides[0];
}

} // namespace platform::testing
