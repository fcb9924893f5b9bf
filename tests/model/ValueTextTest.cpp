#include <gtest/gtest.h>

#include "model/ValueText.h"

namespace {

struct HexCase {
    std::uint32_t value;
    int digits;
    const char* text;
};

TEST(HexText, FixedAndMinimalWidths) {
    const HexCase cases[] = {
        {4, 2, "04"},           {0x409, 4, "0409"},   {0x1FF, 2, "FF"},     {255, 8, "000000FF"},
        {0, 0, "0"},            {0x12AB, 0, "12AB"},  {0, 2, "00"},         {0xAB, 4, "00AB"},
        {0x12345, 4, "2345"},   {0xFFFFFFFF, 0, "FFFFFFFF"}, {0xFFFFFFFF, 8, "FFFFFFFF"},
        {0xdeadbeef, 2, "EF"},
    };
    for (const HexCase& c : cases) EXPECT_EQ(hexText(c.value, c.digits), c.text) << c.value << "/" << c.digits;
}

struct DecimalCase {
    std::int64_t value;
    const char* text;
};

TEST(DecimalText, FullAndScientificForms) {
    const DecimalCase cases[] = {
        {0, "0"},
        {5, "5"},
        {-5, "-5"},
        {4294967295LL, "4294967295"},
        {999999999999999LL, "999999999999999"},
        {-999999999999999LL, "-999999999999999"},
        {1000000000000000LL, "1E+15"},
        {1234567890123456789LL, "1.23456789012346E+18"},
        {9223372036854775807LL, "9.22337203685478E+18"},
        {-9223372036854775807LL - 1, "-9.22337203685478E+18"},
        // Only the 16th digit decides; 5 rounds to even.
        {1000000000000005LL, "1E+15"},        // 15th digit 0 (even): down
        {1000000000000015LL, "1.00000000000002E+15"},  // 15th digit 1 (odd): up
        {1000000000000014LL, "1.00000000000001E+15"},
        {1000000000000016LL, "1.00000000000002E+15"},
        {9999999999999995LL, "1E+16"},        // carry ripples into the exponent
        {-1, "-1"},
    };
    for (const DecimalCase& c : cases) EXPECT_EQ(decimalText(c.value), c.text) << c.value;
}

TEST(SpacedDecimalText, OneLeadingSpaceUnlessNegative) {
    EXPECT_EQ(spacedDecimalText(1), " 1");
    EXPECT_EQ(spacedDecimalText(0), " 0");
    EXPECT_EQ(spacedDecimalText(-3), "-3");
    EXPECT_EQ(spacedDecimalText(4294967295LL), " 4294967295");
}

TEST(TwoDigitText, NeverDropsADigit) {
    EXPECT_EQ(twoDigitText(0), "00");
    EXPECT_EQ(twoDigitText(5), "05");
    EXPECT_EQ(twoDigitText(42), "42");
    EXPECT_EQ(twoDigitText(99), "99");
    EXPECT_EQ(twoDigitText(100), "100");
    EXPECT_EQ(twoDigitText(126), "126");
}

}  // namespace
