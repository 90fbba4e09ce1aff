// usbload: downloads, keeps and shows the measurement archive of the ЗОРБЕЛ.04 over USB.
#include "platform/app/application.h"
#include "usbload/forms/commandline.h"

int main(int argc, char** argv) {
    return platform::app::Run(argc, argv, usbload::Program(), usbload::ParseCommandLine,
                              usbload::Start);
}
