#include <gtest/gtest.h>

#include "fake/FakePlatform.h"
#include "lookup/RegistryValue.h"

namespace {

const char* const keyPath = "SYSTEM\\CurrentControlSet\\Control\\Class\\{x}\\0000";

class RegistryValueTest : public ::testing::Test {
protected:
    void SetUp() override { useFreshFakePlatform(); }
    void store(const std::string& name, std::uint32_t type, const std::string& data) {
        fakeWorld.registry[std::string("HKLM\\") + keyPath][name] = FakeRegistryValue{type, data, 0, 0};
    }
    std::int32_t read(const std::string& name) {
        return readRegistryValue(hkeyLocalMachine, keyPath, name, text, type);
    }
    std::string text = "stale";
    std::uint32_t type = 99;
};

TEST_F(RegistryValueTest, ConvertsEachTypeAsItsRowSays) {
    struct Case {
        std::uint32_t type;
        std::string data;
        std::string text;
    };
    const Case cases[] = {
        {REG_SZ, std::string("abc\0", 4), "abc"},
        {REG_SZ, std::string("\0\0", 2), ""},
        {REG_SZ, "", ""},
        {REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15), "%SystemRoot%\\x"},
        {REG_MULTI_SZ, std::string("a\0b\0\0", 5), std::string("a\0b", 3)},
        {REG_DWORD, std::string("\x01\0\0\0", 4), "1"},
        {REG_DWORD, "\xFF\xFF\xFF\xFF", "4294967295"},
        {REG_DWORD, "\x01\x01", "257"},                       // short data: high bytes 0
        {REG_DWORD, std::string("\x02\0\0\0\xFF", 5), "2"},   // bytes past four ignored
        {REG_QWORD, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "-1"},
        {REG_QWORD, std::string("\x15\x81\xE9\x7D\xF4\x10\x22\x11", 8), "1.23456789012346E+18"},
        {REG_BINARY, std::string("\0\x01\0", 3), std::string("\0\x01\0", 3)},
        {REG_NONE, std::string("x\0", 2), std::string("x\0", 2)},
        {5, std::string("\0\0\0\x01", 4), std::string("\0\0\0\x01", 4)},  // big-endian DWORD: raw
    };
    for (const Case& c : cases) {
        store("Value", c.type, c.data);
        EXPECT_EQ(read("Value"), 0);
        EXPECT_EQ(text, c.text) << "type " << c.type;
        EXPECT_EQ(type, c.type);
    }
}

TEST_F(RegistryValueTest, MissingKeyReturnsTheOpenStatusAndMakesNoOtherCall) {
    EXPECT_EQ(readRegistryValue(hkeyLocalMachine, "SYSTEM\\nothing", "DriverDesc", text, type), 2);
    EXPECT_EQ(text, "");
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(fakeWorld.registryCalls, (std::vector<std::string>{"open SYSTEM\\nothing"}));
}

TEST_F(RegistryValueTest, MissingValueOrFailedSizeQueryClosesTheKey) {
    store("Other", REG_SZ, std::string("x\0", 2));
    EXPECT_EQ(read("DriverDesc"), 2);
    EXPECT_EQ(text, "");
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(fakeWorld.registryCalls.back(), "close");

    fakeWorld.registry[std::string("HKLM\\") + keyPath]["Big"] = FakeRegistryValue{REG_SZ, "x", 5, 0};
    EXPECT_EQ(read("Big"), 5);
    EXPECT_EQ(fakeWorld.registryCalls.back(), "close");
}

TEST_F(RegistryValueTest, FailedSecondQueryStillConvertsTheZeroFilledBuffer) {
    fakeWorld.registry[std::string("HKLM\\") + keyPath]["Grew"] =
        FakeRegistryValue{REG_DWORD, std::string("\x07\0\0\0", 4), 0, 234};
    EXPECT_EQ(read("Grew"), 234);
    EXPECT_EQ(text, "0");
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(fakeWorld.registryCalls,
              (std::vector<std::string>{std::string("open ") + keyPath, "size Grew", "query Grew", "close"}));
}

}  // namespace
