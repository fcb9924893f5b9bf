#include "bench/BenchMachines.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

const char* const hubInterfaceGuid = "{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
const char* const controllerKey = "{36fc9e60-c465-11cf-8056-444553540000}\\0000";

json hubNodeInformation(int portCount) {
    return {{"bDescriptorLength", 9}, {"bDescriptorType", 41}, {"bNumberOfPorts", portCount},
            {"wHubCharacteristics", 0}, {"bPowerOnToPowerGood", 50}, {"bHubControlCurrent", 0}};
}

json mousePort(int address) {
    return {{"connectionInformation",
             {{"deviceDescriptor", "12 01 00 02 00 00 00 08 34 12 78 56 00 01 01 02 00 01"},
              {"currentConfigurationValue", 1}, {"lowSpeed", 1}, {"deviceAddress", address},
              {"connectionStatus", 1},
              {"pipes", json::array({{{"endpoint", "07 05 81 03 04 00 0a"}, {"scheduleOffset", 0}}})}}},
            {"descriptors",
             {{"0200:0000", "09 02 22 00 01 01 00 a0 32 09 04 00 00 01 03 01 02 00 "
                            "09 21 11 01 00 01 22 34 00 07 05 81 03 04 00 0a"},
              {"0300:0000", "04 03 09 04"},
              {"0301:0409", "0c 03 4d 00 61 00 6b 00 65 00 72 00"},
              {"0302:0409", "0c 03 4d 00 6f 00 75 00 73 00 65 00"}}}};
}

json hubPort(const std::string& hubName) {
    return {{"connectionInformation",
             {{"deviceDescriptor", "12 01 00 02 09 00 00 40 34 12 00 01 00 01 00 00 00 01"},
              {"deviceIsHub", 1}, {"deviceAddress", 1}, {"connectionStatus", 1}}},
            {"connectionName", hubName},
            {"descriptors", {{"0200:0000", "09 02 19 00 01 01 00 e0 00 09 04 00 00 01 09 00 00 00 07 05 81 03 01 00 0c"}}}};
}

json machineWith(json devices, const std::string& usbIdText) {
    return {{"devices", std::move(devices)},
            {"registry",
             {{std::string("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\") + controllerKey,
               {{"DriverDesc", "Benchmark Host Controller"}}}}},
            {"errorTexts", {{"31", "A device attached to the system is not functioning.\r\n"}}},
            {"localeNames", {{"0409", {"English", "United States", "English (United States)"}}}},
            {"usbIds", usbIdText}};
}

}  // namespace

std::string benchMachineJson(int hubCount, int devicesPerHub) {
    const std::string rootHubName = std::string("USB#ROOT_HUB#4&bench&0#") + hubInterfaceGuid;
    json devices;
    devices["\\\\.\\HCD0"] = {{"driverKeyName", controllerKey}, {"rootHubName", rootHubName}};
    json rootPorts;
    for (int hub = 1; hub <= hubCount; ++hub) {
        const std::string hubName =
            "USB#VID_1234&PID_0100#5&bench&0&" + std::to_string(hub) + "#" + hubInterfaceGuid;
        rootPorts[std::to_string(hub)] = hubPort(hubName);
        json hubPorts;
        for (int port = 1; port <= devicesPerHub; ++port) hubPorts[std::to_string(port)] = mousePort(port + 1);
        devices["\\\\.\\" + hubName] = {{"nodeInformation", hubNodeInformation(devicesPerHub)}, {"ports", hubPorts}};
    }
    devices["\\\\.\\" + rootHubName] = {{"nodeInformation", hubNodeInformation(hubCount)}, {"ports", rootPorts}};
    return machineWith(std::move(devices), "1234  Bench Devices\r\n\t5678  Bench Mouse\r\n").dump();
}

int benchMachineNodeCount(int hubCount, int devicesPerHub) { return 2 + hubCount * (2 + 2 * devicesPerHub); }

std::string idListMachineJson(const std::string& usbIdText) {
    return machineWith(json::object(), usbIdText).dump();
}
