// Checked reading of the machine file's JSON values. Every reader names the
// value's place as a JSON pointer, and the first fault found is the one the
// user is told about; a reader that finds a fault returns false and every
// caller returns false at once.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

struct MachineReading {
    std::string fault;  // "<JSON pointer>: <what>" of the first fault
};

// Records the fault (the first one only) and returns false.
bool machineFault(MachineReading& reading, const std::string& at, const std::string& what);

// The pointer of a member or element below at.
std::string memberPlace(const std::string& at, const std::string& key);
std::string elementPlace(const std::string& at, std::size_t index);

bool expectObject(MachineReading& reading, const Json& value, const std::string& at);

// An integer of any sign; the caller cuts it to its field's width.
bool readInteger(MachineReading& reading, const Json& value, const std::string& at, std::uint64_t* number);
bool readText(MachineReading& reading, const Json& value, const std::string& at, std::string* utf8);
bool readFlag(MachineReading& reading, const Json& value, const std::string& at, bool* flag);
// Hexadecimal bytes: two digits a byte, case free, spaces anywhere.
bool readHexBytes(MachineReading& reading, const Json& value, const std::string& at, std::string* bytes);
// The same of a text already taken from its value.
bool readHexText(MachineReading& reading, const std::string& text, const std::string& at, std::string* bytes);

// 0 to 15 for a hexadecimal digit of either case, else -1.
int hexDigitValue(char c);

// A member key of digits only that fits 32 bits (ports, error numbers).
bool readDecimalKey(MachineReading& reading, const std::string& key, const std::string& at, std::uint32_t* number);
// A member key of exactly four hexadecimal digits (language IDs, descriptor keys).
bool readHexKey(MachineReading& reading, const std::string& key, const std::string& at, std::uint16_t* number);

// {"error": N} in place of an answer.
bool isErrorAnswer(const Json& value);
// N of {"error": N}, cut to 32 bits.
bool readErrorNumber(MachineReading& reading, const Json& errorAnswer, const std::string& at, std::uint32_t* error);
// {"hex": "..."} in place of an answer.
bool isHexAnswer(const Json& value);

// The Unicode code points of a UTF-8 text (the parser has checked it).
std::u32string codePointsOf(const std::string& utf8);
