// comload: downloads the archive of the ЗОРБЕЛ.01, .02 and .03 over a serial port into dBase
// measurement tables.
#include "comload/forms/commandline.h"
#include "platform/app/application.h"

int main(int argc, char** argv) {
    return platform::app::Run(argc, argv, comload::Program(), comload::ParseCommandLine,
                              comload::Start);
}
