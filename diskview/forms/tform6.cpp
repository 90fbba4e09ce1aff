/*
 * Shows the logo splash at a fixed size; when the dialog finishes, the stored main window, if any,
 * is shown maximised; Form6 points at the live splash.
 */
#include "diskview/forms/tform6.h"

#include "diskview/forms/windowsupport.h"
#include "platform/app/application.h"

namespace diskview {

TForm6* Form6 = nullptr;

namespace {
constexpr QSize kClientSize(265, 57);
} // namespace

TForm6::TForm6(QWidget* mainWindow)
    : SplashWindow(LogoPicture(), kClientSize), mainWindow_(mainWindow) {
    connect(this, &QDialog::finished, this, [this] {
        if (mainWindow_)
            platform::app::ShowMaximised(*mainWindow_);
    });
    Form6 = this;
}

TForm6::~TForm6() {
    if (Form6 == this)
        Form6 = nullptr;
}

} // namespace diskview
