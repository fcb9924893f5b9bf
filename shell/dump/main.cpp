// vorlank-dump: one scan, as the window's start runs it, printed as text
// for people or as the dump JSON.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/common/MessageLog.h"
#include "shell/CaptureCommands.h"
#include "shell/CommandLine.h"
#include "shell/PlatformChoice.h"
#include "shell/SaveFile.h"
#include "shell/ScanCommands.h"
#include "shell/checks/ChecksText.h"
#include "shell/checks/Findings.h"
#include "shell/details/NodeDetails.h"
#include "shell/dump/DumpFormat.h"
#include "shell/dump/OutputTerminal.h"
#include "shell/dump/StandardStreams.h"
#include "shell/dump/TerminalText.h"

namespace {

const char* const usage =
    "usage: vorlank-dump [--machine FILE | --root DIR] [--json] [--details] [--capture FILE]\n"
    "                    [--capture-ids] [--mask-serials] [--problems] [-h | --help] [--version]\n";

const char* const help =
    "usage: vorlank-dump [--machine FILE | --root DIR] [--json] [--details] [--capture FILE]\n"
    "                    [--capture-ids] [--mask-serials] [--problems] [-h | --help] [--version]\n"
    "\n"
    "Scans the USB tree once, as Vorlank's window does at its start, and prints\n"
    "every node with its report.\n"
    "\n"
    "  --machine FILE  scan the simulated machine described in FILE (JSON);\n"
    "                  also --machine=FILE\n"
    "  --root DIR      scan a copied Linux tree: DIR/sys and DIR/dev/bus/usb\n"
    "                  (Linux only); also --root=DIR\n"
    "                  Without either, the live machine is scanned.\n"
    "  --json          print the dump JSON: {\"nodes\": [{\"node\", \"parent\", \"image\",\n"
    "                  \"text\", \"report\"}, ...], \"selected\": N, \"messages\": [...]},\n"
    "                  one node a line; each byte b of a text is the character\n"
    "                  U+00b, and everything but printable ASCII is escaped\n"
    "  --details       add what the Linux kernel knows of each node (speed,\n"
    "                  drivers, device nodes, power, sysfs paths) and its\n"
    "                  device's descriptors decoded field by field: in the text\n"
    "                  below each report, in the JSON as each node's \"details\"\n"
    "                  object, the descriptors its \"descriptors\" array (numbers\n"
    "                  as numbers, texts as Unicode), what the checks found its\n"
    "                  \"findings\"; not with --machine\n"
    "  --capture FILE  also write the scan as a machine file that --machine\n"
    "                  replays to the same dump on any machine; \"-\" writes it to\n"
    "                  standard output instead of the dump. A capture holds the\n"
    "                  devices' serial numbers unless --mask-serials is given\n"
    "  --capture-ids   put the Usb-id.txt lines the scan used into the capture,\n"
    "                  so that names come out the same without the file\n"
    "  --mask-serials  serial number strings become as many \"X\", in the dump and\n"
    "                  in the capture\n"
    "  --problems      print what the checks found instead of the tree: each\n"
    "                  finding's node, port path, code, finding and hint, and the\n"
    "                  checks not made for want of access; with --json an array\n"
    "                  (README: What Vorlank checks)\n"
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
    bool details = false;
    bool help = false;
    bool version = false;
    std::string captureFile;
    bool captureIds = false;
    bool maskSerials = false;
    bool problems = false;
};

// The details come from the Linux kernel: a simulated machine has none.
bool detailsAvailable(const Options& options, std::string* fault) {
    if (!options.details || choiceGivesDetails(options.choice)) return true;
    *fault = "--details reads the Linux kernel's view of a live or copied tree: not with --machine";
    return false;
}

// The list of findings stands in place of the tree and its details.
bool problemsAlone(const Options& options, std::string* fault) {
    if (!options.problems || !options.details) return true;
    *fault = "--problems lists the findings in place of the tree: not with --details";
    return false;
}

// False, with the fault, for an unknown option or a missing argument.
bool parseOptions(int argc, char** argv, Options* options, std::string* fault) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const ValueOption taken = takeSourceOption(argc, argv, &i, &options->choice, fault);
        if (taken == ValueOption::missing) return false;
        if (taken == ValueOption::taken) continue;
        const ValueOption capture = takeValueOption("--capture", argc, argv, &i, &options->captureFile);
        if (capture == ValueOption::missing) {
            *fault = "--capture needs an argument (- for standard output)";
            return false;
        }
        if (capture == ValueOption::taken) continue;
        if (option == "--capture-ids")
            options->captureIds = true;
        else if (option == "--mask-serials")
            options->maskSerials = true;
        else if (option == "--json")
            options->json = true;
        else if (option == "--details")
            options->details = true;
        else if (option == "--problems")
            options->problems = true;
        else if (isHelpOption(option))
            options->help = true;
        else if (isVersionOption(option))
            options->version = true;
        else {
            *fault = wrongWordFault(option);
            return false;
        }
    }
    if (!sourcesAgree(options->choice, fault)) return false;
    return detailsAvailable(*options, fault) && problemsAlone(*options, fault);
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

bool writeCapture(const std::string& path, const Capture& capture) {
    std::string reason;
    if (saveFile(path, capture.machineJson, &reason)) return true;
    printErrorLine("vorlank-dump: cannot write the capture " + path + ": " + reason, utf8MessageBytes());
    return false;
}

// The ID list lines go into this replay whatever the capture holds, so that
// its names are the scan's own.
bool replayMaskedScan() {
    setMessageBoxHandler(printMessage);
    std::string message;
    if (replayMachine(captureOfScan(true, true).machineJson, "the masked capture", &message)) return true;
    printErrorLine("vorlank-dump: " + message, utf8MessageBytes());
    return false;
}

// After the scan, inside its view: the details where asked for, and the
// checks, which the details carry and --problems lists.
void readDetailsAndCheck() {
    readDetailsOfNodes();
    checkNodesOfScan();
}

void readMaskedDetailsAndCheck() {
    readDetailsOfNodesWithSerialsMasked();
    checkNodesOfScan();
}

AfterScan afterScanFor(const Options& options) {
    if (options.details) return options.maskSerials ? readMaskedDetailsAndCheck : readDetailsAndCheck;
    return options.problems ? checkNodesOfScan : nullptr;
}

std::string problemsOutput(const Options& options) {
    if (options.json) return problemsJson();
    const bool terminal = standardOutputIsTerminal();
    const TerminalBytes bytes = terminalBytes(options.choice);
    return problemsText(
        [terminal, bytes](const std::string& name) { return terminal ? terminalText(name, bytes) : name; });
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
    const bool recorded = !options.captureFile.empty() || options.maskSerials;
    if (recorded) startCapturing();
    // Masked, the dump shown is the masked capture's replay, whose boxes come again.
    if (!options.maskSerials) setMessageBoxHandler(printMessage);
    // Read while the tree is the one scanned: a masked replay below is a simulated machine.
    runFirstScan(afterScanFor(options));
    NodeAddition details = nullptr;
    if (options.details) details = options.json ? detailsAndChecksJsonOfNode : checksAndDetailsReportOfNode;
    const Capture capture = recorded ? captureOfScan(options.maskSerials, options.captureIds) : Capture{};
    if (capture.inexactAnswers > 0)
        std::fprintf(stderr, "vorlank-dump: %d answers could not be captured exactly; the replay may differ there\n",
                     capture.inexactAnswers);
    if (options.maskSerials && !replayMaskedScan()) return 1;
    if (options.captureFile == "-") return writeStandardOutput("vorlank-dump", capture.machineJson) ? 0 : 1;
    const std::string dump = options.problems ? problemsOutput(options)
                             : options.json
                                 ? formatDumpJson(details)
                                 : formatDumpText(standardOutputIsTerminal(), terminalBytes(options.choice), details);
    const bool printed = writeStandardOutput("vorlank-dump", dump);
    return (options.captureFile.empty() || writeCapture(options.captureFile, capture)) && printed ? 0 : 1;
}
