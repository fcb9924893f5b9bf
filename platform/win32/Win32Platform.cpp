#include "platform/win32/Win32Platform.h"

#include <algorithm>
#include <string>

#include "platform/win32/Win32Operations.h"

namespace {

HKEY toHkey(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

std::int32_t registryOpenKey(RegistryKey root, const char* subKeyPath, RegistryKey* key) {
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(toHkey(root), subKeyPath, 0, KEY_READ, &opened);
    *key = reinterpret_cast<RegistryKey>(opened);
    return status;
}

std::int32_t registryQueryValue(RegistryKey key, const char* valueName, std::uint32_t* type,
                                std::uint8_t* data, std::uint32_t* size) {
    DWORD valueType = 0;
    DWORD valueSize = *size;
    const LONG status =
        RegQueryValueExA(toHkey(key), valueName, nullptr, type ? &valueType : nullptr, data, &valueSize);
    if (type) *type = valueType;
    *size = valueSize;
    return status;
}

void registryCloseKey(RegistryKey key) { RegCloseKey(toHkey(key)); }

void formatSystemMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                   size, nullptr);
}

void localeInfo(std::uint16_t langId, std::uint32_t lcType, char* buffer, std::uint32_t size) {
    GetLocaleInfoA(MAKELCID(langId, SORT_DEFAULT), lcType, buffer, static_cast<int>(size));
}

std::string wideToAnsi(const unsigned char* utf16le, std::size_t unitCount) {
    if (unitCount == 0) return std::string();
    std::wstring wide(unitCount, L'\0');
    for (std::size_t i = 0; i < unitCount; ++i)
        wide[i] = static_cast<wchar_t>(utf16le[2 * i] | (utf16le[2 * i + 1] << 8));
    const int wideLength = static_cast<int>(unitCount);
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, text.data(), length, nullptr, nullptr);
    return text;
}

void messageBox(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
}

bool idFilePresent(const char* fileName) {
    const DWORD attributes = GetFileAttributesA(fileName);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

bool readWholeFile(HANDLE file, std::string* bytes) {
    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file, &fileSize)) return false;
    bytes->assign(static_cast<std::size_t>(fileSize.QuadPart), '\0');
    std::size_t filled = 0;
    while (filled < bytes->size()) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes->size() - filled, 1u << 30));
        if (!ReadFile(file, bytes->data() + filled, wanted, &got, nullptr)) return false;
        if (got == 0) break;  // the file shrank while being read
        filled += got;
    }
    bytes->resize(filled);
    return true;
}

bool readIdFile(const char* fileName, IdFileBytes* bytes) {
    *bytes = IdFileBytes{};
    const HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string read;
    const bool whole = readWholeFile(file, &read);
    CloseHandle(file);
    if (whole) *bytes = idFileBytesOf(std::move(read));
    return whole;
}

}  // namespace

const PlatformOps win32Platform = {
    .name = "win32",
    .openDevice = win32OpenDevice,
    .ioControl = win32IoControl,
    .closeDevice = win32CloseDevice,
    .registryOpenKey = registryOpenKey,
    .registryQueryValue = registryQueryValue,
    .registryCloseKey = registryCloseKey,
    .formatSystemMessage = formatSystemMessage,
    .localeInfo = localeInfo,
    .wideToAnsi = wideToAnsi,
    .messageBox = messageBox,
    .idFilePresent = idFilePresent,
    .readIdFile = readIdFile,
    .treeSetChildren = win32TreeSetChildren,
    .treeInsert = win32TreeInsert,
    .treeSetText = win32TreeSetText,
    .treeExpand = win32TreeExpand,
    .treeDeleteAll = win32TreeDeleteAll,
    .treeSelect = win32TreeSelect,
};
