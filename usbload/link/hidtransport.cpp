#include "usbload/link/hidtransport.h"

#include "usbload/link/linkreporter.h"

#include "platform/devices/nodeaccess.h"

#include <QFile>
#include <QString>
#include <hidapi.h>

namespace usbload {

namespace {

// The instrument is there, its node is not this user's: the udev rule gives it to the user at
// the computer.
QString NoAccessText(const QString& node) {
    return QStringLiteral(
               "Прибор ЗОРБЕЛ.04 подключен, но нет доступа к устройству %1. Доступ пользователю, "
               "работающему за компьютером, дает правило udev 70-zorbel04.rules: установите пакет "
               "zorbel (он ставит правило) или скопируйте файл правила в /etc/udev/rules.d/ и "
               "выполните \"sudo udevadm control --reload-rules\". Затем отключите прибор и "
               "подключите снова.")
        .arg(node);
}

} // namespace

HidTransport::~HidTransport() {
    forgetDevice();
    hid_free_enumeration(DeviceList);
}

bool HidTransport::fail(const QString& text) {
    LastFailure = text;
    reporter_.reportFailure(text);
    return false;
}

bool HidTransport::ConnectDevice() {
    if (!DeviceHandle && !openDevice())
        return false;
    hid_set_nonblocking(DeviceHandle, 1); // only untimed reads would care; every read here is timed
    reporter_.setStatus(QStringLiteral("Устройство ЗОРБЕЛ.04 успешно подключено"));
    return true;
}

bool HidTransport::openDevice() {
    hid_free_enumeration(DeviceList);
    DeviceList = hid_enumerate(kVendorId, kProductId);
    SerialNumbers.clear();
    std::size_t entries = 0;
    for (const hid_device_info* d = DeviceList; d && entries <= kMaxDevices; d = d->next) {
        if (++entries <= kMaxDevices) {
            SerialNumbers.push_back(d->serial_number ? std::optional<std::wstring>(d->serial_number)
                                                     : std::nullopt);
        }
    }
    if (entries > kMaxDevices)
        return fail(QStringLiteral("Подключено слишком много устройств(>16)"));
    if (entries == 0)
        return fail(QStringLiteral("Устройство не обнаружено"));

    // The first instrument of the list is opened, and the notice names it.
    const std::optional<std::wstring>& serial = SerialNumbers.front();
    if (entries > 1) {
        reporter_.showMessage(
            QStringLiteral("Подключенно несколько устройств, данные будут приняты с устройства") +
            (serial ? QString::fromStdWString(*serial) : QString()));
    }
    DeviceHandle = hid_open(kVendorId, kProductId, serial ? serial->c_str() : nullptr);
    if (!DeviceHandle) {
        // hidapi tells no reason; the node of the instrument it tried (the first one listed)
        // tells whether the rights stand in the way.
        const QString node = DeviceList->path ? QFile::decodeName(DeviceList->path) : QString();
        if (!node.isEmpty() && platform::CheckNodeAccess(node) == platform::NodeAccess::Refused)
            return fail(NoAccessText(node));
        return fail(QStringLiteral("Ошибка подключения"));
    }
    return true;
}

void HidTransport::forgetDevice() {
    if (DeviceHandle)
        hid_close(DeviceHandle);
    DeviceHandle = nullptr;
}

bool HidTransport::Exchange(std::uint8_t command, std::span<const std::uint8_t> payload,
                            std::optional<std::uint8_t> expectedLength) {
    if (!writeRequestFrame(OutReport, command, payload))
        return false; // no command of the instrument has a payload this long

    // Without a handle (a failure closed it) there is no instrument to send to.
    if (!DeviceHandle || hid_write(DeviceHandle, OutReport.data(), OutReport.size()) < 0) {
        forgetDevice();
        return fail(QStringLiteral("Ошибка отправки"));
    }
    const int received =
        hid_read_timeout(DeviceHandle, InReport.data(), InReport.size(), kReadTimeoutMs);
    if (received < 0) {
        forgetDevice();
        return fail(QStringLiteral("Ошибка приема"));
    }
    if (received != static_cast<int>(kReportSize))
        return fail(QStringLiteral("Не соответствует число байт")); // the timeout included

    switch (checkResponse(InReport, command, expectedLength)) {
    case ResponseCheck::Valid:
        return true;
    case ResponseCheck::HeaderMismatch:
        return false; // silent: not an answer to this request
    case ResponseCheck::CrcMismatch:
        return fail(QStringLiteral("Ошибка CRC"));
    }
    return false;
}

} // namespace usbload
