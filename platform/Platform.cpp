#include "platform/Platform.h"

const PlatformOps* platform = nullptr;

void usePlatform(const PlatformOps* ops) { platform = ops; }
