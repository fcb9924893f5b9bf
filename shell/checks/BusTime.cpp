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
        case LinkSpeed::low:
            return endpoint.in ? 64060 + 2 * hubLowSpeedSetupNs + 676.67 * stuffed(endpoint.bytes) + hostDelayNs
                               : 64107 + 2 * hubLowSpeedSetupNs + 667.0 * stuffed(endpoint.bytes) + hostDelayNs;
        case LinkSpeed::full:
            if (!iso) return 9107 + 83.54 * stuffed(endpoint.bytes) + hostDelayNs;
            return (endpoint.in ? 7268 : 6265) + 83.54 * stuffed(endpoint.bytes) + hostDelayNs;
        default:
            return (iso ? 38 : 55) * 8 * 2.083 + 2.083 * stuffed(endpoint.bytes) + hostDelayNs;
    }
}

// SuperSpeed: a data packet is a 20-symbol header packet (HPSTART's 4, the
// 12-byte header, its CRC-16 and the link control word) and the payload
// between DPPSTART and DPPEND (4 symbols each) with its CRC-32, each symbol
// 10 bits on the line (8b/10b) at 5 Gb/s; SuperSpeedPlus 8 bits in
// 128b/132b blocks at 10 Gb/s, leaving out the few symbols of its
// length-field replica. The transaction packets that ask for or answer
// the data travel on the other direction's wires and are not counted.
double superSpeedNanoseconds(const PeriodicEndpoint& endpoint) {
    constexpr double headerPacket = 4 + 12 + 2 + 2;
    constexpr double payloadFraming = 4 + 4 + 4;
    const double symbols = headerPacket + endpoint.bytes + payloadFraming;
    if (endpoint.speed == LinkSpeed::superPlus) return symbols * 8 * 132.0 / 128.0 / 10.0;
    return symbols * 10 / 5.0;
}

}  // namespace

double transactionNanoseconds(const PeriodicEndpoint& endpoint) {
    const double one = endpoint.speed == LinkSpeed::super || endpoint.speed == LinkSpeed::superPlus
                           ? superSpeedNanoseconds(endpoint)
                           : usb2Nanoseconds(endpoint);
    return one * std::max<std::uint32_t>(endpoint.transactionsPerInterval, 1);
}

double frameNanoseconds(LinkSpeed bus) { return bus == LinkSpeed::low || bus == LinkSpeed::full ? 1e6 : 125e3; }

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

double periodicShare(LinkSpeed bus, const std::vector<PeriodicEndpoint>& endpoints) {
    const bool dualSimplex = bus == LinkSpeed::super || bus == LinkSpeed::superPlus;
    std::vector<const PeriodicEndpoint*> in, out;
    for (const PeriodicEndpoint& endpoint : endpoints) (endpoint.in || !dualSimplex ? in : out).push_back(&endpoint);
    return std::max(busiestFrame(in), busiestFrame(out)) / frameNanoseconds(bus);
}

double periodicLimit(LinkSpeed bus) { return bus == LinkSpeed::high ? 0.8 : 0.9; }
