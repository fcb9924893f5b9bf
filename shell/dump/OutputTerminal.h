// What standard output is connected to; the one system-dependent question
// of the dump, answered per system in OutputTerminal.cpp.
#pragma once

bool standardOutputIsTerminal();

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. The
// program's own locale is left as it was.
bool localeUsesUtf8();
