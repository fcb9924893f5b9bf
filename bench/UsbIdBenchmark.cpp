// The public USB ID list (Debian's usb.ids) as the Linux programs read it:
// Usb-id.txt in the current folder, through the Linux table. Each case opens
// the list afresh, as a run does, except the repeated look-up. Argument 0 is
// Debian's copy (LF line ends), 1 the same list with CR LF, as downloaded.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lookup/UsbIdDatabase.h"
#include "platform/linux/LinuxPlatform.h"

namespace {

const char* const publicIdList = "/usr/share/misc/usb.ids";

// The vendor and product IDs a scan of the live benchmark's guest looks up.
const char* const guestDevices[][2] = {{"1D6B", "0002"}, {"1D6B", "0003"}, {"0409", "55AA"}, {"0627", "0001"},
                                       {"46F4", "0001"}, {"0403", "6001"}, {"0525", "A4A2"}, {"056A", "00B1"}};

std::string withCrLfLineEnds(const std::string& text) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

// A folder holding Usb-id.txt, made the current folder while it lives.
class ListFolder {
public:
    explicit ListFolder(bool crLf) {
        std::ifstream file(publicIdList, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        folder = std::filesystem::temp_directory_path() / ("vorlank-ids-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Usb-id.txt", std::ios::binary) << (crLf ? withCrLfLineEnds(text) : text);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    ~ListFolder() {
        std::filesystem::current_path(previous);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    ListFolder(const ListFolder&) = delete;
    ListFolder& operator=(const ListFolder&) = delete;

private:
    std::filesystem::path folder, previous;
};

bool useLinuxTable(benchmark::State& state) {
    if (!std::filesystem::exists(publicIdList)) {
        state.SkipWithError("/usr/share/misc/usb.ids is absent (Debian package usb.ids)");
        return false;
    }
    std::string message;
    prepareLinuxPlatform("", &message);
    usePlatform(&linuxPlatform);
    return true;
}

// A vendor ID that no vendor line holds, so that its search passes every line.
std::string absentVendorId() {
    for (unsigned id = 0xFFFF; id > 0; --id) {
        static const char digits[] = "0123456789ABCDEF";
        const std::string vendor{digits[id >> 12], digits[(id >> 8) & 15], digits[(id >> 4) & 15], digits[id & 15]};
        forgetUsbIdDatabase();
        if (lookupUsbIds(vendor, "0000").vendorName == notInDataFile) return vendor;
    }
    return "FFFF";
}

void firstLookUp(benchmark::State& state) {
    if (!useLinuxTable(state)) return;
    const ListFolder folder(state.range(0) != 0);
    for (auto _ : state) {
        forgetUsbIdDatabase();
        benchmark::DoNotOptimize(lookupUsbIds("1D6B", "0002"));
    }
}

void guestScanLookUps(benchmark::State& state) {
    if (!useLinuxTable(state)) return;
    const ListFolder folder(state.range(0) != 0);
    for (auto _ : state) {
        forgetUsbIdDatabase();
        for (const auto& device : guestDevices) benchmark::DoNotOptimize(lookupUsbIds(device[0], device[1]));
    }
}

void absentVendorLookUp(benchmark::State& state) {
    if (!useLinuxTable(state)) return;
    const ListFolder folder(state.range(0) != 0);
    const std::string vendor = absentVendorId();
    for (auto _ : state) {
        forgetUsbIdDatabase();
        benchmark::DoNotOptimize(lookupUsbIds(vendor, "0000"));
    }
    state.SetLabel("vendor " + vendor + " absent");
}

void repeatedLookUp(benchmark::State& state) {
    if (!useLinuxTable(state)) return;
    const ListFolder folder(state.range(0) != 0);
    forgetUsbIdDatabase();
    for (auto _ : state) benchmark::DoNotOptimize(lookupUsbIds("46F4", "0001"));
}

}  // namespace

BENCHMARK(firstLookUp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(guestScanLookUps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(absentVendorLookUp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(repeatedLookUp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
