// Running a simulated machine from a test as vorlank-dump would, with the
// whole run state fresh, and reading the files a test compares with.
#pragma once

#include <string>

// Forgets everything an earlier run left, as a replay does (forgetRun),
// and what a test may have set besides: the memory tree whichever table
// filled it, the message box handler, the hosted platform.
void resetRunState();

// Loads the machine file, runs the first scan and returns the dump JSON
// (formatDumpJson), or "LOAD ERROR: " and the loader's message.
std::string runSimulatedMachineJson(const std::string& machinePath);

// The same, with the text dump for people (not for a terminal).
std::string runSimulatedMachineText(const std::string& machinePath);

// The file's bytes; empty when it cannot be read.
std::string readTextFile(const std::string& path);
