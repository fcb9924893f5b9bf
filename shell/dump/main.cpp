// vorlank-dump: one scan, as the window's start runs it, printed as text
// for people or as the dump JSON.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/common/MessageLog.h"
#include "shell/CommandLine.h"
#include "shell/PlatformChoice.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"
#include "shell/dump/OutputTerminal.h"
#include "shell/dump/StandardStreams.h"

namespace {

const char* const usage = "usage: vorlank-dump [--machine FILE | --root DIR] [--json] [-h | --help] [--version]\n";

const char* const help =
    "usage: vorlank-dump [--machine FILE | --root DIR] [--json] [-h | --help] [--version]\n"
    "\n"
    "Scans the USB tree once, as Vorlank's window does at its start, and prints\n"
    "every node with its report.\n"
    "\n"
    "  --machine FILE  scan the simulated machine described in FILE (JSON);\n"
    "                  also --machine=FILE\n"
    "  --root DIR      scan a copied Linux tree: DIR/sys and DIR/dev/bus/usb\n"
    "                  (Linux only); also --root=DIR\n"
    "                  Without either, the live machine is scanned (Linux only).\n"
    "  --json          print the dump JSON: {\"nodes\": [{\"node\", \"parent\", \"image\",\n"
    "                  \"text\", \"report\"}, ...], \"selected\": N, \"messages\": [...]},\n"
    "                  one node a line; each byte b of a text is the character\n"
    "                  U+00b, and everything but printable ASCII is escaped\n"
    "  -h, --help      print this help\n"
    "  --version       print the version\n"
    "\n"
    "Without --json the tree is drawn with indentation, \"[node] item text\", and\n"
    "each node's report follows its item with the labels lined up. When standard\n"
    "output is a terminal, control characters other than TAB show as \\xHH.\n"
    "\n"
    "Each message box of the run (such as the missing USB ID list) is written to\n"
    "standard error as \"vorlank-dump: caption: text\" and listed in the JSON.\n"
    "Vendor and product names come from Usb-id.txt in the current directory,\n"
    "unless the machine file gives the list itself; on Linux, when it is\n"
    "missing, from the system's usb.ids (under --root, DIR's own copy).\n"
    "\n"
    "Exit status: 0 after a scan; 1 when the machine file cannot be read or is\n"
    "not a valid machine, or the machine cannot be scanned; 2 for a wrong\n"
    "command line.\n";

struct Options {
    PlatformChoice choice;
    bool json = false;
    bool help = false;
    bool version = false;
};

// False, with the fault, for an unknown option or a missing argument.
bool parseOptions(int argc, char** argv, Options* options, std::string* fault) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const ValueOption taken = takeSourceOption(argc, argv, &i, &options->choice, fault);
        if (taken == ValueOption::missing) return false;
        if (taken == ValueOption::taken) continue;
        if (option == "--json")
            options->json = true;
        else if (isHelpOption(option))
            options->help = true;
        else if (isVersionOption(option))
            options->version = true;
        else {
            *fault = wrongWordFault(option);
            return false;
        }
    }
    return sourcesAgree(options->choice, fault);
}

TerminalBytes terminalBytes(const PlatformChoice& choice) {
    if (!localeUsesUtf8()) return TerminalBytes::asTheyAre;
    // The simulated machine's texts are Windows-1252; the Linux port writes the locale's own charset.
    return choice.machineFile.empty() ? TerminalBytes::utf8 : TerminalBytes::windows1252ToUtf8;
}

// The machine's texts in a message box: its caption and text carry its bytes.
TerminalBytes messageBoxBytes = TerminalBytes::asTheyAre;

void printMessage(const ShownMessage& message) {
    printErrorLine(formatMessageLine(message), messageBoxBytes);
}

}  // namespace

int main(int argc, char** argv) {
    exitWhenOutOfMemory("vorlank-dump", nullptr);
    Options options;
    std::string fault;
    if (!parseOptions(argc, argv, &options, &fault)) {
        std::fprintf(stderr, "vorlank-dump: %s\n%s", fault.c_str(), usage);
        return 2;
    }
    if (options.help) {
        return writeStandardOutput("vorlank-dump", help) ? 0 : 1;
    }
    if (options.version) {
        return writeStandardOutput("vorlank-dump", versionLine("vorlank-dump")) ? 0 : 1;
    }
    std::string message;
    if (!selectPlatform(options.choice, &message)) {
        printErrorLine("vorlank-dump: " + message, utf8MessageBytes());
        return 1;
    }
    messageBoxBytes = terminalBytes(options.choice);
    setMessageBoxHandler(printMessage);
    runFirstScan();
    const std::string dump = options.json ? formatDumpJson()
                                          : formatDumpText(standardOutputIsTerminal(), terminalBytes(options.choice));
    return writeStandardOutput("vorlank-dump", dump) ? 0 : 1;
}
