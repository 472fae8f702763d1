#pragma once
// One plug-in of Velqar.clap made, initialised and ended as a host does, with the helpers the tests
// share: the plug-in's extensions, a block run on a thread the host names its audio thread, the
// state as bytes.

#include "formats/clap/ClapTestHost.h"
#include "support/BuiltModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velqar_test {

inline constexpr const char* kClapId = "com.kelmora.velqar";

struct ClapInstance {
    explicit ClapInstance(ClapHostOffers offers = {}) : host(offers), module(kClap) {
        plugin = module.Create(host.Host(), kClapId);
        if (plugin != nullptr && !plugin->init(plugin)) {
            plugin->destroy(plugin);
            plugin = nullptr;
        }
        if (plugin == nullptr) return;
        params = PluginExtension<clap::clap_plugin_params>(plugin, clap::CLAP_EXT_PARAMS);
        state = PluginExtension<clap::clap_plugin_state>(plugin, clap::CLAP_EXT_STATE);
        latency = PluginExtension<clap::clap_plugin_latency>(plugin, clap::CLAP_EXT_LATENCY);
        ports = PluginExtension<clap::clap_plugin_audio_ports>(plugin, clap::CLAP_EXT_AUDIO_PORTS);
        gui = PluginExtension<clap::clap_plugin_gui>(plugin, clap::CLAP_EXT_GUI);
    }
    ~ClapInstance() {
        if (plugin == nullptr) return;
        if (active) plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    bool Activate(double rate = 48000.0, uint32_t maxFrames = 512) {
        active = plugin->activate(plugin, rate, 1, maxFrames);
        return active;
    }
    void Deactivate() {
        plugin->deactivate(plugin);
        active = false;
    }

    /// Runs f on a thread the host names its audio thread, and waits for it.
    template <typename F> void OnAudioThread(F&& f) {
        std::thread audio([&] {
            host.SetAudioThread(std::this_thread::get_id());
            f();
            host.SetAudioThread({});
        });
        audio.join();
    }

    /// One block of frames on the audio thread: inputs[c] (main L/R, side chain L/R) in, out[c] out;
    /// the events given, the plug-in's output events into outEvents.
    clap::clap_process_status Process(std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& out,
                                      uint32_t frames, const ClapInputEvents* events = nullptr,
                                      ClapOutputEvents* outEvents = nullptr) {
        std::vector<float*> main{inputs[0].data(), inputs[1].data()};
        std::vector<float*> side{inputs[2].data(), inputs[3].data()};
        std::vector<float*> outs{out[0].data(), out[1].data()};
        clap::clap_audio_buffer in[2]{};
        in[0].data32 = main.data();
        in[0].channel_count = 2;
        in[1].data32 = side.data();
        in[1].channel_count = 2;
        clap::clap_audio_buffer o{};
        o.data32 = outs.data();
        o.channel_count = 2;
        ClapInputEvents none;
        ClapOutputEvents ignored;
        clap::clap_process p{};
        p.steady_time = -1;
        p.frames_count = frames;
        p.audio_inputs = in;
        p.audio_inputs_count = 2;
        p.audio_outputs = &o;
        p.audio_outputs_count = 1;
        p.in_events = events != nullptr ? events->List() : none.List();
        p.out_events = outEvents != nullptr ? outEvents->List() : ignored.List();
        clap::clap_process_status status = clap::CLAP_PROCESS_ERROR;
        OnAudioThread([&] {
            if (!started) started = plugin->start_processing(plugin);
            status = plugin->process(plugin, &p);
        });
        return status;
    }

    std::vector<uint8_t> Save() {
        ClapStream s;
        if (!state->save(plugin, &s.out)) return {};
        return s.bytes;
    }
    bool Load(std::vector<uint8_t> bytes) {
        ClapStream s(std::move(bytes));
        return state->load(plugin, &s.in);
    }
    double Value(clap::clap_id id) {
        double v = std::nan("");
        params->get_value(plugin, id, &v);
        return v;
    }
    /// Sets values as a host does while it does not process: a flush on the main thread.
    void FlushValues(const std::vector<std::pair<clap::clap_id, double>>& values, ClapOutputEvents* out = nullptr) {
        ClapInputEvents in;
        for (const auto& [id, value] : values) in.AddValue(id, value);
        ClapOutputEvents ignored;
        params->flush(plugin, in.List(), out != nullptr ? out->List() : ignored.List());
    }

    ClapTestHost host;
    ClapModuleLoader module;
    const clap::clap_plugin* plugin = nullptr;
    const clap::clap_plugin_params* params = nullptr;
    const clap::clap_plugin_state* state = nullptr;
    const clap::clap_plugin_latency* latency = nullptr;
    const clap::clap_plugin_audio_ports* ports = nullptr;
    const clap::clap_plugin_gui* gui = nullptr;
    bool active = false;
    bool started = false;
};

} // namespace velqar_test
