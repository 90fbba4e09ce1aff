#pragma once
// The splash window shown at start: the logo, without a border, until its timer fires; then the
// main window is shown.

#include "platform/app/splashwindow.h"

namespace diskview {

class TForm6 : public platform::app::SplashWindow {
    Q_OBJECT
public:
    // mainWindow: shown maximised when the timer fires.
    explicit TForm6(QWidget* mainWindow);
    ~TForm6() override;

private:
    QWidget* mainWindow_;
};

extern TForm6* Form6; // the splash window, while it exists

} // namespace diskview
