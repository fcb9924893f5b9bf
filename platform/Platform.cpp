#include "platform/Platform.h"

#include "platform/HostedPlatform.h"

const PlatformOps* platform = nullptr;

void usePlatform(const PlatformOps* ops) { platform = ops; }

const HostedPlatformOps* hostedPlatform = nullptr;

void useHostedPlatform(const HostedPlatformOps* ops) { hostedPlatform = ops; }
