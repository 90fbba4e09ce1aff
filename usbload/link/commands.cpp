#include "usbload/link/commands.h"

#include "usbload/link/hidtransport.h"

#include <algorithm>

namespace usbload {

namespace {

// Status, record and CRC follow the command byte of a cell answer.
constexpr std::uint8_t kCellAnswerOverhead = 4;

} // namespace

QString ProtocolVersionText(ProtocolVersion version) {
    return QStringLiteral("Версия протокола:%1.%2").arg(version.major).arg(version.minor);
}

QString ArchiveSizeText(std::uint16_t count) {
    return QStringLiteral("Размер архива: %1").arg(count);
}

std::optional<CellLayout> CellLayoutOf(std::uint8_t protocolMajor) {
    std::size_t recordSize = 0;
    switch (protocolMajor) {
    case 1:
        recordSize = kRecordSizeV1;
        break;
    case 2:
        recordSize = kRecordSizeV2;
        break;
    default:
        return std::nullopt;
    }
    return CellLayout{recordSize, static_cast<std::uint8_t>(recordSize + kCellAnswerOverhead)};
}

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
    return static_cast<std::uint16_t>(in[answer::kCount] | in[answer::kCount + 1] << 8);
}

CellOutcome ReadCell(HidTransport& link, std::uint16_t index, std::uint8_t protocolMajor,
                     Archive::Slot& slot) {
    const std::uint8_t payload[] = {static_cast<std::uint8_t>(index & 0xFF),
                                    static_cast<std::uint8_t>(index >> 8)};
    const std::optional<CellLayout> layout = CellLayoutOf(protocolMajor);
    if (!link.Exchange(kReadCellCommand, payload,
                       layout ? std::optional(layout->answerLength) : std::nullopt))
        return CellOutcome::Failed;
    const Report& in = link.inReport();
    if (in[answer::kCellStatus] == kCellDamaged)
        return CellOutcome::Damaged;
    if (layout) {
        const auto record = in.begin() + answer::kCellRecord;
        std::copy(record, record + static_cast<std::ptrdiff_t>(layout->recordSize), slot.begin());
    }
    return CellOutcome::Read;
}

} // namespace usbload
