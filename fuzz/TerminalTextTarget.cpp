// The text made safe for a terminal, by the dump and by the terminal UI:
// whatever the bytes, nothing of it may be a control character.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/dump/TerminalText.h"
#include "shell/terminal/DisplayText.h"

namespace {

void expectNoControls(const std::string& shown) {
    for (const char c : shown) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const TerminalBytes kind : {TerminalBytes::asTheyAre, TerminalBytes::windows1252ToUtf8, TerminalBytes::utf8}) {
        const std::string shown = terminalText(bytes, kind);
        expectNoControls(shown);
        terminalColumns(shown, kind);
    }
    for (const ByteEncoding encoding : {ByteEncoding::windows1252, ByteEncoding::localeCharset}) {
        const std::wstring text = displayText(bytes, encoding);
        for (const wchar_t c : text)
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) __builtin_trap();
        const int width = size > 0 ? data[0] % 40 : 10;
        fittedText(text, width);
        wrappedText(text, width + 1, width / 2);
        displayWidth(text);
    }
    return 0;
}
