/*
 * Gives the record size of a protocol major and reads a record's fields from its 42 or 54 bytes,
 * little-endian. The major-2 fields are optionals that are empty for 42-byte records.
 */
#include "usbload/core/measurementrecord.h"

#include "usbload/core/protocol.h"

namespace usbload {

std::optional<std::size_t> RecordSize(std::uint8_t protocolMajor) {
    const ProtocolLayout* layout = ProtocolLayoutOf(protocolMajor);
    // None when ProtocolLayoutOf knows no such major.
    return layout ? std::optional(layout->recordSize) : std::nullopt;
}

std::optional<MeasurementRecord> MeasurementRecord::FromBytes(std::span<const std::uint8_t> bytes) {
    // Only the length is checked. The bytes are viewed, not copied, so they must outlive the
    // record.
    if (bytes.size() != kRecordSizeV1 && bytes.size() != kRecordSizeV2)
        return std::nullopt;
    return MeasurementRecord(bytes);
}

std::array<Impact, record::kImpactCount> MeasurementRecord::Impacts() const {
    std::array<Impact, record::kImpactCount> impacts;
    for (std::size_t i = 0; i < impacts.size(); ++i)
        impacts[i].word = u16(record::kImpacts + 2 * i);
    return impacts;
}

std::optional<std::uint32_t> MeasurementRecord::MeanP() const {
    return major2U32(record::kMeanP);
}
std::optional<std::uint32_t> MeasurementRecord::MeanA() const {
    return major2U32(record::kMeanA);
}
std::optional<std::uint8_t> MeasurementRecord::Hardening() const {
    return major2U8(record::kHardening);
}
std::optional<std::uint8_t> MeasurementRecord::Material() const {
    return major2U8(record::kMaterial);
}
std::optional<std::uint8_t> MeasurementRecord::ConcreteClass() const {
    return major2U8(record::kConcreteClass);
}

std::uint16_t MeasurementRecord::u16(std::size_t offset) const {
    return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

std::optional<std::uint32_t> MeasurementRecord::major2U32(std::size_t offset) const {
    if (!hasMajor2Fields())
        return std::nullopt;
    // Low word first: offset 42 reads bytes 42 to 45 for mean P.
    return static_cast<std::uint32_t>(u16(offset)) |
           (static_cast<std::uint32_t>(u16(offset + 2)) << 16);
}

std::optional<std::uint8_t> MeasurementRecord::major2U8(std::size_t offset) const {
    if (!hasMajor2Fields())
        return std::nullopt;
    return bytes_[offset];
}

} // namespace usbload
