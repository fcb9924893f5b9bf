// What standard output and standard error are connected to; the one
// system-dependent question of the dump, answered per system here.
#pragma once

bool standardOutputIsTerminal();
bool standardErrorIsTerminal();

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. The
// program's own locale is left as it was.
bool localeUsesUtf8();
