#include "scan/ScanState.h"

TreeItem portParentItem = 0;
TreeItem portItem = 0;
