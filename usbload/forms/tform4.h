#pragma once
// The about box "О программе": the program's name, version and purpose.

#include "platform/app/aboutbox.h"

namespace usbload {

class TForm4 : public platform::app::AboutBox {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;
};

} // namespace usbload
