/*
 * Holds the one bus object and its devices as shared pointers, so a Device handed out by
 * pluggedMatching stays alive after reset or unplug; pulling out only clears its plugged flag.
 * configure parses its item text into local settings, returns at the first bad item before
 * plugging anything, and only then plugs the new instruments and applies the settings to each of
 * them. reset empties devices, calls and settings but keeps nextNode_, so device paths keep
 * counting up.
 */
#include "tools/hidsim/usbbus.h"

#include <algorithm>
#include <charconv>
#include <cwchar>
#include <limits>
#include <utility>

namespace hidsim {

UsbBus& UsbBus::instance() {
    // Created on the first call and shared by every later caller.
    static UsbBus bus;
    return bus;
}

void UsbBus::reset() {
    // Cleared before the list is dropped, so a Device still shared elsewhere is seen as pulled
    // out.
    for (const auto& d : devices_)
        d->plugged = false; // handles still open elsewhere fail from now on
    devices_.clear();
    calls = {};
    callObserver = nullptr;
    openFails_ = false;
    noAnswerDelay_ = std::chrono::milliseconds(0);
}

Device& UsbBus::plug(std::optional<std::wstring> serial) {
    auto d = std::make_shared<Device>();
    d->serial = std::move(serial);
    // A node no system has: the program's look at a real /dev/hidrawN must not meet a device of
    // this machine.
    d->path = "/dev/hidsim/hidraw" + std::to_string(nextNode_++);
    devices_.push_back(d);
    return *d;
}

void UsbBus::plugInstruments(int count, bool withSerials) {
    for (int i = 1; i <= count; ++i) {
        wchar_t serial[16];
        // Four digits from 1: i = 12 gives ZB04-0012, well within the 16 wide characters.
        std::swprintf(serial, std::size(serial), L"ZB04-%04d", i);
        plug(withSerials ? std::optional<std::wstring>(serial) : std::nullopt);
    }
}

void UsbBus::plugOther(unsigned short vendorId, unsigned short productId) {
    // Starts with the instrument's IDs, which are then overwritten.
    Device& d = plug(std::wstring(L"OTHER"));
    d.vendorId = vendorId;
    d.productId = productId;
}

void UsbBus::unplug(std::size_t index) {
    device(index).plugged = false;
}

// The old entry stays in the list, pulled out, so other indexes do not move; the new one is
// appended last, with the instrument's records and settings copied but its request log and
// answered count restarted.
Device& UsbBus::replug(std::size_t index) {
    Device& old = device(index);
    old.plugged = false;
    Device& fresh = plug(old.serial);
    fresh.vendorId = old.vendorId;
    fresh.productId = old.productId;
    fresh.instrument = old.instrument;
    fresh.instrument.requests.clear();
    fresh.instrument.cellsAnswered = 0;
    return fresh;
}

std::vector<std::shared_ptr<Device>> UsbBus::pluggedMatching(unsigned short vendorId,
                                                             unsigned short productId) const {
    std::vector<std::shared_ptr<Device>> found;
    for (const auto& d : devices_) {
        // Only plugged devices whose vendor and product IDs both match.
        if (d->plugged && d->vendorId == vendorId && d->productId == productId)
            found.push_back(d);
    }
    return found;
}

namespace {

// The faults that configure() names, for the cell requests.
constexpr std::pair<std::string_view, Fault> kFaultNames[] = {
    {"noanswer", Fault::NoAnswer},     {"short", Fault::ShortReport},
    {"wrongid", Fault::WrongReportId}, {"wrongecho", Fault::WrongCommandEcho},
    {"swappedcrc", Fault::SwappedCrc}, {"readerror", Fault::ReadError},
    {"writeerror", Fault::WriteError},
};

} // namespace

std::vector<std::string_view> FaultNames() {
    std::vector<std::string_view> names;
    for (const auto& [name, fault] : kFaultNames)
        names.push_back(name);
    return names;
}

std::string UsbBus::configure(std::string_view text) {
    int instruments = 1;
    // No records unless the text asks for them.
    int records = 0;
    bool withSerials = true;
    unsigned major = 2;
    unsigned minor = 0;
    std::vector<std::pair<int, int>> damaged; // cell index, damaged answers
    std::optional<std::uint16_t> reported;
    std::optional<int> unplugAfter;
    std::vector<FaultRule> faults;
    // Accepts only a whole number: "12x" and "" fail, and for unsigned targets "-1" fails too.
    const auto number = [](std::string_view s, auto& out) {
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && end == s.data() + s.size();
    };
    while (!text.empty()) {
        // Space, semicolon and comma separate items; doubled separators give empty items, which
        // are skipped.
        const std::size_t cut = text.find_first_of(" ;,");
        const std::string_view item = text.substr(0, cut);
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        if (item.empty())
            continue;
        const std::size_t eq = item.find('=');
        const std::string_view key = item.substr(0, eq);
        // An item without '=' has an empty value, which number rejects; only noserial ignores its
        // value.
        const std::string_view value = eq == std::string_view::npos ? "" : item.substr(eq + 1);
        bool ok = true;
        if (key == "instruments") {
            ok = number(value, instruments);
        } else if (key == "records") {
            ok = number(value, records);
        } else if (key == "noserial") {
            withSerials = false;
        } else if (key == "protocol") {
            const std::size_t dot = value.find('.');
            // "1.3" gives major 1, minor 3; "2" fails for want of a dot and "300.0" for being
            // above 255.
            ok = dot != std::string_view::npos && number(value.substr(0, dot), major) &&
                 number(value.substr(dot + 1), minor) && major < 256 && minor < 256;
        } else if (key == "damaged" || key == "damagedonce") {
            int cell = 0;
            // Taken from 1 and stored as an index from 0: damaged=4 is index 3, with int max
            // answers for damaged and one for damagedonce.
            ok = number(value, cell) && cell > 0;
            damaged.emplace_back(cell - 1, key == "damaged" ? std::numeric_limits<int>::max() : 1);
        } else if (key == "reported") {
            std::uint16_t count = 0;
            ok = number(value, count);
            // Must fit 16 bits: 70000 is out of range and fails.
            reported = count;
        } else if (key == "unplug") {
            int cells = 0;
            ok = number(value, cells) && cells >= 0;
            unplugAfter = cells;
        } else if (key == "fault") {
            // NAME@CELL: the request of that cell (from 1) meets the fault, once.
            const std::size_t at = value.find('@');
            int cell = 0;
            // "short@3" finds '@' at 5, cell 3, and a rule skipping 2 cell requests; a value
            // without '@' fails here and never matches a name.
            ok = at != std::string_view::npos && number(value.substr(at + 1), cell) && cell > 0;
            const auto named =
                std::find_if(std::begin(kFaultNames), std::end(kFaultNames),
                             [&](const auto& f) { return f.first == value.substr(0, at); });
            ok = ok && named != std::end(kFaultNames);
            if (ok)
                faults.push_back(
                    {.fault = named->second, .command = kReadCell, .skip = cell - 1, .count = 1});
        } else if (key == "delay") {
            int ms = 0;
            ok = number(value, ms);
            noAnswerDelay_ = std::chrono::milliseconds(ms);
        } else {
            ok = false;
        }
        if (!ok)
            return "hidsim: cannot use \"" + std::string(item) + "\"";
    }
    // New instruments follow the ones already plugged; starting from the old count leaves earlier
    // devices untouched.
    const std::size_t first = devices_.size();
    plugInstruments(instruments, withSerials);
    for (std::size_t i = first; i < devices_.size(); ++i) {
        Instrument& instrument = devices_[i]->instrument;
        instrument.setProtocol(static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor));
        // Each instrument gets its own copy of the same sample set.
        instrument.setRecords(sampleRecords(records));
        instrument.setReportedCount(reported);
        for (const auto& [cell, times] : damaged)
            instrument.damageCell(cell, times);
        devices_[i]->unplugAfterCells = unplugAfter;
        for (const FaultRule& rule : faults)
            instrument.addFault(rule);
    }
    return {};
}

} // namespace hidsim
