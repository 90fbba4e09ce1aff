#pragma once
// The splash window shown at start: one picture filling a borderless window in the middle of the
// screen, modal until the first tick of its timer.

#include "platform/app/splashwindow.h"

namespace usbload {

class TForm3 : public platform::app::SplashWindow {
    Q_OBJECT
public:
    // interval: the time the splash stays, in ms (tests shorten it).
    explicit TForm3(int interval = kInterval, QWidget* parent = nullptr);
    ~TForm3() override;
};

} // namespace usbload
