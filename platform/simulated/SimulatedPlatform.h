// The simulated table: a machine described in a JSON file answers every
// platform operation as that Windows machine's drivers, registry, message
// table and locale data would.
#pragma once

#include <string>

#include "platform/HostedPlatform.h"
#include "platform/Platform.h"

extern const PlatformOps simulatedPlatform;

// The hosted table of the machine loaded last: one that answers from its
// "hosted" section (with details where the section has "nodes"), or null
// for a machine file without one, as for every Windows machine.
const HostedPlatformOps* simulatedHostedPlatformOfMachine();

// Reads the machine description, replacing any machine loaded before. False,
// with one message naming the file and the place of the fault, when the file
// cannot be read or is not a valid machine description; the machine loaded
// before then stays. The whole description is checked here, so no request
// of a scan ever meets a value of the wrong shape.
bool loadSimulatedMachine(const std::string& path, std::string* message);

// The same from text already in memory; sourceName stands for the file in messages.
bool loadSimulatedMachineText(const std::string& jsonText, const std::string& sourceName,
                              std::string* message);
