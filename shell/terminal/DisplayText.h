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

// The whole text; with maxColumns, only as much as it takes to fill more than
// maxColumns columns, so that a pane's cost does not grow with the length of
// a text it cannot show.
std::wstring displayText(const std::string& bytes, ByteEncoding encoding, int maxColumns = -1);

// Columns a text takes; every character displayText gives has a width >= 0.
int displayWidth(const std::wstring& text);

// The longest start of text that fits into columns (a wide character is
// never split), padded with spaces to exactly columns.
std::wstring fittedText(const std::wstring& text, int columns);

// fittedText, but a text that does not fit ends in the cut mark: "…"
// with Unicode lines, "~" without.
std::wstring cutText(const std::wstring& text, int columns, bool unicodeLines);

// Splits text into rows of at most width columns, after a space where a
// word would be cut; every row after the first starts with indent spaces
// (none when they leave no room). An empty text is one empty row.
std::vector<std::wstring> wrappedText(const std::wstring& text, int width, int indent);
