#include "lookup/RegistryValue.h"

#include "model/ValueText.h"

namespace {

std::uint64_t littleEndianNumber(const std::string& data, std::size_t width) {
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < width && i < data.size(); ++i)
        number |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return number;
}

std::string withoutTrailingNuls(std::string text) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::string convertedValue(const std::string& data, std::uint32_t type) {
    switch (type) {
    case regSz:
    case regExpandSz:
    case regMultiSz:
        return withoutTrailingNuls(data);
    case regDword:
        return decimalText(static_cast<std::int64_t>(littleEndianNumber(data, 4)));
    case regQword:
        return decimalText(static_cast<std::int64_t>(littleEndianNumber(data, 8)));
    default:
        return data;
    }
}

}  // namespace

std::int32_t readRegistryValue(RegistryKey rootKey, const std::string& subKeyPath,
                               const std::string& valueName, std::string& valueText,
                               std::uint32_t& valueType) {
    valueText.clear();
    valueType = regNone;
    RegistryKey key = 0;
    std::int32_t status = platform->registryOpenKey(rootKey, subKeyPath.c_str(), &key);
    if (status != 0) return status;

    std::uint32_t size = 0;
    status = platform->registryQueryValue(key, valueName.c_str(), nullptr, nullptr, &size);
    if (status != 0) {
        platform->registryCloseKey(key);
        return status;
    }

    std::string data(size, '\0');
    std::uint32_t written = size;
    status = platform->registryQueryValue(key, valueName.c_str(), &valueType,
                                          reinterpret_cast<std::uint8_t*>(data.data()), &written);
    valueText = convertedValue(data, valueType);
    platform->registryCloseKey(key);
    return status;
}
