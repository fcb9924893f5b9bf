// Registry names as Windows compares them: in Unicode, each UTF-16 code unit
// upper-cased by its simple one-to-one mapping. The ANSI names that
// RegOpenKeyExA and RegQueryValueExA take are converted from the code page
// first, so a character that became "?" on its way to ANSI never matches
// the character itself.
#pragma once

#include <string>

// A name from the machine file (UTF-8), folded for comparison.
std::string foldedRegistryNameOfUtf8(const std::string& utf8);

// A name as the ANSI registry calls receive it (Windows-1252), folded.
std::string foldedRegistryNameOfAnsi(const std::string& windows1252);
