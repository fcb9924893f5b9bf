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

// Every key opened here is closed here, on every way out of the read.
struct OpenedRegistryKey {
    RegistryKey key = 0;
    bool opened = false;
    OpenedRegistryKey() = default;
    OpenedRegistryKey(const OpenedRegistryKey&) = delete;
    OpenedRegistryKey& operator=(const OpenedRegistryKey&) = delete;
    ~OpenedRegistryKey() {
        if (opened) platform->registryCloseKey(key);
    }
};

}  // namespace

std::int32_t readRegistryValue(RegistryKey rootKey, const std::string& subKeyPath,
                               const std::string& valueName, std::string& valueText,
                               std::uint32_t& valueType) {
    valueText.clear();
    valueType = regNone;
    OpenedRegistryKey opened;
    std::int32_t status = platform->registryOpenKey(rootKey, subKeyPath.c_str(), &opened.key);
    if (status != 0) return status;
    opened.opened = true;

    std::uint32_t size = 0;
    status = platform->registryQueryValue(opened.key, valueName.c_str(), nullptr, nullptr, &size);
    if (status != 0) return status;

    std::string data(size, '\0');
    std::uint32_t written = size;
    status = platform->registryQueryValue(opened.key, valueName.c_str(), &valueType,
                                          reinterpret_cast<std::uint8_t*>(data.data()), &written);
    valueText = convertedValue(data, valueType);
    return status;
}
