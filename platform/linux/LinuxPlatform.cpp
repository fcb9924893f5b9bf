#include "platform/linux/LinuxPlatform.h"

#include <clocale>
#include <filesystem>

#include "platform/common/MemoryTree.h"
#include "platform/common/MessageLog.h"
#include "platform/linux/AnsiText.h"
#include "platform/linux/DeviceHandles.h"
#include "platform/linux/ErrorTexts.h"
#include "platform/linux/LocaleNames.h"
#include "platform/linux/RegistryStandIn.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/UsbIdFile.h"

const PlatformOps linuxPlatform{
    .name = "linux",
    .openDevice = linuxOpenDevice,
    .ioControl = linuxIoControl,
    .closeDevice = linuxCloseDevice,
    .registryOpenKey = linuxRegistryOpenKey,
    .registryQueryValue = linuxRegistryQueryValue,
    .registryCloseKey = linuxRegistryCloseKey,
    .formatSystemMessage = formatLinuxSystemMessage,
    .localeInfo = linuxLocaleInfo,
    .wideToAnsi = utf16ToLocaleText,
    .messageBox = recordMessageBox,
    .idFilePresent = linuxIdFilePresent,
    .readIdFile = linuxReadIdFile,
    .treeSetChildren = memoryTreeSetChildren,
    .treeInsert = memoryTreeInsert,
    .treeSetText = memoryTreeSetText,
    .treeExpand = memoryTreeExpand,
    .treeDeleteAll = memoryTreeDeleteAll,
    .treeSelect = memoryTreeSelect,
};

bool prepareLinuxPlatform(const std::string& rootDir, std::string* message) {
    closeAllDevices();
    closeAllRegistryKeys();
    std::setlocale(LC_CTYPE, "");
    if (rootDir.empty()) {
        // A machine without USB has no /sys/bus/usb: it shows "Computer" alone.
        sysfsRoot = SysfsRoot{};
        return true;
    }
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(rootDir, error);
    if (error) {
        *message = "cannot open the copied tree " + rootDir + ": " + error.message();
        return false;
    }
    if (!std::filesystem::is_directory(root / "sys", error)) {
        *message = rootDir + " is not a copied tree: it has no sys folder";
        return false;
    }
    sysfsRoot = SysfsRoot{root.string(), true};
    return true;
}
