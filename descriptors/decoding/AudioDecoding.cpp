#include "descriptors/decoding/ClassDescriptors.h"
std::span<const ClassDescriptorKind> audioKinds(const DecodeState&) { return {}; }
