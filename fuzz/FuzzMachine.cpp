#include "FuzzMachine.h"

#include <string>

#include "FuzzInput.h"
#include "platform/UsbRecords.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "support/SimulatedRun.h"

namespace {

constexpr int hubNames = 6;

std::string hubName(int number) {
    return "USB#VID_1234&PID_000" + std::to_string(number) + "#" + std::to_string(number) +
           "#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
}

std::string utf16(const std::string& ascii) {
    std::string wide;
    for (const char c : ascii) wide += std::string{c, '\0'};
    return wide;
}

std::string littleEndian32(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

DriverAnswer written(std::size_t offset, std::string bytes) {
    return DriverAnswer{DriverAnswer::Kind::write, 0, offset, std::move(bytes)};
}

// Missing, failed with an error from the input, the shaped answer, or raw bytes anywhere.
template <class Shaped>
DriverAnswer answerFrom(FuzzInput& in, Shaped shaped) {
    const std::uint8_t choice = in.byte();
    switch (choice % 4) {
        case 0: return DriverAnswer{};
        case 1: return DriverAnswer{DriverAnswer::Kind::failure, in.word(), 0, {}};
        case 2: return shaped();
        default: {
            const std::size_t offset = in.byte() % 16;
            return written(offset, in.bytes(in.byte()));
        }
    }
}

// A name record: its length field, then a pool name (or raw bytes) as UTF-16LE.
DriverAnswer nameAnswer(FuzzInput& in, std::size_t lengthOffset) {
    return answerFrom(in, [&] {
        const std::string name = utf16(hubName(in.byte() % hubNames));
        const std::uint32_t length = (in.byte() & 1) != 0 ? in.word() : static_cast<std::uint32_t>(name.size());
        return written(lengthOffset, littleEndian32(length) + name);
    });
}

SimulatedPort portFrom(FuzzInput& in) {
    SimulatedPort port;
    port.connectionInformation = answerFrom(in, [&] { return written(4, in.bytes(in.byte())); });
    port.connectionName = nameAnswer(in, 4);
    const int descriptors = in.byte() % 6;
    for (int i = 0; i < descriptors; ++i) {
        // Mostly the requests the scan sends: configuration, string 0, strings 1 to 3.
        static const std::uint16_t values[] = {0x0200, 0x0300, 0x0301, 0x0302, 0x0303};
        const std::uint8_t pick = in.byte();
        const std::uint16_t wValue = pick < 250 ? values[pick % 5] : in.word();
        const std::uint16_t wIndex = wValue == 0x0200 || wValue == 0x0300 ? 0 : in.word();
        port.descriptors[descriptorKey(wValue, wIndex)] =
            answerFrom(in, [&] { return written(offsetof(USB_DESCRIPTOR_REQUEST, Data), in.bytes(in.byte())); });
    }
    return port;
}

SimulatedDevice hubFrom(FuzzInput& in) {
    SimulatedDevice hub;
    hub.openFails = in.byte() == 0xFF;
    hub.nodeInformation = answerFrom(in, [&] {
        std::string record = in.bytes(12);
        record.resize(12);
        record[6] = static_cast<char>(in.byte() % 8);  // bNumberOfPorts
        return written(0, record);
    });
    const int ports = in.byte() % 8;
    for (int port = 1; port <= ports; ++port) hub.ports[static_cast<std::uint32_t>(port)] = portFrom(in);
    return hub;
}

void makeMachine(FuzzInput& in, SimulatedMachine& machine) {
    const int controllers = 1 + in.byte() % 3;
    for (int n = 0; n < controllers; ++n) {
        SimulatedDevice controller;
        controller.openError = in.byte() == 0xFF ? in.word() : 0;
        controller.driverKeyName = nameAnswer(in, 0);
        controller.rootHubName = nameAnswer(in, 0);
        machine.devices["\\\\.\\HCD" + std::to_string(n)] = controller;
    }
    for (int n = 0; n < hubNames; ++n) machine.devices["\\\\.\\" + hubName(n)] = hubFrom(in);
    machine.errorTexts[in.word()] = in.bytes(in.byte() % 32);
    machine.usbIdsGiven = true;
    machine.usbIds = in.rest();
}

}  // namespace

bool loadMachineOfInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == '{') {
        std::string message;
        if (!loadSimulatedMachineText(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &message))
            return false;
        simulatedMachine.usbIdsGiven = true;
        return true;
    }
    FuzzInput in{data, size};
    simulatedMachine = SimulatedMachine{};
    makeMachine(in, simulatedMachine);
    return true;
}

void releaseRunOfInput() {
    resetRunState();
    simulatedMachine = SimulatedMachine{};
}
