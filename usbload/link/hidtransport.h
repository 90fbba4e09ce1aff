#pragma once
// The USB link to the ЗОРБЕЛ.04: a HID device (vendor 0x2047, product 0x0904) that answers every
// 64-byte output report with one 64-byte input report, both with report ID 0x3F. This finds and
// opens the instrument through hidapi and runs the single request/response transaction that every
// instrument command is built on. It knows nothing of what the commands mean and never retries.
//
// The handle, once open, is kept for the rest of the run. When a write or a read fails (the
// instrument was unplugged, say) the handle is closed and forgotten, so that the next
// ConnectDevice searches again and finds a re-plugged instrument.

#include "usbload/link/frame.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct hid_device_;
struct hid_device_info;

namespace usbload {

class LinkReporter;

inline constexpr unsigned short kVendorId = 0x2047;
inline constexpr unsigned short kProductId = 0x0904;
inline constexpr int kReadTimeoutMs = 1000;
inline constexpr std::size_t kMaxDevices = 16; // most instruments considered at once

class HidTransport {
public:
    explicit HidTransport(LinkReporter& reporter) : reporter_(reporter) {}
    ~HidTransport();
    Q_DISABLE_COPY(HidTransport)

    // Makes sure an instrument is open: searches and opens one unless a working handle is kept.
    // True when ready; false after telling the user why.
    bool ConnectDevice();

    // One transaction: sends the request frame of `command` and `payload`, reads the response into
    // InReport and checks it. `expectedLength` is the N a valid response must carry in byte 1
    // (none: not checked). False after any failure; only a wrong header fails silently.
    bool Exchange(std::uint8_t command, std::span<const std::uint8_t> payload,
                  std::optional<std::uint8_t> expectedLength);

    // The last response; its payload starts at kPayloadOffset.
    const Report& inReport() const { return InReport; }
    bool isOpen() const { return DeviceHandle != nullptr; }
    // The text of the last failure the user was told of.
    const QString& lastFailure() const { return LastFailure; }
    // The serial numbers of the last search, in enumeration order (absent when the device has
    // none).
    const std::vector<std::optional<std::wstring>>& serialNumbers() const { return SerialNumbers; }

private:
    bool openDevice();
    void forgetDevice();
    bool fail(const QString& text);

    LinkReporter& reporter_;
    hid_device_* DeviceHandle = nullptr;
    hid_device_info* DeviceList = nullptr;
    std::vector<std::optional<std::wstring>> SerialNumbers; // at most kMaxDevices
    Report OutReport{};
    Report InReport{};
    QString LastFailure;
};

} // namespace usbload
