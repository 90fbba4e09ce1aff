// usbload: downloads, keeps and shows the measurement archive of the ЗОРБЕЛ.04 over USB.
#include "platform/app/application.h"
#include "usbload/forms/commandline.h"
#include "usbload/forms/headlessdownload.h"
#include "usbload/forms/tform1.h"
#include "usbload/forms/tform3.h"
#include "usbload/forms/usbloadreport.h"

int main(int argc, char** argv) {
    using platform::app::Mode;
    const usbload::CommandLine line =
        usbload::ParseCommandLine(platform::app::Arguments(argc, argv));
    if (line.answered())
        return line.answer();
    platform::app::Application app(argc, argv, usbload::Program(),
                                   line.headless() ? Mode::Headless : Mode::Windowed);
    if (!line.exportTo.isEmpty())
        return usbload::RunExport(line.archive, line.exportTo);
    if (line.headless())
        return usbload::RunDownload(line.downloadTo);
    const auto Form1 = usbload::StartWindows(line, usbload::TForm3::kInterval);
    return app.exec();
}
