// The "hosted" section of a machine file: what a hosted system (the Linux
// kernel) answered beside the Windows calls, by node place, as a capture
// writes it. Checked whole here, as every other section: a details value
// goes into the dump JSON as it stands, so it must be one JSON value of
// printable ASCII.
#pragma once

#include <string>

#include "platform/simulated/MachineJson.h"
#include "platform/simulated/SimulatedMachine.h"

bool readHostedSection(MachineReading& reading, const Json& section, const std::string& at, SimulatedHosted* hosted);
