// The Binary device Object Store (USB 3.2 9.6.2) and the device capabilities in it.
#pragma once

#include <string_view>

#include "descriptors/decoding/FieldTable.h"

// The BOS descriptor with each capability below it.
DecodedDescriptor decodeBos(std::string_view bytes, const DecodeState& state);
