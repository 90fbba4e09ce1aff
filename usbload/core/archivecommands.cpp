#include "usbload/core/archivecommands.h"

#include "platform/files/safewrite.h"
#include "usbload/core/archivefile.h"
#include "usbload/core/protocol.h"
#include "usbload/link/crc.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace usbload {

namespace {

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// The box for a file that the file system would not open, read or write.
QString fileSystemError(const QString& what, const QFileDevice& file) {
    return QStringLiteral("%1 %2\n%3")
        .arg(what, QDir::toNativeSeparators(file.fileName()), file.errorString());
}

QString writeError(const QFileDevice& file) {
    return fileSystemError(QStringLiteral("Не удалось записать файл"), file);
}

// The verdict on a file too long to hold an archive, read in blocks for its CRC so that a
// large file is never held in memory; none when it cannot be read. Never Loaded.
std::optional<ArchiveFileStatus> checkLongFile(QFile& file, qint64 length) {
    constexpr qint64 kBlockSize = 64 * 1024;
    std::uint16_t crc = kCrcStart;
    QByteArray head;
    for (qint64 left = length - static_cast<qint64>(archivefile::kCrcSize); left > 0;) {
        const QByteArray block = file.read(std::min(left, kBlockSize));
        if (block.isEmpty())
            return std::nullopt;
        if (head.size() < static_cast<qsizetype>(archivefile::kHeaderSize))
            head += block.left(static_cast<qsizetype>(archivefile::kHeaderSize) - head.size());
        crc = CrcBlock(crc, bytesOf(block));
        left -= block.size();
    }
    const QByteArray stored = file.read(archivefile::kCrcSize);
    if (stored.size() != static_cast<qsizetype>(archivefile::kCrcSize))
        return std::nullopt;
    const bool crcMatches = crc == StoredArchiveCrc(static_cast<std::uint8_t>(stored[0]),
                                                    static_cast<std::uint8_t>(stored[1]));
    return CheckArchiveFile(static_cast<std::uint64_t>(length), crcMatches, bytesOf(head));
}

} // namespace

bool SaveArchiveExecute(const Archive& archive, const FileNameRequest& saveDialog,
                        ArchiveReporter& reporter) {
    if (!archive.ArchiveDownloaded) {
        reporter.setStatus(kReadArchiveFirstText.toString());
        return false;
    }
    const std::optional<QString> fileName = saveDialog();
    return fileName && SaveArchiveFile(archive, *fileName, reporter);
}

bool SaveArchiveFile(const Archive& archive, const QString& fileName, ArchiveReporter& reporter) {
    const std::optional<std::vector<std::uint8_t>> bytes = ArchiveFileBytes(archive);
    if (!bytes) {
        const QString text = UnreadableProtocolText(archive.ProtocolMajor, archive.ProtocolMinor);
        reporter.showMessage(text);
        reporter.setStatus(text);
        return false;
    }
    const platform::files::WriteResult written = platform::files::writeWhole(
        fileName, QByteArray(reinterpret_cast<const char*>(bytes->data()),
                             static_cast<qsizetype>(bytes->size())));
    if (!written)
        reporter.showMessage(written.message(fileName));
    return written.ok();
}

std::optional<QString> ArchiveFileWriteError(const QString& fileName) {
    // A save file writes beside the target and is dropped unless committed: opening it tries the
    // folder, an existing file's permissions and a folder of that name, and leaves nothing.
    QSaveFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly))
        return writeError(probe);
    probe.cancelWriting();
    return std::nullopt;
}

bool LoadArchiveExecute(Archive& archive, const FileNameRequest& openDialog,
                        ArchiveReporter& reporter) {
    const std::optional<QString> fileName = openDialog();
    return fileName && LoadArchiveFile(archive, *fileName, reporter);
}

bool LoadArchiveFile(Archive& archive, const QString& fileName, ArchiveReporter& reporter) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        reporter.showMessage(fileSystemError(QStringLiteral("Не удалось открыть файл"), file));
        return false;
    }
    // Only a regular file's size is known; other files read as empty and fail the CRC check.
    const qint64 length = file.size();
    std::optional<ArchiveFileStatus> status;
    if (length <= static_cast<qint64>(archivefile::kLargestSize)) {
        const QByteArray bytes = file.read(length);
        if (bytes.size() == length)
            status = LoadArchiveBytes(bytesOf(bytes), archive);
    } else {
        status = checkLongFile(file, length);
    }
    if (!status) {
        reporter.showMessage(fileSystemError(QStringLiteral("Не удалось прочитать файл"), file));
        return false;
    }
    if (*status != ArchiveFileStatus::Loaded) {
        const QString text = ArchiveFileMessage(*status);
        if (!text.isEmpty()) {
            reporter.showMessage(text);
            reporter.setStatus(text);
        }
        return false;
    }
    reporter.fillTable();
    reporter.setStatus(kLoadedText.toString());
    return true;
}

} // namespace usbload
