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

bool readDevices(MachineReading& reading, const Json& devices, const std::string& at,
                 std::map<std::string, SimulatedDevice>* result);
