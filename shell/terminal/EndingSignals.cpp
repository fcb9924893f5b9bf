#include "shell/terminal/EndingSignals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Only what a handler may touch: plain data, written before it can run.
struct termios shellModes {};
bool haveShellModes = false;
int terminal = -1;
char leavingBytes[256];
volatile sig_atomic_t leavingLength = 0;

constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void writeAll(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(terminal, bytes, length);
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

extern "C" void endOnSignal(int signalNumber) {
    leaveTerminalNow();
    _exit(128 + signalNumber);
}

}  // namespace

void leaveTerminalNow() {
    if (terminal < 0) return;
    const sig_atomic_t length = leavingLength;
    if (length > 0) writeAll(leavingBytes, static_cast<std::size_t>(length));
    if (haveShellModes) tcsetattr(terminal, TCSANOW, &shellModes);
}

void restoreTerminalOnEndingSignals(int terminalFd) {
    terminal = terminalFd;
    haveShellModes = tcgetattr(terminalFd, &shellModes) == 0;
    struct sigaction action {};
    action.sa_handler = endOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : endingSignals) sigaddset(&action.sa_mask, signalNumber);
    for (const int signalNumber : endingSignals) sigaction(signalNumber, &action, nullptr);
}

void setScreenLeavingBytes(const std::string& bytes) {
    leavingLength = 0;  // never half a string, should a signal come now
    const std::size_t length = std::min(bytes.size(), sizeof leavingBytes);
    std::memcpy(leavingBytes, bytes.data(), length);
    leavingLength = static_cast<sig_atomic_t>(length);
}
