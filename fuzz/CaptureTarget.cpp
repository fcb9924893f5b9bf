// The capture writer and replay over any scan (FuzzMachine.h): the scan's
// capture, replayed, gives the same dump; its masked capture's replay
// differs from the plain dump only where a serial number shows a
// character, each an "X" there, the length the same, the message boxes the
// same. Skipped where the capture says its replay may differ (an answer the
// file cannot say), and the masked comparison where the machine converts
// texts otherwise than Windows-1252 (an "X" stands for a character, not a
// byte).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzMachine.h"
#include "model/NodeTable.h"
#include "platform/common/MessageLog.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/CaptureCommands.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"

namespace {

[[noreturn]] void fault(const std::string& what, const std::string& plain, const std::string& replayed) {
    std::fprintf(stderr, "capture: %s\n--- the scan ---\n%s\n--- the replay ---\n%s\n", what.c_str(), plain.c_str(),
                 replayed.c_str());
    __builtin_trap();
}

struct Dumps {
    std::string json;
    std::string text;  // the report bytes as they are: one byte a character
    std::vector<ShownMessage> messages;
};

Dumps dumpsOfScan() { return Dumps{formatDumpJson(), formatDumpText(false), shownMessages}; }

bool sameMessages(const std::vector<ShownMessage>& a, const std::vector<ShownMessage>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].caption != b[i].caption || a[i].text != b[i].text) return false;
    return true;
}

Dumps replayOf(const Capture& capture, const Dumps& plain) {
    std::string message;
    if (!replayMachine(capture.machineJson, "capture", &message))
        fault("the capture does not load: " + message, plain.json, capture.machineJson);
    return dumpsOfScan();
}

// Every serial number of the masked replay shows only "X"s (and the NULs
// kept). An index of 0 names no serial number: the line then shows the
// language list as text, which stays.
void expectSerialsMasked(const Dumps& plain, const Dumps& masked) {
    const std::string indexLine = "iSerial number      \t0x";
    const std::string label = "\r\nSerial number\t";
    for (int node = 0; node < nodeCount(); ++node) {
        const std::string& report = reportOfNode(node);
        for (std::size_t at = report.find(indexLine); at != std::string::npos; at = report.find(indexLine, at + 1)) {
            const std::size_t line = report.find(label, at);
            if (report.compare(at + indexLine.size(), 2, "00") == 0 || line == std::string::npos) continue;
            const std::size_t from = line + label.size();
            const std::size_t end = std::min(report.find("\r\n", from), report.size());
            for (std::size_t i = from; i < end; ++i)
                if (report[i] != 'X' && report[i] != '\0')
                    fault("node " + std::to_string(node) + " shows its serial number unmasked", plain.text,
                          masked.text);
        }
    }
}

void expectOnlySerialsDiffer(const Dumps& plain, const Dumps& masked) {
    if (masked.text.size() != plain.text.size())
        fault("the masked replay's dump is another length", plain.text, masked.text);
    for (std::size_t i = 0; i < plain.text.size(); ++i)
        if (masked.text[i] != plain.text[i] && masked.text[i] != 'X')
            fault("the masked replay differs at byte " + std::to_string(i), plain.text, masked.text);
    if (!sameMessages(plain.messages, masked.messages))
        fault("the masked replay shows other messages", plain.json, masked.json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (loadMachineOfInput(data, size)) {
        const bool windows1252 = simulatedMachine.ansiTexts.empty();
        usePlatform(&simulatedPlatform);
        startCapturing();
        runFirstScan();
        const Dumps plain = dumpsOfScan();
        const Capture capture = captureOfScan(false, true);
        const Capture masked = captureOfScan(true, true);
        if (capture.inexactAnswers == 0) {
            const Dumps replayed = replayOf(capture, plain);
            if (replayed.json != plain.json) fault("the replay gives another dump", plain.json, replayed.json);
            if (windows1252) {
                const Dumps maskedReplay = replayOf(masked, plain);
                expectOnlySerialsDiffer(plain, maskedReplay);
                expectSerialsMasked(plain, maskedReplay);
            }
        }
    }
    releaseRunOfInput();
    return 0;
}
