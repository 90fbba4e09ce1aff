#pragma once
// The about box: the program's name, version and purpose.

#include "platform/app/aboutbox.h"

namespace diskview {

class TForm5 : public platform::app::AboutBox {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;
};

extern TForm5* Form5; // the one about box, while it exists

} // namespace diskview
