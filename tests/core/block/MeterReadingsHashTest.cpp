// The main meters as the audio block feeds them: input after the latency delay, output after the
// output gain. A fixed programme of meter modes, channel modes, "OS Mode" (latency, so a delayed
// input meter), a band, output gain and meter resets runs through the plug-in in host blocks of
// varied length; after each block the readings, held readings and clip holds are folded into a
// 64-bit hash of their bit patterns, which must equal the recorded one.

#include "support/VelqarTestAccess.h"
#include "BlockTestSupport.h"

#include <bit>
#include <cstdint>

using namespace velqar_test;

namespace {

class MeterReadingsHash : public PlugTest {
protected:
    void Add(double d) {
        // Every NaN counts as one value (its payload depends on operand order).
        const std::uint64_t v = std::isnan(d) ? 0x7ff8000000000000ull : std::bit_cast<std::uint64_t>(d);
        for (int i = 0; i < 8; ++i) {
            mHash ^= (v >> (8 * i)) & 0xffu;
            mHash *= 0x100000001b3ull;
        }
    }

    void Sample() {
        for (LevelMeter* m : {&Internals(Plug()).mMeter1, &Internals(Plug()).mMeter2}) {
            Add(m->Reading());
            Add(m->HeldReading().HeldValue());
            Add(m->HeldReading().Maximum());
            Add(m->LoudnessLufs());
        }
        for (PeakHold* clip : {&Internals(Plug()).mClipHold1, &Internals(Plug()).mClipHold2}) {
            Add(clip->HeldValue());
            Add(static_cast<double>(clip->CurrentState()));
        }
    }

    // n samples of a tone with some noise, then the output too, in host blocks of varied length.
    void Play(int n, double amplitude) {
        static constexpr int kLengths[] = {512, 100, 1, 333, 64, 512, 7};
        int done = 0;
        while (done < n) {
            const int len = std::min(kLengths[mNext], n - done);
            mNext = (mNext + 1) % static_cast<int>(std::size(kLengths));
            const Buffers in = Make(2, len, [&](int c, int i) {
                const long t = mTime + i;
                mNoise = mNoise * 6364136223846793005ull + 1442695040888963407ull;
                const double noise = static_cast<double>(mNoise >> 11) * 0x1.0p-53 - 0.5;
                return amplitude * (Sine(300.0 + 500.0 * c, kRate, t, 0.6) + Sine(2500.0, kRate, t, 0.3)) +
                       0.05 * noise;
            });
            Buffers out;
            host.Process(in, out, len);
            mTime += len;
            done += len;
            Sample();
        }
    }

    std::uint64_t mHash = 0xcbf29ce484222325ull;
    std::uint64_t mNoise = 1;
    long mTime = 0;
    int mNext = 0;
};

} // namespace

TEST_F(MeterReadingsHash, ReadingsAfterEachBlockAreTheRecordedOnes) {
    struct Step {
        int meterMode, channelMode, osMode;
        double outputGainDb, amplitude, seconds;
        bool band, reset;
    };
    const Step steps[] = {
        {0, 0, 0, 0.0, 1.0, 0.3, false, false},    {0, 0, 0, 6.0, 1.2, 0.4, true, false},
        {0, 1, 1, 0.0, 0.5, 0.3, true, false},     {0, 2, 1, -3.0, 1.0, 0.3, false, true},
        {1, 0, 1, 0.0, 0.7, 0.7, true, false},     {1, 3, 0, 0.0, 0.7, 0.3, false, false},
        {1, 4, 2, 3.0, 0.7, 0.3, true, true},      {2, 0, 0, 0.0, 0.3, 0.6, false, false},
        {2, 1, 2, 0.0, 0.3, 0.4, true, false},     {3, 0, 0, 0.0, 0.3, 3.2, true, false},
        {3, 4, 1, -6.0, 0.3, 0.4, false, true},    {4, 0, 0, 0.0, 0.2, 0.5, true, false},
        {4, 2, 1, 12.0, 0.2, 0.3, false, false},   {4, 5, 0, 0.0, 0.2, 0.1, false, false},
        {0, 0, 0, -144.0, 0.5, 3.3, false, false},
    };
    for (const Step& s : steps) {
        Automate(kMainMeterMode, s.meterMode);
        Automate(kMainMeterChannelMode, s.channelMode);
        Automate(kos_mode, s.osMode);
        Automate(kOutputGain, s.outputGainDb);
        if (s.band)
            StaticPeak(2, 1000.0, 9.0);
        else
            Automate(BandParam(2, kFilter_Active), 0);
        if (s.reset) {
            Internals(Plug()).mMeter1.RequestReset();
            Internals(Plug()).mMeter2.RequestReset();
        }
        Play(static_cast<int>(s.seconds * kRate), s.amplitude);
    }
    EXPECT_EQ(mHash, 0x1213bf0c32dc8b97ull) << std::hex << "0x" << mHash;
}
