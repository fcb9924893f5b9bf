#include <gtest/gtest.h>

#include "descriptors/decoding/DecodedDescriptors.h"

TEST(Decoding, Placeholder) { EXPECT_TRUE(decodeDeviceDescriptors({}).empty()); }
