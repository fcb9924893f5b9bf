#include "shell/dump/OutputTerminal.h"

#include <clocale>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <langinfo.h>
#include <unistd.h>
#endif

bool standardOutputIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

bool standardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

bool localeUsesUtf8() {
#ifdef _WIN32
    // The console shows the ANSI code page's bytes as they are.
    return false;
#else
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = current != nullptr ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) utf8 = std::string(nl_langinfo(CODESET)) == "UTF-8";
    std::setlocale(LC_CTYPE, previous.c_str());
    return utf8;
#endif
}
