// The HID class descriptor and the HID report descriptor's items.
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "descriptors/decoding/ClassDescriptors.h"
#include "descriptors/decoding/FieldMeanings.h"
#include "descriptors/decoding/HidReport.h"
#include "lookup/UsbIdSections.h"

namespace {

void explainCountry(DecodedField& field, const FieldContext&) { nameFromSection(field, "HCC"); }
void explainHidDescriptorType(DecodedField& field, const FieldContext&) { nameFromSection(field, "HID"); }

// HID 1.11 6.2.1: the report descriptor's type and length, then any further
// class descriptors (bNumDescriptors in all).
constexpr FieldSpec hidFields[] = {
    lengthRow,
    typeRow,
    bcd("bcdHID"),
    dec("bCountryCode", 1, explainCountry),
    dec("bNumDescriptors"),
    hex("bDescriptorType", 1, explainHidDescriptorType),
    dec("wDescriptorLength", 2),
    countedBy(hex("bDescriptorType", 1, explainHidDescriptorType), "bNumDescriptors", -1, 2, 2),
    dec("wDescriptorLength", 2),
};

constexpr ClassDescriptorKind hidDescriptorKinds[] = {
    {classDeviceType, anySubtype, "HID", hidFields},
};

// Items by the prefix's tag and type (the size bits cleared).
enum : unsigned {
    inputItem = 0x80,
    outputItem = 0x90,
    featureItem = 0xB0,
    collectionItem = 0xA0,
    endCollectionItem = 0xC0,
    usagePageItem = 0x04,
    logicalMinimumItem = 0x14,
    logicalMaximumItem = 0x24,
    physicalMinimumItem = 0x34,
    physicalMaximumItem = 0x44,
    unitExponentItem = 0x54,
    unitItem = 0x64,
    reportSizeItem = 0x74,
    reportIdItem = 0x84,
    reportCountItem = 0x94,
    pushItem = 0xA4,
    popItem = 0xB4,
    usageItem = 0x08,
    usageMinimumItem = 0x18,
    usageMaximumItem = 0x28,
    delimiterItem = 0xA8,
    longItemPrefix = 0xFE,
};

// HID 1.11 6.2.2.5: each bit's meaning when clear, then when set.
struct FlagBit {
    std::string_view clear;
    std::string_view set;
};
constexpr FlagBit mainItemFlags[] = {
    {"Data", "Constant"},
    {"Array", "Variable"},
    {"Absolute", "Relative"},
    {"No Wrap", "Wrap"},
    {"Linear", "Non Linear"},
    {"Preferred State", "No Preferred"},
    {"No Null Position", "Null State"},
    {"Non Volatile", "Volatile"},
    {"Bit Field", "Buffered Bytes"},
};

constexpr NamedValue collectionTypes[] = {
    {0x00, "Physical"},    {0x01, "Application"},  {0x02, "Logical"},        {0x03, "Report"},
    {0x04, "Named Array"}, {0x05, "Usage Switch"}, {0x06, "Usage Modifier"},
};

// HID 1.11 6.2.2.7: the unit system, then the exponent of each base unit.
constexpr std::string_view unitSystems[] = {"None", "SI Linear", "SI Rotation", "English Linear", "English Rotation"};
constexpr std::string_view unitQuantities[] = {"Length",      "Mass",    "Time",
                                               "Temperature", "Current", "Luminous Intensity"};

constexpr std::size_t globalStackLimit = 64;
constexpr std::size_t deepestShown = 255;

struct ReportWalk {
    std::string_view bytes;
    std::size_t at = 0;
    std::size_t depth = 0;
    std::uint32_t usagePage = 0;
    std::vector<std::uint32_t> pushedPages;
    bool unbalancedEnd = false;
    bool tooDeep = false;
    bool stackFull = false;
    bool popWithoutPush = false;
    // The same names are asked for again and again; each is looked up once.
    std::map<std::uint32_t, std::string> itemNames;
    std::map<std::uint32_t, std::string> pageNames;
    std::map<std::uint64_t, std::string> usageNames;
};

std::string itemName(ReportWalk& walk, unsigned prefix) {
    const unsigned key = prefix & 0xFCu;
    auto found = walk.itemNames.find(key);
    if (found != walk.itemNames.end()) return found->second;
    std::string name = usbIdSectionName("R", key);
    if (name.empty()) {
        static constexpr std::string_view kinds[] = {"Main", "Global", "Local", "Reserved"};
        name = std::string(kinds[(prefix >> 2) & 3]) + " item, tag " + std::to_string(prefix >> 4);
    }
    return walk.itemNames.emplace(key, name).first->second;
}

std::string pageName(ReportWalk& walk, std::uint32_t page) {
    auto found = walk.pageNames.find(page);
    if (found != walk.pageNames.end()) return found->second;
    std::string name = usbIdSectionName("HUT", page);
    if (name.empty() && page >= 0xFF00) name = "Vendor-defined";
    return walk.pageNames.emplace(page, name).first->second;
}

std::string usageName(ReportWalk& walk, std::uint32_t page, std::uint32_t usage) {
    const std::uint64_t key = std::uint64_t{page} << 32 | usage;
    auto found = walk.usageNames.find(key);
    if (found != walk.usageNames.end()) return found->second;
    return walk.usageNames.emplace(key, usbIdSectionName("HUT", page, usage)).first->second;
}

std::int64_t signedData(std::uint64_t data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned bits = static_cast<unsigned>(8 * size);
    const bool negative = (data >> (bits - 1)) & 1u;
    return negative ? static_cast<std::int64_t>(data) - (std::int64_t{1} << bits) : static_cast<std::int64_t>(data);
}

// A usage of 4 bytes names its own page in the high half.
void explainUsage(ReportWalk& walk, DecodedField& field, std::size_t size) {
    std::uint32_t page = walk.usagePage;
    auto usage = static_cast<std::uint32_t>(field.number);
    if (size == 4) {
        page = usage >> 16;
        usage &= 0xFFFF;
    }
    field.meaning = usageName(walk, page, usage);
    if (size == 4) {
        const std::string pageText = pageName(walk, page);
        field.meaning = (pageText.empty() ? hexNumberText(page, 4) : pageText) + ": " + field.meaning;
    }
}

void explainMainFlags(DecodedField& field, unsigned item) {
    for (std::size_t bit = 0; bit < std::size(mainItemFlags); ++bit) {
        // Bit 7 of an Input item is reserved.
        if (bit == 7 && item == inputItem) continue;
        const bool set = ((field.number >> bit) & 1u) != 0;
        if (!field.meaning.empty()) field.meaning += ", ";
        field.meaning += set ? mainItemFlags[bit].set : mainItemFlags[bit].clear;
    }
    // The flags read as one line, as the documents write them, reserved bits at its end.
    const std::uint64_t reserved = field.number & ~std::uint64_t{item == inputItem ? 0x17Fu : 0x1FFu};
    for (unsigned bit = 0; bit < 64; ++bit) {
        if ((reserved >> bit) & 1u) field.meaning += ", bit " + std::to_string(bit);
    }
}

void explainCollection(DecodedField& field) {
    std::string_view name = nameOf(collectionTypes, field.number);
    if (name.empty()) name = field.number >= 0x80 && field.number <= 0xFF ? "Vendor-defined" : "Reserved";
    field.meaning = name;
}

void explainUnit(DecodedField& field) {
    const std::uint64_t system = field.number & 0xF;
    field.meaning = system < std::size(unitSystems) ? std::string(unitSystems[system])
                                                    : (system == 0xF ? "Vendor-defined" : "Reserved");
    for (std::size_t i = 0; i < std::size(unitQuantities); ++i) {
        const auto nibble = static_cast<std::int64_t>((field.number >> (4 * (i + 1))) & 0xF);
        if (nibble == 0) continue;
        const std::int64_t exponent = nibble >= 8 ? nibble - 16 : nibble;
        field.meaning += ", " + std::string(unitQuantities[i]) + "^" + std::to_string(exponent);
    }
}

void explainItem(ReportWalk& walk, DecodedField& field, unsigned item, std::size_t size) {
    switch (item) {
        case usagePageItem:
            walk.usagePage = static_cast<std::uint32_t>(field.number & 0xFFFF);
            field.meaning = pageName(walk, walk.usagePage);
            break;
        case usageItem:
        case usageMinimumItem:
        case usageMaximumItem:
            explainUsage(walk, field, size);
            break;
        case inputItem:
        case outputItem:
        case featureItem:
            explainMainFlags(field, item);
            break;
        case collectionItem:
            explainCollection(field);
            break;
        case unitItem:
            explainUnit(field);
            break;
        case delimiterItem:
            field.meaning = field.number == 1 ? "Open set" : field.number == 0 ? "Close set" : "";
            break;
        default:
            break;
    }
}

std::string shownData(unsigned item, std::uint64_t data, std::size_t size) {
    switch (item) {
        case logicalMinimumItem:
        case logicalMaximumItem:
        case physicalMinimumItem:
        case physicalMaximumItem:
            return std::to_string(signedData(data, size));
        case unitExponentItem: {
            // A four-bit exponent in the low nibble; wider data as a signed number.
            if (size == 1 && data < 16) return std::to_string(static_cast<std::int64_t>(data) - (data >= 8 ? 16 : 0));
            return std::to_string(signedData(data, size));
        }
        case reportSizeItem:
        case reportIdItem:
        case reportCountItem:
            return std::to_string(data);
        default:
            return hexNumberText(data, 2 * std::max<std::size_t>(size, 1));
    }
}

// Push and Pop keep the usage page, the one global the names depend on.
void trackStack(ReportWalk& walk, unsigned item) {
    if (item == pushItem) {
        if (walk.pushedPages.size() < globalStackLimit)
            walk.pushedPages.push_back(walk.usagePage);
        else
            walk.stackFull = true;
    } else if (item == popItem) {
        if (walk.pushedPages.empty()) {
            walk.popWithoutPush = true;
        } else {
            walk.usagePage = walk.pushedPages.back();
            walk.pushedPages.pop_back();
        }
    }
}

std::uint8_t shownDepth(ReportWalk& walk) {
    if (walk.depth > deepestShown) walk.tooDeep = true;
    return static_cast<std::uint8_t>(std::min(walk.depth, deepestShown));
}

void stopAt(DecodedDescriptor& out, const ReportWalk& walk, std::size_t needed) {
    appendNote(out, "HID Report stopped at the item at offset " + std::to_string(walk.at) + ": it needs " +
                        std::to_string(needed) + " bytes, " + std::to_string(walk.bytes.size() - walk.at) +
                        " there of " + std::to_string(walk.bytes.size()));
}

// HID 1.11 6.2.2.3: 0xFE, bDataSize, bLongItemTag, then the data.
bool readLongItem(ReportWalk& walk, DecodedDescriptor& out) {
    const std::size_t left = walk.bytes.size() - walk.at;
    const std::size_t size = left >= 2 ? static_cast<unsigned char>(walk.bytes[walk.at + 1]) : 0;
    if (left < 3 || left < 3 + size) {
        stopAt(out, walk, left < 2 ? 3 : 3 + size);
        return false;
    }
    DecodedField field;
    field.name = "Long Item";
    field.text = hexBytesText(walk.bytes.substr(walk.at + 3, size));
    field.shown = field.text;
    field.meaning = "tag " + hexNumberText(static_cast<unsigned char>(walk.bytes[walk.at + 2]), 2);
    field.depth = shownDepth(walk);
    out.fields.push_back(std::move(field));
    walk.at += 3 + size;
    return true;
}

bool readShortItem(ReportWalk& walk, DecodedDescriptor& out) {
    static constexpr std::size_t dataSizes[] = {0, 1, 2, 4};
    const unsigned prefix = static_cast<unsigned char>(walk.bytes[walk.at]);
    const std::size_t size = dataSizes[prefix & 3];
    if (walk.bytes.size() - walk.at < 1 + size) {
        stopAt(out, walk, 1 + size);
        return false;
    }
    const unsigned item = prefix & 0xFC;
    std::uint64_t data = 0;
    for (std::size_t i = size; i > 0; --i) data = data << 8 | static_cast<unsigned char>(walk.bytes[walk.at + i]);
    if (item == endCollectionItem) {
        if (walk.depth == 0)
            walk.unbalancedEnd = true;
        else
            --walk.depth;
    }
    DecodedField field;
    field.name = itemName(walk, prefix);
    field.isNumber = true;
    field.number = data;
    field.shown = size == 0 ? "" : shownData(item, data, size);
    field.depth = shownDepth(walk);
    explainItem(walk, field, item, size);
    trackStack(walk, item);
    if (item == collectionItem) ++walk.depth;
    out.fields.push_back(std::move(field));
    walk.at += 1 + size;
    return true;
}

}  // namespace

std::span<const ClassDescriptorKind> hidKinds(const DecodeState&) { return hidDescriptorKinds; }

DecodedDescriptor decodeHidReport(std::string_view bytes) {
    DecodedDescriptor out;
    out.type = "HID Report";
    ReportWalk walk;
    walk.bytes = bytes;
    while (walk.at < bytes.size()) {
        const bool read = static_cast<unsigned char>(bytes[walk.at]) == longItemPrefix ? readLongItem(walk, out)
                                                                                       : readShortItem(walk, out);
        if (!read) break;
    }
    if (walk.depth > 0) appendNote(out, std::to_string(walk.depth) + " collections not ended");
    if (walk.unbalancedEnd) appendNote(out, "an End Collection without its Collection");
    if (walk.tooDeep)
        appendNote(out, "collections nested deeper than " + std::to_string(deepestShown) + " are shown at that depth");
    if (walk.stackFull) appendNote(out, "Push past " + std::to_string(globalStackLimit) + " levels not followed");
    if (walk.popWithoutPush) appendNote(out, "a Pop without its Push");
    return out;
}
