// vorlank-dump: one scan, as the window's start runs it, printed as text
// for people or as the dump JSON.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
#include "shell/dump/NodeFilter.h"
#include "shell/dump/OutputTerminal.h"
#include "shell/dump/StandardStreams.h"
#include "shell/dump/TerminalText.h"

namespace {

const char* const usage =
    "usage: vorlank-dump [--machine FILE | --root DIR] [--json | --tree | --list]\n"
    "                    [--details] [-d VENDOR:[PRODUCT]] [-s [[BUS]:][DEVICE]]\n"
    "                    [--path PORTPATH] [--capture FILE] [--capture-ids]\n"
    "                    [--mask-serials] [--problems] [-h | --help] [--version]\n";

const char* const help =
    "usage: vorlank-dump [--machine FILE | --root DIR] [--json | --tree | --list]\n"
    "                    [--details] [-d VENDOR:[PRODUCT]] [-s [[BUS]:][DEVICE]]\n"
    "                    [--path PORTPATH] [--capture FILE] [--capture-ids]\n"
    "                    [--mask-serials] [--problems] [-h | --help] [--version]\n"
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
    "  --tree          one line a node, like lsusb -t with the ports: port path,\n"
    "                  IDs, name, device number, speed, drivers\n"
    "  --list          one line a device or hub, like lsusb: bus, device, IDs, name\n"
    "  --details       add what the Linux kernel knows of each node (speed,\n"
    "                  drivers, device nodes, power, sysfs paths) and its\n"
    "                  device's descriptors decoded field by field: in the text\n"
    "                  below each report, in the JSON as each node's \"details\"\n"
    "                  object, the descriptors its \"descriptors\" array (numbers\n"
    "                  as numbers, texts as Unicode), what the checks found its\n"
    "                  \"findings\"; not with --machine, unless FILE is a capture\n"
    "                  that holds them\n"
    "  -d VENDOR:[PRODUCT]  only the devices with these IDs (hexadecimal)\n"
    "  -s [[BUS]:][DEVICE]  only the devices with this bus and device number\n"
    "  --path PORTPATH      only the port of that path (1-2, 3-1.4) and what is on it\n"
    "                  Filters hold for every output and together; the ancestors\n"
    "                  of what matches stay. --tree, --list, -s and --path read\n"
    "                  the kernel's details, as --details does.\n"
    "  --capture FILE  also write the scan as a machine file that --machine\n"
    "                  replays to the same dump on any machine; \"-\" writes it to\n"
    "                  standard output instead of the dump. A capture holds the\n"
    "                  devices' serial numbers unless --mask-serials is given,\n"
    "                  and the kernel's details where the system gives them\n"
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
    "output is a terminal, control characters other than TAB show as \\xHH; a CR\n"
    "or LF that a device sent shows as \\x0D or \\x0A wherever the output goes.\n"
    "\n"
    "Each message box of the run (such as the missing USB ID list) is written to\n"
    "standard error as \"vorlank-dump: caption: text\" and listed in the JSON.\n"
    "Vendor and product names come from Usb-id.txt in the current directory,\n"
    "unless the machine file gives the list itself; on Linux, when it is\n"
    "missing, from the system's usb.ids (under --root, DIR's own copy first).\n"
    "\n"
    "Exit status: 0 after a scan; 1 when the machine file cannot be read or is\n"
    "not a valid machine, or the machine cannot be scanned; 2 for a wrong\n"
    "command line.\n";

enum class OutputForm { text, json, tree, list };

struct Options {
    PlatformChoice choice;
    OutputForm form = OutputForm::text;
    bool formGiven = false;
    bool formsDiffer = false;  // two of --json, --tree, --list
    bool details = false;
    NodeFilter filter;
    std::vector<std::string> detailOptions;  // the options given that read the kernel's details
    bool help = false;
    bool version = false;
    std::string captureFile;
    bool captureIds = false;
    bool maskSerials = false;
    bool problems = false;
};

// "--tree reads", "--tree and -s read", "--list, -s and --path read".
std::string optionsRead(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text + (names.size() == 1 ? " reads" : " read");
}

// The details come from the Linux kernel: a live or copied tree has them,
// a machine file only when it is a capture that holds them.
bool detailsAvailable(const Options& options, std::string* fault) {
    if (options.detailOptions.empty() || platformGivesDetails()) return true;
    *fault =
        optionsRead(options.detailOptions) + " the Linux kernel's view of a live or copied tree: not with --machine";
    return false;
}

bool readsDetails(const Options& options) { return !options.detailOptions.empty(); }

// Each named once in a message, however often it was given.
void addDetailOption(Options* options, const std::string& option) {
    std::vector<std::string>& given = options->detailOptions;
    if (std::find(given.begin(), given.end(), option) == given.end()) given.push_back(option);
}

void takeForm(Options* options, OutputForm form, const std::string& option) {
    if (options->formGiven && options->form != form) options->formsDiffer = true;
    options->form = form;
    options->formGiven = true;
    if (form == OutputForm::tree || form == OutputForm::list) addDetailOption(options, option);
}

// A filter's value into the options; missing or malformed: false, with the fault.
using FilterReader = bool (*)(const std::string&, NodeFilter*, std::string*);

ValueOption takeFilter(const char* name, FilterReader read, int argc, char** argv, int* index, Options* options,
                       std::string* fault) {
    std::string value;
    const ValueOption taken = takeValueOption(name, argc, argv, index, &value);
    if (taken == ValueOption::missing) *fault = std::string(name) + " needs an argument";
    if (taken != ValueOption::taken) return taken;
    if (!read(value, &options->filter, fault)) return ValueOption::missing;
    if (std::string(name) != "-d") addDetailOption(options, name);
    return taken;
}

ValueOption takeFilters(int argc, char** argv, int* index, Options* options, std::string* fault) {
    const struct {
        const char* name;
        FilterReader read;
    } filters[] = {{"-d", readIdFilter}, {"-s", readBusDeviceFilter}, {"--path", readPortPathFilter}};
    for (const auto& filter : filters) {
        const ValueOption taken = takeFilter(filter.name, filter.read, argc, argv, index, options, fault);
        if (taken != ValueOption::absent) return taken;
    }
    return ValueOption::absent;
}

bool takeFlag(const std::string& option, Options* options) {
    if (option == "--capture-ids")
        options->captureIds = true;
    else if (option == "--mask-serials")
        options->maskSerials = true;
    else if (option == "--json")
        takeForm(options, OutputForm::json, option);
    else if (option == "--tree")
        takeForm(options, OutputForm::tree, option);
    else if (option == "--list")
        takeForm(options, OutputForm::list, option);
    else if (option == "--details")
        options->details = true;
    else if (option == "--problems")
        options->problems = true;
    else if (isHelpOption(option))
        options->help = true;
    else if (isVersionOption(option))
        options->version = true;
    else
        return false;
    return true;
}

// The forms that exclude each other, and --details, which adds to two of them.
bool formsAgree(Options* options, std::string* fault) {
    if (options->formsDiffer) {
        *fault = "--json, --tree and --list exclude each other";
        return false;
    }
    if (options->details && (options->form == OutputForm::tree || options->form == OutputForm::list)) {
        *fault = "--details adds to the text and JSON dumps, not to --tree or --list";
        return false;
    }
    if (options->details) options->detailOptions.insert(options->detailOptions.begin(), "--details");
    return true;
}

bool filtersGiven(const NodeFilter& filter) {
    return filter.byVendor || filter.byBus || filter.byDevice || !filter.portPath.empty();
}

// The list of findings stands in place of the tree and its details, whole.
bool problemsAlone(const Options& options, std::string* fault) {
    if (!options.problems) return true;
    if (options.details || options.form == OutputForm::tree || options.form == OutputForm::list ||
        filtersGiven(options.filter)) {
        *fault = "--problems lists every finding in place of the tree: not with --details, --tree, --list or a filter";
        return false;
    }
    return true;
}

// False, with the fault, for an unknown option, a missing or malformed argument.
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
        const ValueOption filter = takeFilters(argc, argv, &i, options, fault);
        if (filter == ValueOption::missing) return false;
        if (filter == ValueOption::taken) continue;
        if (!takeFlag(option, options)) {
            *fault = wrongWordFault(option);
            return false;
        }
    }
    return sourcesAgree(options->choice, fault) && formsAgree(options, fault) && problemsAlone(*options, fault);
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
std::string problemsOutput(const Options& options) {
    if (options.form == OutputForm::json) return problemsJson();
    const bool terminal = standardOutputIsTerminal();
    const TerminalBytes bytes = terminalBytes(options.choice);
    return problemsText(
        [terminal, bytes](const std::string& name) { return terminal ? terminalText(name, bytes) : name; });
}

// The dump in the form asked for, of the nodes the filters keep.
std::string formattedDump(const Options& options) {
    if (options.problems) return problemsOutput(options);
    const NodeSelection shown = selectNodes(options.filter);
    const bool terminal = standardOutputIsTerminal();
    const TerminalBytes bytes = terminalBytes(options.choice);
    switch (options.form) {
        case OutputForm::json: return formatDumpJson(options.details ? detailsAndChecksJsonOfNode : nullptr, shown);
        case OutputForm::tree: return formatDumpTree(terminal, bytes, shown);
        case OutputForm::list: return formatDumpList(terminal, bytes, shown);
        case OutputForm::text: break;
    }
    return formatDumpText(terminal, bytes, options.details ? checksAndDetailsReportOfNode : nullptr, shown);
}

bool replayMaskedScan(AfterScan afterScan) {
    setMessageBoxHandler(printMessage);
    std::string message;
    if (replayMachine(captureOfScan(true, true).machineJson, "the masked capture", &message, afterScan)) return true;
    printErrorLine("vorlank-dump: " + message, utf8MessageBytes());
    return false;
}

// After the scan, inside its view: the details where asked for (and for a
// capture, which holds them whenever the system gives them), and the checks,
// which the details carry and --problems lists.
void readDetailsAndCheck() {
    readDetailsOfNodes();
    checkNodesOfScan();
}

AfterScan afterScanFor(const Options& options, bool recorded) {
    const bool checked = options.problems || options.details;
    if (readsDetails(options) || (recorded && platformGivesDetails()))
        return checked ? readDetailsAndCheck : readDetailsOfNodes;
    return checked ? checkNodesOfScan : nullptr;
}


}  // namespace

int main(int argc, char** argv) {
    exitWhenOutOfMemory("vorlank-dump", nullptr);
    ignoreFileSizeLimitSignal();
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
    if (!detailsAvailable(options, &fault)) {
        std::fprintf(stderr, "vorlank-dump: %s\n%s", fault.c_str(), usage);
        return 2;
    }
    messageBoxBytes = terminalBytes(options.choice);
    const bool recorded = !options.captureFile.empty() || options.maskSerials;
    if (recorded) startCapturing();
    // Masked, the dump shown is the masked capture's replay, whose boxes come again.
    if (!options.maskSerials) setMessageBoxHandler(printMessage);
    // Read while the tree is the one scanned; a capture holds them whenever the system gives them.
    const AfterScan afterScan = afterScanFor(options, recorded);
    runFirstScan(afterScan);
    const Capture capture = recorded ? captureOfScan(options.maskSerials, options.captureIds) : Capture{};
    if (capture.inexactAnswers > 0)
        std::fprintf(stderr, "vorlank-dump: %d answers could not be captured exactly; the replay may differ there\n",
                     capture.inexactAnswers);
    if (options.maskSerials && !replayMaskedScan(afterScan)) return 1;
    if (options.captureFile == "-") return writeStandardOutput("vorlank-dump", capture.machineJson) ? 0 : 1;
    const bool printed = writeStandardOutput("vorlank-dump", formattedDump(options));
    return (options.captureFile.empty() || writeCapture(options.captureFile, capture)) && printed ? 0 : 1;
}
