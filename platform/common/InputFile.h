// Reading a file without trusting what it is: only a regular file is read,
// it is opened without blocking (a FIFO with no writer never stalls the
// program), and only up to a bound. Every reader of the program's inputs
// (machine files, ID lists, sysfs attributes) goes through here.
#pragma once

#include <cstddef>
#include <string>

// 64 MB: the public USB ID list is under 1.5 MB, the PCI ID list under 2 MB,
// a large machine file a few.
inline constexpr std::size_t largestInputFile = std::size_t{64} << 20;

struct FileReadRules {
    std::size_t maxBytes = largestInputFile;
    bool failPastBound = true;    // EFBIG past maxBytes; else the first maxBytes only
    bool followLinks = true;      // false: a symbolic link is not opened (ELOOP)
    bool shortReadEnds = false;   // a read that returns less than asked is the end (sysfs)
    bool knownRegular = false;  // the caller knows only regular files are there (the live sysfs): not asked
};

// Where a read failed, for a message that says which step it was.
enum class FileReadStep { none, open, read };

// 0 and the bytes read, or the errno: EISDIR for a directory, EINVAL for
// anything else that is no regular file, EFBIG past the bound (when the rules
// say so). *step tells where it failed, when asked.
int readBoundedFile(const std::string& path, const FileReadRules& rules, std::string* bytes,
                    FileReadStep* step = nullptr);

#ifndef _WIN32
// readBoundedFile of `name` in a folder open as `folder` (openat, O_PATH will do).
int readBoundedFileAt(int folder, const char* name, const FileReadRules& rules, std::string* bytes);
#endif

// The reason in words for an error of readBoundedFile at that step.
std::string inputFileFailure(int error, FileReadStep step);

// The whole file, or false with the reason in words ("no such file", "it is
// not a regular file", "it is larger than 64 MB", ...). Never throws: running
// out of memory is a reason too.
bool readInputFile(const std::string& path, std::string* bytes, std::string* reason);

// The message box of an ID list that is there but cannot be read: the scan
// goes on without it, and the user is told why once.
void showUnreadableIdList(const std::string& path, const std::string& reason);
