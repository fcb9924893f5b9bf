// File names for the save keys: a free name to propose, and names between
// the status row's wide text and the file system's bytes.
#pragma once

#include <string>

// stem + extension in the current directory, or stem-2, stem-3, ... when a
// file of that name is there already.
std::string freeFileName(const std::string& stem, const std::string& extension);

// The locale's multibyte text and wide text; what does not convert becomes "?".
std::wstring wideText(const std::string& bytes);
std::string localeBytes(const std::wstring& text);
