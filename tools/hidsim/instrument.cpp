/*
 * Simulates the instrument's side of the HID exchange. receive checks a request frame and asks
 * faultFor whether a configured fault applies. It then builds the reply with answer and alters it
 * to fit that fault. answer frames its data as report ID, length, command, data and a CRC from
 * frameCrc. The rule counters, damaged-cell counts, request log and cellsAnswered all change with
 * each call, so the order of requests decides which ones meet a fault.
 */
#include "tools/hidsim/instrument.h"

#include <algorithm>

namespace hidsim {

namespace {

constexpr std::size_t kLengthOffset = 1;
constexpr std::size_t kCommandOffset = 2;
constexpr std::size_t kPayloadOffset = 3;
// 62 is the largest N for which the CRC's second byte, at index N + 1, still lies inside the
// 64-byte report.
constexpr std::uint8_t kMaxFrameLength = kReportSize - 2;

// The frame length N each request must carry.
std::optional<std::uint8_t> requestLength(std::uint8_t command) {
    switch (command) {
    case kReadProtocolVersion:
    case kReadArchiveSize:
        return 3;
    case kReadCell:
        return 5;
    default:
        return std::nullopt;
    }
}

void putCrc(std::vector<std::uint8_t>& report, std::uint8_t length) {
    // The CRC covers length - 2 bytes from index 2, the command and data, and is written high byte
    // first at index length.
    const std::uint16_t crc = frameCrc(std::span(report).subspan(kCommandOffset, length - 2u));
    report[length] = static_cast<std::uint8_t>(crc >> 8);
    report[length + 1] = static_cast<std::uint8_t>(crc);
}

} // namespace

std::uint16_t frameCrc(std::span<const std::uint8_t> bytes) {
    // Shift register fed bit by bit: each byte least significant bit first, then eight zero bits.
    std::uint16_t reg = 0xFFFF;
    // Each step shifts the register left and applies the fixed polynomial when the bit leaving the
    // top differs from the bit fed in.
    const auto feed = [&reg](unsigned bit) {
        const unsigned top = (reg >> 15) ^ bit;
        reg = static_cast<std::uint16_t>(reg << 1);
        if (top)
            reg ^= 0x1021;
    };
    for (std::uint8_t b : bytes) {
        for (int k = 0; k < 8; ++k)
            feed((b >> k) & 1u);
        for (int k = 0; k < 8; ++k)
            feed(0);
    }
    return reg;
}

// An index outside the held records, whether negative or past the end, answers with
// sampleRecord(index); recordBytes receives the protocol major version.
std::vector<std::uint8_t> Instrument::cellRecord(int index) const {
    const SimRecord record = index >= 0 && static_cast<std::size_t>(index) < records_.size()
                                 ? records_[static_cast<std::size_t>(index)]
                                 : sampleRecord(index);
    return recordBytes(record, major_);
}

std::optional<Fault> Instrument::faultFor(std::uint8_t command, std::uint8_t& value) {
    std::optional<Fault> fault;
    for (ActiveRule& active : rules_) {
        if (active.rule.command && *active.rule.command != command)
            continue;
        // Every matching rule counts the request, even after an earlier rule has already chosen
        // the fault. Example: skip 2 and count 1 fault only the third matching request.
        const int seen = active.seen++;
        if (!fault && seen >= active.rule.skip && seen - active.rule.skip < active.rule.count) {
            fault = active.rule.fault;
            value = active.rule.value;
        }
    }
    return fault;
}

std::vector<std::uint8_t> Instrument::answer(std::uint8_t command,
                                             std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> data; // status or values, then the record
    switch (command) {
    case kReadProtocolVersion:
        data = {major_, minor_};
        break;
    case kReadArchiveSize: {
        const std::uint16_t count =
            reportedCount_.value_or(static_cast<std::uint16_t>(records_.size()));
        data = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
        break;
    }
    case kReadCell: {
        // The cell index arrives as two payload bytes, low byte first.
        const int index = payload[0] | payload[1] << 8;
        // Counted before the hook runs and for damaged answers too.
        ++cellsAnswered;
        if (whileReading)
            whileReading();
        const auto damaged = damagedCells_.find(index);
        // An entry whose count has run out answers normally again; damageCell's default count
        // keeps a cell damaged for practically every request.
        const bool isDamaged = damaged != damagedCells_.end() && damaged->second > 0;
        if (isDamaged)
            --damaged->second;
        data.push_back(isDamaged ? kCellDamaged : 0x00);
        const std::vector<std::uint8_t> record = cellRecord(index);
        data.insert(data.end(), record.begin(), record.end());
        break;
    }
    }
    std::vector<std::uint8_t> report(kReportSize, 0);
    // Example: a version answer has two data bytes, so N is 5 and the CRC sits at bytes 5 and 6.
    const auto length = static_cast<std::uint8_t>(data.size() + 3);
    report[0] = kReportId;
    report[kLengthOffset] = length;
    report[kCommandOffset] = command;
    std::ranges::copy(data, report.begin() + kPayloadOffset);
    putCrc(report, length);
    return report;
}

Reply Instrument::receive(std::span<const std::uint8_t> request) {
    Report logged{};
    // Logs the request before any check, so malformed requests appear too, cut or zero-padded to
    // 64 bytes.
    std::ranges::copy(request.first(std::min(request.size(), kReportSize)), logged.begin());
    requests.push_back(logged);

    Reply reply;
    if (request.size() != kReportSize || request[0] != kReportId)
        return reply;
    const std::uint8_t length = request[kLengthOffset];
    const std::uint8_t command = request[kCommandOffset];
    // An unknown command has no expected length, so the comparison fails and the request gets no
    // answer.
    if (requestLength(command) != length || length > kMaxFrameLength)
        return reply;
    const std::uint16_t crc =
        static_cast<std::uint16_t>(request[length] << 8 | request[length + 1]);
    if (frameCrc(request.subspan(kCommandOffset, length - 2u)) != crc)
        return reply;

    // Only well-formed requests reach faultFor, so malformed ones do not advance any rule's count.
    std::uint8_t value = 0;
    const std::optional<Fault> fault = faultFor(command, value);
    if (fault == Fault::WriteError) {
        reply.writeFails = true;
        return reply;
    }
    if (fault == Fault::ReadError) {
        reply.readFails = true;
        return reply;
    }
    if (fault == Fault::NoAnswer)
        return reply;

    std::vector<std::uint8_t>& report = reply.report;
    report = answer(command, request.subspan(kPayloadOffset, length - 3u));
    // Read before a fault can change byte 1, so the CRC edits below use the true answer length.
    const std::uint8_t answerLength = report[kLengthOffset];
    switch (fault ? *fault : Fault::NoAnswer) { // NoAnswer, ReadError, WriteError: handled above
    case Fault::ShortReport:
        report.resize(kShortReportSize);
        break;
    case Fault::WrongReportId:
        report[0] = kReportId ^ 0x01;
        break;
    case Fault::WrongCommandEcho:
        report[kCommandOffset] = static_cast<std::uint8_t>(command + 1);
        // The CRC is recomputed, so only the echoed command is wrong.
        putCrc(report, answerLength);
        break;
    case Fault::SwappedCrc:
        std::swap(report[answerLength], report[answerLength + 1u]);
        break;
    case Fault::WrongLength:
        report[kLengthOffset] = value;
        break;
    default:
        break;
    }
    return reply;
}

} // namespace hidsim
