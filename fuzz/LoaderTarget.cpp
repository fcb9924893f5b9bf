// The machine file loader: any text is either a machine or one message that
// names the file and says the fault in the program's own words (never just
// the JSON library's exception), and a text with a NUL byte is never a machine.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/simulated/SimulatedPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string message;
    const bool loaded = loadSimulatedMachineText(text, "m.json", &message);
    if (loaded && text.find('\0') != std::string::npos) __builtin_trap();
    if (!loaded && (message.rfind("m.json: ", 0) != 0 || message.rfind("m.json: [json.exception", 0) == 0))
        __builtin_trap();
    return 0;
}
