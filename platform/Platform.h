// The one boundary between Vorlank's logic and the system it runs on.
//
// Every operation the scan, the lookups and the node table need from the
// system is a field of PlatformOps. Exactly one table is chosen at start-up
// (usePlatform); nothing outside the platform folders includes a system
// header or calls the system directly. Each field mirrors one Windows call,
// with the Windows meaning of its arguments and results, so that the Win32
// table is a thin pass-through and the other tables answer as Windows would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// HANDLE of an opened host controller or hub.
using DeviceHandle = std::uintptr_t;
inline constexpr DeviceHandle invalidHandleValue = ~DeviceHandle{0};

// HTREEITEM; 0 is "no item" (and, as a parent, the top level).
using TreeItem = std::uintptr_t;

// HKEY. The predefined roots carry their Windows values, sign-extended as
// Windows does on 64-bit builds.
using RegistryKey = std::uintptr_t;
inline constexpr RegistryKey hkeyCurrentUser =
    static_cast<RegistryKey>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000001u)));
inline constexpr RegistryKey hkeyLocalMachine =
    static_cast<RegistryKey>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000002u)));

// Locale information types of GetLocaleInfoA.
inline constexpr std::uint32_t localeEnglishLanguage = 0x1001;  // LOCALE_SENGLANGUAGE
inline constexpr std::uint32_t localeEnglishCountry = 0x1002;   // LOCALE_SENGCOUNTRY
inline constexpr std::uint32_t localeLanguage = 0x0002;         // LOCALE_SLANGUAGE

// What TVM_INSERTITEMA receives: the node table decides every field, the
// platform only delivers it. The item is always inserted as the last child
// (TVI_LAST) with cChildren 0.
struct TreeInsertRequest {
    TreeItem parent;        // hParent; 0 for the top level
    const char* text;       // pszText
    int textLength;         // cchTextMax, the text's length in bytes
    bool withImages;        // TVIF_IMAGE | TVIF_SELECTEDIMAGE in the mask
    int image;              // iImage
    int selectedImage;      // iSelectedImage
    std::intptr_t param;    // lParam: the node number
};

// An ID list's bytes as a table hands them over: a view of the file mapped
// into memory, or of a copy of it, which keeper holds for as long as the
// caller keeps it.
struct IdFileBytes {
    std::string_view bytes;
    std::shared_ptr<const void> keeper;
};

// The bytes as a copy that the result keeps.
inline IdFileBytes idFileBytesOf(std::string bytes) {
    const auto kept = std::make_shared<const std::string>(std::move(bytes));
    return {*kept, kept};
}

struct PlatformOps {
    const char* name;

    /* --- Host controller and hub access --- */

    // CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, a zero-filled
    // SECURITY_ATTRIBUTES, OPEN_EXISTING, flags, NULL); flags are 0 or, where
    // the table time-limits its requests, FILE_FLAG_OVERLAPPED. *lastError
    // receives GetLastError() read straight after the call, on success too
    // (a controller counts as present only when it is 0).
    DeviceHandle (*openDevice)(const char* path, std::uint32_t* lastError);

    // DeviceIoControl(device, code, record, size, record, size, ...): one
    // buffer is both request and answer. Returns false on failure, with the
    // system error in *lastError (121 for a request that found no answer in
    // the table's time limit); 0 there on success. A request on
    // invalidHandleValue fails with 6.
    bool (*ioControl)(DeviceHandle device, std::uint32_t code, void* record, std::uint32_t size,
                      std::uint32_t* lastError);

    // CloseHandle(device); must do nothing harmful with invalidHandleValue.
    void (*closeDevice)(DeviceHandle device);

    /* --- Registry, read only --- */

    // RegOpenKeyExA(root, subKeyPath, 0, KEY_READ, key). Returns the status.
    std::int32_t (*registryOpenKey)(RegistryKey root, const char* subKeyPath, RegistryKey* key);

    // RegQueryValueExA(key, valueName, NULL, type, data, size). type and data
    // may be null (size query). Returns the status.
    std::int32_t (*registryQueryValue)(RegistryKey key, const char* valueName, std::uint32_t* type,
                                       std::uint8_t* data, std::uint32_t* size);

    // RegCloseKey(key).
    void (*registryCloseKey)(RegistryKey key);

    /* --- System message table --- */

    // FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
    // NULL, code, 0, buffer, size, NULL). The buffer is left as it was (the
    // caller zero-fills it) when the system has no message that fits.
    void (*formatSystemMessage)(std::uint32_t code, char* buffer, std::uint32_t size);

    /* --- Locale names --- */

    // GetLocaleInfoA(MAKELCID(langId, SORT_DEFAULT), lcType, buffer, size).
    // Writes a NUL-terminated text, or leaves the buffer untouched when the
    // system cannot name the ID. The result is not used by the callers.
    void (*localeInfo)(std::uint16_t langId, std::uint32_t lcType, char* buffer, std::uint32_t size);

    /* --- Text --- */

    // WideCharToMultiByte(CP_ACP, 0, ...) of unitCount UTF-16LE code units
    // stored little-endian at utf16le (no alignment assumed). NULs inside
    // are converted like any other character.
    std::string (*wideToAnsi)(const unsigned char* utf16le, std::size_t unitCount);

    /* --- Message box --- */

    // MessageBoxA(NULL, text, caption, MB_OK | MB_ICONINFORMATION); returns
    // when the user has closed it. Result ignored.
    void (*messageBox)(const char* text, const char* caption);

    /* --- The USB ID list file --- */

    // True when an entry of that name exists in the current directory that
    // is not a directory and has neither the hidden nor the system attribute.
    bool (*idFilePresent)(const char* fileName);

    // The whole file, read or mapped into memory. False when it cannot be
    // opened or read.
    bool (*readIdFile)(const char* fileName, IdFileBytes* file);

    /* --- The tree view (treeWindow) --- */

    // TVM_SETITEMA, mask TVIF_CHILDREN, cChildren 1.
    void (*treeSetChildren)(TreeItem item);

    // TVM_INSERTITEMA with hInsertAfter TVI_LAST. Returns the new item, or 0
    // when the tree view refuses.
    TreeItem (*treeInsert)(const TreeInsertRequest& request);

    // TVM_SETITEMA, mask TVIF_TEXT. The tree keeps the text up to its first NUL.
    void (*treeSetText)(TreeItem item, const char* text, int textLength);

    // TVM_EXPAND with TVE_EXPAND.
    void (*treeExpand)(TreeItem item);

    // TVM_DELETEITEM on TVI_ROOT: every item goes.
    void (*treeDeleteAll)();

    // TVM_SELECTITEM with TVGN_CARET.
    void (*treeSelect)(TreeItem item);
};

// The table in use. Set once at start-up, before the first scan.
extern const PlatformOps* platform;
void usePlatform(const PlatformOps* ops);
