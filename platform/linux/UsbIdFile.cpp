#include "platform/linux/UsbIdFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/SysfsFiles.h"

namespace {

// The public list is under 1 MB; anything far larger is not the list.
constexpr off_t largestIdFile = off_t{64} << 20;

bool visibleRegularFile(const char* fileName) {
    struct stat status {};
    return fileName != nullptr && fileName[0] != '\0' && fileName[0] != '.' && stat(fileName, &status) == 0 &&
           S_ISREG(status.st_mode);
}

// "Exists" as for the user's own file: anything there counts, so an
// unreadable system list is reported as such rather than passed over.
bool entryExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace

std::string linuxIdFileInUse(const char* fileName) {
    if (visibleRegularFile(fileName)) return fileName;
    for (const char* list : systemUsbIdLists) {
        const std::string path = rootedPath(list);
        if (entryExists(path)) return path;
    }
    return std::string();
}

bool linuxIdFilePresent(const char* fileName) { return !linuxIdFileInUse(fileName).empty(); }

bool linuxReadIdFile(const char* fileName, std::string* bytes) {
    bytes->clear();
    const std::string path = linuxIdFileInUse(fileName);
    if (path.empty()) return false;
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    struct stat status {};
    bool ok = fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= largestIdFile;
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
