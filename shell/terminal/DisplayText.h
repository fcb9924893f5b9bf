// Report and item bytes turned into text that is safe to put on a terminal.
//
// Device strings end up in item texts and reports, so no byte reaches the
// terminal as it came: C0 controls and DEL show in caret form (^[), and
// whatever else cannot be shown as one printable character of the locale
// shows as \xNN per byte.
#pragma once

#include <string>
#include <vector>

// How the platform table in use encodes its texts.
enum class ByteEncoding {
    windows1252,    // the simulated machine's ANSI code page
    localeCharset,  // the Linux port converts to the locale's own charset
};

std::wstring displayText(const std::string& bytes, ByteEncoding encoding);

// Columns a text takes; every character displayText gives has a width >= 0.
int displayWidth(const std::wstring& text);

// The longest start of text that fits into columns (a wide character is
// never split), padded with spaces to exactly columns.
std::wstring fittedText(const std::wstring& text, int columns);

// Splits text into rows of at most width columns, after a space where a
// word would be cut; every row after the first starts with indent spaces
// (none when they leave no room). An empty text is one empty row.
std::vector<std::wstring> wrappedText(const std::wstring& text, int width, int indent);
