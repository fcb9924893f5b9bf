#include "platform/simulated/MachineJson.h"

#include "platform/common/Utf8.h"

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// JSON pointer escaping (RFC 6901): "~" as "~0", "/" as "~1".
void appendEscapedKey(std::string& place, const std::string& key) {
    if (key.find('~') == std::string::npos && key.find('/') == std::string::npos) {
        place += key;  // the usual key, and a place is made for every value read
        return;
    }
    for (const char c : key) {
        if (c == '~')
            place += "~0";
        else if (c == '/')
            place += "~1";
        else
            place += c;
    }
}

std::string notHexDigit(char c) {
    const bool printable = c > ' ' && c < 0x7F;
    return printable ? "\"" + std::string(1, c) + "\" is not a hexadecimal digit" : "a character is not a hexadecimal digit";
}

}  // namespace

bool machineFault(MachineReading& reading, const std::string& at, const std::string& what) {
    if (reading.fault.empty()) reading.fault = (at.empty() ? std::string("/") : at) + ": " + what;
    return false;
}

std::string memberPlace(const std::string& at, const std::string& key) {
    std::string place;
    place.reserve(at.size() + 1 + key.size());
    place += at;
    place += '/';
    appendEscapedKey(place, key);
    return place;
}

std::string elementPlace(const std::string& at, std::size_t index) { return at + "/" + std::to_string(index); }

bool expectObject(MachineReading& reading, const Json& value, const std::string& at) {
    return value.is_object() || machineFault(reading, at, "expected an object");
}

bool readInteger(MachineReading& reading, const Json& value, const std::string& at, std::uint64_t* number) {
    if (value.is_number_unsigned()) {
        *number = value.get<std::uint64_t>();
        return true;
    }
    if (value.is_number_integer()) {
        *number = static_cast<std::uint64_t>(value.get<std::int64_t>());
        return true;
    }
    return machineFault(reading, at, "expected an integer");
}

bool readText(MachineReading& reading, const Json& value, const std::string& at, std::string* utf8) {
    if (!value.is_string()) return machineFault(reading, at, "expected a text");
    *utf8 = value.get<std::string>();
    return true;
}

bool readFlag(MachineReading& reading, const Json& value, const std::string& at, bool* flag) {
    if (!value.is_boolean()) return machineFault(reading, at, "expected true or false");
    *flag = value.get<bool>();
    return true;
}

bool readHexBytes(MachineReading& reading, const Json& value, const std::string& at, std::string* bytes) {
    if (!value.is_string()) return machineFault(reading, at, "expected hexadecimal bytes in a text");
    return readHexText(reading, value.get_ref<const std::string&>(), at, bytes);
}

bool readHexText(MachineReading& reading, const std::string& text, const std::string& at, std::string* bytes) {
    bytes->clear();
    bytes->reserve(text.size() / 2);
    int high = -1;  // the first digit of a byte, while its second is awaited
    for (const char c : text) {
        if (c == ' ') continue;
        const int digit = hexDigitValue(c);
        if (digit < 0) return machineFault(reading, at, notHexDigit(c));
        if (high < 0) {
            high = digit;
        } else {
            bytes->push_back(static_cast<char>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0) return machineFault(reading, at, "odd number of hexadecimal digits (two digits a byte)");
    return true;
}

bool readDecimalKey(MachineReading& reading, const std::string& key, const std::string& at, std::uint32_t* number) {
    const char* const what = "the key must be a decimal number of 32 bits";
    if (key.empty() || key.size() > 10 || key.find_first_not_of("0123456789") != std::string::npos)
        return machineFault(reading, at, what);
    std::uint64_t value = 0;
    for (const char c : key) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return machineFault(reading, at, what);
    *number = static_cast<std::uint32_t>(value);
    return true;
}

bool readHexKey(MachineReading& reading, const std::string& key, const std::string& at, std::uint16_t* number) {
    if (key.size() != 4 || key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return machineFault(reading, at, "expected four hexadecimal digits");
    unsigned value = 0;
    for (const char c : key) value = value * 16 + static_cast<unsigned>(hexDigitValue(c));
    *number = static_cast<std::uint16_t>(value);
    return true;
}

bool isErrorAnswer(const Json& value) { return value.is_object() && value.contains("error"); }

bool readErrorNumber(MachineReading& reading, const Json& errorAnswer, const std::string& at, std::uint32_t* error) {
    std::uint64_t number = 0;
    if (!readInteger(reading, errorAnswer["error"], memberPlace(at, "error"), &number)) return false;
    *error = static_cast<std::uint32_t>(number);
    return true;
}

bool isHexAnswer(const Json& value) { return value.is_object() && value.contains("hex"); }

std::u32string codePointsOf(const std::string& utf8) {
    std::u32string points;
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t point = 0;
        const std::size_t length = decodeUtf8Sequence(utf8, i, &point);
        points += length == 0 ? U'\uFFFD' : static_cast<char32_t>(point);
        i += length == 0 ? 1 : length;
    }
    return points;
}
