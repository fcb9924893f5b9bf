#include "shell/terminal/HelpView.h"

#include "platform/common/MessageLog.h"
#include "shell/terminal/MessageBoxView.h"

namespace {

// Report lines (label, TAB, what it does, CR LF), so that the box lines the
// keys and their meanings up as a report pane does.
const char* const keyLines =
    "Up Down PgUp PgDn\tmove the selection (scroll the report when it has the focus)\r\n"
    "Home End\tthe first or last node (the report's top or end)\r\n"
    "Left Right\tclose or open a node, else go to its parent or first child\r\n"
    "Tab\tthe tree or the report gets the focus\r\n"
    "ENTER\tscan again\r\n"
    "/  n  N\tsearch names, reports and the kernel's facts (IDs such as 0627:0001, drivers, /dev nodes, port paths "
    "such as 1-2); next, previous\r\n"
    "p  P\tthe next or previous node with a finding (marked !, also on a closed node that hides one): its findings and "
    "hints head its details\r\n"
    "d\tthe kernel's details of the node and its device's decoded descriptors, or its report again\r\n"
    "e\thide or show the ports with no device\r\n"
    "<  >\ta narrower or wider tree pane\r\n"
    "s\tsave what the right pane shows (report or details) as text\r\n"
    "S\tsave a capture of the scan shown (a machine file, with the serial numbers)\r\n"
    "?  F1\tthis help\r\n"
    "q  ESC  Ctrl-C\tend\r\n"
    "Mouse\ta click selects a node or opens and closes it; the wheel scrolls\r\n"
    "\t\r\n"
    "Any key closes this help.\t\r\n";

}  // namespace

void drawHelp() { drawMessageBox(ShownMessage{"Vorlank keys", keyLines}); }
