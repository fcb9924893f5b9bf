#include "shell/terminal/PrivilegeNotice.h"

#include <cerrno>

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/UsbfsControl.h"
#include "platform/recording/RecordingPlatform.h"

void startPrivilegeWatch() { usbfsRefusals = UsbfsRefusals{}; }

std::wstring privilegeNotice() {
    if (tableBeneathRecording(platform) != &linuxPlatform) return std::wstring();
    // The README section explains what root or a udev rule adds.
    if (sysfsRoot.copiedTree) return L"Copied tree: only read, no control requests (README: The Linux port)";
    if (usbfsRefusals.count == 0) return std::wstring();
    if (usbfsRefusals.lastErrno == ENOENT)
        return L"No device nodes in /dev/bus/usb: no control requests (README: The Linux port)";
    return L"No write access to /dev/bus/usb: no control requests (README: The Linux port)";
}
