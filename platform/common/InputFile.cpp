#include "platform/common/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/Platform.h"

namespace {

#ifdef _WIN32
constexpr int openFlags = O_RDONLY | O_BINARY;
#else
constexpr int openFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif

std::string tooLarge() { return "it is larger than " + std::to_string(largestInputFile >> 20) + " MB"; }

// What kind of thing the path is, in words, when it is not a regular file.
bool isRegular(const struct stat& status, std::string* reason) {
    if (S_ISREG(status.st_mode)) return true;
    *reason = S_ISDIR(status.st_mode) ? "it is a directory" : "it is not a regular file";
    return false;
}

// Stops at the first chunk past the bound, so that a file that grows while
// it is read (or reports a false size) is still caught.
bool readAll(int file, std::string* bytes, std::string* reason) {
    char chunk[65536];
    for (;;) {
        const auto got = read(file, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *reason = std::string("it cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (got == 0) return true;
        bytes->append(chunk, static_cast<std::size_t>(got));
        if (bytes->size() > largestInputFile) {
            *reason = tooLarge();
            return false;
        }
    }
}

bool readOpenFile(int file, std::string* bytes, std::string* reason) {
    struct stat status {};
    if (fstat(file, &status) != 0) {
        *reason = std::string("it cannot be read: ") + std::strerror(errno);
        return false;
    }
    if (!isRegular(status, reason)) return false;
    if (status.st_size > static_cast<decltype(status.st_size)>(largestInputFile)) {
        *reason = tooLarge();
        return false;
    }
    bytes->clear();
    bytes->reserve(static_cast<std::size_t>(status.st_size));
    return readAll(file, bytes, reason);
}

}  // namespace

bool readInputFile(const std::string& path, std::string* bytes, std::string* reason) {
    bytes->clear();
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0) {
        *reason = path.empty() || errno == ENOENT ? std::string("no such file")
                                                  : std::string("it cannot be opened: ") + std::strerror(errno);
        return false;
    }
    // Asked before the open too: Windows cannot open a directory at all.
    if (!isRegular(status, reason)) return false;
    const int file = open(path.c_str(), openFlags);
    if (file < 0) {
        *reason = std::string("it cannot be opened: ") + std::strerror(errno);
        return false;
    }
    bool ok = false;
    try {
        ok = readOpenFile(file, bytes, reason);
    } catch (const std::bad_alloc&) {
        *reason = "not enough memory to read it";
    }
    close(file);
    if (!ok) std::string().swap(*bytes);
    return ok;
}

void showUnreadableIdList(const std::string& path, const std::string& reason) {
    const std::string text = path + " cannot be read: " + reason +
                             "\r\nThe scan goes on without its vendor and product names.";
    platform->messageBox(text.c_str(), "Vorlank - Usb-Id file not read");
}
