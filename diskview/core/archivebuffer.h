#pragma once
// ArchiveBuffer: the program-wide buffer into which an archive file is read whole. It holds the
// header and 998 whole records (315392 bytes) with 293 bytes to spare; a longer file is cut to
// what fits and only its whole records are decoded.

#include "diskview/core/archivelayout.h"
#include "platform/files/inputfile.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace diskview {

class ArchiveBuffer {
public:
    static constexpr std::size_t kCapacity = 315685;

    // Reads the file from its start. Only a regular file is read (a folder, a pipe or a device
    // never is: a pipe would wait for a writer, a device never end). False when the file cannot
    // be read whole, with the message that names the file and the cause in `failure`; the buffer
    // then keeps the bytes it had. The file read last is the program's input: no file the
    // program writes replaces it.
    bool ReadFile(const QString& path, QString* failure = nullptr);
    // Takes bytes as if they were a file of that size.
    void Assign(std::span<const std::uint8_t> file);

    // The u32 at that offset, least significant byte first; 0 for an offset past the bytes read.
    std::uint32_t ArchiveDWord(std::size_t offset) const;
    std::uint8_t Byte(std::size_t offset) const;

    std::uint32_t HeaderMode() const { return ArchiveDWord(layout::kHeaderModeOffset); }
    // Whole records among the bytes read (at most 998).
    std::size_t RecordCount() const;
    static constexpr std::size_t RecordOffset(std::size_t i) {
        return layout::kHeaderSize + layout::kRecordSize * i;
    }

private:
    std::array<std::uint8_t, kCapacity> bytes_{};
    std::size_t size_ = 0; // bytes read into the buffer
    platform::files::HeldInput input_;
};

// "Не удалось открыть файл PATH: REASON", in the words usbload and comload use for a file they
// cannot open (missing, a folder, no access).
QString OpenFailureText(const QString& path, const QString& reason);

} // namespace diskview
