#include "shell/terminal/RescanTimer.h"

#include <algorithm>
#include <chrono>

void noteUsbEvent(RescanTimer& timer, std::int64_t nowMs, bool settled) {
    if (!timer.due) timer.firstEventMs = nowMs;
    timer.due = true;
    timer.lastEventMs = nowMs;
    timer.settled = settled;
}

std::int64_t msUntilRescan(const RescanTimer& timer, std::int64_t nowMs) {
    if (!timer.due) return -1;
    if (timer.settled) return 0;
    const std::int64_t dueAt = std::min(timer.lastEventMs + hotPlugQuietMs, timer.firstEventMs + hotPlugLongestWaitMs);
    return std::max<std::int64_t>(0, dueAt - nowMs);
}

void startRescan(RescanTimer& timer) { timer.due = timer.settled = false; }

std::int64_t monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
