#include "descriptors/FieldLines.h"

#include "descriptors/StringDescriptors.h"
#include "model/NodeTable.h"
#include "model/ValueText.h"

std::uint32_t fieldValue(const FieldSource& source, std::size_t offset, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i > 0; --i) {
        const std::size_t at = offset + i - 1;
        value = (value << 8) | (at < source.size ? source.bytes[at] : 0u);
    }
    return value;
}

namespace {

std::string rawBytesText(const FieldSource& source) {
    const std::size_t length = source.size > 0 ? source.bytes[0] : 0;
    return std::string(reinterpret_cast<const char*>(source.bytes), length < source.size ? length : source.size);
}

}  // namespace

std::vector<std::string> writeFieldLines(std::span<const FieldLine> table, const FieldSource& source,
                                         const std::string& labelPrefix) {
    std::vector<std::string> stringsRead;
    // One label and one value buffer for all rows: the scan writes about a
    // hundred lines per device, and most labels are too long to be stored
    // without an allocation of their own.
    std::string label;
    std::string value;
    for (const FieldLine& row : table) {
        const std::uint32_t field = fieldValue(source, row.offset, row.width);
        value.clear();
        switch (row.value) {
            case FieldValue::hex:
                value += "0x";
                value += hexText(field, row.digits);
                break;
            case FieldValue::fixedText: value += row.text; break;
            case FieldValue::blank: break;
            case FieldValue::described: value += row.describe(field); break;
            case FieldValue::stringWhenIndexed:
                if (field == 0) continue;
                [[fallthrough]];
            case FieldValue::deviceString:
                value += readStringDescriptor(source.hubHandle, source.connectionIndex,
                                              static_cast<std::uint8_t>(field));
                stringsRead.push_back(value);
                break;
            case FieldValue::rawBytes: value += rawBytesText(source); break;
        }
        label.assign(labelPrefix);
        label += row.label;
        appendReportLine(label, value);
    }
    return stringsRead;
}
