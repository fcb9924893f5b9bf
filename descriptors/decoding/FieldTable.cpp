#include "descriptors/decoding/FieldTable.h"

#include <algorithm>
#include <cstdio>

namespace {

// Where a walk stands in one descriptor's bytes.
struct Walk {
    std::string_view bytes;  // the bytes there are
    std::size_t declared;    // what the descriptor says it holds (bLength)
    std::size_t at = 0;
    bool optional = false;  // past a row the documents allow to be absent
    bool stopped = false;
    bool truncated = false;  // stopped at a field the bytes or bLength cut short
};

std::uint64_t littleEndian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i > 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i - 1]);
    return value;
}

std::string hexDigits(std::uint64_t value, std::size_t digits) {
    static const char digitChars[] = "0123456789abcdef";
    std::string text(digits, '0');
    for (std::size_t i = digits; i > 0; --i) {
        text[i - 1] = digitChars[value & 0xF];
        value >>= 4;
    }
    return text;
}

// A GUID as Windows and the USB documents write it: the first three groups
// are little-endian numbers, the last two bytes in order.
std::string uuidText(std::string_view bytes) {
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])); };
    std::string text = hexDigits(littleEndian(bytes.substr(0, 4)), 8) + "-" +
                       hexDigits(littleEndian(bytes.substr(4, 2)), 4) + "-" +
                       hexDigits(littleEndian(bytes.substr(6, 2)), 4) + "-";
    for (std::size_t i = 8; i < 16; ++i) {
        if (i == 10) text += '-';
        text += hexDigits(byteAt(i), 2);
    }
    return text;
}

std::string bcdText(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx.%02llx", static_cast<unsigned long long>(value >> 8),
                  static_cast<unsigned long long>(value & 0xFF));
    return text;
}

std::string signedText(std::uint64_t value, std::size_t size) {
    const unsigned bits = static_cast<unsigned>(8 * size);
    if (bits < 64 && (value >> (bits - 1)) != 0) {
        const std::uint64_t magnitude = (std::uint64_t{1} << bits) - value;
        return "-" + std::to_string(magnitude);
    }
    return std::to_string(value);
}

void renderNumber(DecodedField& field, Shown shown, std::string_view raw, const DecodeState& state) {
    field.isNumber = true;
    field.number = littleEndian(raw);
    switch (shown) {
        case Shown::hex:
            field.shown = hexNumberText(field.number, 2 * raw.size());
            break;
        case Shown::bcd:
            field.shown = bcdText(field.number);
            break;
        case Shown::signedDecimal:
            field.shown = signedText(field.number, raw.size());
            break;
        case Shown::stringIndex: {
            field.shown = std::to_string(field.number);
            if (field.number == 0 || state.strings == nullptr) break;
            const auto found = state.strings->find(static_cast<std::uint8_t>(field.number));
            if (found != state.strings->end()) field.text = found->second;
            break;
        }
        default:
            field.shown = std::to_string(field.number);
            break;
    }
}

void addField(const FieldSpec& row, std::string name, std::string_view raw, const DecodeState& state,
              DecodedDescriptor& out) {
    DecodedField field;
    field.name = std::move(name);
    if (row.shown == Shown::uuid && raw.size() == 16) {
        field.text = uuidText(raw);
        field.shown = field.text;
    } else if (row.shown == Shown::bytes || row.shown == Shown::uuid || raw.size() > 8) {
        // Bitmaps wider than 64 bits stay bytes too.
        field.text = hexBytesText(raw);
        field.shown = field.text;
    } else {
        renderNumber(field, row.shown, raw, state);
    }
    if (row.explain != nullptr) row.explain(field, FieldContext{state, out});
    out.fields.push_back(std::move(field));
}

std::size_t elementSize(const FieldSpec& row, const DecodedDescriptor& out) {
    if (row.size != 0) return row.size;
    if (row.sizeOf != nullptr) return std::min<std::size_t>(row.sizeOf(out), 255);
    return static_cast<std::size_t>(std::min<std::uint64_t>(earlierValue(out, row.sizeField), 255));
}

// One field at the walk's place, or the note saying why the walk ends there.
void readRow(Walk& walk, const FieldSpec& row, std::string name, const DecodeState& state, DecodedDescriptor& out) {
    const std::size_t size = elementSize(row, out);
    if (size == 0) return;
    const std::size_t end = walk.at + size;
    // The header rows are read whatever bLength says: they are how it is known.
    const bool header = walk.at < 2;
    if (walk.optional && end > walk.declared && !header) {
        walk.stopped = true;  // the documents' shorter form
        return;
    }
    if (end > walk.bytes.size() || (end > walk.declared && !header)) {
        appendNote(out, out.type + " stopped at " + name + " (offset " + std::to_string(walk.at) + ", " +
                            std::to_string(size) + (size == 1 ? " byte" : " bytes") + "): bLength " +
                            std::to_string(walk.declared) + ", " + std::to_string(walk.bytes.size()) + " bytes there");
        walk.stopped = true;
        walk.truncated = true;
        return;
    }
    addField(row, std::move(name), walk.bytes.substr(walk.at, size), state, out);
    walk.at = end;
}

std::size_t repeatCount(const Walk& walk, std::span<const FieldSpec> group, const DecodedDescriptor& out) {
    const FieldSpec& row = group.front();
    if (!row.repeatsToEnd) {
        const std::int64_t count =
            static_cast<std::int64_t>(std::min<std::uint64_t>(earlierValue(out, row.countField), 0xFFFF)) +
            row.countAdjust;
        return count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    std::size_t element = 0;
    for (const FieldSpec& member : group) element += elementSize(member, out);
    const std::size_t end = walk.declared > row.leaving ? walk.declared - row.leaving : 0;
    return element == 0 || end <= walk.at ? 0 : (end - walk.at) / element;
}

void walkRows(Walk& walk, std::span<const FieldSpec> table, const DecodeState& state, DecodedDescriptor& out) {
    std::size_t i = 0;
    while (i < table.size() && !walk.stopped) {
        const FieldSpec& row = table[i];
        walk.optional = walk.optional || row.optional;
        if (row.presentWhen != nullptr && !row.presentWhen(out)) {
            ++i;
            continue;
        }
        if (row.countField.empty() && !row.repeatsToEnd) {
            readRow(walk, row, std::string(row.name), state, out);
            ++i;
            continue;
        }
        const std::size_t groupSize = std::clamp<std::size_t>(row.group, 1, table.size() - i);
        const std::span<const FieldSpec> group = table.subspan(i, groupSize);
        const std::size_t count = repeatCount(walk, group, out);
        std::size_t groupBytes = 0;
        for (const FieldSpec& member : group) groupBytes += elementSize(member, out);
        // Elements of no bytes would repeat without end of input; there is nothing to show.
        for (std::size_t k = 0; k < count && groupBytes > 0 && !walk.stopped; ++k) {
            for (const FieldSpec& member : group) {
                readRow(walk, member, std::string(member.name) + "(" + std::to_string(k + row.firstIndex) + ")", state,
                        out);
                if (walk.stopped) break;
            }
        }
        i += groupSize;
    }
}

void addHexField(DecodedDescriptor& out, std::string name, std::string_view raw) {
    DecodedField field;
    field.name = std::move(name);
    field.text = hexBytesText(raw);
    field.shown = field.text;
    out.fields.push_back(std::move(field));
}

std::string byteCount(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// What lies past the fields: the rest of bLength (the bytes of the field a
// truncation cut short, or surplus past the known fields), then the rest of
// the block.
void keepLeftovers(const Walk& walk, bool lengthLed, DecodedDescriptor& out) {
    const std::size_t end = std::min(walk.declared, walk.bytes.size());
    if (walk.at < end && walk.truncated) {
        addHexField(out, "undecoded", walk.bytes.substr(walk.at, end - walk.at));
    } else if (walk.at < end) {
        addHexField(out, "surplus", walk.bytes.substr(walk.at, end - walk.at));
        appendNote(out, byteCount(end - walk.at) + " past the known fields (surplus)");
    }
    // A bLength below the header's two bytes still leaves the header read.
    const std::size_t tail = std::max(walk.declared, walk.at);
    if (lengthLed && walk.bytes.size() > tail) {
        addHexField(out, "after bLength", walk.bytes.substr(tail));
        appendNote(out, byteCount(walk.bytes.size() - tail) + " after bLength " + std::to_string(walk.declared) +
                            " (the block held " + byteCount(walk.bytes.size()) + ")");
    }
}

std::size_t declaredLength(std::string_view bytes) { return byteAt(bytes, 0); }

}  // namespace

std::string hexNumberText(std::uint64_t value, std::size_t digits) { return "0x" + hexDigits(value, digits); }

std::uint8_t byteAt(std::string_view bytes, std::size_t at) {
    return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : std::uint8_t{0};
}

void appendNote(DecodedDescriptor& out, const std::string& note) {
    if (!out.note.empty()) out.note += "; ";
    out.note += note;
}

std::string hexBytesText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        if (!text.empty()) text += ' ';
        text += hexDigits(static_cast<unsigned char>(byte), 2);
    }
    return text;
}

std::uint64_t earlierValue(const DecodedDescriptor& descriptor, std::string_view name, std::uint64_t fallback) {
    for (auto field = descriptor.fields.rbegin(); field != descriptor.fields.rend(); ++field) {
        if (field->name == name) return field->isNumber ? field->number : fallback;
    }
    return fallback;
}

void decodeDescriptorFields(std::span<const FieldSpec> table, std::string_view bytes, const DecodeState& state,
                            DecodedDescriptor& out) {
    Walk walk{bytes, declaredLength(bytes)};
    walkRows(walk, table, state, out);
    keepLeftovers(walk, true, out);
}

void decodeBlockFields(std::span<const FieldSpec> table, std::string_view bytes, const DecodeState& state,
                       DecodedDescriptor& out) {
    Walk walk{bytes, bytes.size()};
    walkRows(walk, table, state, out);
    keepLeftovers(walk, false, out);
}

DecodedDescriptor decodedFromTable(std::string_view type, std::span<const FieldSpec> table, std::string_view bytes,
                                   const DecodeState& state) {
    DecodedDescriptor decoded;
    decoded.type = type;
    decodeDescriptorFields(table, bytes, state, decoded);
    return decoded;
}

DecodedDescriptor undecodedDescriptor(std::string_view type, std::string_view bytes, const DecodeState& state) {
    static constexpr FieldSpec header[] = {lengthRow, typeRow};
    DecodedDescriptor decoded;
    decoded.type = type;
    Walk walk{bytes, declaredLength(bytes)};
    walkRows(walk, header, state, decoded);
    const std::size_t end = std::min(walk.declared, bytes.size());
    if (walk.at < end) addHexField(decoded, "data", bytes.substr(walk.at, end - walk.at));
    if (bytes.size() < walk.declared)
        appendNote(decoded, decoded.type + ": bLength " + std::to_string(walk.declared) + ", " +
                                std::to_string(bytes.size()) + " bytes there");
    walk.stopped = true;  // its data is shown: only what lies past bLength is left
    walk.at = end;
    keepLeftovers(walk, true, decoded);
    return decoded;
}
