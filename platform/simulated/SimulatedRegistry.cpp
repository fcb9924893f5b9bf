// The registry, read only: keys by full path and values by name, both
// compared without regard to case, in Unicode.
#include <cstring>
#include <map>

#include "platform/WindowsCodes.h"
#include "platform/simulated/RegistryNames.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedOperations.h"

namespace {


// Each open key with its folded full path.
std::map<RegistryKey, std::string> openKeys;
RegistryKey lastKey = 0x2000;

bool pathOfRoot(RegistryKey root, std::string* path) {
    if (root == hkeyLocalMachine) {
        *path = "HKEY_LOCAL_MACHINE";
        return true;
    }
    if (root == hkeyCurrentUser) {
        *path = "HKEY_CURRENT_USER";
        return true;
    }
    const auto open = openKeys.find(root);
    if (open == openKeys.end()) return false;
    *path = open->second;
    return true;
}

// A key that is not listed still exists when a listed key lies below it.
bool isParentOfListedKey(const std::string& path) {
    const std::string prefix = path + "\\";
    const auto below = simulatedMachine.registry.lower_bound(prefix);
    return below != simulatedMachine.registry.end() && below->first.compare(0, prefix.size(), prefix) == 0;
}

const RegistryData* findValue(RegistryKey key, const char* valueName, std::int32_t* status) {
    const auto open = openKeys.find(key);
    if (open == openKeys.end()) {
        *status = registryStatus(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    *status = registryStatus(ERROR_FILE_NOT_FOUND);
    const auto listed = simulatedMachine.registry.find(open->second);
    if (listed == simulatedMachine.registry.end()) return nullptr;
    const auto value = listed->second.values.find(foldedRegistryNameOfAnsi(valueName != nullptr ? valueName : ""));
    return value == listed->second.values.end() ? nullptr : &value->second;
}

}  // namespace

std::int32_t simulatedRegistryOpenKey(RegistryKey root, const char* subKeyPath, RegistryKey* key) {
    std::string path;
    if (!pathOfRoot(root, &path)) return registryStatus(ERROR_INVALID_HANDLE);
    // An open key's path is folded already; only the ANSI part is converted.
    if (subKeyPath != nullptr && *subKeyPath != '\0') path += "\\" + foldedRegistryNameOfAnsi(subKeyPath);
    const auto listed = simulatedMachine.registry.find(path);
    if (listed != simulatedMachine.registry.end() && listed->second.fails) return listed->second.status;
    if (listed == simulatedMachine.registry.end() && !isParentOfListedKey(path)) return registryStatus(ERROR_FILE_NOT_FOUND);
    lastKey += 4;
    openKeys[lastKey] = path;
    *key = lastKey;
    return 0;
}

// RegQueryValueExA: a size query when data is null; a buffer too small for
// the data gets nothing but the size the data needs.
std::int32_t simulatedRegistryQueryValue(RegistryKey key, const char* valueName, std::uint32_t* type,
                                         std::uint8_t* data, std::uint32_t* size) {
    std::int32_t status = 0;
    const RegistryData* value = findValue(key, valueName, &status);
    if (value == nullptr) return status;
    if (value->fails) return value->status;
    if (data != nullptr && size == nullptr) return registryStatus(ERROR_INVALID_PARAMETER);
    if (type != nullptr) *type = value->type;
    if (size == nullptr) return 0;
    const auto needed = static_cast<std::uint32_t>(value->data.size());
    const bool fits = *size >= needed;
    *size = needed;
    if (data == nullptr) return 0;
    if (!fits) return registryStatus(ERROR_MORE_DATA);
    std::memcpy(data, value->data.data(), needed);
    return 0;
}

void simulatedRegistryCloseKey(RegistryKey key) { openKeys.erase(key); }
