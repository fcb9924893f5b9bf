// A JSON parser for the streamed reading of machine files: it hands a
// handler the events the JSON library's SAX parser would hand it (the same
// names, the same values), several times faster, since a large machine file
// is mostly long texts of hexadecimal digits. It takes only what it is sure
// of: at the first thing it does not take whole (any fault, a fraction or
// an exponent, an integer beyond 64 bits, a byte order mark) it gives up,
// and the text is then read with the library's parser, which words the fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonCursor {
public:
    explicit JsonCursor(const std::string& json) : text(json) {}

    bool atEnd() const { return at == text.size(); }
    char next() const { return text[at]; }
    void skipSpace() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) ++at;
    }
    // Whether the next byte is c, passed over if it is.
    bool take(char c) {
        if (at == text.size() || text[at] != c) return false;
        ++at;
        return true;
    }
    bool takeWord(std::string_view word);
    // A string's bytes, its escapes decoded, after its opening quote.
    bool readString(std::string* bytes);
    // An integer: unsigned, or negative with its sign.
    enum class Number { none, unsignedNumber, negativeNumber };
    Number readInteger(std::uint64_t* magnitude);

private:
    bool readEscape(std::string* bytes);
    bool readHexUnit(std::uint32_t* unit);

    const std::string& text;
    std::size_t at = 0;
};

// The events of one JSON text, in the order of the text.
template <class Handler>
class JsonEventParser {
public:
    JsonEventParser(const std::string& text, Handler& events) : cursor(text), handler(events) {}

    bool parse() {
        for (;;) {
            cursor.skipSpace();
            bool opened = false;
            if (!readValue(&opened)) return false;
            if (opened) continue;
            bool more = false;
            if (!closeValues(&more)) return false;
            if (!more) return true;
        }
    }

private:
    static constexpr std::size_t unknownSize = static_cast<std::size_t>(-1);

    // A scalar whole, or the start of a container: *opened when its
    // members or elements follow.
    bool readValue(bool* opened) {
        if (cursor.take('{')) return openContainer('{', '}', opened);
        if (cursor.take('[')) return openContainer('[', ']', opened);
        if (cursor.take('"')) return cursor.readString(&token) && handler.string(token);
        if (cursor.takeWord("true")) return handler.boolean(true);
        if (cursor.takeWord("false")) return handler.boolean(false);
        if (cursor.takeWord("null")) return handler.null();
        std::uint64_t magnitude = 0;
        switch (cursor.readInteger(&magnitude)) {
            case JsonCursor::Number::unsignedNumber: return handler.number_unsigned(magnitude);
            case JsonCursor::Number::negativeNumber:
                return handler.number_integer(static_cast<std::int64_t>(0 - magnitude));
            case JsonCursor::Number::none: break;
        }
        return false;
    }

    bool openContainer(char opening, char closing, bool* opened) {
        const bool object = opening == '{';
        if (!(object ? handler.start_object(unknownSize) : handler.start_array(unknownSize))) return false;
        cursor.skipSpace();
        if (cursor.take(closing)) return endContainer(object);
        open.push_back(opening);
        *opened = true;
        return !object || readKey();
    }

    bool endContainer(bool object) { return object ? handler.end_object() : handler.end_array(); }

    bool readKey() {
        cursor.skipSpace();
        if (!cursor.take('"') || !cursor.readString(&token)) return false;
        cursor.skipSpace();
        return cursor.take(':') && handler.key(token);
    }

    // After a value: the containers it ends are closed, up to one with a
    // next member or element (*more), or to the end of the text.
    bool closeValues(bool* more) {
        for (;;) {
            cursor.skipSpace();
            if (open.empty()) return cursor.atEnd();
            const bool object = open.back() == '{';
            if (cursor.take(',')) {
                *more = true;
                return !object || readKey();
            }
            if (!cursor.take(object ? '}' : ']') || !endContainer(object)) return false;
            open.pop_back();
        }
    }

    JsonCursor cursor;
    Handler& handler;
    std::vector<char> open;  // '{' or '[' for each container the next value is in
    std::string token;
};

// The events of the whole text into handler; false when the parser gave up
// or the handler stopped.
template <class Handler>
bool parseJsonEvents(const std::string& text, Handler& handler) {
    return JsonEventParser<Handler>(text, handler).parse();
}
