#pragma once
// What the tests check of the programs' menus: captions as the user reads them, and the keyboard's
// way into every menu and item.

#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QMainWindow;
class QMenu;

namespace platform::testing {

// A caption as a menu shows it: the "&" that marks the access key left out, "&&" shown as "&".
QString visibleCaption(const QString& caption);

// The visible captions of the items, "-" for a separator.
QStringList visibleCaptions(const QList<QAction*>& items);

// Every item of `menu` (hidden ones too) has an access key, and no two share one.
void expectAccessKeys(const QMenu& menu);

// The same for the window's menu bar and each of its menus; then F10 pressed in the shown window
// opens the bar's first menu.
void expectKeyboardMenus(QMainWindow& window);

} // namespace platform::testing
