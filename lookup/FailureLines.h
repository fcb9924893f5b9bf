// The lines a failed driver request leaves in the report of the node being
// built: the message in the label, the value empty.
#pragma once

#include <cstdint>
#include <string>

// The system's text for the error.
void appendErrorLine(std::uint32_t lastError);

// The program's own message, then the system's text for the error.
void appendFailureLines(const std::string& message, std::uint32_t lastError);
