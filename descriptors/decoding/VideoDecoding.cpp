#include "descriptors/decoding/ClassDescriptors.h"
std::span<const ClassDescriptorKind> videoKinds(const DecodeState&) { return {}; }
