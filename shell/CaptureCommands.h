// Capture and replay for the front ends: the scan recorded through the
// recording table, written as a machine file, and such a file scanned again.
#pragma once

#include <string>

#include "platform/recording/RecordingPlatform.h"
#include "shell/ScanCommands.h"

// Puts the recording table over the table in use, and its hosted half over
// the hosted table; call before the first scan.
void startCapturing();

// The machine file of the scan recorded last. withIdLines: the ID list lines
// its look-ups used go in, so that names come out the same without the file.
Capture captureOfScan(bool maskSerials, bool withIdLines);

// Forgets the run (tree, messages, ID list, node table) and runs the first
// scan over the machine file's text on the simulated table, with the hosted
// answers the file holds (afterScan reads them, as after a live scan).
// False, with the loader's message, when the text is no valid machine.
bool replayMachine(const std::string& machineJson, const std::string& sourceName, std::string* message,
                   AfterScan afterScan = nullptr);
