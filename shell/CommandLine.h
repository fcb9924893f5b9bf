// The command line forms every front end shares.
#pragma once

#include <string>

#include "shell/PlatformChoice.h"

// "--name VALUE" or "--name=VALUE" at argv[*index]. absent: argv[*index] is
// another option (index unchanged); taken: *value set and *index at the last
// word used; missing: no value, or an empty one.
enum class ValueOption { absent, taken, missing };
ValueOption takeValueOption(const char* name, int argc, char** argv, int* index, std::string* value);

// --machine or --root, in either form, into choice; on missing, *fault says
// which option lacks its value.
ValueOption takeSourceOption(int argc, char** argv, int* index, PlatformChoice* choice, std::string* fault);

// False, with the fault, when both --machine and --root were given.
bool sourcesAgree(const PlatformChoice& choice, std::string* fault);

bool isHelpOption(const std::string& word);
bool isVersionOption(const std::string& word);

// "vorlank 1.2.3" and the like, with a line end.
std::string versionLine(const char* program);

// The fault for a word no option takes: "unknown option --x", or
// "unexpected argument x" for a word that is not an option.
std::string wrongWordFault(const std::string& word);
