#include "diskview/core/archivebuffer.h"

#include "platform/files/inputfile.h"

#include <QFile>
#include <algorithm>
#include <vector>

namespace diskview {

bool ArchiveBuffer::ReadFile(const QString& path) {
    QFile file(path);
    if (!platform::files::openRegularFile(file, QIODevice::ReadOnly).isEmpty())
        return false;
    // Read aside first: a read that fails half way leaves the buffer as it was.
    std::vector<std::uint8_t> bytes(kCapacity);
    const qint64 read = file.read(reinterpret_cast<char*>(bytes.data()), kCapacity);
    if (read < 0)
        return false;
    Assign({bytes.data(), static_cast<std::size_t>(read)});
    input_.hold(path);
    return true;
}

void ArchiveBuffer::Assign(std::span<const std::uint8_t> file) {
    size_ = std::min(file.size(), kCapacity);
    std::copy_n(file.begin(), size_, bytes_.begin());
}

std::uint32_t ArchiveBuffer::ArchiveDWord(std::size_t offset) const {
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
    return std::min((size_ - layout::kHeaderSize) / layout::kRecordSize, layout::kMaxRecords);
}

QString ReadFailureText(const QString& path) {
    return QStringLiteral("Не удалось прочитать файл \"%1\".").arg(path);
}

} // namespace diskview
