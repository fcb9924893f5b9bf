// UTF-16LE to Windows-1252, code point by code point, as WideCharToMultiByte
// does for code page 1252 without best-fit: anything the code page cannot
// show, and an unpaired surrogate, becomes one "?".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string utf16ToWindows1252(const unsigned char* utf16le, std::size_t unitCount);

// The other way, for texts the simulated machine gives as Unicode (UTF-8 in
// its JSON file): one byte per code point, "?" for what 1252 lacks.
std::string utf8ToWindows1252(const std::string& utf8);

// The code point a Windows-1252 byte stands for.
std::uint32_t windows1252CodePoint(unsigned char byte);
