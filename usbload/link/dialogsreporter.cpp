/*
 * Shows link messages in a box over parent_ and passes status texts to the callback; without a
 * callback they are dropped.
 */
#include "usbload/link/dialogsreporter.h"

#include "platform/ui/dialogs.h"

namespace usbload {

void DialogsReporter::showMessage(const QString& text) {
    platform::ui::Message box;
    box.text = text;
    platform::ui::dialogs().message(parent_, box);
}

void DialogsReporter::setStatus(const QString& text) {
    if (status_)
        status_(text);
}

} // namespace usbload
