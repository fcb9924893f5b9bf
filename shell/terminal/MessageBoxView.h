// The message box of the terminal: centred over the screen, with its
// caption in the frame and one OK button.
#pragma once

#include "platform/common/MessageLog.h"

void drawMessageBox(const ShownMessage& message);
