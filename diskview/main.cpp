// diskview: shows the measurement archive of the newest ЗОРБЕЛ instrument.
#include "diskview/forms/commandline.h"
#include "platform/app/application.h"

int main(int argc, char** argv) {
    return platform::app::Run(argc, argv, diskview::Program(), diskview::ParseCommandLine,
                              diskview::Start);
}
