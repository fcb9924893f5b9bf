#include "shell/CommandLine.h"

#include <cstring>

ValueOption takeValueOption(const char* name, int argc, char** argv, int* index, std::string* value) {
    const char* const word = argv[*index];
    const std::size_t length = std::strlen(name);
    if (std::strncmp(word, name, length) != 0) return ValueOption::absent;
    if (word[length] == '=') {
        *value = word + length + 1;
    } else if (word[length] == '\0') {
        if (*index + 1 >= argc) return ValueOption::missing;
        *value = argv[++*index];
    } else {
        return ValueOption::absent;
    }
    // An empty name would silently mean "no file given": the live machine.
    return value->empty() ? ValueOption::missing : ValueOption::taken;
}

ValueOption takeSourceOption(int argc, char** argv, int* index, PlatformChoice* choice, std::string* fault) {
    const std::string word = argv[*index];
    ValueOption taken = takeValueOption("--machine", argc, argv, index, &choice->machineFile);
    if (taken == ValueOption::absent) taken = takeValueOption("--root", argc, argv, index, &choice->rootDir);
    if (taken == ValueOption::missing) *fault = word.substr(0, word.find('=')) + " needs an argument";
    return taken;
}

bool sourcesAgree(const PlatformChoice& choice, std::string* fault) {
    if (choice.machineFile.empty() || choice.rootDir.empty()) return true;
    *fault = "--machine and --root exclude each other";
    return false;
}

bool isHelpOption(const std::string& word) { return word == "-h" || word == "--help"; }

bool isVersionOption(const std::string& word) { return word == "--version"; }

std::string versionLine(const char* program) { return std::string(program) + " " + VORLANK_VERSION + "\n"; }

std::string wrongWordFault(const std::string& word) {
    return (word.rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ") + word;
}
