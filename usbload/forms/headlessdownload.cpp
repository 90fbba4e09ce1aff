#include "usbload/forms/headlessdownload.h"

namespace usbload {

int RunDownload(const QString&) {
    return 1;
}

} // namespace usbload
