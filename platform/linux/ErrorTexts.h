// The Windows error numbers the Linux table answers with, and the message
// table stand-in that names them.
#pragma once

#include <cstdint>

#include "platform/WindowsCodes.h"


// The number a Windows driver would give for what Linux reported as errno;
// ERROR_GEN_FAILURE for anything without a closer match.
std::uint32_t windowsErrorOfErrno(int errnoValue);

// formatSystemMessage of the Linux table: the English Windows message, with
// its CR LF, for the numbers above; the buffer untouched for any other
// number or when the message does not fit.
void formatLinuxSystemMessage(std::uint32_t code, char* buffer, std::uint32_t size);
