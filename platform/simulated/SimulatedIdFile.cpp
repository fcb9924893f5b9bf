// The USB ID list: the machine's own text, a missing file, or the real
// file in the current directory.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedOperations.h"

bool simulatedIdFilePresent(const char* fileName) {
    if (simulatedMachine.usbIdsMissing) return false;
    if (simulatedMachine.usbIdsGiven) return true;
    std::error_code error;
    return std::filesystem::is_regular_file(fileName, error);
}

bool simulatedReadIdFile(const char* fileName, std::string* bytes) {
    if (simulatedMachine.usbIdsMissing || simulatedMachine.usbIdsUnreadable) return false;
    if (simulatedMachine.usbIdsGiven) {
        *bytes = simulatedMachine.usbIds;
        return true;
    }
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return false;
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}
