// The time a periodic endpoint's transaction takes on the bus, by the
// bus-time rules of USB 2.0 (5.11.3) and USB 3.2 (the packet sizes of
// chapters 7 and 8 over the line's encoding), and the share of a frame or
// microframe that a set of endpoints reserves.
#pragma once

#include <cstdint>
#include <vector>

// Named apart from the decoder's BusSpeed: these are link rates, and
// SuperSpeedPlus has a time of its own.
enum class LinkSpeed { low, full, high, super, superPlus };

enum class PeriodicKind { interrupt, isochronous };

struct PeriodicEndpoint {
    LinkSpeed speed;  // the device's
    PeriodicKind kind;
    bool in;               // direction: device to host
    std::uint32_t bytes;   // the most one transaction moves: wMaxPacketSize's size
    std::uint32_t transactionsPerInterval;  // high-bandwidth (HS mult + 1) or SuperSpeed burst x mult
    std::uint32_t intervalFrames;           // in the bus's own frames or microframes, at least 1
};

// Nanoseconds one transaction of the endpoint takes on a bus of its speed.
double transactionNanoseconds(const PeriodicEndpoint& endpoint);

// The bus's (micro)frame: 1 ms at low and full speed, 125 us above.
double frameNanoseconds(LinkSpeed bus);

// The share (0 to 1, or more when over-booked) of the busiest (micro)frame
// that the endpoints reserve, placed as a host schedules them: periods are
// powers of two (a full-speed bInterval is rounded down to one), every
// endpoint in the phase that keeps the busiest frame least busy, the ones
// with the shortest period first. SuperSpeed carries each direction on its
// own wires: the busier direction counts.
double periodicShare(LinkSpeed bus, const std::vector<PeriodicEndpoint>& endpoints);

// What the USB documents allow periodic transfers: 90 % of a full-speed
// frame, 80 % of a high-speed microframe, 90 % of a SuperSpeed bus interval.
double periodicLimit(LinkSpeed bus);
