// vorlank: the USB tree in a terminal.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/PlatformChoice.h"
#include "shell/terminal/TerminalUi.h"

namespace {

const char* const usage =
    "usage: vorlank [--machine FILE | --root DIR] [--help]\n"
    "\n"
    "Shows the USB tree of this machine in the terminal: the computer, its USB\n"
    "host controllers, their ports, and the devices and hubs on them, with the\n"
    "report of the selected node beside the tree.\n"
    "\n"
    "  --machine FILE  scan the simulated machine described in FILE (JSON)\n"
    "  --root DIR      scan a copied Linux tree: DIR/sys and DIR/dev/bus/usb\n"
    "  --help          show this text\n"
    "\n"
    "Keys: Up, Down, PgUp, PgDn, Home, End move the selection (or scroll the\n"
    "report when it has the focus); Left and Right collapse and expand; Tab\n"
    "moves the focus between tree and report; ENTER scans again; ESC, q or\n"
    "Ctrl-C end. A mouse click selects a node or opens and closes it.\n"
    "\n"
    "Vendor and product names missing from a device come from Usb-id.txt in the\n"
    "current directory. Exit status: 0 when ended by the user, 1 when the\n"
    "machine cannot be scanned or the terminal cannot be used, 2 for a wrong\n"
    "command line.\n";

enum class Parse { run, help, wrong };

Parse parseArguments(int argc, char** argv, PlatformChoice* choice) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--help") == 0) return Parse::help;
        if (std::strcmp(argv[i], "--machine") == 0 && hasValue)
            choice->machineFile = argv[++i];
        else if (std::strcmp(argv[i], "--root") == 0 && hasValue)
            choice->rootDir = argv[++i];
        else
            return Parse::wrong;
    }
    if (!choice->machineFile.empty() && !choice->rootDir.empty()) return Parse::wrong;
    return Parse::run;
}

}  // namespace

int main(int argc, char** argv) {
    PlatformChoice choice;
    switch (parseArguments(argc, argv, &choice)) {
        case Parse::help: std::fputs(usage, stdout); return 0;
        case Parse::wrong: std::fputs(usage, stderr); return 2;
        case Parse::run: break;
    }
    std::setlocale(LC_ALL, "");
    std::string message;
    if (!selectPlatform(choice, &message)) {
        std::fprintf(stderr, "vorlank: %s\n", message.c_str());
        return 1;
    }
    // The simulated machine speaks Windows-1252; the Linux port converts
    // device texts to the locale's charset.
    return runTerminalUi(choice.machineFile.empty() ? ByteEncoding::localeCharset : ByteEncoding::windows1252);
}
