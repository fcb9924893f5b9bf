// When a hot-plug rescan is due. Events come in bursts (a hub and its
// devices, one message per interface): the rescan waits until the USB
// events have been quiet a short moment, but a burst that never goes quiet
// still gets one within a bound of its first event, and one whose last
// event finished a device (HotPlugWatch says which count) gets it at once.
// Only USB events count: other events, keys and resizes never postpone a
// due rescan.
#pragma once

#include <cstdint>

inline constexpr std::int64_t hotPlugQuietMs = 150;
inline constexpr std::int64_t hotPlugLongestWaitMs = 2000;

struct RescanTimer {
    bool due = false;
    std::int64_t firstEventMs = 0;  // of the burst the rescan waits for
    std::int64_t lastEventMs = 0;
    bool settled = false;  // the last event finished a device: nothing to wait for
};

// A USB device came or went at nowMs; settled: the event was the last of it.
void noteUsbEvent(RescanTimer& timer, std::int64_t nowMs, bool settled = false);

// Milliseconds until the rescan is due (0: now), or -1 when none is.
std::int64_t msUntilRescan(const RescanTimer& timer, std::int64_t nowMs);

// The rescan starts: the events after this wait for the next one.
void startRescan(RescanTimer& timer);

// Milliseconds of a monotonic clock.
std::int64_t monotonicMs();
