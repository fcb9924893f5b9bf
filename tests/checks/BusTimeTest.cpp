// The bus time of periodic endpoints, by the rules of USB 2.0 and 3.2, and
// the share of the busiest frame a bus's endpoints reserve.
#include <gtest/gtest.h>

#include "shell/checks/BusTime.h"

namespace {

PeriodicEndpoint endpoint(LinkSpeed speed, PeriodicKind kind, std::uint32_t bytes, std::uint32_t interval,
                          std::uint32_t perInterval = 1, bool in = true) {
    return PeriodicEndpoint{speed, kind, in, bytes, perInterval, interval};
}

TEST(BusTime, TransactionsTakeTheRulesTime) {
    using enum LinkSpeed;
    using enum PeriodicKind;
    struct Case {
        PeriodicEndpoint endpoint;
        double nanoseconds;  // worked out from USB 2.0 5.11.3 with a host delay of 1000 ns
    };
    const Case cases[] = {
        // 9107 + 83.54 * floor(3.167 + 7*8*8/6) + 1000
        {endpoint(full, interrupt, 8, 10), 9107 + 83.54 * 77 + 1000},
        // 7268 + 83.54 * floor(3.167 + 7*8*192/6) + 1000
        {endpoint(full, isochronous, 192, 1), 7268 + 83.54 * 1795 + 1000},
        // 64060 + 2 * 333 + 676.67 * floor(3.167 + 7*8*8/6) + 1000
        {endpoint(low, interrupt, 8, 10), 64060 + 666 + 676.67 * 77 + 1000},
        // 55*8*2.083 + 2.083 * floor(3.167 + 7*8*1024/6) + 1000, three per microframe
        {endpoint(high, interrupt, 1024, 1, 3), 3 * (55 * 8 * 2.083 + 2.083 * 9560 + 1000)},
        {endpoint(high, isochronous, 1024, 1), 38 * 8 * 2.083 + 2.083 * 9560 + 1000},
        // USB 3.2 chapters 7 and 8: a 20-symbol header packet, the payload
        // framed by 4 + 4 symbols with its 4-byte CRC; 2 ns a symbol at 5 Gb/s.
        {endpoint(super, isochronous, 1024, 1, 16), 16 * (20 + 1024 + 12) * 2.0},
        {endpoint(super, interrupt, 2, 1), (20 + 2 + 12) * 2.0},
        // 128b/132b at 10 Gb/s: 0.825 ns a byte.
        {endpoint(superPlus, isochronous, 1024, 1), (20 + 1024 + 12) * 0.825},
    };
    for (const Case& c : cases) EXPECT_NEAR(transactionNanoseconds(c.endpoint), c.nanoseconds, 0.5);
}

// Two webcams streaming at 3072 bytes a microframe each book more than the
// 80 % a high-speed bus gives periodic transfers; a keyboard and a mouse
// are nowhere near, and endpoints of longer periods share the frames.
TEST(BusTime, BusiestFrameOfEndpointsPlacedAsAHostPlacesThem) {
    using enum LinkSpeed;
    using enum PeriodicKind;
    const PeriodicEndpoint webcam = endpoint(high, isochronous, 1024, 1, 3);
    EXPECT_GT(periodicShare(high, {webcam, webcam}), periodicLimit(high));
    EXPECT_LT(periodicShare(high, {webcam}), periodicLimit(high));
    const double keyboard = transactionNanoseconds(endpoint(full, interrupt, 8, 8));
    EXPECT_NEAR(periodicShare(full, {endpoint(full, interrupt, 8, 8), endpoint(full, interrupt, 8, 8)}), keyboard / 1e6, 1e-9);
    // Eight endpoints of period 8 spread over the eight frames: one a frame.
    std::vector<PeriodicEndpoint> eight(8, endpoint(full, interrupt, 64, 8));
    EXPECT_NEAR(periodicShare(full, eight), transactionNanoseconds(eight.front()) / 1e6, 1e-9);
    // A period of 10 ms is scheduled every 8 frames; one of 1 shares every frame.
    EXPECT_NEAR(periodicShare(full, {endpoint(full, interrupt, 8, 1), endpoint(full, interrupt, 8, 10)}),
                2 * keyboard / 1e6, 1e-9);
    // SuperSpeed's directions have wires of their own.
    const PeriodicEndpoint in = endpoint(super, isochronous, 1024, 1, 16, true);
    const PeriodicEndpoint out = endpoint(super, isochronous, 1024, 1, 16, false);
    EXPECT_NEAR(periodicShare(super, {in, out}), periodicShare(super, {in}), 1e-12);
    // The most one SuperSpeed endpoint may ask (16 bursts of 3, 48 KiB an
    // interval) fits below the limit; two of them do not.
    const PeriodicEndpoint widest = endpoint(super, isochronous, 1024, 1, 48);
    EXPECT_LT(periodicShare(super, {widest}), periodicLimit(super));
    EXPECT_GT(periodicShare(super, {widest, widest}), periodicLimit(super));
    EXPECT_DOUBLE_EQ(periodicLimit(full), 0.9);
    EXPECT_DOUBLE_EQ(periodicLimit(super), 0.9);
}

}  // namespace
