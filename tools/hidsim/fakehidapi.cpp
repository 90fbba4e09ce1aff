// The hidapi functions the program calls, answered by the simulated USB bus (usbbus.h) instead of
// the system's HID devices. Linked into tests and benchmarks in place of the real library; the
// signatures come from the real hidapi.h, so the two cannot drift apart. Functions the program
// does not call are left out on purpose: calling one would not link.

#include "tools/hidsim/usbbus.h"

#include <hidapi.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

struct hid_device_ {
    std::shared_ptr<hidsim::Device> device;
    hidsim::Reply pending; // the answer to the last write, until it is read
    bool answerWaiting = false;
};

namespace {

hidsim::UsbBus& bus() {
    return hidsim::UsbBus::instance();
}

void observe(std::string_view function) {
    if (bus().callObserver)
        bus().callObserver(function);
}

wchar_t* copyText(const std::optional<std::wstring>& text) {
    if (!text)
        return nullptr;
    auto* copy = new wchar_t[text->size() + 1];
    std::wcscpy(copy, text->c_str());
    return copy;
}

char* copyText(const std::string& text) {
    auto* copy = new char[text.size() + 1];
    std::strcpy(copy, text.c_str());
    return copy;
}

} // namespace

extern "C" {

struct hid_device_info* HID_API_EXPORT HID_API_CALL hid_enumerate(unsigned short vendor_id,
                                                                  unsigned short product_id) {
    observe("hid_enumerate");
    ++bus().calls.enumerations;
    hid_device_info* first = nullptr;
    hid_device_info** link = &first;
    for (const auto& d : bus().pluggedMatching(vendor_id, product_id)) {
        auto* info = new hid_device_info{};
        info->path = copyText(d->path);
        info->vendor_id = d->vendorId;
        info->product_id = d->productId;
        info->serial_number = copyText(d->serial);
        info->manufacturer_string = copyText(std::wstring(L"Velmar"));
        info->product_string = copyText(std::wstring(L"ZORBEL.04"));
        info->bus_type = HID_API_BUS_USB;
        *link = info;
        link = &info->next;
    }
    if (first)
        ++bus().liveLists;
    return first;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs) {
    if (devs)
        --bus().liveLists;
    while (devs) {
        hid_device_info* next = devs->next;
        delete[] devs->path;
        delete[] devs->serial_number;
        delete[] devs->manufacturer_string;
        delete[] devs->product_string;
        delete devs;
        devs = next;
    }
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short vendor_id,
                                                 unsigned short product_id,
                                                 const wchar_t* serial_number) {
    observe("hid_open");
    hidsim::HidCalls& calls = bus().calls;
    ++calls.opens;
    calls.openedSerials.push_back(serial_number ? std::optional<std::wstring>(serial_number)
                                                : std::nullopt);
    calls.openedDevices.push_back(nullptr);
    if (bus().openFails())
        return nullptr;
    // As hidapi does: the first device of the enumeration order with this serial, or the first
    // one at all when no serial is given.
    for (const auto& d : bus().pluggedMatching(vendor_id, product_id)) {
        if (!serial_number || (d->serial && *d->serial == serial_number)) {
            if (d->realNode) {
                const int node = ::open(d->path.c_str(), O_RDWR | O_CLOEXEC);
                if (node < 0)
                    return nullptr;
                ::close(node);
            }
            calls.openedDevices.back() = d.get();
            ++bus().liveHandles;
            return new hid_device{d, {}, false};
        }
    }
    return nullptr;
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* /*dev*/, int /*nonblock*/) {
    ++bus().calls.nonblockingSwitches; // hidraw only notes the mode: it cannot fail
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data,
                                          size_t length) {
    observe("hid_write");
    ++bus().calls.writes;
    hidsim::Device& d = *dev->device;
    if (d.unplugAfterCells && d.instrument.cellsAnswered >= *d.unplugAfterCells)
        d.plugged = false;
    if (!d.plugged)
        return -1;
    dev->pending = d.instrument.receive(std::span(data, length));
    dev->answerWaiting = true;
    return dev->pending.writeFails ? -1 : static_cast<int>(length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data,
                                                 size_t length, int milliseconds) {
    observe("hid_read_timeout");
    ++bus().calls.reads;
    bus().calls.lastReadTimeoutMs = milliseconds;
    if (!dev->device->plugged)
        return -1;
    const hidsim::Reply reply = dev->answerWaiting ? dev->pending : hidsim::Reply{};
    dev->answerWaiting = false;
    if (reply.readFails)
        return -1;
    if (reply.report.empty()) {
        const auto wait = std::min(bus().noAnswerDelay(), std::chrono::milliseconds(milliseconds));
        if (wait.count() > 0)
            std::this_thread::sleep_for(wait);
        return 0;
    }
    const std::size_t count = std::min(length, reply.report.size());
    std::copy_n(reply.report.begin(), count, data);
    return static_cast<int>(count);
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
    if (!dev)
        return;
    ++bus().calls.closes;
    --bus().liveHandles;
    delete dev;
}

} // extern "C"
