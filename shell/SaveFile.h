// Writing a file so that a failed write loses nothing: the bytes go to a
// new file beside it, which replaces the old one only once it is complete.
#pragma once

#include <string>

bool fileExists(const std::string& path);

// False, with the system's reason ("No space left on device"), when the
// file cannot be written whole; an older file of that name then stays.
bool saveFile(const std::string& path, const std::string& bytes, std::string* reason);
