// The two readings of a machine file's text. The whole document's is the
// reference: it parses the text into one JSON document, reads it in a fixed
// order and words the first fault. The streamed one reads the same text in
// one pass without that document, for the large machines; whatever it is
// not sure of (a fault, two keys that stand for one entry) it declines, and
// the whole document's reading then decides.
#pragma once

#include <string>

#include "platform/simulated/MachineJson.h"
#include "platform/simulated/SimulatedMachine.h"

// Every section of the document into the machine.
bool readMachineDocument(MachineReading& reading, const Json& document, SimulatedMachine* machine);

// The text parsed whole and read; false with "<place>: <what>" of the first fault.
bool readMachineText(const std::string& text, SimulatedMachine* machine, std::string* fault);

// The text read in one pass into a fresh machine; false when it declines,
// and the machine is then to be thrown away.
bool streamMachineText(const std::string& text, SimulatedMachine* machine);
