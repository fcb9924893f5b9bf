#include "platform/simulated/MachineFields.h"

std::string hexKeyText(std::uint16_t number) {
    static const char hex[] = "0123456789abcdef";
    std::string text(4, '0');
    for (std::size_t i = 4; i > 0; --i, number = static_cast<std::uint16_t>(number >> 4)) text[i - 1] = hex[number & 15];
    return text;
}

std::string descriptorKeyText(std::uint32_t key) {
    return hexKeyText(static_cast<std::uint16_t>(key >> 16)) + ":" + hexKeyText(static_cast<std::uint16_t>(key & 0xFFFF));
}
