// The USB link against the simulated instrument behind the fake hidapi: the real transport code,
// enumeration and serial numbers included, with the instrument's misbehaviours.

#include "platform/testing/programrun.h"
#include "tools/hidsim/usbbus.h"
#include "usbload/link/hidtransport.h"
#include "usbload/link/linkreporter.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using hidsim::Fault;
using hidsim::FaultRule;
using usbload::HidTransport;

namespace {

// Tells a message box from the status panel, so the tests can compare both the order and the place
// of every text.
enum class Where { Box, Status };

struct Shown {
    Where where;
    QString text;
    bool operator==(const Shown&) const = default;
};

// gtest finds this by argument-dependent lookup and uses it to print Shown values in failure
// messages.
void PrintTo(const Shown& s, std::ostream* os) {
    *os << (s.where == Where::Box ? "box " : "status ") << s.text.toStdString();
}

// Keeps box and status texts in one list in arrival order. As failure() builds it, a reported
// failure appears as a box entry followed by a status entry with the same text.
class RecordingReporter final : public usbload::LinkReporter {
public:
    std::vector<Shown> shown;
    void showMessage(const QString& text) override { shown.push_back({Where::Box, text}); }
    void setStatus(const QString& text) override { shown.push_back({Where::Status, text}); }
};

std::vector<Shown> failure(const QString& text) {
    return {{Where::Box, text}, {Where::Status, text}};
}

const QString kConnected = QStringLiteral("Устройство ЗОРБЕЛ.04 успешно подключено");
const QString kSeveral =
    QStringLiteral("Подключенно несколько устройств, данные будут приняты с устройства");
// A single instrument connecting successfully sets only the status; no box is shown.
const std::vector<Shown> kConnectedStatus{{Where::Status, kConnected}};

// The version command's good answer has length byte 5, with the protocol major and minor in report
// bytes 3 and 4. The cell command takes a two-byte cell index.
constexpr std::uint8_t kVersion = 0x14;
constexpr std::uint8_t kCell = 0x31;

class LinkTransport : public ::testing::Test {
protected:
    // The bus is a process-wide singleton, so each test starts by clearing its devices, faults and
    // call counters.
    LinkTransport() { bus.reset(); }

    // One instrument with protocol `major`.0 and 300 sample records, connected.
    hidsim::Instrument& connectOne(std::uint8_t major = 2) {
        bus.plugInstruments(1);
        hidsim::Instrument& instrument = bus.device(0).instrument;
        instrument.setProtocol(major, 0);
        instrument.setRecords(hidsim::sampleRecords(300));
        EXPECT_TRUE(link.ConnectDevice());
        // The connect notice is dropped so that tests see only what their own steps report.
        reporter.shown.clear();
        return instrument;
    }

    bool readCell(int index, std::optional<std::uint8_t> expectedLength) {
        // The index goes low byte first, so cell 258 (0x0102) is sent as 0x02, 0x01.
        const std::uint8_t payload[] = {static_cast<std::uint8_t>(index),
                                        static_cast<std::uint8_t>(index >> 8)};
        return link.Exchange(kCell, payload, expectedLength);
    }

    std::vector<std::uint8_t> receivedRecord(std::size_t size) const {
        // The record starts one byte after the payload offset. The byte it skips is 0x00 for a
        // good cell in the cell tests.
        const auto first = link.inReport().begin() + usbload::kPayloadOffset + 1;
        return {first, first + static_cast<std::ptrdiff_t>(size)};
    }

    hidsim::UsbBus& bus = hidsim::UsbBus::instance();
    RecordingReporter reporter;
    // reporter is declared before link so that it exists when the transport takes a reference to
    // it, and it is destroyed after the transport.
    HidTransport link{reporter};
};

} // namespace

TEST_F(LinkTransport, ConnectingWithNoneOneOrManyInstruments) {
    struct Case {
        const char* name;
        std::function<void(hidsim::UsbBus&)> plug;
        bool connected;
        std::vector<Shown> shown;
        // nullopt when the instrument was opened without a serial number.
        std::optional<std::wstring> openedSerial; // of the one hid_open, when there was one
    };
    // With several instruments, the box appends the first instrument's serial to the notice, and
    // the status still says connected.
    const std::vector<Shown> several = {{Where::Box, kSeveral + "ZB04-0001"},
                                        {Where::Status, kConnected}};
    const Case cases[] = {
        {"none", [](auto&) {}, false, failure("Устройство не обнаружено"), {}},
        {"one", [](auto& b) { b.plugInstruments(1); }, true, kConnectedStatus, L"ZB04-0001"},
        {"one without serial number", [](auto& b) { b.plugInstruments(1, false); }, true,
         kConnectedStatus, std::nullopt},
        {"other HID devices are not counted",
         [](auto& b) {
             // HID devices with other vendor and product IDs are not counted, so one instrument
             // still connects without the several-devices box.
             b.plugOther(0x2047, 0x0905);
             b.plugOther(0x2048, 0x0904);
             b.plugInstruments(1);
         },
         true, kConnectedStatus, L"ZB04-0001"},
        {"two", [](auto& b) { b.plugInstruments(2); }, true, several, L"ZB04-0001"},
        {"sixteen", [](auto& b) { b.plugInstruments(16); }, true, several, L"ZB04-0001"},
        {"two without serial numbers",
         [](auto& b) { b.plugInstruments(2, false); },
         true,
         {{Where::Box, kSeveral}, {Where::Status, kConnected}},
         std::nullopt},
        {"seventeen",
         [](auto& b) { b.plugInstruments(17); },
         false,
         failure("Подключено слишком много устройств(>16)"),
         {}},
        {"open fails",
         [](auto& b) {
             // Enumeration finds the instrument but opening it fails, so one open is made and the
             // connect still fails.
             b.plugInstruments(1);
             b.setOpenFails(true);
         },
         false, failure("Ошибка подключения"), L"ZB04-0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.reset();
        c.plug(bus);
        RecordingReporter shown;
        HidTransport transport(shown);
        EXPECT_EQ(transport.ConnectDevice(), c.connected);
        EXPECT_EQ(transport.isOpen(), c.connected);
        EXPECT_EQ(shown.shown, c.shown);
        EXPECT_EQ(bus.calls.enumerations, 1);
        // An open happens only when connecting succeeds or opening was made to fail. No
        // instrument, or more than 16, fails before any open.
        const bool opened = c.connected || bus.openFails();
        ASSERT_EQ(bus.calls.opens, opened ? 1 : 0);
        if (opened) {
            EXPECT_EQ(bus.calls.openedSerials[0], c.openedSerial);
        }
        if (c.connected) {
            // The instrument the notice names is the one opened: the first one plugged in.
            EXPECT_EQ(bus.calls.openedDevices[0],
                      bus.pluggedMatching(hidsim::kVendorId, hidsim::kProductId).front().get());
            // Each successful connect switches the handle to nonblocking mode once.
            EXPECT_EQ(bus.calls.nonblockingSwitches, 1);
        }
        // The serial list stays within kMaxDevices even with 17 instruments plugged in.
        EXPECT_LE(transport.serialNumbers().size(), usbload::kMaxDevices);
    }
}

// The instrument's node is a real file whose mode the test sets, opened (as hidraw opens its node)
// by a child that runs as "nobody": root, who runs the tests, may open every file.
TEST_F(LinkTransport, ANodeTheUserMayNotOpenNamesTheUdevRule) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a child can be run as another user by root only";
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString node = dir.filePath("hidraw5");
    QFile file(node);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString noAccess =
        "Прибор ЗОРБЕЛ.04 подключен, но нет доступа к устройству " + node +
        ". Доступ пользователю, работающему за компьютером, дает правило udev "
        "70-zorbel04.rules: установите пакет zorbel (он ставит правило) или скопируйте файл "
        "правила в /etc/udev/rules.d/ и выполните \"sudo udevadm control --reload-rules\". Затем "
        "отключите прибор и подключите снова.";
    struct Case {
        mode_t mode;
        bool connected;
        std::vector<Shown> shown;
    };
    // 0600 leaves the root-owned node closed to "nobody", which gets the udev hint. 0666 lets it
    // connect.
    const Case cases[] = {
        {0600, false, failure(noAccess)},
        {0666, true, kConnectedStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(QFile::encodeName(node).constData(), c.mode), 0);
        bus.reset();
        hidsim::Device& device = bus.plug();
        device.path = node.toStdString();
        device.realNode = true;
        // The child's memory is not shared with the parent. It reports each shown text on stderr
        // as a "where|text" line, and exits 0 when connected and 1 when not.
        const platform::testing::ProgramRun run = platform::testing::RunInChild(
            [] { return platform::testing::BecomeUnprivileged(); },
            [] {
                RecordingReporter shown;
                HidTransport transport(shown);
                const bool connected = transport.ConnectDevice();
                for (const Shown& s : shown.shown)
                    std::fprintf(stderr, "%s|%s\n", s.where == Where::Box ? "box" : "status",
                                 qPrintable(s.text));
                return connected ? 0 : 1;
            });
        // This keeps a child whose preparation failed from being read as a failed connect.
        ASSERT_NE(run.exitCode, platform::testing::kChildUnprepared);
        EXPECT_EQ(run.exitCode, c.connected ? 0 : 1);
        QString expected;
        for (const Shown& s : c.shown)
            expected += (s.where == Where::Box ? "box|" : "status|") + s.text + "\n";
        // stderr is compared whole, so any extra or reordered text fails the case.
        EXPECT_EQ(run.err.toStdString(), expected.toStdString());
    }
}

TEST_F(LinkTransport, SecondConnectKeepsTheOpenHandleWithoutSearching) {
    connectOne();
    bus.unplug(0); // replaced by another instrument: the kept handle does not know yet
    bus.plug(std::wstring(L"ZB04-0777"));
    // With a handle already open, connect neither enumerates nor opens again. It still sets the
    // status and switches to nonblocking a second time.
    EXPECT_TRUE(link.ConnectDevice());
    EXPECT_EQ(reporter.shown, kConnectedStatus);
    EXPECT_EQ(bus.calls.enumerations, 1);
    EXPECT_EQ(bus.calls.opens, 1);
    EXPECT_EQ(bus.calls.nonblockingSwitches, 2);

    // The first transaction finds the handle dead; the handle is dropped and the next connect
    // searches again and opens the new instrument.
    reporter.shown.clear();
    // The unplugged device makes the write fail. Send failures close the handle, so isOpen turns
    // false.
    EXPECT_FALSE(link.Exchange(kVersion, {}, 5));
    EXPECT_EQ(reporter.shown, failure("Ошибка отправки"));
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(link.ConnectDevice());
    // A second enumeration shows that the next connect searched afresh once the handle was gone.
    EXPECT_EQ(bus.calls.enumerations, 2);
    EXPECT_EQ(bus.calls.openedSerials.back(), L"ZB04-0777");
    EXPECT_TRUE(link.Exchange(kVersion, {}, 5));
}

TEST_F(LinkTransport, FailuresOfOneTransaction) {
    struct Case {
        const char* name;
        std::optional<Fault> fault;
        std::uint8_t value; // the length byte for WrongLength
        std::optional<std::uint8_t> expected;
        bool result;
        std::vector<Shown> shown;
        bool handleKept;
    };
    // Timeouts and short reports are reported but keep the handle. Read and write errors also
    // close it. Header mismatches, including length bytes 63 and 255, fail silently. A CRC
    // mismatch is reported and the handle stays open.
    const Case cases[] = {
        {"good answer", {}, 0, 5, true, {}, true},
        {"no answer: the timeout", Fault::NoAnswer, 0, 5, false,
         failure("Не соответствует число байт"), true},
        {"short report", Fault::ShortReport, 0, 5, false, failure("Не соответствует число байт"),
         true},
        {"read fails", Fault::ReadError, 0, 5, false, failure("Ошибка приема"), false},
        {"write fails", Fault::WriteError, 0, 5, false, failure("Ошибка отправки"), false},
        {"wrong report ID", Fault::WrongReportId, 0, 5, false, {}, true},
        {"wrong command echo", Fault::WrongCommandEcho, 0, 5, false, {}, true},
        {"wrong length byte", Fault::WrongLength, 6, 5, false, {}, true},
        {"length byte past the report, unchecked", Fault::WrongLength, 63, {}, false, {}, true},
        {"length byte 255, unchecked", Fault::WrongLength, 255, {}, false, {}, true},
        {"swapped CRC", Fault::SwappedCrc, 0, 5, false, failure("Ошибка CRC"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.reset();
        RecordingReporter shown;
        HidTransport transport(shown);
        bus.plugInstruments(1);
        hidsim::Instrument& instrument = bus.device(0).instrument;
        // Protocol 1.7 makes a good version answer carry 1 and 7 in report bytes 3 and 4, as
        // checked at the end.
        instrument.setProtocol(1, 7);
        ASSERT_TRUE(transport.ConnectDevice());
        shown.shown.clear();
        if (c.fault)
            instrument.addFault(FaultRule{*c.fault, kVersion, 0, 1, c.value});

        EXPECT_EQ(transport.Exchange(kVersion, {}, c.expected), c.result);
        EXPECT_EQ(shown.shown, c.shown);
        EXPECT_EQ(transport.isOpen(), c.handleKept);
        // Every case that reaches the read uses a 1000 ms timeout. A failed write never reads, so
        // the counter stays at -1.
        EXPECT_EQ(bus.calls.lastReadTimeoutMs, c.fault == Fault::WriteError ? -1 : 1000);
        if (c.result) {
            EXPECT_EQ(transport.inReport()[3], 1);
            EXPECT_EQ(transport.inReport()[4], 7);
        }
    }
}

TEST_F(LinkTransport, CellsOfBothRecordSizes) {
    for (std::uint8_t major : {1, 2}) {
        SCOPED_TRACE(major);
        bus.reset();
        HidTransport transport(reporter);
        bus.plugInstruments(1);
        hidsim::Instrument& instrument = bus.device(0).instrument;
        instrument.setProtocol(major, 0);
        instrument.setRecords(hidsim::sampleRecords(300));
        instrument.damageCell(5);
        ASSERT_TRUE(transport.ConnectDevice());

        const std::size_t size = hidsim::recordSize(major);
        // The expected length is the record size plus 4: 54 + 4 = 58 for protocol 2, and 42 + 4 =
        // 46 for protocol 1.
        const auto length = static_cast<std::uint8_t>(size + 4);
        const std::uint8_t cell258[] = {0x02, 0x01};
        ASSERT_TRUE(transport.Exchange(kCell, cell258, length));
        const hidsim::Report& request = instrument.requests.back();
        EXPECT_EQ(request[3], 0x02);
        EXPECT_EQ(request[4], 0x01);
        // The first payload byte is 0x00 for a good cell; the record follows it.
        EXPECT_EQ(transport.inReport()[3], 0x00);
        const auto first = transport.inReport().begin() + 4;
        EXPECT_EQ(std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(size)),
                  hidsim::recordBytes(hidsim::sampleRecord(258), major));

        const std::uint8_t cell5[] = {5, 0};
        ASSERT_TRUE(transport.Exchange(kCell, cell5, length));
        // A damaged cell still passes the link's checks; only that byte differs.
        EXPECT_EQ(transport.inReport()[3], 0xDE); // the damage is the commands' business

        // A record of the other size does not pass as this one; the link says nothing.
        reporter.shown.clear();
        // Asking for the other protocol's length makes a header mismatch, which is silent.
        EXPECT_FALSE(transport.Exchange(kCell, cell5, major == 1 ? 58 : 46));
        EXPECT_TRUE(reporter.shown.empty());
    }
}

TEST_F(LinkTransport, UnpluggedInstrumentIsFoundAgainWhenPluggedBackIn) {
    connectOne();
    // The simulated device disappears after answering three cells, so the fourth write fails.
    bus.device(0).unplugAfterCells = 3;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(readCell(i, 58));
    EXPECT_FALSE(readCell(3, 58));
    EXPECT_EQ(reporter.shown, failure("Ошибка отправки"));
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(bus.liveHandles, 0);

    reporter.shown.clear();
    // Nothing is plugged in, so connect fails. The following read sends nothing, and writes stay
    // at four: three answered plus the failed one.
    EXPECT_FALSE(link.ConnectDevice());
    EXPECT_EQ(reporter.shown, failure("Устройство не обнаружено"));
    EXPECT_FALSE(readCell(3, 58)); // nothing to send to
    EXPECT_EQ(bus.calls.writes, 4);

    bus.replug(0).unplugAfterCells.reset();
    reporter.shown.clear();
    EXPECT_TRUE(link.ConnectDevice());
    EXPECT_EQ(reporter.shown, kConnectedStatus);
    // Three searches: the first connect, the failed one and this one.
    EXPECT_EQ(bus.calls.enumerations, 3);
    EXPECT_TRUE(readCell(3, 58));
    // The reconnected link resumes at cell 3 and gets the instrument's third sample record.
    EXPECT_EQ(receivedRecord(54), hidsim::recordBytes(hidsim::sampleRecord(3), 2));
}

TEST_F(LinkTransport, ExchangeBeforeAnyConnectTouchesNoDevice) {
    bus.plugInstruments(1);
    EXPECT_FALSE(link.Exchange(kVersion, {}, 5));
    EXPECT_EQ(reporter.shown, failure("Ошибка отправки"));
    // With no handle, Exchange reports a send failure without writing to or reading from the
    // plugged instrument.
    EXPECT_EQ(bus.calls.writes + bus.calls.reads, 0);
}

TEST_F(LinkTransport, SearchesAndHandlesAreReleased) {
    {
        HidTransport transport(reporter);
        bus.plugInstruments(3);
        bus.setOpenFails(true);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(transport.ConnectDevice());
        // Three failed opens leave no handle alive and only the latest enumeration list.
        EXPECT_EQ(bus.liveLists, 1); // each search frees the list of the one before
        bus.setOpenFails(false);
        EXPECT_TRUE(transport.ConnectDevice());
        EXPECT_EQ(bus.liveHandles, 1);
    }
    // Destroying the transport frees its last enumeration list and closes its handle.
    EXPECT_EQ(bus.liveLists, 0);
    EXPECT_EQ(bus.liveHandles, 0);
}
