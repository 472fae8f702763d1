// The state hooks run on the host's thread while the user-interface thread renames, fills and
// restores preset slot 0 and the audio thread reads parameter values.

#include "core/IXMLParameters.h"
#include "core/StateChunk.h"
#include "platform/plug/IPluginBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

/// A small plug-in: a few parameters, one preset slot, state through the state chunk.
class SmallPlugin : public iplug::IPluginBase {
public:
    // Three parameters with different kinds: a fine-stepped gain, a three-way enum, and a mix with
    // whole-number steps.
    SmallPlugin() : iplug::IPluginBase(MakeConfig()) {
        GetParam(0)->InitDouble("Gain", 0.0, -48.0, 48.0, 0.01);
        GetParam(1)->InitEnum("Mode", 0, {"A", "B", "C"});
        GetParam(2)->InitDouble("Mix", 100.0, 0.0, 100.0, 1.0);
        // Slot 0 starts marked initialized; the user-interface loop stores into it and restores
        // it.
        GetPreset(0)->mInitialized = true;
    }
    // Save and load both go through the shared state-chunk functions, so the test runs the same
    // code path as the full plug-in.
    bool SerializeState(iplug::IByteChunk& chunk) const override { return WriteStateChunkOf(*this, chunk); }
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override {
        return ReadStateChunkInto(*this, chunk, startPos, false, nullptr);
    }
    void OnParamChange(int paramIdx, iplug::ParamChangeSource, int) override {
        // Counted atomically, because the host thread and the user-interface thread can both
        // trigger changes at the same moment.
        changes.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<int> changes{0};

private:
    static iplug::Config MakeConfig() {
        iplug::Config c;
        c.nParams = 3;
        c.nPresets = 1;
        c.pluginName = "Velqar";
        c.mfrName = "Kelmora";
        c.vendorVersion = 0x40400;
        // Marks the plug-in as one whose state is saved as a chunk.
        c.plugDoesChunks = true;
        return c;
    }
};

} // namespace

TEST(StateThreads, HostStateCallsBesideSlotChangesAndAudioReads) {
    SmallPlugin plug;
    iplug::IByteChunk initial;
    ASSERT_TRUE(plug.SerializeState(initial));
    std::atomic<bool> stop{false};

    // The host thread saves, reloads what it saved, then reloads the first state, 200 times.
    std::thread host([&] {
        for (int i = 0; i < 200; ++i) {
            iplug::IByteChunk chunk;
            EXPECT_TRUE(plug.SerializeState(chunk));
            EXPECT_EQ(plug.UnserializeState(chunk, 0), chunk.Size());
            EXPECT_EQ(plug.UnserializeState(initial, 0), initial.Size());
        }
    });
    // The audio thread keeps reading two values until told to stop.
    std::thread audio([&] {
        double sum = 0.0;
        while (!stop.load()) sum += plug.GetParam(0)->Value() + plug.GetParam(2)->Value();
        // A value read while half-written could turn the sum into NaN; NaN is the only value
        // unequal to itself.
        EXPECT_FALSE(sum != sum);
    });
    for (int i = 0; i < 200; ++i) {
        plug.SetPresetName(0, "ui " + std::to_string(i));
        plug.GetParam(0)->Set(i * 0.1);
        EXPECT_TRUE(plug.ModifyCurrentPreset("stored"));
        EXPECT_TRUE(plug.RestorePreset(0));
        EXPECT_FALSE(plug.GetPresetName(0).empty());
    }
    host.join();
    // stop is set only after the host thread ends, so the audio reads overlap every host call.
    stop = true;
    audio.join();
    // At least one change must have reached the handler across all the threads.
    EXPECT_GT(plug.changes.load(), 0);
}
