// Texts made safe for the decoded views: device strings and ID list names
// are UTF-8 from outside, so nothing reaches the output unchecked.
#pragma once

#include <string>
#include <string_view>

// UTF-8 for the text view: control characters (C0, DEL, C1) and bytes that
// are not well-formed UTF-8 as "\xNN".
std::string textViewSafe(std::string_view text);

// A JSON string literal in ASCII: quotes and backslashes escaped, controls
// and everything past U+007F as \uXXXX (pairs past U+FFFF), bytes that are
// not well-formed UTF-8 as U+FFFD.
std::string jsonQuoted(std::string_view text);

// The same literal appended to out: the JSON view is made of many.
void appendJsonQuoted(std::string& out, std::string_view text);
