#include "platform/simulated/SimulatedPlatform.h"

#include "platform/common/MemoryTree.h"
#include "platform/common/MessageLog.h"
#include "platform/simulated/SimulatedOperations.h"

const PlatformOps simulatedPlatform = {
    .name = "simulated",

    .openDevice = simulatedOpenDevice,
    .ioControl = simulatedIoControl,
    .closeDevice = simulatedCloseDevice,

    .registryOpenKey = simulatedRegistryOpenKey,
    .registryQueryValue = simulatedRegistryQueryValue,
    .registryCloseKey = simulatedRegistryCloseKey,

    .formatSystemMessage = simulatedFormatSystemMessage,
    .localeInfo = simulatedLocaleInfo,

    .wideToAnsi = simulatedWideToAnsi,

    .messageBox = recordMessageBox,

    .idFilePresent = simulatedIdFilePresent,
    .readIdFile = simulatedReadIdFile,

    .treeSetChildren = memoryTreeSetChildren,
    .treeInsert = memoryTreeInsert,
    .treeSetText = memoryTreeSetText,
    .treeExpand = memoryTreeExpand,
    .treeDeleteAll = memoryTreeDeleteAll,
    .treeSelect = memoryTreeSelect,
};
