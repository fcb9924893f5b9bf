// The loaded machine: every answer of the machine file, checked and turned
// into the exact bytes and codes the operations hand out, so that no request
// ever meets a value it would have to judge.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/HostedPlatform.h"
#include "platform/Platform.h"
#include "platform/simulated/MachineFields.h"

// One driver request's answer.
struct DriverAnswer {
    enum class Kind { missing, failure, write };
    Kind kind = Kind::missing;
    std::uint32_t error = 0;  // failure: the GetLastError value
    std::size_t offset = 0;   // write: where in the caller's record the bytes go
    std::string bytes;        // write: the bytes; the rest of the record stays as it was
    bool operator==(const DriverAnswer&) const = default;
};

struct SimulatedPort {
    DriverAnswer connectionInformation;
    DriverAnswer connectionName;
    std::map<std::uint32_t, DriverAnswer> descriptors;  // by descriptorKey(wValue, wIndex)
    bool operator==(const SimulatedPort&) const = default;
};

struct SimulatedDevice {
    bool openFails = false;
    std::uint32_t openError = 0;      // the open's GetLastError, on failure and on success
    // "handles": the values its opens return, so that a captured machine
    // shows the handles it had; the first one not in use is handed out.
    std::vector<DeviceHandle> handles;
    DriverAnswer driverKeyName;
    DriverAnswer rootHubName;
    DriverAnswer nodeInformation;
    std::map<std::uint32_t, SimulatedPort> ports;  // by port number
    bool operator==(const SimulatedDevice&) const = default;
};

struct RegistryData {
    bool fails = false;
    std::int32_t status = 0;  // fails: what every query of the value returns
    std::uint32_t type = 0;
    std::string data;
    bool operator==(const RegistryData&) const = default;
};

struct RegistryKeyData {
    bool fails = false;
    std::int32_t status = 0;  // fails: what opening the key returns
    std::map<std::string, RegistryData> values;  // by folded name (RegistryNames.h)
    bool operator==(const RegistryKeyData&) const = default;
};

// "hosted": what a hosted system answered beside the Windows calls when
// the machine was captured, for the simulated table's hosted half.
struct SimulatedHosted {
    bool given = false;
    bool hasDetails = false;  // "nodes" is there
    std::map<std::string, NodeDetails> details;  // by placeKey, its device path in Windows-1252
    std::map<std::string, std::string> reportTexts;  // a details text to its conversion, where they differ
    bool hasDescriptorBlocks = false;  // "descriptorBlocks": true, the system gave them
    std::map<std::string, DescriptorBlocks> descriptorBlocks;  // by placeKey, as details
    std::map<std::string, std::map<std::uint8_t, std::string>> deviceStrings;  // by placeKey, as details
    std::string missingIdListNote;
};

struct SimulatedMachine {
    std::map<std::string, SimulatedDevice> devices;      // by path in Windows-1252
    std::map<std::string, RegistryKeyData> registry;     // by folded full path (RegistryNames.h)
    std::map<std::uint32_t, std::string> errorTexts;     // Windows-1252
    std::map<std::uint16_t, std::array<std::string, 3>> localeNames;  // Windows-1252
    bool usbIdsGiven = false;
    bool usbIdsUnreadable = false;  // given as {"error": N}: present, reading fails
    std::string usbIds;
    bool usbIdsMissing = false;
    // "ansiTexts": UTF-16LE units to the ANSI bytes they convert to, where
    // the machine's code page is not Windows-1252 (a captured machine).
    std::map<std::string, std::string> ansiTexts;
    SimulatedHosted hosted;
};

extern SimulatedMachine simulatedMachine;

