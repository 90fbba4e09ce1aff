#pragma once
// "usbload --download OUT.db": makes sure OUT can be written, then connects to the instrument,
// downloads the archive and saves it, without any window. Status texts and messages go to stderr.

#include <QString>

namespace usbload {

// Returns the process exit status: 0 only when `outPath` was written; on any failure no file is
// written and the status is non-zero. An `outPath` that cannot be written fails before the
// instrument is searched for.
int RunDownload(const QString& outPath);

} // namespace usbload
