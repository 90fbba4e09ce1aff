#pragma once
// Where the USB link tells the user what happened: a modal message box, and panel 0 (the first
// panel) of the main window's status bar. The main window provides it; the link knows no widget.
// A failure goes to the box and then, once the box is closed, to the status panel.

#include <QString>

namespace usbload {

class LinkReporter {
public:
    virtual ~LinkReporter() = default;
    // A modal message box with `text`; returns when the user has closed it.
    virtual void showMessage(const QString& text) = 0;
    // Status panel 0.
    virtual void setStatus(const QString& text) = 0;

    void reportFailure(const QString& text) {
        showMessage(text);
        setStatus(text);
    }
};

} // namespace usbload
