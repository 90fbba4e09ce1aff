#pragma once
// What the download dialog needs of the main window: boxes and status panel 0 (LinkReporter),
// leave to replace the archive it holds, emptying the table's data rows when a download starts,
// showing them again when it ends without a new archive, and taking a completed download.

#include "usbload/core/archive.h"
#include "usbload/link/linkreporter.h"

namespace usbload {

class DownloadHost : public LinkReporter {
public:
    // Before the instrument is asked for anything: true when a download may replace the archive
    // held (nothing unsaved, or the user said so); false when it is not to start.
    virtual bool prepareDownload() = 0;
    // Empties the texts of every data row of the main table (header row and row count stay).
    virtual void clearTableTexts() = 0;
    // The download failed or the dialog closed without one: the table shows the program's
    // Archive again, which the dialog has left as it was.
    virtual void restoreTableTexts() = 0;
    // Replaces the program's Archive with a completed download, fills the table and closes the
    // download dialog.
    virtual void acceptDownloadedArchive(Archive archive) = 0;
};

} // namespace usbload
