#pragma once
// usbload's pictures, built into the program (resources/usbload, drawn by
// tools/icons/icons.py): the toolbar icons and the splash picture.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace usbload {

// The built-in picture `name` ("splash.png", "open.png" ...); null when there is none.
QPixmap Picture(const QString& name);
QIcon ToolbarIcon(const QString& name);

} // namespace usbload
