/*
 * Loads an archive file into a fixed buffer and reads little-endian words and bytes from it,
 * giving 0 for anything past the bytes read. ReadFile opens only a regular file, reads up to
 * kCapacity bytes into a scratch vector and passes them to Assign, which sets size_. The accessors
 * and RecordCount all stay within size_, so a short or empty file reads as zeros and no records.
 */
#include "diskview/core/archivebuffer.h"

#include "platform/files/fileerror.h"
#include "platform/files/inputfile.h"

#include <QDir>
#include <cerrno>

#include <QFile>
#include <algorithm>
#include <vector>

namespace diskview {

bool ArchiveBuffer::ReadFile(const QString& path, QString* failure) {
    QFile file(path);
    if (const QString refused = platform::files::openRegularFile(file, QIODevice::ReadOnly);
        !refused.isEmpty()) {
        if (failure)
            *failure = OpenFailureText(path, refused);
        return false;
    }
    // Read aside first: a read that fails half way leaves the buffer as it was.
    std::vector<std::uint8_t> bytes(kCapacity);
    // A file longer than kCapacity is cut off here, and its remaining bytes are never read.
    const qint64 read = file.read(reinterpret_cast<char*>(bytes.data()), kCapacity);
    if (read < 0) {
        if (failure)
            *failure = platform::files::readFailure(path, platform::files::reasonText(file, errno));
        return false;
    }
    Assign({bytes.data(), static_cast<std::size_t>(read)});
    // The input is held only after a successful read, so a failed read keeps the earlier file as
    // the program's input.
    input_.hold(path);
    return true;
}

void ArchiveBuffer::Assign(std::span<const std::uint8_t> file) {
    size_ = std::min(file.size(), kCapacity);
    std::copy_n(file.begin(), size_, bytes_.begin());
}

std::uint32_t ArchiveBuffer::ArchiveDWord(std::size_t offset) const {
    // Testing size_ - offset < 4 instead of offset + 4 > size_ means a huge offset cannot wrap
    // around. For example, size_ 26 with offset 24 leaves only 2 bytes, so the result is 0.
    if (offset > size_ || size_ - offset < 4)
        return 0;
    return static_cast<std::uint32_t>(bytes_[offset]) |
           static_cast<std::uint32_t>(bytes_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes_[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes_[offset + 3]) << 24;
}

std::uint8_t ArchiveBuffer::Byte(std::size_t offset) const {
    return offset < size_ ? bytes_[offset] : 0;
}

std::size_t ArchiveBuffer::RecordCount() const {
    if (size_ < layout::kHeaderSize)
        return 0;
    // Only whole records count. For example, 24 + 2·316 + 100 bytes gives 2, because the trailing
    // partial record is dropped.
    return std::min((size_ - layout::kHeaderSize) / layout::kRecordSize, layout::kMaxRecords);
}

QString OpenFailureText(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось открыть файл %1: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace diskview
