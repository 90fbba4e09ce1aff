#pragma once
// Keyboard access to a main window's menus as desktop programs give it. Every menu and item
// carries an access key in its caption ("&Файл": Alt+Ф opens the menu, Ф chooses the item in an
// open one); F10 opens the first menu of the bar, from where the arrow keys move through the menus.

class QMainWindow;

namespace platform::app {

// F10 anywhere in `window` opens the first menu of its bar that can be opened.
void OpenMenuBarWithF10(QMainWindow& window);

} // namespace platform::app
