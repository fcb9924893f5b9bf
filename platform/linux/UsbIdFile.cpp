#include "platform/linux/UsbIdFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The public list is under 1 MB; anything far larger is not the list.
constexpr off_t largestIdFile = off_t{64} << 20;

}  // namespace

bool linuxIdFilePresent(const char* fileName) {
    struct stat status {};
    return fileName != nullptr && fileName[0] != '\0' && fileName[0] != '.' && stat(fileName, &status) == 0 &&
           S_ISREG(status.st_mode);
}

bool linuxReadIdFile(const char* fileName, std::string* bytes) {
    const int file = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    struct stat status {};
    bool ok = fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= largestIdFile;
    bytes->clear();
    char chunk[65536];
    while (ok) {
        const ssize_t got = read(file, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        bytes->append(chunk, static_cast<std::size_t>(got));
        ok = bytes->size() <= static_cast<std::size_t>(largestIdFile);
    }
    close(file);
    return ok;
}
