#include "descriptors/decoding/ClassDescriptors.h"
std::span<const ClassDescriptorKind> otherClassKinds(const DecodeState&) { return {}; }
