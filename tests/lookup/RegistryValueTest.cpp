#include <gtest/gtest.h>

#include "fake/FakePlatform.h"
#include "lookup/RegistryValue.h"

namespace {

const char* const keyPath = "SYSTEM\\CurrentControlSet\\Control\\Class\\{x}\\0000";

class RegistryValueTest : public ::testing::Test {
protected:
    void SetUp() override { useFreshFakePlatform(); }
    void store(const std::string& name, std::uint32_t valueType, const std::string& data) {
        fakeWorld.registry[std::string("HKLM\\") + keyPath][name] = FakeRegistryValue{valueType, data, 0, 0};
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
        {regSz, std::string("abc\0", 4), "abc"},
        {regSz, std::string("\0\0", 2), ""},
        {regSz, "", ""},
        {regExpandSz, std::string("%SystemRoot%\\x\0", 15), "%SystemRoot%\\x"},
        {regMultiSz, std::string("a\0b\0\0", 5), std::string("a\0b", 3)},
        {regDword, std::string("\x01\0\0\0", 4), "1"},
        {regDword, "\xFF\xFF\xFF\xFF", "4294967295"},
        {regDword, "\x01\x01", "257"},                       // short data: high bytes 0
        {regDword, std::string("\x02\0\0\0\xFF", 5), "2"},   // bytes past four ignored
        {regQword, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "-1"},
        {regQword, std::string("\x15\x81\xE9\x7D\xF4\x10\x22\x11", 8), "1.23456789012346E+18"},
        {regBinary, std::string("\0\x01\0", 3), std::string("\0\x01\0", 3)},
        {regNone, std::string("x\0", 2), std::string("x\0", 2)},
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
    store("Other", regSz, std::string("x\0", 2));
    EXPECT_EQ(read("DriverDesc"), 2);
    EXPECT_EQ(text, "");
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(fakeWorld.registryCalls.back(), "close");

    fakeWorld.registry[std::string("HKLM\\") + keyPath]["Big"] = FakeRegistryValue{regSz, "x", 5, 0};
    EXPECT_EQ(read("Big"), 5);
    EXPECT_EQ(fakeWorld.registryCalls.back(), "close");
}

TEST_F(RegistryValueTest, FailedSecondQueryStillConvertsTheZeroFilledBuffer) {
    fakeWorld.registry[std::string("HKLM\\") + keyPath]["Grew"] =
        FakeRegistryValue{regDword, std::string("\x07\0\0\0", 4), 0, 234};
    EXPECT_EQ(read("Grew"), 234);
    EXPECT_EQ(text, "0");
    EXPECT_EQ(type, regDword);
    EXPECT_EQ(fakeWorld.registryCalls,
              (std::vector<std::string>{std::string("open ") + keyPath, "size Grew", "query Grew", "close"}));
}

}  // namespace
