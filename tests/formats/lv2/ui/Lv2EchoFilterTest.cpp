// Which port events the LV2 UI takes for echoes of its own writes: each case is a sequence of
// writes, host events, gestures and idle calls on one port, with what each event must be taken for
// and the values left waiting at the end.

#include "platform/lv2/Lv2EchoFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using iplug::Lv2EchoFilter;

namespace {

// One action on the watched port; kind decides which of value and echo the test reads.
struct Step {
    enum Kind { kWrite, kEvent, kGrab, kRelease, kIdles } kind;
    float value = 0.f; // kWrite, kEvent; kIdles: how many
    bool echo = false; // kEvent: taken for an echo
};

// Brace initialisation leaves echo false, so only events built through Echo expect a match.
Step W(float v) {
    return {Step::kWrite, v};
}
Step Echo(float v) {
    return {Step::kEvent, v, true};
}
Step Own(float v) {
    return {Step::kEvent, v, false};
}
Step Grab() {
    return {Step::kGrab};
}
Step Release() {
    return {Step::kRelease};
}
// The idle count rides in value as a float and is cast back to int when the step runs.
Step Idles(int n) {
    return {Step::kIdles, static_cast<float>(n)};
}

// waiting lists the values still waiting on the port after the last step, oldest first: writes 1,
// 2, 1 then an echo of 1 leave {2, 1}, because the echo takes the oldest matching write and
// everything before it.
struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<float> waiting;
};

class EchoFilterCases : public ::testing::TestWithParam<Case> {};

// Steps run strictly in order, and SCOPED_TRACE tags any failed expectation with the index of the
// step that made it.
TEST_P(EchoFilterCases, TellsEchoesFromTheHostsOwnChanges) {
    const Case& c = GetParam();
    constexpr int kPort = 3;
    // The argument is the number of ports, so ports 0 to 7 are valid and kPort 3 sits among them.
    Lv2EchoFilter filter(8);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (s.kind) {
        case Step::kWrite:
            filter.Written(kPort, s.value);
            break;
        case Step::kEvent:
            // A mismatch prints the event's value next to the step index.
            EXPECT_EQ(filter.TakeEvent(kPort, s.value), s.echo) << s.value;
            break;
        case Step::kGrab:
            filter.Grab(kPort, true);
            break;
        case Step::kRelease:
            filter.Grab(kPort, false);
            break;
        case Step::kIdles:
            for (int n = 0; n < static_cast<int>(s.value); ++n) filter.Idle();
            break;
        }
    }
    EXPECT_EQ(filter.Waiting(kPort), c.waiting);
    // The other ports saw nothing.
    EXPECT_TRUE(filter.Waiting(kPort - 1).empty());
    EXPECT_FALSE(filter.Grabbed(kPort - 1));
}

// Cases use the filter's own expiry count, so they hold whatever that number is.
const int kExpiry = Lv2EchoFilter::kExpiryIdles;

// The last two cases write seventeen values: the first, 0, is pushed out, so an event of 0 is the
// host's. An echo of 14 clears everything up to it and leaves 15 and 16. Names are case plus index
// because the descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Sequences, EchoFilterCases,
    ::testing::Values(
        Case{"every write sent back in order", {W(1), W(2), W(3), Echo(1), Echo(2), Echo(3)}, {}},
        Case{"only the latest sent back", {W(1), W(2), W(3), Echo(3)}, {}},
        Case{"an older write sent back while newer ones wait", {W(1), W(2), W(3), Echo(2)}, {3}},
        Case{"the host's own value forgets what waits", {W(1), W(2), Own(7), Own(2)}, {}},
        Case{"an event with nothing written is the host's", {Own(1)}, {}},
        Case{"a write sent back twice: the second is the host's", {W(1), Echo(1), Own(1)}, {}},
        Case{"the same value written twice waits twice", {W(1), W(2), W(1), Echo(1)}, {2, 1}},
        Case{"what waits expires after idle calls", {W(1), W(2), Idles(kExpiry - 1), Echo(1)}, {2}},
        Case{"expired values are the host's", {W(1), Idles(kExpiry), Own(1)}, {}},
        Case{"a write starts the count again",
             {W(1), Idles(kExpiry - 1), W(2), Idles(kExpiry - 1), Echo(1)},
             {2}},
        Case{"nothing expires during a gesture",
             {Grab(), W(1), W(2), Idles(3 * kExpiry), Echo(1), Echo(2), Release()},
             {}},
        Case{"a released gesture's values expire",
             {Grab(), W(1), W(2), Release(), Idles(kExpiry), Own(2)},
             {}},
        Case{"the oldest goes when too many wait",
             {W(0), W(1), W(2), W(3), W(4), W(5), W(6), W(7), W(8), W(9), W(10), W(11), W(12), W(13), W(14),
              W(15), W(16), Own(0)},
             {}},
        Case{"a full port keeps the newest",
             {W(0), W(1), W(2), W(3), W(4), W(5), W(6), W(7), W(8), W(9), W(10), W(11), W(12), W(13), W(14),
              W(15), W(16), Echo(14)},
             {15, 16}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// Two grabs and one release still leave a grab. Extra releases stop at zero, so one later grab
// counts.
TEST(EchoFilter, GesturesNestAndUnknownPortsAreIgnored) {
    Lv2EchoFilter filter(2);
    filter.Grab(1, true);
    filter.Grab(1, true);
    filter.Grab(1, false);
    EXPECT_TRUE(filter.Grabbed(1));
    filter.Grab(1, false);
    filter.Grab(1, false);
    EXPECT_FALSE(filter.Grabbed(1));
    filter.Grab(1, true);
    EXPECT_TRUE(filter.Grabbed(1)) << "a release without a grab leaves no debt";

    // Each of -1, the port count itself and a far index is ignored by every call.
    for (int port : {-1, 2, 1000}) {
        filter.Written(port, 1.f);
        EXPECT_FALSE(filter.TakeEvent(port, 1.f));
        filter.Grab(port, true);
        EXPECT_FALSE(filter.Grabbed(port));
        EXPECT_TRUE(filter.Waiting(port).empty());
    }
}

} // namespace
