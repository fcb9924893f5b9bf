// One scan recorded and its capture replayed, for the capture tests.
#pragma once

#include <string>

struct RoundTrip {
    std::string liveDump;      // the dump JSON of the recorded scan
    std::string capture;       // the machine file written
    std::string replayedDump;  // the dump JSON of the capture's replay
    int inexactAnswers = 0;
};

// selectTable puts the inner table in use (after the run state is reset);
// the scan runs over the recording table on top of it.
RoundTrip captureAndReplay(void (*selectTable)(), bool maskSerials);

// Loads a machine text on the simulated table; fails the test when it cannot.
void useMachineText(const std::string& json);
