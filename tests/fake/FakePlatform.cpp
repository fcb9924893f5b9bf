#include "fake/FakePlatform.h"

#include <cstring>

#include "platform/common/MemoryTree.h"

FakeWorld fakeWorld;

namespace {

std::map<RegistryKey, std::string> openKeys;
RegistryKey nextKey = 0x100;

std::int32_t fakeOpenKey(RegistryKey root, const char* path, RegistryKey* key) {
    fakeWorld.registryCalls.push_back(std::string("open ") + path);
    if (fakeWorld.openStatus != 0) return fakeWorld.openStatus;
    const std::string fullPath = (root == hkeyLocalMachine ? "HKLM\\" : "HKCU\\") + std::string(path);
    if (fakeWorld.registry.count(fullPath) == 0) return 2;
    *key = nextKey++;
    openKeys[*key] = fullPath;
    return 0;
}

std::int32_t fakeQueryValue(RegistryKey key, const char* name, std::uint32_t* type, std::uint8_t* data,
                            std::uint32_t* size) {
    fakeWorld.registryCalls.push_back(std::string(data == nullptr ? "size " : "query ") + name);
    auto& values = fakeWorld.registry[openKeys[key]];
    auto found = values.find(name);
    if (found == values.end()) return 2;
    const FakeRegistryValue& value = found->second;
    if (data == nullptr) {
        if (value.sizeQueryStatus != 0) return value.sizeQueryStatus;
        *size = static_cast<std::uint32_t>(value.data.size());
        return 0;
    }
    if (type != nullptr) *type = value.type;
    if (value.dataQueryStatus != 0) return value.dataQueryStatus;
    if (*size < value.data.size()) return 234;
    std::memcpy(data, value.data.data(), value.data.size());
    *size = static_cast<std::uint32_t>(value.data.size());
    return 0;
}

void fakeCloseKey(RegistryKey key) {
    fakeWorld.registryCalls.push_back("close");
    openKeys.erase(key);
}

void fakeFormatMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    auto found = fakeWorld.messages.find(code);
    if (found == fakeWorld.messages.end() || found->second.size() >= size) return;
    std::memcpy(buffer, found->second.c_str(), found->second.size() + 1);
}

void fakeMessageBox(const char* text, const char* caption) {
    fakeWorld.messageBoxes.push_back(std::string(caption) + "|" + text);
}

bool fakeIdFilePresent(const char*) { return fakeWorld.idFilePresent; }

bool fakeReadIdFile(const char*, IdFileBytes* bytes) {
    ++fakeWorld.idFileReads;
    if (!fakeWorld.idFileReadable) return false;
    *bytes = idFileBytesOf(fakeWorld.idFileBytes);
    return true;
}

}  // namespace

const PlatformOps fakePlatform = {
    .name = "fake",
    .openDevice = [](const char*, std::uint32_t* lastError) { *lastError = 2; return invalidHandleValue; },
    .ioControl = [](DeviceHandle, std::uint32_t, void*, std::uint32_t, std::uint32_t* lastError) {
        *lastError = 6;
        return false;
    },
    .closeDevice = [](DeviceHandle) {},
    .registryOpenKey = fakeOpenKey,
    .registryQueryValue = fakeQueryValue,
    .registryCloseKey = fakeCloseKey,
    .formatSystemMessage = fakeFormatMessage,
    .localeInfo = [](std::uint16_t, std::uint32_t, char*, std::uint32_t) {},
    .wideToAnsi = [](const unsigned char*, std::size_t) { return std::string(); },
    .messageBox = fakeMessageBox,
    .idFilePresent = fakeIdFilePresent,
    .readIdFile = fakeReadIdFile,
    .treeSetChildren = memoryTreeSetChildren,
    .treeInsert = memoryTreeInsert,
    .treeSetText = memoryTreeSetText,
    .treeExpand = memoryTreeExpand,
    .treeDeleteAll = memoryTreeDeleteAll,
    .treeSelect = memoryTreeSelect,
};

void useFreshFakePlatform() {
    fakeWorld = FakeWorld();
    openKeys.clear();
    memoryTreeDeleteAll();
    usePlatform(&fakePlatform);
}
