/*
 * Runs the instrument's read commands over a HidTransport: each call makes one Exchange with the
 * answer length it expects, then decodes fields from the transport's input report, which is read
 * only after Exchange succeeded.
 */
#include "usbload/link/commands.h"

#include "usbload/link/hidtransport.h"

#include <algorithm>

namespace usbload {

std::optional<ProtocolVersion> ReadProtocolVersion(HidTransport& link) {
    if (!link.Exchange(kReadProtocolVersionCommand, {}, kShortAnswerLength))
        return std::nullopt;
    const Report& in = link.inReport();
    return ProtocolVersion{in[answer::kMajor], in[answer::kMinor]};
}

std::optional<std::uint16_t> ReadArchiveSize(HidTransport& link) {
    if (!link.Exchange(kReadArchiveSizeCommand, {}, kShortAnswerLength))
        return std::nullopt;
    const Report& in = link.inReport();
    // Low byte first: 0x2C at kCount and 0x01 after it give 300 records.
    return static_cast<std::uint16_t>(in[answer::kCount] | in[answer::kCount + 1] << 8);
}

CellOutcome ReadCell(HidTransport& link, std::uint16_t index, std::span<std::uint8_t> record) {
    // A record of up to 58 bytes fits, since 58 + 4 gives N = 62, the largest frame; 59 is refused
    // before the cast below could yield a wrong N.
    if (record.size() + kCellAnswerOverhead > kMaxFrameLength)
        return CellOutcome::Failed; // no answer of the instrument could carry it
    const std::uint8_t payload[] = {static_cast<std::uint8_t>(index & 0xFF),
                                    static_cast<std::uint8_t>(index >> 8)};
    const auto answerLength = static_cast<std::uint8_t>(record.size() + kCellAnswerOverhead);
    if (!link.Exchange(kReadCellCommand, payload, answerLength))
        return CellOutcome::Failed;
    const Report& in = link.inReport();
    if (in[answer::kCellStatus] == kCellDamaged)
        return CellOutcome::Damaged;
    std::copy_n(in.begin() + answer::kCellRecord, record.size(), record.begin());
    return CellOutcome::Read;
}

} // namespace usbload
