#pragma once
// The splash window shown at start for 3000 ms: a 400 x 77 borderless window with one picture.

#include "platform/app/splashwindow.h"

namespace comload {

class TForm4 : public platform::app::SplashWindow {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;
};

// The splash picture, 400 x 78: the program's name and what it serves.
QPixmap splashPicture();

} // namespace comload
