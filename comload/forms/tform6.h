#pragma once
// The about box "О программе": the program's name, purpose and version, and "Ок".

#include "platform/app/aboutbox.h"

namespace comload {

class Tform6 : public platform::app::AboutBox {
    Q_OBJECT
public:
    explicit Tform6(QWidget* parent = nullptr);
    ~Tform6() override;
};

} // namespace comload
