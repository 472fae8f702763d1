// The CLAP wrapper around an instance made in the test program, for what the plug-in itself starts:
// its editor's edits as gestures to the host, restores that ask the host to read the values again,
// and the editor that a host without timer or descriptor support does not get.

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/clap/ClapTestHost.h"
#include "formats/clap/VelqarClap.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace velqar_test;

/// The wrapper for a host, initialised; destroyed with the object.
struct Wrapped {
    explicit Wrapped(ClapTestHost& host) {
        auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::CLAP, nullptr});
        instance->InstallEditorCallbacks();
        velqar = instance.get();
        wrapper = velqar::clap::WrapForClap(std::move(instance), host.Host());
        plugin = wrapper->Plugin();
        ok = plugin->init(plugin);
        params = PluginExtension<clap::clap_plugin_params>(plugin, clap::CLAP_EXT_PARAMS);
    }
    ~Wrapped() { plugin->destroy(plugin); }
    Wrapped(const Wrapped&) = delete;
    Wrapped& operator=(const Wrapped&) = delete;

    void Flush(ClapOutputEvents& out) {
        ClapInputEvents none;
        params->flush(plugin, none.List(), out.List());
    }

    Velqar* velqar = nullptr;
    iplug::IPlugCLAP* wrapper = nullptr;
    const clap::clap_plugin* plugin = nullptr;
    const clap::clap_plugin_params* params = nullptr;
    bool ok = false;
};

class ClapWrapper : public ::testing::Test {
protected:
    TempDataHome home;
};

TEST_F(ClapWrapper, EditorEditsReachTheHostAsGesturesInTheirOrder) {
    ClapTestHost host;
    Wrapped w(host);
    ASSERT_TRUE(w.ok);
    const int freq = BandParam(0, kFilter_Freq), gain = BandParam(0, kFilter_Gain);
    // A drag of a band's point: two parameters in one gesture each, interleaved.
    w.velqar->BeginInformHostOfParamChangeFromUI(freq);
    w.velqar->BeginInformHostOfParamChangeFromUI(gain);
    w.velqar->SendParameterValueFromUI(freq, 0.25);
    w.velqar->SendParameterValueFromUI(gain, 0.75);
    w.velqar->SendParameterValueFromUI(freq, 0.5);
    w.velqar->EndInformHostOfParamChangeFromUI(gain);
    w.velqar->EndInformHostOfParamChangeFromUI(freq);
    // The host was asked for a flush at once (this is its main thread, outside its calls).
    EXPECT_GE(host.flushes.load(), 1);

    ClapOutputEvents out;
    w.Flush(out);
    using E = ClapOutputEvents::Event;
    const auto plainOf = [&](int idx, double n) { return w.velqar->GetParam(idx)->FromNormalized(n); };
    const std::vector<std::tuple<uint16_t, clap::clap_id, double>> expected = {
        {clap::CLAP_EVENT_PARAM_GESTURE_BEGIN, freq, 0.0},
        {clap::CLAP_EVENT_PARAM_GESTURE_BEGIN, gain, 0.0},
        {clap::CLAP_EVENT_PARAM_VALUE, freq, plainOf(freq, 0.25)},
        {clap::CLAP_EVENT_PARAM_VALUE, gain, plainOf(gain, 0.75)},
        {clap::CLAP_EVENT_PARAM_VALUE, freq, plainOf(freq, 0.5)},
        {clap::CLAP_EVENT_PARAM_GESTURE_END, gain, 0.0},
        {clap::CLAP_EVENT_PARAM_GESTURE_END, freq, 0.0},
    };
    ASSERT_EQ(out.Events().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const E& e = out.Events()[i];
        EXPECT_EQ(e.type, std::get<0>(expected[i])) << i;
        EXPECT_EQ(e.param, std::get<1>(expected[i])) << i;
        if (e.type == clap::CLAP_EVENT_PARAM_VALUE) EXPECT_DOUBLE_EQ(e.value, std::get<2>(expected[i])) << i;
    }
    // Nothing twice.
    ClapOutputEvents again;
    w.Flush(again);
    EXPECT_TRUE(again.Events().empty());
}

TEST_F(ClapWrapper, EditsTheHostsListCannotTakeWaitForTheNextFlush) {
    ClapTestHost host;
    Wrapped w(host);
    ASSERT_TRUE(w.ok);
    w.velqar->BeginInformHostOfParamChangeFromUI(kMix);
    w.velqar->SendParameterValueFromUI(kMix, 0.3);
    w.velqar->EndInformHostOfParamChangeFromUI(kMix);
    ClapOutputEvents small(2);
    w.Flush(small);
    ASSERT_EQ(small.Events().size(), 2u);
    ClapOutputEvents rest;
    w.Flush(rest);
    ASSERT_EQ(rest.Events().size(), 1u);
    EXPECT_EQ(rest.Events()[0].type, clap::CLAP_EVENT_PARAM_GESTURE_END);
}

TEST_F(ClapWrapper, ARestoreOfThePluginsOwnAsksTheHostToReadTheValuesAgain) {
    ClapTestHost host;
    Wrapped w(host);
    ASSERT_TRUE(w.ok);
    // The editor's preset menu recalls a factory preset: the host hears of it on its main thread.
    ASSERT_TRUE(w.velqar->RecallFactoryPreset(1));
    ASSERT_GE(host.callbacks.load(), 1);
    host.RunCallbacks(w.plugin);
    EXPECT_EQ(host.rescans.load(), 1);
    EXPECT_EQ(host.lastRescanFlags.load(), clap::CLAP_PARAM_RESCAN_VALUES);
    EXPECT_EQ(host.dirties.load(), 1);

    // A state the host loads itself is the host's news: values to read again, not a change to mark.
    const auto* state = PluginExtension<clap::clap_plugin_state>(w.plugin, clap::CLAP_EXT_STATE);
    ClapStream s;
    ASSERT_TRUE(state->save(w.plugin, &s.out));
    ClapStream back(s.bytes);
    const int asked = host.callbacks.load();
    ASSERT_TRUE(state->load(w.plugin, &back.in));
    // The request may come at once (it is thread-safe) or from the plug-in's message thread.
    ASSERT_TRUE(host.WaitFor(host.callbacks, asked + 1));
    host.RunCallbacks(w.plugin);
    EXPECT_EQ(host.rescans.load(), 2);
    EXPECT_EQ(host.dirties.load(), 1);
}

TEST_F(ClapWrapper, AHostWithoutTimersOrDescriptorsGetsNoEditorAndStillProcesses) {
    ClapHostOffers offers;
    offers.timers = false;
    offers.fds = false;
    ClapTestHost host(offers);
    Wrapped w(host);
    ASSERT_TRUE(w.ok);
    const auto* gui = PluginExtension<clap::clap_plugin_gui>(w.plugin, clap::CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    // The API is one the plug-in supports (hosts ask while they scan, before they offer anything),
    // but no editor is made.
    EXPECT_TRUE(gui->is_api_supported(w.plugin, clap::CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->create(w.plugin, clap::CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    EXPECT_FALSE(gui->get_size(w.plugin, &width, &height));

    ASSERT_TRUE(w.plugin->activate(w.plugin, 48000.0, 1, 64));
    std::vector<float> l(64, 0.5f), r(64, 0.5f), sl(64), sr(64), ol(64), orr(64);
    float* main[2] = {l.data(), r.data()};
    float* side[2] = {sl.data(), sr.data()};
    float* outs[2] = {ol.data(), orr.data()};
    clap::clap_audio_buffer in[2]{};
    in[0].data32 = main;
    in[0].channel_count = 2;
    in[1].data32 = side;
    in[1].channel_count = 2;
    clap::clap_audio_buffer out{};
    out.data32 = outs;
    out.channel_count = 2;
    ClapInputEvents none;
    ClapOutputEvents sink;
    clap::clap_process p{-1, 64, nullptr, in, &out, 2, 1, none.List(), sink.List()};
    clap::clap_process_status status = clap::CLAP_PROCESS_ERROR;
    std::thread audio([&] {
        host.SetAudioThread(std::this_thread::get_id());
        status = w.plugin->process(w.plugin, &p);
    });
    audio.join();
    EXPECT_EQ(status, clap::CLAP_PROCESS_CONTINUE);
    w.plugin->deactivate(w.plugin);
}

TEST_F(ClapWrapper, AnEditorIsOfferedOnlyEmbeddedInX11) {
    ClapTestHost host;
    Wrapped w(host);
    ASSERT_TRUE(w.ok);
    const auto* gui = PluginExtension<clap::clap_plugin_gui>(w.plugin, clap::CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->is_api_supported(w.plugin, clap::CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->is_api_supported(w.plugin, clap::CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(gui->is_api_supported(w.plugin, "wayland", false));
    EXPECT_FALSE(gui->create(w.plugin, clap::CLAP_WINDOW_API_X11, true));
    ASSERT_TRUE(gui->create(w.plugin, clap::CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->create(w.plugin, clap::CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(w.plugin, &width, &height));
    EXPECT_GT(width, 0u);
    EXPECT_TRUE(gui->can_resize(w.plugin));
    // Sizes below the smallest are raised to it; a scale of 2 doubles the size.
    uint32_t aw = 10, ah = 10;
    ASSERT_TRUE(gui->adjust_size(w.plugin, &aw, &ah));
    EXPECT_EQ(aw, width);
    EXPECT_EQ(ah, height);
    ASSERT_TRUE(gui->set_scale(w.plugin, 2.0));
    uint32_t sw = 0, sh = 0;
    ASSERT_TRUE(gui->get_size(w.plugin, &sw, &sh));
    EXPECT_EQ(sw, 2 * width);
    EXPECT_EQ(sh, 2 * height);
    EXPECT_FALSE(gui->set_scale(w.plugin, 0.0));
    gui->destroy(w.plugin);
    EXPECT_TRUE(host.timers.empty());
}

} // namespace
