// Text conversions of the Linux table: UTF-16LE to the locale's character
// set (the "ANSI code page" here) and the UTF-8 of sysfs to UTF-16LE.
#pragma once

#include <cstddef>
#include <string>

// wideToAnsi of the Linux table: iconv from UTF-16LE to nl_langinfo(CODESET)
// of the current LC_CTYPE; a character the set cannot hold, or an unpaired
// surrogate, becomes one "?".
std::string utf16ToLocaleText(const unsigned char* utf16le, std::size_t unitCount);

// UTF-8 to UTF-16LE bytes; a malformed sequence becomes U+FFFD.
std::string utf8ToUtf16le(const std::string& utf8);

// sysfs UTF-8 text in the locale's character set, as a Windows "A" call gives it.
std::string utf8ToLocaleText(const std::string& utf8);
