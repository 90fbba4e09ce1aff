#pragma once
// What the tests check of the programs' menus: captions as the user reads them, and the keyboard's
// way into every menu and item.

#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

namespace platform::help {
class HelpWindow;
}

namespace platform::testing {

class ScriptedDialogs;

// A caption as a menu shows it: the "&" that marks the access key left out, "&&" shown as "&".
QString visibleCaption(const QString& caption);

// The visible captions of the items, "-" for a separator.
QStringList visibleCaptions(const QList<QAction*>& items);

// Every item of `menu` (hidden ones too) has an access key, and no two share one.
void expectAccessKeys(const QMenu& menu);

// The same for the window's menu bar and each of its menus; then F10 pressed in the shown window
// opens the bar's first menu.
void expectKeyboardMenus(QMainWindow& window);

// A help command has shown the program's own guide: one guide window of `owner`, shown, for
// `program`, and no document handed to the desktop. The window is closed again and returned (none
// when there was not exactly one), for the test to see whether a later command shows it again.
help::HelpWindow* expectGuideShown(QWidget& owner, const QString& program,
                                   const ScriptedDialogs& dialogs);

} // namespace platform::testing
