#include "lookup/SystemErrorText.h"

#include <cstring>

#include "model/ValueText.h"
#include "platform/Platform.h"

std::string describeSystemError(std::uint32_t errorCode) {
    constexpr std::uint32_t bufferSize = 1024;
    char buffer[bufferSize + 1] = {};  // one spare NUL: the system may fill all 1024
    platform->formatSystemMessage(errorCode, buffer, bufferSize);
    const std::string message(buffer, strnlen(buffer, bufferSize));
    const std::string head = "Error " + decimalText(errorCode) + " : ";
    if (message.empty()) return head + "Unknown";
    return head + (message.size() > 2 ? message.substr(0, message.size() - 2) : std::string());
}
