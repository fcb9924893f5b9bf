// vorlank: the USB tree in a terminal.
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/CaptureCommands.h"
#include "shell/CommandLine.h"
#include "shell/PlatformChoice.h"
#include "shell/dump/StandardStreams.h"
#include "shell/terminal/TerminalUi.h"

namespace {

const char* const usage = "usage: vorlank [--machine FILE | --root DIR | --no-watch] [-h | --help] [--version]\n";

const char* const help =
    "usage: vorlank [--machine FILE | --root DIR | --no-watch] [-h | --help] [--version]\n"
    "\n"
    "Shows the USB tree of this machine in the terminal: the computer, its USB\n"
    "host controllers, their ports, and the devices and hubs on them, with the\n"
    "report of the selected node beside the tree.\n"
    "\n"
    "  --machine FILE  scan the simulated machine described in FILE (JSON);\n"
    "                  also --machine=FILE\n"
    "  --root DIR      scan a copied Linux tree: DIR/sys and DIR/dev/bus/usb;\n"
    "                  also --root=DIR\n"
    "  --no-watch      do not scan again by itself when a USB device is added\n"
    "                  or removed (the live machine is watched otherwise)\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "\n"
    "Keys: Up, Down, PgUp, PgDn, Home, End move the selection (or scroll the\n"
    "report when it has the focus); Left and Right collapse and expand; Tab moves\n"
    "the focus between tree and report; ENTER scans again; / searches item texts\n"
    "and reports (n, N: next, previous match); p and P go to the next and\n"
    "previous node with a finding of the checks, marked ! in the tree; e hides or\n"
    "shows the ports with no device; s saves the selected node's report as text\n"
    "and S a capture of the scan shown (a machine file for vorlank-dump\n"
    "--machine, with the devices' serial numbers), each under a name asked for on\n"
    "the status row; d switches the right pane between the report and the node's\n"
    "findings with what the Linux kernel knows of it (speed, drivers, device\n"
    "nodes, power) and its device's decoded descriptors; ESC, q or Ctrl-C end. A\n"
    "mouse click selects a node or opens and closes it. The tree marks\n"
    "controllers, hubs, devices, ports and empty ports each with a glyph of its\n"
    "own, and a device's speed follows its name.\n"
    "\n"
    "Vendor and product names missing from a device come from Usb-id.txt in the\n"
    "current directory, else from the system's usb.ids (under --root, DIR's own\n"
    "copy first). Exit status: 0 when ended by the user, 1 when the machine\n"
    "cannot be scanned or the terminal cannot be used, 2 for a wrong command line.\n";

enum class Parse { run, showHelp, showVersion, wrong };

Parse parseArguments(int argc, char** argv, PlatformChoice* choice, bool* watch, std::string* fault) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (isHelpOption(word)) return Parse::showHelp;
        if (isVersionOption(word)) return Parse::showVersion;
        if (word == "--no-watch") {
            *watch = false;
            continue;
        }
        const ValueOption taken = takeSourceOption(argc, argv, &i, choice, fault);
        if (taken == ValueOption::missing) return Parse::wrong;
        if (taken == ValueOption::absent) {
            *fault = wrongWordFault(word);
            return Parse::wrong;
        }
    }
    return sourcesAgree(*choice, fault) ? Parse::run : Parse::wrong;
}

// The screen back to the shell's state, if the UI had taken it.
void restoreTerminal() {
    if (!isendwin()) endwin();
}

}  // namespace

int main(int argc, char** argv) {
    PlatformChoice choice;
    bool watch = true;
    std::string fault;
    switch (parseArguments(argc, argv, &choice, &watch, &fault)) {
        case Parse::showHelp: std::fputs(help, stdout); return 0;
        case Parse::showVersion: std::fputs(versionLine("vorlank").c_str(), stdout); return 0;
        case Parse::wrong: std::fprintf(stderr, "vorlank: %s\n%s", fault.c_str(), usage); return 2;
        case Parse::run: break;
    }
    exitWhenOutOfMemory("vorlank", restoreTerminal);
    ignoreFileSizeLimitSignal();
    std::setlocale(LC_ALL, "");
    std::string message;
    if (!selectPlatform(choice, &message)) {
        printErrorLine("vorlank: " + message, utf8MessageBytes());
        return 1;
    }
    startCapturing();  // for S, which saves the scan shown
    // The simulated machine speaks Windows-1252; the Linux port converts
    // device texts to the locale's charset.
    // Copies and simulated machines never change while they are shown.
    const bool live = choice.machineFile.empty() && choice.rootDir.empty();
    const bool linuxTree = choice.machineFile.empty();
    return runTerminalUi(linuxTree ? ByteEncoding::localeCharset : ByteEncoding::windows1252, live && watch);
}
