// The Windows error numbers the Linux table answers with, and the message
// table stand-in that names them.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_INVALID_FUNCTION = 1;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_SEM_TIMEOUT = 121;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr std::uint32_t ERROR_BUSY = 170;
inline constexpr std::uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr std::uint32_t ERROR_MORE_DATA = 234;
inline constexpr std::uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;
inline constexpr std::uint32_t ERROR_CANT_RESOLVE_FILENAME = 1921;

// The number a Windows driver would give for what Linux reported as errno;
// ERROR_GEN_FAILURE for anything without a closer match.
std::uint32_t windowsErrorOfErrno(int errnoValue);

// formatSystemMessage of the Linux table: the English Windows message, with
// its CR LF, for the numbers above; the buffer untouched for any other
// number or when the message does not fit.
void formatLinuxSystemMessage(std::uint32_t code, char* buffer, std::uint32_t size);
