// Message boxes on platforms without a window system: every box is kept,
// in order, and handed to the front end's handler when one is set.
#pragma once

#include <string>
#include <vector>

struct ShownMessage {
    std::string caption;
    std::string text;
};

extern std::vector<ShownMessage> shownMessages;

// Called for each box as it is shown; the scan waits until it returns.
using MessageBoxHandler = void (*)(const ShownMessage& message);
void setMessageBoxHandler(MessageBoxHandler handler);

// The messageBox body of PlatformOps for these platforms.
void recordMessageBox(const char* text, const char* caption);
