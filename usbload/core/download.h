#pragma once
// The download of the instrument's archive, without widgets: the identification when the download
// dialog opens (protocol version, then record count) and the download proper on "Скачать" (the
// count again, then every cell from the first). Message boxes and status panel 0 go through the
// LinkReporter; the dialog's labels and progress bar through a DownloadView.
//
// A download fills an Archive of its own. Only a completed download hands it over, so a failure
// leaves the program's archive and table as they were. A cell the instrument marks damaged is
// asked for once more; a cell still damaged then is left out and the download goes on. An
// instrument reporting more than the 999 records an archive holds is told so, and its first 999
// records are downloaded. A download that left out cells or left records on the instrument ends
// saying which, never with "Готово". An instrument whose protocol major the version rule accepts
// but whose records the program cannot read (3.0, say) is told so when its records are asked for,
// and nothing is read.

#include "usbload/core/archive.h"
#include "usbload/link/commands.h"
#include "usbload/link/linkreporter.h"

#include <QString>
#include <vector>

namespace usbload {

class HidTransport;

// "Версия протокола:2.0"
QString ProtocolVersionText(ProtocolVersion version);
// "Размер архива: 25"
QString ArchiveSizeText(std::uint16_t count);

// What the download shows beside the boxes and status panel 0.
class DownloadView {
public:
    virtual ~DownloadView() = default;
    virtual void setInstrumentType(const QString& text) = 0; // Label5
    virtual void setVersionText(const QString& text) = 0;    // Label6
    virtual void setSizeText(const QString& text) = 0;       // Label7
    virtual void setState(const QString& text) = 0;          // Label8
    virtual void setProgressMaximum(int maximum) = 0;
    // Called at every step of the download: the user watches it move.
    virtual void setProgress(int position) = 0;
    // A completed download: the caller's archive is replaced by `archive` (ArchiveDownloaded
    // set) and the table is filled from it.
    virtual void acceptArchive(Archive archive) = 0;
    // Asked before each cell: true ends the download there, with nothing more said (whoever
    // waited for it has gone: the window closed).
    virtual bool stopping() const { return false; }
};

inline constexpr QStringView kInstrumentType = u"ЗОРБЕЛ.04";

// How the identification of an instrument ended.
enum class Identification {
    Ready,          // version accepted and count read: "Скачать" may start
    VersionRefused, // the version could not be read or is not one the program reads
    SizeFailed,     // the count could not be read; a download reads it again
};

// What the user was last told by an identification that ended as `identified` (not Ready).
QString IdentificationFailureText(Identification identified);

// Reads the protocol version into `version` (also when it is then rejected: the numbers stay) and
// then the record count. A failure has been reported.
Identification IdentifyInstrument(HidTransport& link, LinkReporter& reporter, DownloadView& view,
                                  ProtocolVersion& version);

// How a download ended.
struct DownloadEnd {
    bool completed = false;  // an archive was handed over (perhaps without some records)
    QString failure;         // not completed: what stopped it, as the user was told
    bool canRetry = false;   // not completed: the same download may succeed when started again
    bool incomplete = false; // completed, but cells were left out or records left on the
                             // instrument
};

// Reads the record count again and then every cell, from the first, into a new Archive of
// `version`. A completed download is handed to view.acceptArchive; then status panel 0 and the
// state label say "Готово" and "Архив успешно принят", or, when cells were left out or records
// left on the instrument, "Архив принят не полностью" and a box names them. A failure has been
// reported (also in the state label when the records of `version` cannot be read). A download that
// the view stops ends without an archive, its failure empty and nothing more reported.
DownloadEnd DownloadArchive(HidTransport& link, LinkReporter& reporter, DownloadView& view,
                            ProtocolVersion version);

// The box that ends a download which did not take every record of the instrument: `reported`
// records on the instrument, the first `read` of them asked for, the cells of `skipped` (numbers
// from 1) left out as damaged.
QString IncompleteDownloadText(int reported, int read, const std::vector<int>& skipped);

} // namespace usbload
