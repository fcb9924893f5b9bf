#include "shell/terminal/PrivilegeNotice.h"

#include "platform/HostedPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/terminal/DisplayText.h"

std::wstring privilegeNotice() {
    if (hostedPlatform == nullptr) return std::wstring();
    const std::string note = hostedPlatform->accessNote();
    return std::wstring(note.begin(), note.end());  // ASCII
}

// Only a hosted system offers lists of its own beside the user's Usb-id.txt,
// so only there is it worth a line which one was read.
std::wstring firstScanNotice(const std::wstring& otherwise) {
    const std::wstring access = privilegeNotice();
    const std::wstring note = access.empty() ? otherwise : access;
    const std::string list = hostedPlatform != nullptr ? usbIdListInUse() : std::string();
    if (list.empty()) return note;
    // A copied tree's folder name may hold any byte: shown as the panes show bytes.
    const std::wstring names = displayText("names from " + list, ByteEncoding::localeCharset);
    if (note.empty()) return L"N" + names.substr(1);
    return note + L"; " + names;
}
