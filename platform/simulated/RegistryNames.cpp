#include "platform/simulated/RegistryNames.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/common/Utf8.h"
#include "platform/common/Windows1252.h"

namespace {

struct UpcaseRun {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t step;
    std::int32_t delta;
};

constexpr UpcaseRun upcaseRuns[] = {
#include "platform/simulated/UpcaseTable.inc"
};

std::uint32_t upcased(std::uint32_t codePoint) {
    const auto after = std::upper_bound(std::begin(upcaseRuns), std::end(upcaseRuns), codePoint,
                                        [](std::uint32_t point, const UpcaseRun& run) { return point < run.first; });
    if (after == std::begin(upcaseRuns)) return codePoint;
    const UpcaseRun& run = *std::prev(after);
    if (codePoint > run.last || (codePoint - run.first) % run.step != 0) return codePoint;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(codePoint) + run.delta);
}

}  // namespace

// The folded name is kept as UTF-8 so that the key paths still sort and
// compare by prefix as byte strings.
std::string foldedRegistryNameOfUtf8(const std::string& utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8Sequence(utf8, i, &codePoint);
        appendUtf8(folded, length == 0 ? 0xFFFD : upcased(codePoint));
        i += length == 0 ? 1 : length;
    }
    return folded;
}

std::string foldedRegistryNameOfAnsi(const std::string& windows1252) {
    std::string folded;
    folded.reserve(windows1252.size());
    for (const char byte : windows1252) appendUtf8(folded, upcased(windows1252CodePoint(static_cast<unsigned char>(byte))));
    return folded;
}
