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

namespace {

// The scan never follows a link out of a copied tree, so a tree whose sys
// (or whose USB folder) is not there as real folders would show "Computer"
// alone with no word why: it is refused with what was found instead.
bool copiedTreeUsable(const std::string& rootDir, const std::filesystem::path& root, std::string* message) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path sys = root / "sys";
    if (fs::is_symlink(sys, error)) {
        *message = rootDir + "/sys is a symbolic link (to " + fs::read_symlink(sys, error).string() +
                   "), not a copied tree: copy the folders themselves";
        return false;
    }
    if (!fs::is_directory(sys, error)) {
        *message = rootDir + " is not a copied tree: it has no sys folder";
        return false;
    }
    // A link anywhere on the way (sys/bus, sys/bus/usb) would lead out of the tree too.
    const fs::path devices = sys / "bus" / "usb" / "devices";
    if (!fs::is_directory(devices, error) || fs::canonical(devices, error) != devices) {
        *message = rootDir + " holds no USB tree: " + rootDir + "/sys/bus/usb/devices is not a folder";
        return false;
    }
    fs::directory_iterator entries(devices, error);
    if (error) {
        *message = "cannot read " + rootDir + "/sys/bus/usb/devices: " + error.message();
        return false;
    }
    return true;
}

}  // namespace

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
    // "/" is the live tree itself, only read: its paths need no prefix (a
    // prefix "/" would put every link target outside the tree).
    if (root == root.root_path()) {
        sysfsRoot = SysfsRoot{"", true};
        return true;
    }
    if (!copiedTreeUsable(rootDir, root, message)) return false;
    sysfsRoot = SysfsRoot{root.string(), true};
    return true;
}
