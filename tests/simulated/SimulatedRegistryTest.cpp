// The registry answers as RegOpenKeyExA and RegQueryValueExA do: the
// controller and hub names of the tree come from here.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/simulated/SimulatedPlatform.h"

namespace {

const char* const machine = R"({
  "registry": {
    "HKEY_LOCAL_MACHINE\\SYSTEM\\Class\\{36fc}\\0000": {
      "DriverDesc": "Caf\u00e9 \u20ac \u4e00",
      "Number": {"type": 4, "hex": "01 00 00 00"},
      "Empty": {"type": 3, "hex": ""},
      "Broken": {"error": 1018},
      "\u0160x": "a letter of the code page",
      "\u03c3": "a letter beyond it"
    },
    "HKEY_CURRENT_USER\\Software\\X": {"V": "user"},
    "HKEY_LOCAL_MACHINE\\SYSTEM\\Locked": {"error": 5},
    "HKEY_LOCAL_MACHINE\\SYSTEM\\\u00c9t\u00e9": {"N": "accented"},
    "HKEY_LOCAL_MACHINE\\SYSTEM\\\u0416\u0438\u0432": {"N": "beyond the code page"}
  }
})";

class SimulatedRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(loadSimulatedMachineText(machine, "registry.json", &message)) << message;
    }
    std::int32_t openKey(RegistryKey root, const char* path) {
        key = 0;
        return simulatedPlatform.registryOpenKey(root, path, &key);
    }
    // The size query, as the registry reader makes it first.
    std::int32_t querySize(const char* name, std::uint32_t* size) {
        *size = 0;
        return simulatedPlatform.registryQueryValue(key, name, nullptr, nullptr, size);
    }
    RegistryKey key = 0;
};

TEST_F(SimulatedRegistryTest, KeysAndValueNamesMatchWithoutRegardToCase) {
    struct Case {
        RegistryKey root;
        const char* path;
        const char* value;
        std::int32_t openStatus;
        std::int32_t queryStatus;
    };
    const Case cases[] = {
        {hkeyLocalMachine, "SYSTEM\\Class\\{36fc}\\0000", "DriverDesc", 0, 0},
        {hkeyLocalMachine, "system\\CLASS\\{36FC}\\0000", "driverdesc", 0, 0},
        {hkeyLocalMachine, "SYSTEM\\\xC9T\xC9", "n", 0, 0},        // é and É fold together
        {hkeyLocalMachine, "SYSTEM\\\xE9t\xE9", "N", 0, 0},
        {hkeyCurrentUser, "software\\x", "v", 0, 0},
        {hkeyLocalMachine, "Software\\X", "V", 2, 0},              // another root
        {hkeyLocalMachine, "SYSTEM\\Class", "DriverDesc", 0, 2},   // a key on the way exists
        {hkeyLocalMachine, "SYSTEM\\Cla", "DriverDesc", 2, 0},
        {hkeyLocalMachine, "SYSTEM\\Class\\{36fc}\\0000", "Missing", 0, 2},
        {hkeyLocalMachine, "SYSTEM\\Class\\{36fc}\\0000", "Broken", 0, 1018},  // {"error"} as value
        {hkeyLocalMachine, "SYSTEM\\Locked", "X", 5, 0},                       // {"error"} as key
        // Names are Unicode: a character that became "?" in ANSI is not that character.
        {hkeyLocalMachine, "SYSTEM\\???", "X", 2, 0},
        {hkeyLocalMachine, "SYSTEM\\Class\\{36fc}\\0000", "\x9AX", 0, 0},  // š and Š fold together
        {hkeyLocalMachine, "SYSTEM\\Class\\{36fc}\\0000", "?", 0, 2},
        {0x1234, "SYSTEM\\Class\\{36fc}\\0000", "DriverDesc", 6, 0},           // no such root
    };
    for (const Case& c : cases) {
        ASSERT_EQ(openKey(c.root, c.path), c.openStatus) << c.path;
        if (c.openStatus != 0) continue;
        std::uint32_t size = 0;
        EXPECT_EQ(querySize(c.value, &size), c.queryStatus) << c.path << " " << c.value;
        simulatedPlatform.registryCloseKey(key);
    }
}

TEST_F(SimulatedRegistryTest, DataTypeAndSizeAsRegQueryValueExA) {
    ASSERT_EQ(openKey(hkeyLocalMachine, "SYSTEM\\Class\\{36fc}\\0000"), 0);
    std::uint32_t size = 0;
    ASSERT_EQ(querySize("DriverDesc", &size), 0);
    EXPECT_EQ(size, 9u);  // Windows-1252 bytes and one NUL

    char data[16];
    std::memset(data, '#', sizeof data);
    std::uint32_t type = 0;
    std::uint32_t small = 8;
    EXPECT_EQ(simulatedPlatform.registryQueryValue(key, "DriverDesc", &type, reinterpret_cast<std::uint8_t*>(data), &small),
              234);  // ERROR_MORE_DATA
    EXPECT_EQ(small, 9u);
    EXPECT_EQ(data[0], '#');

    EXPECT_EQ(simulatedPlatform.registryQueryValue(key, "DriverDesc", &type, reinterpret_cast<std::uint8_t*>(data), &size),
              0);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(std::string(data, 10), std::string("Caf\xE9 \x80 ?\0#", 10));

    std::uint32_t number = 0;
    size = 4;
    EXPECT_EQ(simulatedPlatform.registryQueryValue(key, "Number", &type, reinterpret_cast<std::uint8_t*>(&number), &size), 0);
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(querySize("Empty", &size), 0);
    EXPECT_EQ(size, 0u);

    simulatedPlatform.registryCloseKey(key);
    EXPECT_EQ(querySize("DriverDesc", &size), 6);  // a closed key
}

}  // namespace
