// The save keys: s writes the selected node's report as text, S a capture
// of the scan shown, each under a name asked for on the status row.
#pragma once

void saveSelectedReport();
void saveCapture();
