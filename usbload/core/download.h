#pragma once
// The download of the instrument's archive, without widgets: the identification when the download
// dialog opens (protocol version, then record count) and the download proper on "Скачать" (the
// count again, then every cell from the first). Message boxes and status panel 0 go through the
// LinkReporter; the dialog's labels and progress bar through a DownloadView.
//
// A download fills an Archive of its own. Only a completed download hands it over, so a failure
// leaves the program's archive and table as they were. An instrument reporting more than the
// 999 records an archive holds is told so, and its first 999 records are downloaded. An
// instrument whose protocol major the version rule accepts but whose records the program cannot
// read (3.0, say) is told so when its records are asked for, and nothing is read.

#include "usbload/core/archive.h"
#include "usbload/link/commands.h"
#include "usbload/link/linkreporter.h"

#include <QString>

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
};

inline constexpr QStringView kInstrumentType = u"ЗОРБЕЛ.04";

// Reads the protocol version into `version` (also when it is then rejected: the numbers stay) and
// then the record count. True when the instrument is ready for a download.
bool IdentifyInstrument(HidTransport& link, LinkReporter& reporter, DownloadView& view,
                        ProtocolVersion& version);

// Reads the record count again and then every cell, from the first, into a new Archive of
// `version`. A completed download is handed to view.acceptArchive; then "Готово" goes to status
// panel 0. True when completed; false after a failure, which has been reported (also in the
// state label when the records of `version` cannot be read).
bool DownloadArchive(HidTransport& link, LinkReporter& reporter, DownloadView& view,
                     ProtocolVersion version);

} // namespace usbload
