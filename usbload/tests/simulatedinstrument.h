#pragma once
// Tests against the simulated ЗОРБЕЛ.04 behind the fake hidapi: the USB bus is empty when a test
// starts and when it ends; setUpInstrument gives the test's instrument its protocol version and
// records, plugging it in first when the bus has none.

#include "tools/hidsim/usbbus.h"

#include <cstdint>
#include <gtest/gtest.h>

class SimulatedInstrumentTest : public ::testing::Test {
protected:
    SimulatedInstrumentTest() { bus.reset(); }
    ~SimulatedInstrumentTest() override { bus.reset(); }

    // The first instrument on the bus, plugged in now when there is none.
    hidsim::Instrument& instrument() {
        if (bus.deviceCount() == 0)
            bus.plug();
        return bus.device(0).instrument;
    }

    hidsim::Instrument& setUpInstrument(std::uint8_t major, std::uint8_t minor, int records) {
        hidsim::Instrument& plugged = instrument();
        plugged.setProtocol(major, minor);
        plugged.setRecords(hidsim::sampleRecords(records));
        return plugged;
    }

    hidsim::UsbBus& bus = hidsim::UsbBus::instance();
};
