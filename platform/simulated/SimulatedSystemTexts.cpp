// The system message table, the locale names and the ANSI code page.
#include <cstring>

#include "platform/Platform.h"
#include "platform/common/Windows1252.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedOperations.h"

namespace {

// As the system does when a text and its NUL do not fit: the buffer is left as it was.
void copyIfItFits(const std::string& text, char* buffer, std::uint32_t size) {
    if (text.size() + 1 > size) return;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

}  // namespace

void simulatedFormatSystemMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    const auto text = simulatedMachine.errorTexts.find(code);
    if (text != simulatedMachine.errorTexts.end()) copyIfItFits(text->second, buffer, size);
}

void simulatedLocaleInfo(std::uint16_t langId, std::uint32_t lcType, char* buffer, std::uint32_t size) {
    const auto names = simulatedMachine.localeNames.find(langId);
    const int index = localeNameIndex(lcType);
    if (names != simulatedMachine.localeNames.end() && index >= 0)
        copyIfItFits(names->second[static_cast<std::size_t>(index)], buffer, size);
}

std::string simulatedWideToAnsi(const unsigned char* utf16le, std::size_t unitCount) {
    const auto listed =
        simulatedMachine.ansiTexts.find(std::string(reinterpret_cast<const char*>(utf16le), 2 * unitCount));
    if (listed != simulatedMachine.ansiTexts.end()) return listed->second;
    return utf16ToWindows1252(utf16le, unitCount);
}
