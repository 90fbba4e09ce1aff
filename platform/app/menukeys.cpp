/*
 * Gives a main window an F10 shortcut, active while that window is active, which opens the first
 * menu of its menu bar that is visible, enabled and not a separator.
 */
#include "platform/app/menukeys.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>

namespace platform::app {

void OpenMenuBarWithF10(QMainWindow& window) {
    // The window is the shortcut's parent, so the shortcut is deleted with the window.
    auto* key = new QShortcut(QKeySequence(Qt::Key_F10), &window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, &window, [&window] {
        QMenuBar* bar = window.menuBar();
        for (QAction* menu : bar->actions()) {
            // Hidden, disabled and separator entries are skipped; if none qualifies, F10 does
            // nothing.
            if (menu->isVisible() && menu->isEnabled() && !menu->isSeparator()) {
                bar->setActiveAction(menu); // opens it, as a click on it would
                return;
            }
        }
    });
}

} // namespace platform::app
