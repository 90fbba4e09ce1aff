#include "comload/forms/tform6.h"

#include "comload/forms/commandline.h"

namespace comload {

namespace {
constexpr QSize kClientSize(515, 151);
} // namespace

// The version line is the program's version from the build: "0.0.0.0" when the build names none.
Tform6::Tform6(QWidget* parent)
    : AboutBox({Program().title,
                QStringLiteral("Версия ") +
                    (Program().version.size() < 2 ? QStringLiteral("0.0.0.0") : Program().version),
                QStringLiteral("Программа для передачи данных с приборов ЗОРБЕЛ(.01.02.03)"),
                QStringLiteral("Ок")},
               kClientSize, parent) {}

Tform6::~Tform6() = default;

} // namespace comload
