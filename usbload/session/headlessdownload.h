#pragma once
// "usbload --download OUT.db": makes sure OUT is a new file that can be written, then connects to
// the instrument, downloads the archive and saves it, without any window. Status texts and
// messages go to stderr.

#include <QString>

namespace usbload {

// The exit statuses of a download without a window.
inline constexpr int kDownloadWritten = 0;    // the whole archive of the instrument was written
inline constexpr int kDownloadFailed = 1;     // nothing was written
inline constexpr int kDownloadIncomplete = 3; // written, but cells or records are missing

// The text that refuses an `outPath` that is already there: a download never replaces a file.
QString ExistingArchiveRefusal(const QString& outPath);

// Returns the process exit status: kDownloadWritten when `outPath` holds the instrument's whole
// archive; kDownloadIncomplete when it was written without the damaged cells left out or the
// records beyond the 999 an archive holds (stderr names them); otherwise kDownloadFailed, no file
// written. An `outPath` that exists already, or that cannot be written, fails before the
// instrument is searched for.
int RunDownload(const QString& outPath);

} // namespace usbload
