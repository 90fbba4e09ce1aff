/*
 * Builds the about box from three lines (the name, the version taken from Program(), and the
 * purpose) at a fixed client size, and points Form5 at itself.
 */
#include "diskview/forms/tform5.h"

#include "diskview/forms/commandline.h"

namespace diskview {

TForm5* Form5 = nullptr;

namespace {
constexpr QSize kClientSize(344, 139);
} // namespace

TForm5::TForm5(QWidget* parent)
    : AboutBox({QStringLiteral("ЗОРБЕЛ"), QStringLiteral("Версия: ") + Program().version,
                QStringLiteral("Программа для передачи данных с прибора ЗОРБЕЛ.")},
               kClientSize, parent) {
    Form5 = this;
}

TForm5::~TForm5() {
    // Clears Form5 only if it still points here.
    if (Form5 == this)
        Form5 = nullptr;
}

} // namespace diskview
