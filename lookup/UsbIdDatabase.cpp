#include "lookup/UsbIdDatabase.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "platform/LineSearch.h"
#include "platform/Platform.h"

namespace {

IdFileBytes list;  // the file as the table handed it over, kept for the run
std::string_view text;  // its bytes up to the first Ctrl-Z
bool loadTried = false;
std::uint64_t listGeneration = 1;  // a new one for each run's list
// The heads the run searched for (vendor IDs among them): the start of each
// one's first line, or npos.
std::map<std::string, std::size_t, std::less<>> headLines;
std::set<std::size_t> usedLines;  // starts of the lines the look-ups used
// The lines that start with neither a TAB nor a line end (vendors, section
// heads, comments), in file order, as far into the list as the searches
// have gone: each byte of the list is passed once per run, and a head is
// looked for among these few lines before the list is passed any further.
struct TopLine {
    std::uint64_t firstBytes;  // its first eight bytes; from its end on, LF
    std::size_t start;
};
std::vector<TopLine> topLines;
std::size_t passedTo = 0;  // the first line start not yet passed

const char* const missingFileCaption = "Vorlank - Usb-Id file not found";
const char* const missingFileText =
    "Usb-Id file not found !\r\n"
    "Please download fom http://www.linux-usb.org/usb.ids\r\n"
    "and save as Usb-id.txt\r\n"
    "So vendor name and product name can be aviaiable.";

std::string missingFileNote;

std::string_view beforeCtrlZ(std::string_view bytes) {
    return bytes.substr(0, std::min(bytes.find('\x1A'), bytes.size()));
}

void loadList() {
    loadTried = true;
    if (!platform->idFilePresent(usbIdFileName)) {
        const std::string shown =
            missingFileNote.empty() ? missingFileText : missingFileText + ("\r\n" + missingFileNote);
        platform->messageBox(shown.c_str(), missingFileCaption);
        return;
    }
    if (platform->readIdFile(usbIdFileName, &list)) text = beforeCtrlZ(list.bytes);
}

void loadListOnce() {
    if (!loadTried) loadList();
}

// The line of `in` that starts at `start`: up to CR, LF or the end of `in`;
// the next one starts after the line end, CR LF counting as one.
bool lineOf(std::string_view in, std::size_t start, UsbIdLine* line) {
    if (start >= in.size()) return false;
    const auto lineEnd = std::find_if(in.begin() + static_cast<std::ptrdiff_t>(start), in.end(),
                                      [](char c) { return c == '\r' || c == '\n'; });
    const auto end = static_cast<std::size_t>(lineEnd - in.begin());
    line->text = in.substr(start, end - start);
    line->start = start;
    if (end == in.size())
        line->next = end;
    else
        line->next = end + (in[end] == '\r' && end + 1 < in.size() && in[end + 1] == '\n' ? 2 : 1);
    return true;
}

std::string trimSpaces(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    const std::size_t last = line.find_last_not_of(' ');
    return std::string(line.substr(first, last - first + 1));
}

std::string lowerCased(std::string id) {
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

// An exact byte comparison of the line's first id.size() characters.
bool matchesId(std::string_view line, const std::string& id) {
    return line.size() >= id.size() && line.compare(0, id.size(), id) == 0;
}

// The first line that is neither a comment nor a product line and whose
// first four characters are the vendor ID, found once per vendor and run.
std::size_t vendorLineOf(const std::string& vendorId) {
    if (vendorId.size() != 4 || vendorId[0] == '#' || vendorId[0] == '\t') return std::string_view::npos;
    UsbIdLine line;
    return findUsbIdLine(vendorId, &line) ? line.start : std::string_view::npos;
}

}  // namespace

namespace {

// A text's first eight bytes as one number, the same on every machine; a
// byte from a line end (or the text's end) on is LF, which no head holds.
std::uint64_t firstBytesOf(std::string_view bytes) {
    std::uint64_t value = 0;
    bool ended = false;
    for (std::size_t at = 0; at < 8; ++at) {
        ended = ended || at >= bytes.size() || bytes[at] == '\n' || bytes[at] == '\r';
        value |= std::uint64_t{static_cast<unsigned char>(ended ? '\n' : bytes[at])} << (8 * at);
    }
    return value;
}

// The same for the line at start, a word at a time where the text allows.
std::uint64_t firstBytesAt(std::size_t start) {
    if (std::endian::native != std::endian::little || start + 8 > text.size())
        return firstBytesOf(text.substr(start, 8));
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + start, sizeof word);
    const std::uint64_t ends = line_search::bytesEqualTo(word, '\n') | line_search::bytesEqualTo(word, '\r');
    if (ends == 0) return word;
    const std::uint64_t kept = (std::uint64_t{1} << (std::countr_zero(ends) & ~7)) - 1;  // the bytes before the end
    return (word & kept) | (0x0A0A0A0A0A0A0A0Aull & ~kept);
}

struct HeadKey {
    std::string_view head;
    std::uint64_t firstBytes, mask;  // the head's first bytes, up to eight
};

HeadKey keyOf(std::string_view head) {
    const std::size_t length = std::min<std::size_t>(head.size(), 8);
    const std::uint64_t mask = length == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
    return {head, firstBytesOf(head.substr(0, length)) & mask, mask};
}

bool startsWith(const TopLine& line, const HeadKey& key) {
    return (line.firstBytes & key.mask) == key.firstBytes &&
           (key.head.size() <= 8 || text.compare(line.start, key.head.size(), key.head) == 0);
}

// Passes the list from passedTo on, keeping its top lines, up to the first
// one that `wanted` accepts: its place in topLines, or npos at the end.
template <typename Wanted>
std::size_t passTopLinesUntil(Wanted wanted) {
    if (passedTo >= text.size()) return std::string_view::npos;
    const std::size_t from = passedTo;
    const std::size_t found = firstLineWhere(text.substr(from), true, [from, &wanted](std::size_t at) {
        const std::size_t start = from + at;
        const char first = text[start];
        if (first == '\t' || first == '\n' || first == '\r') return false;
        topLines.push_back({firstBytesAt(start), start});
        return wanted(topLines.back());
    });
    if (found == std::string_view::npos) {
        passedTo = text.size();
        return found;
    }
    UsbIdLine line;
    lineOf(text, from + found, &line);
    passedTo = line.next;
    return topLines.size() - 1;
}

std::size_t firstLineStartingWith(std::string_view head) {
    if (head[0] == '\t')  // product lines are not kept: search them all
        return firstLineWhere(text, true, [head](std::size_t at) { return text.compare(at, head.size(), head) == 0; });
    const HeadKey key = keyOf(head);
    for (const TopLine& line : topLines)
        if (startsWith(line, key)) return line.start;
    const std::size_t found = passTopLinesUntil([&key](const TopLine& line) { return startsWith(line, key); });
    return found == std::string_view::npos ? found : topLines[found].start;
}

}  // namespace

bool findUsbIdLine(std::string_view head, UsbIdLine* line) {
    loadListOnce();
    if (head.empty() || head.find_first_of("\r\n") != std::string_view::npos) return false;
    auto kept = headLines.find(head);
    if (kept == headLines.end()) kept = headLines.emplace(std::string(head), firstLineStartingWith(head)).first;
    return kept->second != std::string_view::npos && lineOf(text, kept->second, line);
}

bool usbIdLineAt(std::size_t offset, UsbIdLine* line) { return lineOf(text, offset, line); }

bool usbIdTopLineFrom(std::size_t offset, UsbIdLine* line) {
    loadListOnce();
    const auto kept = std::lower_bound(topLines.begin(), topLines.end(), offset,
                                       [](const TopLine& top, std::size_t at) { return top.start < at; });
    std::size_t place = static_cast<std::size_t>(kept - topLines.begin());
    if (place == topLines.size())
        place = passTopLinesUntil([offset](const TopLine& top) { return top.start >= offset; });
    return place != std::string_view::npos && lineOf(text, topLines[place].start, line);
}

std::vector<std::string_view> splitUsbIdLines(std::string_view bytes) {
    const std::string_view in = beforeCtrlZ(bytes);
    std::vector<std::string_view> lines;
    UsbIdLine line;
    for (std::size_t at = 0; lineOf(in, at, &line); at = line.next) lines.push_back(line.text);
    return lines;
}

UsbIdNames lookupUsbIds(const std::string& vendorHex, const std::string& productHex) {
    loadListOnce();
    UsbIdNames names{notInDataFile, notInDataFile};
    const std::string productKey = "\t" + lowerCased(productHex);
    const std::size_t vendorLine = vendorLineOf(lowerCased(vendorHex));
    UsbIdLine line;
    if (!usbIdLineAt(vendorLine, &line)) return names;
    usedLines.insert(line.start);
    names.vendorName = trimSpaces(line.text.substr(4));

    // The vendor's products follow it, each behind one TAB.
    while (usbIdLineAt(line.next, &line)) {
        if (line.text.empty() || line.text[0] != '\t') break;
        if (productKey.size() == 5 && matchesId(line.text, productKey)) {
            names.productName = trimSpaces(line.text.substr(5));
            usedLines.insert(line.start);
            break;
        }
    }
    return names;
}

void useMissingIdListNote(const std::string& note) { missingFileNote = note; }

void countUsbIdLineAsUsed(std::size_t lineStart) { usedLines.insert(lineStart); }

bool usbIdListLoaded() { return !text.empty(); }

std::string usedUsbIdLines() {
    std::string lines;
    UsbIdLine line;
    for (const std::size_t start : usedLines)
        if (usbIdLineAt(start, &line)) (lines += line.text) += '\n';
    return lines;
}

std::uint64_t usbIdListGeneration() { return listGeneration; }

void forgetUsbIdDatabase() {
    ++listGeneration;
    loadTried = false;
    list = IdFileBytes{};
    text = std::string_view();
    headLines.clear();
    usedLines.clear();
    topLines.clear();
    passedTo = 0;
}
