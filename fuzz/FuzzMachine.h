// The scan target's way of making a machine from bytes, shared by the
// targets that scan one: every driver record, descriptor and string answer
// comes from the input, and the hub names come from a small pool, so hubs
// name themselves and each other. An input that starts with "{" is a
// machine file instead (the test machines seed the corpora).
#pragma once

#include <cstddef>
#include <cstdint>

// Puts the input's machine in simulatedMachine, its ID list given (never
// the file of the current directory); false for a machine file the loader
// refuses.
bool loadMachineOfInput(const std::uint8_t* data, std::size_t size);

// Everything a run left, memory included: the run state reset and the
// machine emptied. Called at the end of an input, so that each input
// allocates no more than it frees and libFuzzer never runs an input again
// to look for a leak that is only the next input's state.
void releaseRunOfInput();
