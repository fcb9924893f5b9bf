#include "platform/common/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/Platform.h"
#include "platform/common/OwnedFile.h"

namespace {

int openFlags(const FileReadRules& rules) {
#ifdef _WIN32
    (void)rules;
    return O_RDONLY | O_BINARY;
#else
    return O_RDONLY | O_NONBLOCK | O_CLOEXEC | (rules.followLinks ? 0 : O_NOFOLLOW);
#endif
}

int notRegular(const struct stat& status) { return S_ISDIR(status.st_mode) ? EISDIR : EINVAL; }

// Stops at the first chunk past the bound, so that a file that grows while
// it is read (or reports a false size) is still caught.
int readAll(int file, const FileReadRules& rules, std::string* bytes) {
    char chunk[65536];
    while (rules.failPastBound || bytes->size() < rules.maxBytes) {
        const std::size_t wanted = rules.failPastBound ? sizeof chunk : std::min(sizeof chunk, rules.maxBytes - bytes->size());
        const auto got = read(file, chunk, static_cast<unsigned>(wanted));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        bytes->append(chunk, static_cast<std::size_t>(got));
        if (bytes->size() > rules.maxBytes) return EFBIG;
        // sysfs hands out an attribute whole in one read, and a regular file
        // stops short only at its end: asking again costs a system call.
        if (rules.shortReadEnds && static_cast<std::size_t>(got) < wanted) return 0;
    }
    return 0;
}

int readOpenFile(int file, const FileReadRules& rules, std::string* bytes) {
    if (rules.knownRegular) return readAll(file, rules, bytes);
    struct stat status {};
    if (fstat(file, &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return notRegular(status);
    if (rules.failPastBound && status.st_size > static_cast<decltype(status.st_size)>(rules.maxBytes)) return EFBIG;
    // sysfs gives every attribute a page's size: only a real file's is worth reserving.
    if (rules.failPastBound) bytes->reserve(static_cast<std::size_t>(status.st_size));
    return readAll(file, rules, bytes);
}

}  // namespace

std::string inputFileFailure(int error, FileReadStep step) {
    switch (error) {
        case ENOENT: return "no such file";
        case EISDIR: return "it is a directory";
        case EINVAL: return "it is not a regular file";
        case EFBIG: return "it is larger than " + std::to_string(largestInputFile >> 20) + " MB";
        case ENOMEM: return "not enough memory to read it";
        default: break;
    }
    return std::string(step == FileReadStep::open ? "it cannot be opened: " : "it cannot be read: ") + std::strerror(error);
}

int readBoundedFile(const std::string& path, const FileReadRules& rules, std::string* bytes, FileReadStep* step) {
    FileReadStep failedAt = FileReadStep::open;
    bytes->clear();
    const OwnedFile file(open(path.c_str(), openFlags(rules)));
    int error = file.isOpen() ? 0 : errno;
    if (file.isOpen()) {
        failedAt = FileReadStep::read;
        error = readOpenFile(file.fd, rules, bytes);
    }
    if (step != nullptr) *step = error == 0 ? FileReadStep::none : failedAt;
    return error;
}

#ifndef _WIN32
int readBoundedFileAt(int folder, const char* name, const FileReadRules& rules, std::string* bytes) {
    bytes->clear();
    const OwnedFile file(openat(folder, name, openFlags(rules)));
    return file.isOpen() ? readOpenFile(file.fd, rules, bytes) : errno;
}
#endif

bool readInputFile(const std::string& path, std::string* bytes, std::string* reason) {
    bytes->clear();
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0) {
        *reason = inputFileFailure(path.empty() ? ENOENT : errno, FileReadStep::open);
        return false;
    }
    // Asked before the open too: Windows cannot open a directory at all.
    int error = S_ISREG(status.st_mode) ? 0 : notRegular(status);
    FileReadStep step = FileReadStep::open;
    if (error == 0) {
        try {
            error = readBoundedFile(path, FileReadRules{}, bytes, &step);
        } catch (const std::bad_alloc&) {
            error = ENOMEM;
        }
    }
    if (error == 0) return true;
    *reason = inputFileFailure(error, step);
    std::string().swap(*bytes);
    return false;
}

void showUnreadableIdList(const std::string& path, const std::string& reason) {
    const std::string text = path + " cannot be read: " + reason +
                             "\r\nThe scan goes on without its vendor and product names.";
    platform->messageBox(text.c_str(), "Vorlank - Usb-Id file not read");
}
