#include "shell/terminal/PrivilegeNotice.h"

#include "platform/HostedPlatform.h"

std::wstring privilegeNotice() {
    if (hostedPlatform == nullptr) return std::wstring();
    const std::string note = hostedPlatform->accessNote();
    return std::wstring(note.begin(), note.end());  // ASCII
}
