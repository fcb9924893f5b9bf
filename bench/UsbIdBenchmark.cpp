// The first load of the full public USB ID list, and a look-up that passes
// every line of it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bench/BenchMachines.h"
#include "lookup/UsbIdDatabase.h"
#include "platform/simulated/SimulatedPlatform.h"

namespace {

const char* const publicIdList = "/usr/share/misc/usb.ids";

// Debian's copy ends its lines in LF alone, which Usb-id.txt does not; CR LF
// line ends give the list as the program reads a downloaded copy.
std::string withCrLfLineEnds(const std::string& text) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

// The machine file holds one character per byte of the ID file.
std::string bytesAsCodePoints(const std::string& bytes) {
    std::string utf8;
    utf8.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | byte >> 6);
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

bool loadPublicIdList(benchmark::State& state) {
    std::ifstream file(publicIdList, std::ios::binary);
    if (!file) {
        state.SkipWithError("/usr/share/misc/usb.ids is absent (Debian package usb.ids)");
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string message;
    if (!loadSimulatedMachineText(idListMachineJson(bytesAsCodePoints(withCrLfLineEnds(text))), publicIdList,
                                  &message)) {
        state.SkipWithError(message.c_str());
        return false;
    }
    usePlatform(&simulatedPlatform);
    return true;
}

// A vendor ID that no vendor line holds, so the search passes every line.
std::string absentVendorId() {
    forgetUsbIdDatabase();
    lookupUsbIds("0000", "0000");
    for (unsigned id = 0xFFFF; id > 0; --id) {
        static const char digits[] = "0123456789ABCDEF";
        const std::string vendor{digits[id >> 12], digits[(id >> 8) & 15], digits[(id >> 4) & 15], digits[id & 15]};
        if (lookupUsbIds(vendor, "0000").vendorName == notInDataFile) return vendor;
    }
    return "FFFF";
}

void firstIdListLoad(benchmark::State& state) {
    if (!loadPublicIdList(state)) return;
    for (auto _ : state) {
        forgetUsbIdDatabase();
        benchmark::DoNotOptimize(lookupUsbIds("1D6B", "0002"));
    }
    state.counters["lines"] = static_cast<double>(usbIdLines.size());
}

void worstCaseIdLookup(benchmark::State& state) {
    if (!loadPublicIdList(state)) return;
    const std::string vendor = absentVendorId();
    for (auto _ : state) benchmark::DoNotOptimize(lookupUsbIds(vendor, "0000"));
    state.counters["lines"] = static_cast<double>(usbIdLines.size());
    state.SetLabel("vendor " + vendor + " absent");
}

}  // namespace

BENCHMARK(firstIdListLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(worstCaseIdLookup)->Unit(benchmark::kMicrosecond);
