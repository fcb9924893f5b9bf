// The save keys: s writes what the right pane shows of the selected node
// (its report, or its details) as text, S a capture of the scan shown, each
// under a name asked for on the status row.
#pragma once

void saveShownText();
void saveCapture();
