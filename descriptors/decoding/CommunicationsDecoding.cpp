#include "descriptors/decoding/ClassDescriptors.h"
std::span<const ClassDescriptorKind> communicationsKinds(const DecodeState&) { return {}; }
