#pragma once
// The simulated ЗОРБЕЛ.04 behind the fake hidapi. It takes 64-byte output reports and prepares the
// 64-byte input report it answers with, as the instrument does:
//   0x14 read protocol version  request N 3         answer N 5: major, minor
//   0x30 read archive size      request N 3         answer N 5: count, u16 little-endian
//   0x31 read cell              request N 5: u16 index   answer N 4 + record size: status, record
// Frames: report ID 0x3F, N, command, payload, CRC (high byte first) of command and payload.
// A request with a wrong report ID, length, CRC or an unknown command gets no answer.
// It can be told to misbehave (FaultRule, damageCell) and logs every request it received.

#include "tools/hidsim/simrecord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace hidsim {

inline constexpr std::size_t kReportSize = 64;
inline constexpr std::uint8_t kReportId = 0x3F;
inline constexpr std::uint8_t kReadProtocolVersion = 0x14;
inline constexpr std::uint8_t kReadArchiveSize = 0x30;
inline constexpr std::uint8_t kReadCell = 0x31;
inline constexpr std::uint8_t kCellDamaged = 0xDE;
inline constexpr std::size_t kShortReportSize = 10;

using Report = std::array<std::uint8_t, kReportSize>;

enum class Fault {
    NoAnswer,         // nothing to read: the read waits out its timeout and returns 0
    ShortReport,      // only the first kShortReportSize bytes of the answer arrive
    WrongReportId,    // byte 0 is not 0x3F
    WrongCommandEcho, // byte 2 is another command (the CRC fits it)
    SwappedCrc,       // the CRC low byte first
    WrongLength,      // byte 1 replaced by FaultRule::value, nothing else changed
    ReadError,        // the read fails
    WriteError,       // the write fails
};

// A fault for the requests that match `command` (none: every command): after `skip` matching
// requests answered correctly, the next `count` ones get the fault.
struct FaultRule {
    Fault fault = Fault::NoAnswer;
    std::optional<std::uint8_t> command;
    int skip = 0;
    int count = std::numeric_limits<int>::max();
    std::uint8_t value = 0;
};

// What one output report leads to.
struct Reply {
    bool writeFails = false;
    bool readFails = false;
    std::vector<std::uint8_t> report; // the input report to be read; empty: no answer
};

class Instrument {
public:
    void setProtocol(std::uint8_t major, std::uint8_t minor) {
        major_ = major;
        minor_ = minor;
    }
    std::uint8_t protocolMajor() const { return major_; }
    void setRecords(std::vector<SimRecord> records) { records_ = std::move(records); }
    const std::vector<SimRecord>& records() const { return records_; }
    // The count the size command reports, when it should differ from the records held; cells
    // without a record answer with sampleRecord(index).
    void setReportedCount(std::optional<std::uint16_t> count) { reportedCount_ = count; }
    // Cell `index` answers with the damaged status: to every request, or to the first `times`.
    void damageCell(int index, int times = std::numeric_limits<int>::max()) {
        damagedCells_[index] = times;
    }
    void addFault(const FaultRule& rule) { rules_.push_back({rule, 0}); }
    // No fault rules and no damaged cells any more.
    void clearFaults() {
        rules_.clear();
        damagedCells_.clear();
    }

    // The bytes of cell `index` as this instrument sends them.
    std::vector<std::uint8_t> cellRecord(int index) const;

    Reply receive(std::span<const std::uint8_t> request);

    std::vector<Report> requests; // every output report received, in order
    int cellsAnswered = 0;        // cell requests answered (well or not)
    // What happens in the world while the archive is read: called after each cell is answered.
    std::function<void()> whileReading;

private:
    struct ActiveRule {
        FaultRule rule;
        int seen;
    };
    std::optional<Fault> faultFor(std::uint8_t command, std::uint8_t& value);
    std::vector<std::uint8_t> answer(std::uint8_t command, std::span<const std::uint8_t> payload);

    std::uint8_t major_ = 2;
    std::uint8_t minor_ = 0;
    std::vector<SimRecord> records_;
    std::optional<std::uint16_t> reportedCount_;
    std::map<int, int> damagedCells_; // cell index: damaged answers still to come
    std::vector<ActiveRule> rules_;
};

// The instrument's frame CRC of `bytes` (computed bit by bit, independently of the program's).
std::uint16_t frameCrc(std::span<const std::uint8_t> bytes);

} // namespace hidsim
