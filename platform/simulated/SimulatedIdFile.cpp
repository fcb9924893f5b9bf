// The USB ID list: the machine's own text, a missing file, or the real
// file in the current directory, found and read as the host's own table
// would (on Windows a hidden or system file counts as missing).
#include <filesystem>

#include "platform/common/IdListRead.h"
#include "platform/common/InputFile.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedOperations.h"
#ifdef _WIN32
#include "platform/win32/Win32Platform.h"
#endif

namespace {

bool realIdFilePresent(const char* fileName) {
#ifdef _WIN32
    return win32Platform.idFilePresent(fileName);
#else
    std::error_code error;
    return std::filesystem::is_regular_file(fileName, error);
#endif
}

bool readRealIdFile(const char* fileName, IdFileBytes* bytes) {
#ifdef _WIN32
    return win32Platform.readIdFile(fileName, bytes);
#else
    std::string read, reason;
    if (readInputFile(fileName, &read, &reason)) {
        *bytes = idFileBytesOf(std::move(read));
        return true;
    }
    showUnreadableIdList(fileName, reason);
    return false;
#endif
}

}  // namespace

bool simulatedIdFilePresent(const char* fileName) {
    if (simulatedMachine.usbIdsMissing) return false;
    if (simulatedMachine.usbIdsGiven) return true;
    return realIdFilePresent(fileName);
}

bool simulatedReadIdFile(const char* fileName, IdFileBytes* bytes) {
    *bytes = IdFileBytes{};
    if (simulatedMachine.usbIdsMissing || simulatedMachine.usbIdsUnreadable) return false;
    if (simulatedMachine.usbIdsGiven) {
        *bytes = idFileBytesOf(simulatedMachine.usbIds);
        usbIdListRead = machineFileIdList;
        return true;
    }
    usbIdListRead = fileName;
    return readRealIdFile(fileName, bytes);
}
