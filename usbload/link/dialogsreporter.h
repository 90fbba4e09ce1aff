#pragma once
// A LinkReporter that shows its boxes through the program's dialogs service (plain box, OK
// button, the program's title as caption) and hands status texts to a callback.

#include "usbload/link/linkreporter.h"

#include <functional>

class QWidget;

namespace usbload {

class DialogsReporter final : public LinkReporter {
public:
    using StatusSink = std::function<void(const QString&)>;

    explicit DialogsReporter(QWidget* parent = nullptr, StatusSink status = {})
        : parent_(parent), status_(std::move(status)) {}

    void showMessage(const QString& text) override;
    void setStatus(const QString& text) override;

private:
    QWidget* parent_;
    StatusSink status_;
};

} // namespace usbload
