// The "devices" section of a machine file: each device path with its open
// result and its drivers' answers, turned into the bytes they write.
#pragma once

#include <map>
#include <string>

#include "platform/simulated/MachineJson.h"
#include "platform/simulated/SimulatedMachine.h"

// One device into a fresh device, its ports included where the object has them.
bool readDevice(MachineReading& reading, const Json& value, const std::string& at, SimulatedDevice* device);
// One port into a fresh port.
bool readPort(MachineReading& reading, const Json& value, const std::string& at, SimulatedPort* port);

// A descriptor answer's key "wwww:iiii" and its answer: hexadecimal bytes
// in a text, {"hex": "..."} or {"error": N}.
bool readDescriptorKey(MachineReading& reading, const std::string& key, const std::string& at, std::uint32_t* result);
bool readDescriptorAnswer(MachineReading& reading, const Json& value, const std::string& at, DriverAnswer* answer);
// The same of an answer given as a text, already taken from its value.
bool readDescriptorText(MachineReading& reading, const std::string& hexText, const std::string& at,
                        DriverAnswer* answer);

bool readDevices(MachineReading& reading, const Json& devices, const std::string& at,
                 std::map<std::string, SimulatedDevice>* result);
