#include "platform/common/MessageLog.h"

std::vector<ShownMessage> shownMessages;

namespace {
MessageBoxHandler messageBoxHandler = nullptr;
}

void setMessageBoxHandler(MessageBoxHandler handler) { messageBoxHandler = handler; }

void recordMessageBox(const char* text, const char* caption) {
    shownMessages.push_back(ShownMessage{caption != nullptr ? caption : "", text != nullptr ? text : ""});
    if (messageBoxHandler != nullptr) messageBoxHandler(shownMessages.back());
}
