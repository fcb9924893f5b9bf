#include "shell/checks/BusTime.h"

#include <algorithm>
#include <cmath>

namespace {

// The host's own time between transactions, and a hub's low-speed set-up,
// which USB 2.0 leaves to the implementation: the values the Linux host
// controller drivers reserve with.
constexpr double hostDelayNs = 1000;
constexpr double hubLowSpeedSetupNs = 333;

// Bit stuffing at its worst: one stuffed bit per six.
double bitStuffTime(std::uint32_t bytes) { return 7.0 * 8.0 * bytes / 6.0; }

double stuffed(std::uint32_t bytes) { return std::floor(3.167 + bitStuffTime(bytes)); }

double usb2Nanoseconds(const PeriodicEndpoint& endpoint) {
    const bool iso = endpoint.kind == PeriodicKind::isochronous;
    switch (endpoint.speed) {
        case BusSpeed::low:
            return endpoint.in ? 64060 + 2 * hubLowSpeedSetupNs + 676.67 * stuffed(endpoint.bytes) + hostDelayNs
                               : 64107 + 2 * hubLowSpeedSetupNs + 667.0 * stuffed(endpoint.bytes) + hostDelayNs;
        case BusSpeed::full:
            if (!iso) return 9107 + 83.54 * stuffed(endpoint.bytes) + hostDelayNs;
            return (endpoint.in ? 7268 : 6265) + 83.54 * stuffed(endpoint.bytes) + hostDelayNs;
        default:
            return (iso ? 38 : 55) * 8 * 2.083 + 2.083 * stuffed(endpoint.bytes) + hostDelayNs;
    }
}

// SuperSpeed: a data packet is its 16-byte header, 4-byte header CRC and
// 2-byte link control word, the payload and its 4-byte CRC, with framing
// (4 + 4 symbols), each byte 10 bits on the line (8b/10b) at 5 Gb/s;
// SuperSpeedPlus 128b/132b at 10 Gb/s. The handshake's time is its header.
double superSpeedNanoseconds(const PeriodicEndpoint& endpoint) {
    const double bytesOnLine = 16 + 4 + 2 + endpoint.bytes + 4 + 8 + (16 + 4 + 2 + 8);
    if (endpoint.speed == BusSpeed::superPlus) return bytesOnLine * 8 * 132.0 / 128.0 / 10.0;
    return bytesOnLine * 10 / 5.0;
}

}  // namespace

double transactionNanoseconds(const PeriodicEndpoint& endpoint) {
    const double one = endpoint.speed == BusSpeed::super || endpoint.speed == BusSpeed::superPlus
                           ? superSpeedNanoseconds(endpoint)
                           : usb2Nanoseconds(endpoint);
    return one * std::max<std::uint32_t>(endpoint.transactionsPerInterval, 1);
}

double frameNanoseconds(BusSpeed bus) { return bus == BusSpeed::low || bus == BusSpeed::full ? 1e6 : 125e3; }

namespace {

// The schedule repeats every 32 frames; a longer period is placed as 32.
constexpr std::uint32_t scheduleFrames = 32;

std::uint32_t schedulePeriod(std::uint32_t interval) {
    std::uint32_t period = 1;
    while (period * 2 <= std::min(std::max<std::uint32_t>(interval, 1), scheduleFrames)) period *= 2;
    return period;
}

double busiestFrame(std::vector<const PeriodicEndpoint*> endpoints) {
    std::stable_sort(endpoints.begin(), endpoints.end(), [](const PeriodicEndpoint* a, const PeriodicEndpoint* b) {
        return schedulePeriod(a->intervalFrames) < schedulePeriod(b->intervalFrames);
    });
    std::vector<double> load(scheduleFrames, 0.0);
    for (const PeriodicEndpoint* endpoint : endpoints) {
        const std::uint32_t period = schedulePeriod(endpoint->intervalFrames);
        const double time = transactionNanoseconds(*endpoint);
        std::uint32_t bestPhase = 0;
        double bestPeak = 0;
        for (std::uint32_t phase = 0; phase < period; ++phase) {
            double peak = 0;
            for (std::uint32_t frame = phase; frame < scheduleFrames; frame += period) peak = std::max(peak, load[frame]);
            if (phase == 0 || peak < bestPeak) {
                bestPhase = phase;
                bestPeak = peak;
            }
        }
        for (std::uint32_t frame = bestPhase; frame < scheduleFrames; frame += period) load[frame] += time;
    }
    return *std::max_element(load.begin(), load.end());
}

}  // namespace

double periodicShare(BusSpeed bus, const std::vector<PeriodicEndpoint>& endpoints) {
    const bool dualSimplex = bus == BusSpeed::super || bus == BusSpeed::superPlus;
    std::vector<const PeriodicEndpoint*> in, out;
    for (const PeriodicEndpoint& endpoint : endpoints) (endpoint.in || !dualSimplex ? in : out).push_back(&endpoint);
    return std::max(busiestFrame(in), busiestFrame(out)) / frameNanoseconds(bus);
}

double periodicLimit(BusSpeed bus) { return bus == BusSpeed::high ? 0.8 : 0.9; }
