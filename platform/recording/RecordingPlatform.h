// The recording table: wraps the table in use, passes every operation
// through and keeps each answer, so that one scan can be written out as a
// machine file that the simulated table answers exactly as it was answered.
#pragma once

#include <string>

#include "platform/HostedPlatform.h"
#include "platform/Platform.h"

// The recording table over inner (any table but itself). Recording starts
// empty; the answers of every later operation are kept.
const PlatformOps* recordingPlatformOver(const PlatformOps* inner);

// The hosted table over inner, which keeps the answers that a replay needs
// (the details of each place, their conversion to the report's charset, the
// missing-list box's note) beside the recording table's; null when inner
// is. Call after recordingPlatformOver, which starts the recording afresh.
const HostedPlatformOps* recordingHostedPlatformOver(const HostedPlatformOps* inner);

// The table the recording table passes to when table is the recording
// table, else table itself: for code that asks which system it runs on.
const PlatformOps* tableBeneathRecording(const PlatformOps* table);

// Before a rescan: the answers of the scans before are forgotten, so that a
// capture holds one scan. The ID list's answers stay, since it is read once
// a run, and so does which hosted table is recorded.
void startRecordedScan();

struct CaptureOptions {
    bool maskSerials = false;  // serial number strings become as many "X"
    bool withIdLines = false;  // usbIds holds idLines (when the list was read)
    std::string idLines;       // the ID list lines the look-ups used, each with its LF
};

struct Capture {
    std::string machineJson;  // ends with a line feed
    // Answers the machine file cannot give back exactly (a failed request
    // that wrote into its record, one request answered two ways); the
    // replay may differ where they were used.
    int inexactAnswers = 0;
};

Capture captureOfRecording(const CaptureOptions& options);
