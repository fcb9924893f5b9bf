// Reading a whole input file the user names (a machine file, an ID list)
// without trusting what it is: only a regular file is read, it is opened
// without blocking (a FIFO with no writer never stalls the program), and only
// up to a size far beyond any real one.
#pragma once

#include <cstddef>
#include <string>

// 64 MB: the public USB ID list is under 1.5 MB, a large machine file a few.
constexpr std::size_t largestInputFile = std::size_t{64} << 20;

// The whole file, or false with the reason in words ("no such file", "it is
// not a regular file", "it is larger than 64 MB", ...). Never throws: running
// out of memory is a reason too.
bool readInputFile(const std::string& path, std::string* bytes, std::string* reason);

// The message box of an ID list that is there but cannot be read: the scan
// goes on without it, and the user is told why once.
void showUnreadableIdList(const std::string& path, const std::string& reason);
