// HID report descriptors (HID 1.11 chapter 6.2.2): every item, named from
// the ID list's report item and usage sections.
#pragma once

#include <string_view>

#include "descriptors/decoding/FieldTable.h"

// One field per item, its depth the collections it sits in. Bounded for any
// input: one pass, collections counted rather than nested, the global item
// stack and the name look-ups capped.
DecodedDescriptor decodeHidReport(std::string_view bytes);
