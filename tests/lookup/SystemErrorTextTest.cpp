#include <gtest/gtest.h>

#include "fake/FakePlatform.h"
#include "lookup/SystemErrorText.h"

namespace {

TEST(SystemErrorText, MessageFormAndUnknownForm) {
    useFreshFakePlatform();
    fakeWorld.messages[0] = "The operation completed successfully.\r\n";
    fakeWorld.messages[31] = "A device attached to the system is not functioning.\r\n";
    fakeWorld.messages[4294967295u] = "Highest.\r\n";
    fakeWorld.messages[7] = "Insert %1 stays.\r\n";
    fakeWorld.messages[8] = "\r\n";
    fakeWorld.messages[9] = std::string(1024, 'x');  // does not fit the buffer

    struct Case {
        std::uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {0, "Error 0 : The operation completed successfully."},
        {31, "Error 31 : A device attached to the system is not functioning."},
        {4294967295u, "Error 4294967295 : Highest."},
        {2147483648u, "Error 2147483648 : Unknown"},
        {7, "Error 7 : Insert %1 stays."},
        {8, "Error 8 : "},
        {9, "Error 9 : Unknown"},
        {1234, "Error 1234 : Unknown"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeSystemError(c.code), c.text) << c.code;
}

}  // namespace
