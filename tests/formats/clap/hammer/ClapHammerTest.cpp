// A CLAP process call never waits for another thread and never allocates, while the host's
// automation changes a value in every block and another thread hammers the plug-in (editor edits
// that go out as output events, "OS Mode" switches, preset recalls, state loads through the state
// extension, resets).

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/clap/ClapTestHost.h"
#include "formats/clap/VelqarClap.h"
#include "support/AudioThreadWaits.h"
#include "support/Hammer.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace velqar_test;

class ClapHammer : public ::testing::TestWithParam<FactorCase> {};

TEST_P(ClapHammer, ProcessNeverWaitsNorAllocates) {
    TempDataHome home;
    ClapTestHost host;
    auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::CLAP, nullptr});
    Velqar& plug = *instance;
    const clap::clap_plugin* plugin = velqar::clap::WrapForClap(std::move(instance), host.Host())->Plugin();
    ASSERT_TRUE(plugin->init(plugin));
    const auto* params = PluginExtension<clap::clap_plugin_params>(plugin, clap::CLAP_EXT_PARAMS);
    const auto* state = PluginExtension<clap::clap_plugin_state>(plugin, clap::CLAP_EXT_STATE);
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 64));
    {
        ClapInputEvents start;
        start.AddValue(kos_mode, GetParam().osMode);
        ClapOutputEvents ignored;
        params->flush(plugin, start.List(), ignored.List());
    }
    ClapStream saved;
    ASSERT_TRUE(state->save(plugin, &saved.out));

    constexpr uint32_t kBlock = 64;
    std::vector<std::vector<float>> audio(6, std::vector<float>(kBlock, 0.0f));
    std::vector<float*> main{audio[0].data(), audio[1].data()}, side{audio[2].data(), audio[3].data()},
        outs{audio[4].data(), audio[5].data()};
    clap::clap_audio_buffer in[2]{};
    in[0].data32 = main.data();
    in[0].channel_count = 2;
    in[1].data32 = side.data();
    in[1].channel_count = 2;
    clap::clap_audio_buffer out{};
    out.data32 = outs.data();
    out.channel_count = 2;
    ClapInputEvents events;
    events.AddValue(0, 0.0);
    ClapOutputEvents edits(4096);
    clap::clap_process p{-1, kBlock, nullptr, in, &out, 2, 1, events.List(), edits.List()};
    const clap::clap_id gain = static_cast<clap::clap_id>(BandParam(0, kFilter_Gain));

    ResetAudioCounts();
    bool finite = true;
    bool started = false;
    long editsSeen = 0;
    const auto counts = RunHammered(
        [&](long i) {
            if (i == 0) host.SetAudioThread(std::this_thread::get_id());
            for (std::size_t c = 0; c < 4; ++c) FillTone(audio[c], i);
            // The host's automation: a band gain in every block, in the middle of it.
            events.Clear();
            events.AddValue(gain, static_cast<double>(i % 13) - 6.0, kBlock / 2);
            edits.Clear();
            {
                AudioCall call;
                if (!started) started = plugin->start_processing(plugin);
                plugin->process(plugin, &p);
            }
            editsSeen += static_cast<long>(edits.Events().size());
            for (std::size_t c = 4; c < 6; ++c) finite = finite && AllFinite(audio[c]);
        },
        [&](long i) {
            HammerStep(plug, i, [&] {
                ClapStream s(saved.bytes);
                state->load(plugin, &s.in);
            });
        },
        400, 48);
    EXPECT_GE(counts.steps, 48);
    EXPECT_TRUE(AudioThreadNeitherWaitedNorAllocated());
    EXPECT_TRUE(finite);
    // The editor's edits reached the host as the blocks' output events.
    EXPECT_GT(editsSeen, 0);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

INSTANTIATE_TEST_SUITE_P(EveryFactor, ClapHammer, ::testing::ValuesIn(kEveryFactor),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
