// The USB ID list file in the current directory, as the Linux table reads it.
#pragma once

#include <string>

// A regular file (links followed) whose name does not start with "." (the
// Linux form of the hidden attribute).
bool linuxIdFilePresent(const char* fileName);

// The whole file; false when it cannot be opened or read, or is not a
// regular file (a FIFO must not stall the scan).
bool linuxReadIdFile(const char* fileName, std::string* bytes);
