#pragma once
// "usbload --download OUT.db": connects to the instrument, downloads the archive and saves it
// without any window. Status texts and messages go to stderr.

#include <QString>

namespace usbload {

// Returns the process exit status: 0 only when `outPath` was written; on any failure no file is
// written and the status is non-zero.
int RunDownload(const QString& outPath);

} // namespace usbload
