// A platform table for unit tests of the lookups and the node table: every
// answer comes from globals the test sets, and every registry call is logged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Platform.h"

struct FakeRegistryValue {
    std::uint32_t type = 0;
    std::string data;
    std::int32_t sizeQueryStatus = 0;  // non-zero: the size query fails with it
    std::int32_t dataQueryStatus = 0;  // non-zero: the second query fails with it, writing nothing
};

struct FakeWorld {
    std::int32_t openStatus = 0;  // non-zero: every open fails with it
    std::map<std::string, std::map<std::string, FakeRegistryValue>> registry;  // key path -> values
    std::vector<std::string> registryCalls;
    std::map<std::uint32_t, std::string> messages;
    bool idFilePresent = true;
    bool idFileReadable = true;
    std::string idFileBytes;
    int idFileReads = 0;
    std::vector<std::string> messageBoxes;  // caption + "|" + text
};

extern FakeWorld fakeWorld;
extern const PlatformOps fakePlatform;

// A fresh world, the fake table in use, a fresh tree.
void useFreshFakePlatform();
