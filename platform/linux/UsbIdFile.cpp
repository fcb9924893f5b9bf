#include "platform/linux/UsbIdFile.h"

#include <sys/stat.h>

#include <iterator>

#include "platform/common/IdListRead.h"
#include "platform/common/InputFile.h"
#include "platform/linux/MappedFile.h"
#include "platform/linux/SysfsFiles.h"

namespace {

std::vector<std::string> systemLists(std::begin(systemUsbIdLists), std::end(systemUsbIdLists));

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
    if (!sysfsRoot.prefix.empty())
        for (const char* list : systemUsbIdLists) {
            const std::string path = rootedFileInTree(list);
            if (entryExists(path)) return path;
        }
    for (const std::string& list : systemLists)
        if (entryExists(list)) return list;
    return std::string();
}

void useSystemUsbIdLists(const std::vector<std::string>& paths) { systemLists = paths; }

bool linuxIdFilePresent(const char* fileName) { return !linuxIdFileInUse(fileName).empty(); }

bool linuxReadIdFile(const char* fileName, IdFileBytes* file) {
    *file = IdFileBytes{};
    const std::string path = linuxIdFileInUse(fileName);
    if (path.empty()) return false;
    usbIdListRead = path;
    std::string reason;
    if (mapInputFile(path, file, &reason)) return true;
    showUnreadableIdList(path, reason);
    return false;
}
