#include "shell/terminal/DisplayText.h"

#include <climits>
#include <cstdlib>
#include <cwchar>

#include "platform/common/Windows1252.h"

namespace {

void appendByteEscape(std::wstring& out, unsigned char byte) {
    static const wchar_t digits[] = L"0123456789ABCDEF";
    out += L"\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

void appendBytesEscaped(std::wstring& out, const std::string& bytes, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) appendByteEscape(out, static_cast<unsigned char>(bytes[i]));
}

bool isAsciiControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void appendCaret(std::wstring& out, unsigned char byte) {
    out += L'^';
    out += static_cast<wchar_t>(byte ^ 0x40);
}

// Printable as one character of the locale: not a control, a known width,
// and the terminal's charset can write it.
bool isShowable(wchar_t character) {
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) return false;
    if (wcwidth(character) < 0) return false;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return wcrtomb(bytes, character, &state) != static_cast<std::size_t>(-1);
}

int characterWidth(wchar_t character) {
    const int width = wcwidth(character);
    return width < 0 ? 1 : width;
}

// Whether out already fills more than maxColumns (-1: never); out's width
// so far is kept in *width, counted from *counted on.
bool filled(const std::wstring& out, int maxColumns, int* width, std::size_t* counted) {
    if (maxColumns < 0) return false;
    for (; *counted < out.size(); ++*counted) *width += characterWidth(out[*counted]);
    return *width > maxColumns;
}

std::wstring fromWindows1252(const std::string& bytes, int maxColumns) {
    std::wstring out;
    int width = 0;
    std::size_t counted = 0;
    for (const char c : bytes) {
        if (filled(out, maxColumns, &width, &counted)) break;
        const unsigned char byte = static_cast<unsigned char>(c);
        // The five bytes the code page leaves undefined stand for C1 controls
        // and are escaped with them.
        const auto character = static_cast<wchar_t>(windows1252CodePoint(byte));
        if (isAsciiControl(byte))
            appendCaret(out, byte);
        else if (byte < 0x80)
            out += static_cast<wchar_t>(byte);
        else if (isShowable(character))
            out += character;
        else
            appendByteEscape(out, byte);
    }
    return out;
}

std::wstring fromLocaleCharset(const std::string& bytes, int maxColumns) {
    std::wstring out;
    int width = 0;
    std::size_t counted = 0;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < bytes.size() && !filled(out, maxColumns, &width, &counted);) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (isAsciiControl(byte)) {
            appendCaret(out, byte);
            ++i;
            continue;
        }
        wchar_t character = 0;
        const std::size_t length = mbrtowc(&character, bytes.data() + i, bytes.size() - i, &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) || length == 0) {
            state = std::mbstate_t{};
            appendByteEscape(out, byte);
            ++i;
            continue;
        }
        if (isShowable(character))
            out += character;
        else
            appendBytesEscaped(out, bytes, i, length);
        i += length;
    }
    return out;
}

// How many characters of text, from `from` on, fit into columns.
std::size_t fittingLength(const std::wstring& text, std::size_t from, int columns) {
    std::size_t end = from;
    int used = 0;
    while (end < text.size()) {
        const int width = characterWidth(text[end]);
        if (used + width > columns) break;
        used += width;
        ++end;
    }
    return end;
}

// Moves a break that would cut a word back to just after the last space
// at or past `earliest` in the row, when there is one; no character is dropped.
std::size_t wordBreak(const std::wstring& text, std::size_t earliest, std::size_t end) {
    if (end >= text.size() || text[end] == L' ') return end;
    // Only the row itself is searched: a long text without spaces must not
    // be searched back to its start for every row.
    for (std::size_t at = end; at > earliest; --at)
        if (text[at - 1] == L' ') return at;
    return end;
}

}  // namespace

std::wstring displayText(const std::string& bytes, ByteEncoding encoding, int maxColumns) {
    return encoding == ByteEncoding::windows1252 ? fromWindows1252(bytes, maxColumns)
                                                 : fromLocaleCharset(bytes, maxColumns);
}

int displayWidth(const std::wstring& text) {
    int width = 0;
    for (const wchar_t character : text) width += characterWidth(character);
    return width;
}

std::wstring fittedText(const std::wstring& text, int columns) {
    if (columns <= 0) return std::wstring();
    std::wstring fitted = text.substr(0, fittingLength(text, 0, columns));
    fitted.append(static_cast<std::size_t>(columns - displayWidth(fitted)), L' ');
    return fitted;
}

std::wstring cutText(const std::wstring& text, int columns, bool unicodeLines) {
    if (columns <= 0) return std::wstring();
    if (fittingLength(text, 0, columns) == text.size()) return fittedText(text, columns);
    // The mark takes the last column; a wide character before it may leave a gap.
    const std::wstring kept = text.substr(0, fittingLength(text, 0, columns - 1));
    return fittedText(kept + (unicodeLines ? L"\u2026" : L"~"), columns);
}

std::vector<std::wstring> wrappedText(const std::wstring& text, int width, int indent) {
    std::vector<std::wstring> rows;
    if (width <= 0) return rows;
    if (indent >= width) indent = 0;
    std::size_t from = 0;
    do {
        const int margin = rows.empty() ? 0 : indent;
        std::size_t end = fittingLength(text, from, width - margin);
        if (end == from && from < text.size()) ++end;  // a character wider than the row still moves on
        // The first row's break stays in its value, past the indent it pads to.
        end = wordBreak(text, rows.empty() ? fittingLength(text, 0, indent) : from + 1, end);
        rows.push_back(std::wstring(static_cast<std::size_t>(margin), L' ') + text.substr(from, end - from));
        from = end;
    } while (from < text.size());
    return rows;
}
