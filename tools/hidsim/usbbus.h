#pragma once
// The simulated USB bus that the fake hidapi (fakehidapi.cpp) shows to the program: the HID
// devices plugged in, each with its vendor and product ID, serial number and simulated
// instrument, and a record of what the program asked of hidapi. Tests drive it through
// UsbBus::instance(); it starts empty.

#include "tools/hidsim/instrument.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hidsim {

inline constexpr unsigned short kVendorId = 0x2047;
inline constexpr unsigned short kProductId = 0x0904;

struct Device {
    unsigned short vendorId = kVendorId;
    unsigned short productId = kProductId;
    std::optional<std::wstring> serial;
    Instrument instrument;
    bool plugged = true;
    std::optional<int> unplugAfterCells; // unplugged once this many cells were answered
    std::string path;                    // what enumeration shows as the device path
    // The path names a real file that hid_open opens for reading and writing, as hidraw opens
    // its node: the file's owner and mode decide whether the open succeeds.
    bool realNode = false;
};

// What the program asked of hidapi.
struct HidCalls {
    int enumerations = 0;
    int opens = 0;
    int closes = 0;
    int nonblockingSwitches = 0;
    int writes = 0;
    int reads = 0;
    std::vector<std::optional<std::wstring>> openedSerials; // the serial of each hid_open
    std::vector<const Device*> openedDevices;               // the device each hid_open opened
    int lastReadTimeoutMs = -1;
};

// The names of the faults that UsbBus::configure takes in fault=NAME@CELL.
std::vector<std::string_view> FaultNames();

class UsbBus {
public:
    static UsbBus& instance();

    // Unplugs everything and forgets the calls and settings.
    void reset();

    // Plugs in one ЗОРБЕЛ.04 (protocol 2.0, no records) and returns it.
    Device& plug(std::optional<std::wstring> serial = std::wstring(L"ZB04-0001"));
    // Plugs in `count` instruments with the serials ZB04-0001, ZB04-0002, ... or none.
    void plugInstruments(int count, bool withSerials = true);
    // Plugs in another HID device that the program must not count.
    void plugOther(unsigned short vendorId, unsigned short productId);
    // Pulls device `index` (in plugging order) out: its handles fail from now on.
    void unplug(std::size_t index);
    // Plugs a pulled device in again as a new device (a new node, the same instrument content).
    Device& replug(std::size_t index);
    Device& device(std::size_t index) { return *devices_.at(index); }
    std::size_t deviceCount() const { return devices_.size(); }

    void setOpenFails(bool fails) { openFails_ = fails; }
    // How long an unanswered read waits before it returns 0 (the timeout the program asks for is
    // never waited: tests stay instant). For demonstrations, set it to the program's timeout.
    void setNoAnswerDelay(std::chrono::milliseconds delay) { noAnswerDelay_ = delay; }

    // Sets the bus up from a text such as "instruments=2 protocol=1.3 records=25 damaged=4
    // noserial delay=1000" (for the preloaded library). Items: instruments=N, noserial,
    // protocol=M.m, records=N, damaged=CELL (every answer of that cell, from 1; repeatable),
    // damagedonce=CELL (its first answer only), reported=N (the count the size command gives),
    // unplug=N (pulled out after N cell answers), fault=NAME@CELL (that cell's request meets the
    // fault once; FaultNames()), delay=MS. Returns an error text, empty when fine.
    std::string configure(std::string_view text);

    HidCalls calls;
    // Called by every hidapi function the program calls, on the calling thread, before it does
    // anything: a test sees which thread talks to the instrument, and what else happens meanwhile.
    std::function<void(std::string_view function)> callObserver;
    int liveLists = 0;   // enumeration lists not yet freed
    int liveHandles = 0; // handles not yet closed

    // For the fake hidapi.
    std::vector<std::shared_ptr<Device>> pluggedMatching(unsigned short vendorId,
                                                         unsigned short productId) const;
    std::chrono::milliseconds noAnswerDelay() const { return noAnswerDelay_; }
    bool openFails() const { return openFails_; }

private:
    std::vector<std::shared_ptr<Device>> devices_;
    bool openFails_ = false;
    std::chrono::milliseconds noAnswerDelay_{0};
    int nextNode_ = 0;
};

} // namespace hidsim
