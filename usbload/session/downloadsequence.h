#pragma once
// The download of the instrument's archive from start to end, one sequence for the window and for
// "--download": make sure the archive will have a place (the window asks whether to save the
// archive it holds; the command line checks its output file), open the instrument, identify it,
// download the archive (again from the first cell, when the front end says so after a failure; an
// instrument whose link was lost meanwhile is searched for and identified again first, so that one
// plugged in anew is found) and keep the completed archive (the window in its table, the command
// line in its file).
//
// It runs on the thread that calls it and does everything there: the command line calls it on its
// own thread; the window's device worker (deviceworker.h) calls it on the worker's thread, and its
// front end carries the texts to the window and the window's answers back.

#include "usbload/core/archive.h"
#include "usbload/core/download.h"

namespace usbload {

class HidTransport;

// What the sequence shows and asks: boxes and status panel 0 (LinkReporter), the download's
// labels and progress (DownloadView), and the questions below, each asked when the sequence needs
// its answer.
class DownloadFrontEnd : public LinkReporter, public DownloadView {
public:
    // Before the instrument is asked for anything: true when the download may go on; false after
    // saying why not.
    virtual bool prepare() = 0;
    // The instrument is open; its identification follows at once.
    virtual void instrumentOpened() {}
    // The identification ended as `identified`: true to download now.
    virtual bool startDownload(Identification identified) = 0;
    // The download ended without an archive, as `end` says: true to start it again from the
    // first cell.
    virtual bool startAgain(const DownloadEnd& end) = 0;
    // The completed download, already handed to acceptArchive: true when it was kept.
    virtual bool keep(const Archive& archive) = 0;
};

enum class SequenceEnd {
    Kept,           // the instrument's whole archive
    KeptIncomplete, // kept, but cells were left out or records left on the instrument
    NotKept,        // nothing kept: refused, failed, or not asked for
};

// Runs the sequence with `link`, whose reporter is `front`.
SequenceEnd RunDownloadSequence(HidTransport& link, DownloadFrontEnd& front);

} // namespace usbload
