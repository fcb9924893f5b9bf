// The message box of the terminal: centred over the screen, with its
// caption in the frame and one OK button.
#pragma once

#include "platform/common/MessageLog.h"

// Where the OK button was drawn; width 0 when the screen had no room for it.
struct BoxButton {
    int row = -1, column = 0, width = 0;
};

BoxButton drawMessageBox(const ShownMessage& message);

bool isOnButton(const BoxButton& button, int row, int column);
