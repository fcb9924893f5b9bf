// The configuration walk, the device descriptor report and string decoding
// on their own: one hub port whose configuration, language list and strings
// are the input's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzInput.h"
#include "descriptors/ConfigurationDescriptorReport.h"
#include "descriptors/DeviceDescriptorReport.h"
#include "descriptors/StringDescriptors.h"
#include "platform/UsbRecords.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "support/SimulatedRun.h"

namespace {

DriverAnswer descriptorAnswer(FuzzInput& in) {
    return DriverAnswer{DriverAnswer::Kind::write, 0, offsetof(USB_DESCRIPTOR_REQUEST, Data), in.bytes(in.byte())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    resetRunState();
    FuzzInput in{data, size};
    USB_DEVICE_DESCRIPTOR device{};
    const std::string deviceBytes = in.bytes(sizeof device);
    std::memcpy(&device, deviceBytes.data(), deviceBytes.size());

    SimulatedMachine machine;
    SimulatedPort& port = machine.devices["\\\\.\\HUB"].ports[1];
    port.descriptors[descriptorKey(0x0300, 0)] = descriptorAnswer(in);
    const std::uint16_t language = in.word();
    for (std::uint16_t index = 1; index <= 3; ++index)
        port.descriptors[descriptorKey(static_cast<std::uint16_t>(0x0300 | index), language)] = descriptorAnswer(in);
    port.descriptors[descriptorKey(0x0200, 0)] = descriptorAnswer(in);
    machine.usbIdsGiven = true;
    simulatedMachine = machine;
    usePlatform(&simulatedPlatform);

    std::uint32_t lastError = 0;
    const DeviceHandle hub = platform->openDevice("\\\\.\\HUB", &lastError);
    createLanguageIdsIfAbsent();
    clearLanguageIds();
    reportConfigurationDescriptor(hub, 1);
    reportDeviceDescriptor(hub, 1, device);
    readStringDescriptor(hub, 1, in.byte());
    platform->closeDevice(hub);
    return 0;
}
