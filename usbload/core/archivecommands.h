#pragma once
// The archive file commands "Сохранить" (SaveArchiveExecute) and "Открыть" (LoadArchiveExecute)
// without widgets: the main window hands in its file dialog as a function and a reporter that
// shows message boxes, writes status panel 0 and refills the table.

#include "platform/files/safewrite.h"
#include "usbload/core/archive.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace usbload {

// SaveDialogArchive and OpenDialogArchive: filter and default extension.
inline constexpr QStringView kArchiveDialogFilter = u"Архив|*.db";
inline constexpr QStringView kArchiveDefaultExtension = u"db";

// Status panel 0 when saving is asked for before a download has completed in this run, with an
// archive opened from a file and not changed since.
inline constexpr QStringView kReadArchiveFirstText = u"Сначала считайте архив!";
// Status panel 0 after a file has been opened.
inline constexpr QStringView kLoadedText = u"Готово";

class ArchiveReporter {
public:
    virtual ~ArchiveReporter() = default;
    virtual void showMessage(const QString& text) = 0; // a modal message box
    virtual void setStatus(const QString& text) = 0;   // status bar panel 0
    virtual void fillTable() = 0;                      // the table of the Archive just opened
};

// Runs a file dialog: the chosen file name, or none when it was cancelled.
using FileNameRequest = std::function<std::optional<QString>()>;

// "Сохранить": nothing but "Сначала считайте архив!" in status panel 0 while there is nothing of
// this run to keep: no download has completed and the archive opened from a file is `unchanged`.
// Otherwise asks for a file name and saves. True when a file was written.
bool SaveArchiveExecute(const Archive& archive, bool changed, const FileNameRequest& saveDialog,
                        ArchiveReporter& reporter);

// Writes the archive file of `archive` to `fileName` whole: an existing file is replaced only by
// a complete new one, and a failed write (reported in a box) leaves it as it was. An archive whose
// records cannot be kept in a file (a major other than 1 and 2) writes nothing and says so. True
// when a file was written. With `place` OnlyIfFree a file that took the name meanwhile stays, and
// the archive is kept beside it under a name the message gives.
bool SaveArchiveFile(const Archive& archive, const QString& fileName, ArchiveReporter& reporter,
                     platform::files::Place place = platform::files::Place::Replace);

// Whether `fileName` could be written now, found out without leaving any file behind: none when it
// can, otherwise the text that a failed save would show.
std::optional<QString> ArchiveFileWriteError(const QString& fileName);

// "Открыть": asks for a file name and opens it. True when `archive` was replaced.
bool LoadArchiveExecute(Archive& archive, const FileNameRequest& openDialog,
                        ArchiveReporter& reporter);

// Opens `fileName` into `archive`. An accepted file replaces the archive (ArchiveDownloaded
// kept), refills the table and writes "Готово" to status panel 0. A refused file is reported
// in a box and in status panel 0 (a major other than 1 and 2 silently) and leaves `archive`
// exactly as it was; so does a file that cannot be read (reported in a box).
bool LoadArchiveFile(Archive& archive, const QString& fileName, ArchiveReporter& reporter);

} // namespace usbload
