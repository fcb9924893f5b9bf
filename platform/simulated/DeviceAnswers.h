// The "devices" section of a machine file: each device path with its open
// result and its drivers' answers, turned into the bytes they write.
#pragma once

#include <map>
#include <string>

#include "platform/simulated/MachineJson.h"
#include "platform/simulated/SimulatedMachine.h"

bool readDevices(MachineReading& reading, const Json& devices, const std::string& at,
                 std::map<std::string, SimulatedDevice>* result);
