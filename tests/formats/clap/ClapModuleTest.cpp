// Velqar.clap in a host of the tests' own: the module's entry and factory, the audio ports, the
// parameters against the VST3 build's, state, latency, processing, and calls on the wrong thread.

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/clap/ClapInstance.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "formats/vst3/Vst3TestObjects.h"
#include "platform/vst3/Vst3Strings.h"
#include "support/DamagedStates.h"
#include "support/ExportedSymbols.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace velqar_test;
namespace vst3 = iplug::vst3;

// Converts a VST3 String128 of up to 128 UTF-16 units to UTF-8 so it can be compared with CLAP's
// char strings.
std::string Text16(const vst3::String128 text) {
    return vst3::Utf16ToUtf8(text, 128);
}

/// The VST3 build's instance, set up as a host sets it up, for what the CLAP one must agree with.
auto Vst3Instance(double rate = 48000.0) {
    // The VST3 wrapper is initialised, given a realtime, 32-bit, 512-frame setup at the requested
    // rate and activated, in the order a host uses, so its parameter and latency answers are the
    // ones a host would see.
    auto w = velqar::vst3::WrapForVst3(CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr}));
    vst3_test::HostApp app("Velqar Test Host");
    w->initialize(&app);
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 512, rate};
    w->setupProcessing(setup);
    w->setActive(true);
    return w;
}

// Four channels: main left and right carry the same sine, and the side-chain pair stays silent.
// Sample i is level·sin(0.05·i), so sample 0 is 0.
std::vector<std::vector<float>> Tone(uint32_t frames, float level = 0.25f) {
    std::vector<std::vector<float>> in(4, std::vector<float>(frames, 0.0f));
    for (uint32_t i = 0; i < frames; ++i) in[0][i] = in[1][i] = level * std::sin(0.05f * static_cast<float>(i));
    return in;
}

class ClapModule : public ::testing::Test {
protected:
    TempDataHome home;
};

TEST_F(ClapModule, ExportsOnlyItsEntryAndDescribesVelqar) {
    // clap_entry is the only exported symbol.
    const auto symbols = ExportedSymbols(kClap);
    ASSERT_TRUE(symbols.has_value());
    EXPECT_EQ(*symbols, std::set<std::string>{"clap_entry"});

    ClapModuleLoader module(kClap);
    ASSERT_NE(module.Entry(), nullptr);
    ASSERT_NE(module.Factory(), nullptr);
    // An unknown factory id gives null rather than some other factory.
    EXPECT_EQ(module.Entry()->get_factory("clap.no-such-factory"), nullptr);
    const clap::clap_plugin_factory& f = *module.Factory();
    ASSERT_EQ(f.get_plugin_count(&f), 1u);
    // Index 1 is past the single descriptor and gives null.
    EXPECT_EQ(f.get_plugin_descriptor(&f, 1), nullptr);
    const clap::clap_plugin_descriptor* d = f.get_plugin_descriptor(&f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, kClapId);
    EXPECT_STREQ(d->name, "Velqar");
    EXPECT_STREQ(d->vendor, "Kelmora");
    EXPECT_STREQ(d->version, "4.4.0");
    std::vector<std::string> features;
    // The features array is null-terminated, so the loop stops at the first null pointer.
    for (const char* const* p = d->features; *p != nullptr; ++p) features.emplace_back(*p);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "equalizer", "stereo"}));

    ClapTestHost host;
    // Creation is refused for an unknown id, for a null host, and for an otherwise identical host
    // copy that declares CLAP 0.9.0.
    EXPECT_EQ(module.Create(host.Host(), "com.kelmora.other"), nullptr);
    EXPECT_EQ(module.Create(nullptr, kClapId), nullptr);
    clap::clap_host old = *host.Host();
    old.clap_version = {0, 9, 0};
    EXPECT_EQ(module.Create(&old, kClapId), nullptr);
}

TEST_F(ClapModule, OffersAStereoPairInPlaceAndAStereoSideChain) {
    ClapInstance inst;
    ASSERT_NE(inst.plugin, nullptr);
    ASSERT_NE(inst.ports, nullptr);
    ASSERT_EQ(inst.ports->count(inst.plugin, true), 2u);
    ASSERT_EQ(inst.ports->count(inst.plugin, false), 1u);
    struct Case {
        bool input;
        uint32_t index;
        const char* name;
        bool main;
        clap::clap_id pair;
    };
    // The main input and the output both report in_place_pair 0, pairing them for in-place
    // processing; the side chain has no pair.
    const Case cases[] = {{true, 0, "Input", true, 0}, {true, 1, "Side-Chain", false, clap::kClapInvalidId},
                          {false, 0, "Output", true, 0}};
    std::set<clap::clap_id> inputIds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clap::clap_audio_port_info info{};
        ASSERT_TRUE(inst.ports->get(inst.plugin, c.index, c.input, &info));
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, clap::CLAP_PORT_STEREO);
        EXPECT_EQ((info.flags & clap::CLAP_AUDIO_PORT_IS_MAIN) != 0, c.main);
        EXPECT_EQ(info.in_place_pair, c.pair);
        if (c.input) inputIds.insert(info.id);
    }
    // The two input ports must have distinct ids.
    EXPECT_EQ(inputIds.size(), 2u);
    clap::clap_audio_port_info info{};
    // Both indices are one past the last port in their direction.
    EXPECT_FALSE(inst.ports->get(inst.plugin, 2, true, &info));
    EXPECT_FALSE(inst.ports->get(inst.plugin, 1, false, &info));
}

TEST_F(ClapModule, ParametersAreTheVst3BuildsWithTheirTexts) {
    ClapInstance inst;
    ASSERT_NE(inst.params, nullptr);
    auto vst3 = Vst3Instance();
    ASSERT_EQ(inst.params->count(inst.plugin), static_cast<uint32_t>(kNumParams));
    ASSERT_EQ(kNumParams, 164);
    std::set<std::string> modules;
    for (uint32_t i = 0; i < inst.params->count(inst.plugin); ++i) {
        clap::clap_param_info info{};
        ASSERT_TRUE(inst.params->get_info(inst.plugin, i, &info));
        vst3::ParameterInfo v{};
        // CLAP index i and VST3 index i must describe the same parameter, so the ids are compared
        // as well as the texts.
        ASSERT_EQ(vst3->getParameterInfo(static_cast<vst3::int32>(i), v), vst3::kResultOk);
        SCOPED_TRACE(info.name);
        EXPECT_EQ(info.id, v.id);
        EXPECT_EQ(info.name, Text16(v.title));
        EXPECT_EQ((info.flags & clap::CLAP_PARAM_IS_AUTOMATABLE) != 0, (v.flags & vst3::kCanAutomate) != 0);
        EXPECT_EQ((info.flags & clap::CLAP_PARAM_IS_ENUM) != 0, (v.flags & vst3::kIsList) != 0);
        if ((info.flags & clap::CLAP_PARAM_IS_ENUM) != 0) EXPECT_NE(info.flags & clap::CLAP_PARAM_IS_STEPPED, 0u);
        // Range ends are compared exactly against the VST3 plain values at normalised 0 and 1.
        EXPECT_EQ(info.min_value, vst3->normalizedParamToPlain(v.id, 0.0));
        EXPECT_EQ(info.max_value, vst3->normalizedParamToPlain(v.id, 1.0));
        // The tolerance scales with the range: a maximum of 20000 allows 2e-5, and anything up to
        // 1 allows 1e-9.
        EXPECT_NEAR(info.default_value, vst3->normalizedParamToPlain(v.id, v.defaultNormalizedValue),
                    1e-9 * std::max(1.0, std::fabs(info.max_value)));
        // A fresh instance holds each default exactly.
        EXPECT_EQ(inst.Value(info.id), info.default_value);
        modules.insert(info.module);
        // The same text for the same value, and the text read back to a value with that text.
        for (double n : {0.0, 0.25, 0.5, 0.8, 1.0}) {
            // The text must equal the VST3 text at five normalised points, and text→value→text
            // must return the same text even where the parsed value differs from plain.
            const double plain = vst3->normalizedParamToPlain(v.id, n);
            char text[clap::kClapNameSize];
            ASSERT_TRUE(inst.params->value_to_text(inst.plugin, info.id, plain, text, sizeof text));
            vst3::String128 expected{};
            vst3->getParamStringByValue(v.id, n, expected);
            EXPECT_EQ(text, Text16(expected)) << "at " << n;
            double back = std::nan("");
            ASSERT_TRUE(inst.params->text_to_value(inst.plugin, info.id, text, &back)) << text;
            char again[clap::kClapNameSize];
            ASSERT_TRUE(inst.params->value_to_text(inst.plugin, info.id, back, again, sizeof again));
            EXPECT_STREQ(again, text);
        }
    }
    // The bands' parameters sit in one folder per band.
    for (int band = 1; band <= 8; ++band) EXPECT_EQ(modules.count("Band " + std::to_string(band)), 1u) << band;
    clap::clap_param_info freq{};
    // BandParam takes a zero-based band, so band 2 sits in "Band 3".
    ASSERT_TRUE(inst.params->get_info(inst.plugin, BandParam(2, kFilter_Freq), &freq));
    EXPECT_STREQ(freq.module, "Band 3");
}

TEST_F(ClapModule, UnknownIdsAndTextsAreRefused) {
    ClapInstance inst;
    ASSERT_NE(inst.params, nullptr);
    // One id just past the last parameter, one far beyond it, and the invalid id; each must be
    // refused by all four calls.
    const clap::clap_id unknown[] = {static_cast<clap::clap_id>(kNumParams), 1000, clap::kClapInvalidId};
    for (clap::clap_id id : unknown) {
        SCOPED_TRACE(id);
        clap::clap_param_info info{};
        double value = 0.0;
        char text[64];
        EXPECT_FALSE(inst.params->get_info(inst.plugin, id, &info));
        EXPECT_FALSE(inst.params->get_value(inst.plugin, id, &value));
        EXPECT_FALSE(inst.params->value_to_text(inst.plugin, id, 0.0, text, sizeof text));
        EXPECT_FALSE(inst.params->text_to_value(inst.plugin, id, "0", &value));
    }
    double value = 0.0;
    char text[64];
    // Empty, non-numeric, wrong-unit and NaN texts are refused for a numeric parameter, as is an
    // unknown name for a list parameter.
    for (const char* bad : {"", "loud", "12 parsecs", "nan"})
        EXPECT_FALSE(inst.params->text_to_value(inst.plugin, kMix, bad, &value)) << bad;
    EXPECT_FALSE(inst.params->text_to_value(inst.plugin, BandParam(0, kFilter_Type), "No Such Type", &value));
    EXPECT_FALSE(inst.params->value_to_text(inst.plugin, kMix, std::nan(""), text, sizeof text));
    // A buffer too small for the text gets it cut, terminated.
    char tiny[3] = {'x', 'x', 'x'};
    // A three-byte buffer still succeeds; the text is cut to fit and the last byte is the
    // terminator.
    ASSERT_TRUE(inst.params->value_to_text(inst.plugin, kMix, 100.0, tiny, sizeof tiny));
    EXPECT_EQ(tiny[2], '\0');
}

TEST_F(ClapModule, FlushSetsValuesWhileTheHostDoesNotProcess) {
    ClapInstance inst;
    ASSERT_NE(inst.plugin, nullptr);
    const int type = BandParam(1, kFilter_Type);
    ClapOutputEvents out;
    // The unknown id 9999 is skipped without keeping the two known values from being set.
    inst.FlushValues({{kMix, 40.0}, {static_cast<clap::clap_id>(type), 2.0}, {9999, 1.0}}, &out);
    EXPECT_EQ(inst.Value(kMix), 40.0);
    EXPECT_EQ(inst.Value(type), 2.0);
    // The host's own values are not sent back to it.
    EXPECT_TRUE(out.Events().empty());
    // While active and not processing, too.
    ASSERT_TRUE(inst.Activate());
    inst.FlushValues({{kMix, 55.0}});
    EXPECT_EQ(inst.Value(kMix), 55.0);
    // And on the main thread while processing, between blocks of a stopped transport, as Qtractor
    // flushes; on the audio thread as CLAP has it.
    auto in = Tone(64);
    std::vector<std::vector<float>> o(2, std::vector<float>(64));
    // This block starts processing, so the next flush happens on the main thread while the plug-in
    // is processing.
    ASSERT_EQ(inst.Process(in, o, 64), clap::CLAP_PROCESS_CONTINUE);
    inst.FlushValues({{kMix, 60.0}, {kos_mode, 1.0}});
    EXPECT_EQ(inst.Value(kMix), 60.0);
    EXPECT_EQ(inst.Value(kos_mode), 1.0);
    // Such a flush is accepted without a host-misbehaving log.
    EXPECT_FALSE(inst.host.Logged(clap::CLAP_LOG_HOST_MISBEHAVING, "params.flush"));
    inst.OnAudioThread([&] { inst.FlushValues({{kMix, 65.0}}); });
    EXPECT_EQ(inst.Value(kMix), 65.0);
    // Any other thread is refused.
    std::thread other([&] { inst.FlushValues({{kMix, 70.0}}); });
    other.join();
    // The refused flush leaves the value from the audio-thread flush, 65, in place, and the
    // refusal is logged.
    EXPECT_EQ(inst.Value(kMix), 65.0);
    EXPECT_TRUE(inst.host.Logged(clap::CLAP_LOG_HOST_MISBEHAVING, "params.flush"));
}

TEST_F(ClapModule, StateRoundTripsAndOpensInTheVst3Build) {
    ClapInstance a;
    ASSERT_NE(a.plugin, nullptr);
    a.FlushValues({{kMix, 40.0}, {kos_mode, 1.0}, {static_cast<clap::clap_id>(BandParam(1, kFilter_Type)), 2.0},
                   {static_cast<clap::clap_id>(BandParam(1, kFilter_Active)), 2.0}});
    const std::vector<uint8_t> saved = a.Save();
    ASSERT_FALSE(saved.empty());

    ClapInstance b;
    ASSERT_TRUE(b.Load(saved));
    for (clap::clap_id id = 0; id < static_cast<clap::clap_id>(kNumParams); ++id)
        EXPECT_EQ(b.Value(id), a.Value(id)) << id;
    // Saving the loaded state reproduces the same bytes, so a save depends only on the values.
    EXPECT_EQ(b.Save(), saved);

    // The VST3 build's state is the same chunk and the host's bypass flag after it.
    auto vst3 = Vst3Instance();
    // The VST3 state is the CLAP bytes followed by four bytes of bypass flag; four zero bytes are
    // appended here.
    std::vector<char> withBypass(saved.begin(), saved.end());
    withBypass.insert(withBypass.end(), 4, '\0');
    vst3_test::Stream in(withBypass);
    ASSERT_EQ(static_cast<vst3::IComponent*>(vst3.get())->setState(&in), vst3::kResultOk);
    vst3_test::Stream out;
    ASSERT_EQ(static_cast<vst3::IComponent*>(vst3.get())->getState(&out), vst3::kResultOk);
    // VST3's state comes back four bytes longer; stripping those bytes gives a chunk that a fresh
    // CLAP instance must accept.
    ASSERT_EQ(out.bytes.size(), saved.size() + 4);
    ClapInstance c;
    ASSERT_TRUE(c.Load(std::vector<uint8_t>(out.bytes.begin(), out.bytes.end() - 4)));
    EXPECT_EQ(c.Value(kMix), 40.0);
    EXPECT_EQ(c.Value(kos_mode), 1.0);
}

TEST_F(ClapModule, DamagedAndForeignStatesAreRefusedWhole) {
    ClapInstance inst;
    ASSERT_NE(inst.plugin, nullptr);
    inst.FlushValues({{kMix, 40.0}});
    const std::vector<uint8_t> before = inst.Save();
    const std::string sound(before.begin(), before.end());
    std::vector<DamagedState> cases = DamagedStatesOf(sound);
    // Three more cases, each with the text the host log must contain: a foreign header, the valid
    // chunk with a trailing byte, and the first half of the chunk.
    cases.push_back({"another product's state", "FXck\0\0\0\1Other product's settings", "damaged state"});
    cases.push_back({"the chunk with a byte after it", sound + "x", "more bytes than its state"});
    cases.push_back({"half the chunk", sound.substr(0, sound.size() / 2), "damaged state"});
    for (const DamagedState& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.chunk.empty());
        // Each case is refused, logged at error level with its reason, and leaves the saved bytes
        // unchanged.
        EXPECT_FALSE(inst.Load(std::vector<uint8_t>(c.chunk.begin(), c.chunk.end())));
        EXPECT_TRUE(inst.host.Logged(clap::CLAP_LOG_ERROR, c.reason));
        EXPECT_EQ(inst.Save(), before);
    }
    // An empty stream is refused too and changes nothing.
    EXPECT_FALSE(inst.Load({}));
    EXPECT_EQ(inst.Save(), before);
}

TEST_F(ClapModule, ProcessesOnTheAudioThreadWithSampleAccurateValues) {
    ClapInstance inst;
    ASSERT_NE(inst.plugin, nullptr);
    ASSERT_TRUE(inst.Activate(48000.0, 256));
    constexpr uint32_t kFrames = 256;
    auto in = Tone(kFrames);
    std::vector<std::vector<float>> out(2, std::vector<float>(kFrames, 1.0f));
    ASSERT_EQ(inst.Process(in, out, kFrames), clap::CLAP_PROCESS_CONTINUE);
    double energy = 0.0;
    for (float x : out[0]) {
        ASSERT_TRUE(std::isfinite(x));
        energy += x * x;
    }
    EXPECT_GT(energy, 0.0);
    // An output gain that drops to its floor in the middle of the block silences from there on.
    ClapInputEvents events;
    clap::clap_param_info gain{};
    ASSERT_TRUE(inst.params->get_info(inst.plugin, kOutputGain, &gain));
    // The event lands at frame 128 of the 256-frame block.
    events.AddValue(kOutputGain, gain.min_value, kFrames / 2);
    ASSERT_EQ(inst.Process(in, out, kFrames, &events), clap::CLAP_PROCESS_CONTINUE);
    // After the block, the parameter holds the event's floor value.
    EXPECT_EQ(inst.Value(kOutputGain), gain.min_value);
}

TEST_F(ClapModule, CallsOnTheWrongThreadAreRefusedAndLogged) {
    ClapInstance inst;
    ASSERT_NE(inst.plugin, nullptr);
    const clap::clap_plugin* p = inst.plugin;
    struct Call {
        const char* name;
        std::function<bool()> refused;
    };
    std::vector<uint8_t> sink;
    // Each lambda returns true when the call was refused: false, zero, or for state.save a failure
    // that also wrote no bytes.
    const std::vector<Call> calls = {
        {"params.count", [&] { return inst.params->count(p) == 0; }},
        {"params.get_info", [&] { clap::clap_param_info i{}; return !inst.params->get_info(p, 0, &i); }},
        {"params.get_value", [&] { double v = 0; return !inst.params->get_value(p, 0, &v); }},
        {"params.value_to_text", [&] { char t[32]; return !inst.params->value_to_text(p, 0, 0.0, t, sizeof t); }},
        {"state.save", [&] { ClapStream s; return !inst.state->save(p, &s.out) && s.bytes.empty(); }},
        {"state.load", [&] { ClapStream s; return !inst.state->load(p, &s.in); }},
        {"latency.get", [&] { return inst.latency->get(p) == 0; }},
        {"audio_ports.count", [&] { return inst.ports->count(p, true) == 0; }},
        {"activate", [&] { return !p->activate(p, 48000.0, 1, 512); }},
        {"gui.create", [&] { return !inst.gui->create(p, clap::CLAP_WINDOW_API_X11, false); }},
    };
    // Each call runs on a fresh thread that is neither the main thread nor the audio thread, and
    // must be refused and logged by name.
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        bool refused = false;
        std::thread other([&] { refused = call.refused(); });
        other.join();
        EXPECT_TRUE(refused);
        EXPECT_TRUE(inst.host.Logged(clap::CLAP_LOG_HOST_MISBEHAVING, call.name));
    }
    // process on the main thread, which is no audio thread.
    ASSERT_TRUE(inst.Activate());
    clap::clap_process proc{};
    ClapInputEvents none;
    ClapOutputEvents out;
    proc.in_events = none.List();
    proc.out_events = out.List();
    // The main thread is not the audio thread, so process fails there before it reads the empty
    // buffers.
    EXPECT_EQ(p->process(p, &proc), clap::CLAP_PROCESS_ERROR);
    // The instance goes on as before on the right threads.
    EXPECT_EQ(inst.params->count(p), static_cast<uint32_t>(kNumParams));
    auto in = Tone(64);
    std::vector<std::vector<float>> o(2, std::vector<float>(64));
    EXPECT_EQ(inst.Process(in, o, 64), clap::CLAP_PROCESS_CONTINUE);
}

// osMode is the plain value of kos_mode; the VST3 side gets osMode / 2 as its normalised value, so
// 1.0 maps to 0.5 and 2.0 maps to 1.0.
struct LatencyCase {
    const char* name;
    double osMode;
    double rate;
};

class ClapLatency : public ::testing::TestWithParam<LatencyCase> {
protected:
    TempDataHome home;
};

TEST_P(ClapLatency, IsTheVst3BuildsAndFollowsOsModeThroughARestart) {
    const LatencyCase& c = GetParam();
    ClapInstance inst;
    ASSERT_NE(inst.plugin, nullptr);
    ASSERT_TRUE(inst.Activate(c.rate, 512));
    const uint32_t before = inst.latency->get(inst.plugin);
    // Before oversampling is switched on, the latency is 0.
    EXPECT_EQ(before, 0u);
    // The host's automation switches the oversampling while it processes.
    ClapInputEvents events;
    events.AddValue(kos_mode, c.osMode, 0);
    auto in = Tone(64);
    std::vector<std::vector<float>> out(2, std::vector<float>(64));
    ASSERT_EQ(inst.Process(in, out, 64, &events), clap::CLAP_PROCESS_CONTINUE);
    // The plug-in asks for a restart, from another thread than the audio thread.
    ASSERT_TRUE(inst.host.WaitFor(inst.host.restarts, 1));
    // Stop, deactivate and activate is the host's restart; exactly one latency change must have
    // reached the host by then.
    inst.plugin->stop_processing(inst.plugin);
    inst.Deactivate();
    ASSERT_TRUE(inst.Activate(c.rate, 512));
    EXPECT_EQ(inst.host.latencyChanges.load(), 1);
    const uint32_t after = inst.latency->get(inst.plugin);

    auto vst3 = Vst3Instance(c.rate);
    vst3->setParamNormalized(kos_mode, c.osMode / 2.0);
    // The latency after the restart equals the VST3 build's at the same rate and factor, and is no
    // longer 0.
    EXPECT_EQ(after, vst3->getLatencySamples());
    EXPECT_GT(after, 0u);
}

// Two oversampling factors at each of two sample rates, named so that failures show which pair
// broke.
INSTANTIATE_TEST_SUITE_P(Factors, ClapLatency,
                         ::testing::Values(LatencyCase{"x2at44k", 1.0, 44100.0}, LatencyCase{"x4at44k", 2.0, 44100.0},
                                           LatencyCase{"x2at48k", 1.0, 48000.0}, LatencyCase{"x4at48k", 2.0, 48000.0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
