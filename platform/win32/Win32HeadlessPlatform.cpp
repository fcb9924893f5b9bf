// The Win32 calls without a window: the live machine for vorlank-dump.exe,
// with the in-memory tree and the message log in place of the dialog's.
#include "platform/common/MemoryTree.h"
#include "platform/common/MessageLog.h"
#include "platform/win32/Win32Platform.h"

namespace {

PlatformOps headlessTable() {
    PlatformOps ops = win32Platform;
    ops.name = "win32-headless";
    ops.messageBox = recordMessageBox;
    ops.treeSetChildren = memoryTreeSetChildren;
    ops.treeInsert = memoryTreeInsert;
    ops.treeSetText = memoryTreeSetText;
    ops.treeExpand = memoryTreeExpand;
    ops.treeDeleteAll = memoryTreeDeleteAll;
    ops.treeSelect = memoryTreeSelect;
    return ops;
}

}  // namespace

const PlatformOps win32HeadlessPlatform = headlessTable();
