#include "shell/dump/StandardStreams.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "shell/dump/OutputTerminal.h"
#include "shell/dump/TerminalText.h"

void printErrorLine(const std::string& line, TerminalBytes bytes) {
    const std::string shown = standardErrorIsTerminal() ? terminalText(line, bytes) : line;
    std::fprintf(stderr, "%s\n", shown.c_str());
}

TerminalBytes utf8MessageBytes() { return localeUsesUtf8() ? TerminalBytes::utf8 : TerminalBytes::asTheyAre; }

bool writeStandardOutput(const char* program, const std::string& bytes) {
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    // A write that failed before the flush has left its errno; the flush may set its own.
    const int writeError = errno;
    const bool flushed = std::fflush(stdout) == 0;
    if (written && flushed && std::ferror(stdout) == 0) return true;
    const int error = writeError != 0 ? writeError : errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                 error != 0 ? std::strerror(error) : "write error");
    return false;
}

void ignoreFileSizeLimitSignal() {
#ifdef SIGXFSZ  // not on Windows, which has no file size limit signal
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

namespace {

const char* outOfMemoryProgram = "";
void (*restoreBeforeExit)() = nullptr;

// Nothing here may allocate: the message goes out with fputs on unbuffered stderr.
[[noreturn]] void outOfMemory() {
    if (restoreBeforeExit != nullptr) restoreBeforeExit();
    std::fputs(outOfMemoryProgram, stderr);
    std::fputs(": out of memory\n", stderr);
    std::_Exit(1);
}

}  // namespace

void exitWhenOutOfMemory(const char* program, void (*restore)()) {
    outOfMemoryProgram = program;
    restoreBeforeExit = restore;
    std::set_new_handler(outOfMemory);
}
