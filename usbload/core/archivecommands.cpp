/*
 * Joins the archive commands to file input and output: the Execute functions run a dialog and pass
 * the chosen name to SaveArchiveFile or LoadArchiveFile, which do the work and report through the
 * ArchiveReporter. Saving encodes the archive with ArchiveFileBytes and writes it whole through
 * platform::files. Loading reads the file in one call, refusing anything longer than
 * archivefile::kLargestSize unread, and lets LoadArchiveBytes decide whether it is accepted. A
 * cancelled dialog returns false with nothing reported.
 */
#include "usbload/core/archivecommands.h"

#include "platform/files/fileerror.h"
#include "platform/files/inputfile.h"
#include "platform/files/safewrite.h"
#include "usbload/core/archivefile.h"
#include "usbload/core/protocol.h"
#include "usbload/link/crc.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace usbload {

namespace {

// A view of the array's bytes without copying; valid only while `bytes` lives and is unchanged.
std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

} // namespace

bool SaveArchiveExecute(const Archive& archive, bool changed, const FileNameRequest& saveDialog,
                        ArchiveReporter& reporter) {
    // Checked before the dialog, so no dialog opens when there is nothing to keep.
    if (!archive.ArchiveDownloaded && !changed) {
        reporter.setStatus(kReadArchiveFirstText.toString());
        return false;
    }
    const std::optional<QString> fileName = saveDialog();
    return fileName && SaveArchiveFile(archive, *fileName, reporter);
}

bool SaveArchiveFile(const Archive& archive, const QString& fileName, ArchiveReporter& reporter,
                     platform::files::Place place) {
    const std::optional<std::vector<std::uint8_t>> bytes = ArchiveFileBytes(archive);
    // No bytes to write: the same text goes to a box and to the status panel.
    if (!bytes) {
        const QString text = UnreadableProtocolText(archive.ProtocolMajor, archive.ProtocolMinor);
        reporter.showMessage(text);
        reporter.setStatus(text);
        return false;
    }
    const platform::files::WriteResult written =
        platform::files::writeWhole(fileName,
                                    QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                               static_cast<qsizetype>(bytes->size())),
                                    place);
    // A failed write is shown in a box only; the status panel keeps its text.
    if (!written)
        reporter.showMessage(written.message(fileName));
    return written.ok();
}

std::optional<QString> ArchiveFileWriteError(const QString& fileName) {
    // Asks platform::files whether writing could work, so the answer comes before any save is
    // tried.
    if (const platform::files::WriteResult possible = platform::files::canWrite(fileName);
        !possible)
        return possible.message(fileName);
    return std::nullopt;
}

bool LoadArchiveExecute(Archive& archive, const FileNameRequest& openDialog,
                        ArchiveReporter& reporter) {
    const std::optional<QString> fileName = openDialog();
    return fileName && LoadArchiveFile(archive, *fileName, reporter);
}

bool LoadArchiveFile(Archive& archive, const QString& fileName, ArchiveReporter& reporter) {
    QFile file(fileName);
    if (const QString refused = platform::files::openRegularFile(file, QIODevice::ReadOnly);
        !refused.isEmpty()) {
        reporter.showMessage(
            QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, refused));
        return false;
    }
    const qint64 length = file.size();
    std::optional<ArchiveFileStatus> status;
    if (length <= static_cast<qint64>(archivefile::kLargestSize)) {
        const QByteArray bytes = file.read(length);
        // A short read leaves status empty, which is reported as a read failure below.
        if (bytes.size() == length)
            status = LoadArchiveBytes(bytesOf(bytes), archive);
    } else {
        // Longer than any archive can be: refused without reading it.
        status = ArchiveFileStatus::NotAnArchive;
    }
    if (!status) {
        reporter.showMessage(
            platform::files::readFailure(fileName, platform::files::reasonText(file, errno)));
        return false;
    }
    if (*status != ArchiveFileStatus::Loaded) {
        // An empty refusal text skips both the box and the status panel.
        if (const QString text = ArchiveFileRefusal(*status, fileName); !text.isEmpty()) {
            reporter.showMessage(text);
            reporter.setStatus(ArchiveFileMessage(*status));
        }
        return false;
    }
    // Only an accepted file gets here, when `archive` already holds its records.
    reporter.fillTable();
    reporter.setStatus(kLoadedText.toString());
    return true;
}

} // namespace usbload
