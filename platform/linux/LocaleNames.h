// localeInfo of the Linux table: Windows language IDs named by ICU.
#pragma once

#include <cstdint>

// The English language name (0x1001), the English country name (0x1002) or
// the full name in the user's language (0x0002) of the LANGID. The buffer is
// left untouched for an ID ICU cannot map, for the neutral IDs ICU maps to
// its root locale, and when the name does not fit.
void linuxLocaleInfo(std::uint16_t langId, std::uint32_t lcType, char* buffer, std::uint32_t size);
