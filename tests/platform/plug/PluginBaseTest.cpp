/*
 * Tests drive the plug-in base through TinyPlug, which records its parameter changes and hooks,
 * and RecordingHost and RecordingEditor, which record what reaches the host and the editor. Every
 * case starts from SmallConfig, so each plug-in has three parameters and two preset slots. Most
 * tests attach a host with SetHost and then compare its call list with the expected order, which
 * shows which paths inform the host and which stay silent. The byte-chunk and editor-delegate
 * cases check the state format's bounds and the editor's open, idle and close sequence.
 */
#include "platform/plug/IPlugAPIBase.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// ConfigurationAndFormat reads this channel string back as at most 4 inputs and 2 outputs, with
// 4-in 2-out legal and 3-in 2-out not.
iplug::Config SmallConfig(iplug::PluginFormat format = iplug::PluginFormat::VST3) {
    iplug::Config c;
    c.nParams = 3;
    c.nPresets = 2;
    c.channelIOStr = "1.1-1 2.2-2";
    c.pluginName = "Tiny";
    c.mfrName = "Maker";
    // Read back as the string "1.2.3" and as 1203 when asked for the decimal form.
    c.vendorVersion = 0x10203;
    c.plugDoesChunks = true;
    c.plugHasUI = true;
    c.format = format;
    return c;
}

// A plug-in that records its hooks.
class TinyPlug : public iplug::IPlugAPIBase {
public:
    // Parameter 0 spans -10 to 10, so normalized 0.75 is -10 + 0.75 * 20 = 5.0. Parameter 1 has
    // three choices, so normalized 1.0 lands on index 2.
    TinyPlug() : IPlugAPIBase(SmallConfig()) {
        GetParam(0)->InitDouble("Gain", 0.0, -10.0, 10.0, 0.1, "dB");
        GetParam(1)->InitEnum("Mode", 0, {"A", "B", "C"});
        GetParam(2)->InitInt("Locked", 5, 0, 10, "", iplug::IParam::kFlagCannotAutomate);
    }

    // One entry per handler call: parameter index, source and sample offset. The offset is -1 on
    // UI and preset paths and is the value the host passed on the host path.
    std::vector<std::tuple<int, iplug::ParamChangeSource, int>> changes;
    std::vector<std::string> hooks;
    int resets = 0;

    void OnParamChange(int idx, iplug::ParamChangeSource source, int offset) override {
        changes.emplace_back(idx, source, offset);
    }
    void OnReset() override { ++resets; }
    // Records the opening and then forwards to the base, so the base's own work on open still
    // runs.
    void OnUIOpen() override {
        hooks.push_back("open");
        IPlugAPIBase::OnUIOpen();
    }
    void OnUIClose() override { hooks.push_back("close"); }
    void OnIdle() override { hooks.push_back("idle"); }
    void OnControlGestureBegin(int idx) override { hooks.push_back("begin " + std::to_string(idx)); }
    void OnControlGestureEnd(int idx) override { hooks.push_back("end " + std::to_string(idx)); }

protected:
    // SetHostInfo resolves the host code through this: "Known" gives 7 and any other name gives 0.
    // Before SetHostInfo is called, the code reads kHostUninit.
    int IdentifyHostName(std::string_view name) const override { return name == "Known" ? 7 : 0; }
};

// std::to_string prints doubles with six decimals, which is why the expected strings read
// "0.250000".
class RecordingHost : public iplug::IPlugHost {
public:
    std::vector<std::string> calls;
    void LatencyChanged(int samples) override { calls.push_back("latency " + std::to_string(samples)); }
    void BeginParamEdit(int idx) override { calls.push_back("begin " + std::to_string(idx)); }
    void PerformParamEdit(int idx, double v) override {
        calls.push_back("perform " + std::to_string(idx) + " " + std::to_string(v));
    }
    void EndParamEdit(int idx) override { calls.push_back("end " + std::to_string(idx)); }
    void IOChanged() override { calls.push_back("io"); }
    void ParametersChanged() override { calls.push_back("params"); }
};

class RecordingEditor : public iplug::IEditorView {
public:
    // Not owned; it points at the test's vector so values pushed by the plug-in can be inspected
    // afterwards.
    std::vector<std::pair<int, double>>* values;
    explicit RecordingEditor(std::vector<std::pair<int, double>>* v) : values(v) {}
    void SetParameterValueFromDelegate(int idx, double normalized) override {
        values->emplace_back(idx, normalized);
    }
    void SendControlValueFromDelegate(int, double) override {}
    void SendControlMsgFromDelegate(int, int, int, const void*) override {}
};

} // namespace

// Indices 3 and -1 fall outside the three parameters, so both return nullptr. MakeFourCC puts the
// first character in the highest byte.
TEST(PluginBase, ConfigurationAndFormat) {
    TinyPlug plug;
    EXPECT_EQ(plug.NParams(), 3);
    EXPECT_EQ(plug.NPresets(), 2);
    EXPECT_EQ(plug.GetPluginVersion(), 0x10203);
    EXPECT_EQ(plug.GetPluginVersion(true), 1203);
    EXPECT_EQ(plug.GetPluginVersionStr(), "1.2.3");
    EXPECT_EQ(plug.GetAPI(), iplug::PluginFormat::VST3);
    EXPECT_EQ(plug.GetAPIName(), "VST3");
    EXPECT_EQ(plug.MaxNChannels(iplug::kInput), 4);
    EXPECT_EQ(plug.MaxNChannels(iplug::kOutput), 2);
    EXPECT_TRUE(plug.LegalIO(4, 2));
    EXPECT_FALSE(plug.LegalIO(3, 2));
    EXPECT_TRUE(plug.HasUI());
    plug.SetHasUI(false);
    EXPECT_FALSE(plug.HasUI());
    EXPECT_EQ(plug.GetParam(3), nullptr);
    EXPECT_EQ(plug.GetParam(-1), nullptr);
    EXPECT_EQ(iplug::MakeFourCC("QV64"), 0x51563634);
    EXPECT_EQ(iplug::ParamChangeSourceName(iplug::kDelegate), "Editor Delegate");
    EXPECT_EQ(iplug::ParamChangeSourceName(iplug::kPresetRecall), "Preset");
}

TEST(PluginBase, ProcessingContext) {
    TinyPlug plug;
    // The block size reads 0 until one is set.
    EXPECT_EQ(plug.GetBlockSize(), 0);
    plug.SetSampleRate(48000.0);
    plug.SetBlockSize(256);
    plug.SetChannelConnections(iplug::kInput, 9);
    plug.SetChannelConnections(iplug::kOutput, 1);
    plug.SetBypassed(true);
    plug.SetRenderingOffline(true);
    // Calls OnReset once, so resets becomes 1.
    plug.ResetProcessor();
    EXPECT_EQ(plug.resets, 1);
    EXPECT_EQ(plug.GetSampleRate(), 48000.0);
    EXPECT_EQ(plug.GetBlockSize(), 256);
    EXPECT_EQ(plug.NInChansConnected(), 4); // clamped to the widest configuration
    EXPECT_EQ(plug.NOutChansConnected(), 1);
    EXPECT_TRUE(plug.GetBypassed());
    EXPECT_TRUE(plug.GetRenderingOffline());
}

TEST(PluginBase, HostSeam) {
    TinyPlug plug;
    RecordingHost host;
    plug.SetLatency(12); // no host attached yet: stored only
    EXPECT_EQ(plug.GetLatency(), 12);
    plug.SetHost(&host);
    EXPECT_EQ(plug.GetHostCode(), iplug::kHostUninit);
    plug.SetHostInfo("Known", 3);
    EXPECT_EQ(plug.GetHostCode(), 7);
    EXPECT_EQ(plug.GetHostName(), "Known");
    EXPECT_EQ(plug.GetHostVersion(), 3);
    // No version is passed here, and the host code drops back to 0 because "Other" is unknown.
    plug.SetHostInfo("Other");
    EXPECT_EQ(plug.GetHostCode(), 0);

    // Only this latency reaches the host; the 12 stored before any host was attached is never
    // reported.
    plug.SetLatency(64);
    plug.InformHostOfIOChanged();
    plug.BeginInformHostOfParamChange(0);
    plug.InformHostOfParamChange(0, 0.25);
    plug.EndInformHostOfParamChange(0);
    plug.BeginInformHostOfParamChange(17); // unknown parameter: nothing
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"latency 64", "io", "begin 0", "perform 0 0.250000", "end 0"}));
}

TEST(PluginBase, ParameterChangesReachTheHandler) {
    TinyPlug plug;
    RecordingHost host;
    plug.SetHost(&host);
    // Normalized 0.75 becomes 5.0 for Gain. The 17 is the sample offset that reaches
    // OnParamChange.
    EXPECT_TRUE(plug.SetParameterValueFromHost(0, 0.75, 17));
    EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 5.0);
    // Index 5 does not exist, so the call returns false and calls no handler.
    EXPECT_FALSE(plug.SetParameterValueFromHost(5, 0.5));
    ASSERT_EQ(plug.changes.size(), 1u);
    EXPECT_EQ(plug.changes[0], std::make_tuple(0, iplug::kHost, 17));
    EXPECT_TRUE(host.calls.empty()); // the host's own change is not echoed back

    // From the editor: gesture, value with host informed, handler with source UI.
    plug.BeginInformHostOfParamChangeFromUI(1);
    // The value sits inside the gesture opened just before, so the host sees begin, perform and
    // end in that order.
    plug.SendParameterValueFromUI(1, 1.0);
    plug.EndInformHostOfParamChangeFromUI(1);
    EXPECT_EQ(plug.GetParam(1)->Value(), 2.0);
    EXPECT_EQ(plug.changes.back(), std::make_tuple(1, iplug::kUI, -1));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"begin 1", "perform 1 1.000000", "end 1"}));
    // The FromUI begin and end calls also fire the control-gesture hooks, which the plain Inform
    // calls do not.
    EXPECT_EQ(plug.hooks, (std::vector<std::string>{"begin 1", "end 1"}));

    // Without the handler: value stored and host informed only, as an edit of its own (no gesture is
    // open on the parameter).
    const size_t before = plug.changes.size();
    host.calls.clear();
    // Normalized 0.0 becomes Gain's minimum, -10.
    plug.SetParameterValueFromUIWithoutHandler(0, 0.0);
    EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), -10.0);
    EXPECT_EQ(plug.changes.size(), before);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"begin 0", "perform 0 0.000000", "end 0"}));
    EXPECT_EQ(plug.hooks, (std::vector<std::string>{"begin 1", "end 1"})) << "no control gesture";

    // Inside a gesture open on the parameter the value goes alone.
    host.calls.clear();
    // A gesture opened here means the two values that follow go to the host as bare performs, with
    // no begin or end of their own.
    plug.BeginInformHostOfParamChange(0);
    plug.SetParameterValueFromUIWithoutHandler(0, 1.0);
    plug.SendParameterValueFromUI(0, 0.5);
    plug.EndInformHostOfParamChange(0);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"begin 0", "perform 0 1.000000", "perform 0 0.500000", "end 0"}));
    // And after its end, an edit of its own again.
    host.calls.clear();
    // With the gesture closed, the value is wrapped in its own begin and end again.
    plug.SendParameterValueFromUI(0, 0.25);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"begin 0", "perform 0 0.250000", "end 0"}));
}

// What the host sends never becomes the value an edit replaced, and the value the editor set (the
// plain value, kept exactly) survives the host sending it back rounded to single precision.
TEST(PluginBase, HostValuesLeaveThePreviousValueAlone) {
    TinyPlug plug;
    RecordingHost host;
    plug.SetHost(&host);
    iplug::IParam& gain = *plug.GetParam(0);
    // Setting the plain value keeps exactly 3.3. The replaced value, 0.0, becomes the previous
    // value.
    plug.SetPlainValueFromUIWithoutHandler(0, 3.3);
    EXPECT_EQ(gain.Value(), 3.3);
    EXPECT_EQ(gain.PreviousValue(), 0.0);
    // The normalized form of 3.3 is (3.3 + 10) / 20 = 0.665, and that is what the host is sent.
    const double sent = gain.GetNormalized();
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"begin 0", "perform 0 " + std::to_string(sent), "end 0"}));
    // Sent back rounded to float and then exactly. Neither call moves the value off 3.3 or changes
    // the previous value.
    plug.SetParameterValueFromHost(0, static_cast<float>(sent));
    plug.SetParameterValueFromHost(0, sent);
    EXPECT_EQ(gain.Value(), 3.3) << "the value sent back is the value in place";
    EXPECT_EQ(gain.PreviousValue(), 0.0);
    // Normalized 0.25 gives -5.0, but the previous value stays 0.0.
    plug.SetParameterValueFromHost(0, 0.25);
    EXPECT_DOUBLE_EQ(gain.Value(), -5.0);
    EXPECT_EQ(gain.PreviousValue(), 0.0) << "a host change is no edit";
    // Afterwards the previous value matches the current one.
    gain.ForgetPrevious();
    EXPECT_EQ(gain.PreviousValue(), gain.Value());
}

TEST(PluginBase, PresetSlotsRestoreThroughTheStateHook) {
    TinyPlug plug;
    RecordingHost host;
    plug.SetHost(&host);
    plug.GetParam(0)->Set(2.5);
    plug.GetParam(1)->Set(2.0);
    // Slot 2 is past the two configured presets, so GetPreset(2) yields nullptr.
    iplug::IPreset* slot = plug.GetPreset(1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(plug.GetPreset(2), nullptr);
    EXPECT_FALSE(plug.RestorePreset(1)); // not used yet
    // Stores the current values, 2.5 and index 2, in the slot's chunk.
    ASSERT_TRUE(plug.GetStateChunk(slot->mChunk));
    slot->mInitialized = true;
    // Names longer than 255 characters are cut to 255.
    slot->SetName(std::string(300, 'x'));
    EXPECT_EQ(slot->mName.size(), 255u);

    plug.GetParam(0)->Set(-1.0);
    plug.GetParam(1)->Set(0.0);
    plug.changes.clear();
    // A restore calls the handler once per parameter with source kPresetRecall and offset -1. The
    // host then receives ParametersChanged last.
    EXPECT_TRUE(plug.RestorePreset(1));
    EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
    EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 2.5);
    EXPECT_EQ(plug.GetParam(1)->Value(), 2.0);
    ASSERT_EQ(plug.changes.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(plug.changes[i], std::make_tuple(i, iplug::kPresetRecall, -1));
    EXPECT_EQ(host.calls.back(), "params");
}

TEST(PluginBase, StateChunkRoundTripAndShortData) {
    TinyPlug plug;
    plug.GetParam(0)->Set(4.2);
    iplug::IByteChunk chunk;
    chunk.Put(int32_t{99}); // something of a wrapper's in front
    // The state is appended after the leading 4-byte int, so SetStateChunk starts reading at 4 and
    // returns the end position, which is the chunk's size.
    ASSERT_TRUE(plug.GetStateChunk(chunk));
    TinyPlug other;
    EXPECT_EQ(other.SetStateChunk(chunk, 4), chunk.Size());
    EXPECT_DOUBLE_EQ(other.GetParam(0)->Value(), 4.2);

    iplug::IByteChunk cut;
    // Only 10 bytes of the state are copied, which is too few. SetStateChunk returns -1 and leaves
    // the values untouched.
    cut.PutBytes(chunk.GetData() + 4, 10);
    other.GetParam(0)->Set(1.0);
    EXPECT_EQ(other.SetStateChunk(cut, 0), -1);
    EXPECT_DOUBLE_EQ(other.GetParam(0)->Value(), 1.0); // nothing applied
}

TEST(ByteChunk, PutGetAndBounds) {
    iplug::IByteChunk c;
    // Each Put returns the chunk's new end. The int ends at 4, and "abc" takes 7 more bytes to end
    // at 11.
    EXPECT_EQ(c.Put(int32_t{0x01020304}), 4);
    EXPECT_EQ(c.PutStr("abc"), 11);
    EXPECT_EQ(c.GetData()[0], 0x04); // little-endian
    int32_t v = 0;
    EXPECT_EQ(c.Get(v, 0), 4);
    EXPECT_EQ(v, 0x01020304);
    std::string s;
    EXPECT_EQ(c.GetStr(s, 4), 11);
    EXPECT_EQ(s, "abc");
    // Reading 4 bytes from offset 8 would pass the end at 11, so the read fails. A negative offset
    // fails too.
    EXPECT_EQ(c.Get(v, 8), -1);
    EXPECT_EQ(c.Get(v, -1), -1);
    // Reading a string from offset 5 fails as well.
    EXPECT_EQ(c.GetStr(s, 5), -1);
}

TEST(EditorDelegate, EditorLifetimeAndIdleDelivery) {
    TinyPlug plug;
    std::vector<std::pair<int, double>> values;
    // With no factory set, OpenEditor returns nullptr and no editor exists.
    EXPECT_EQ(plug.OpenEditor(nullptr), nullptr); // no factory: nothing opens
    EXPECT_FALSE(plug.EditorExists());
    int layouts = 0;
    plug.SetEditorFactory([&] { return std::make_unique<RecordingEditor>(&values); });
    plug.SetEditorLayout([&](iplug::IEditorView&) { ++layouts; });
    // Opening runs the layout once and pushes all three parameter values to the editor.
    plug.OpenEditor(nullptr);
    EXPECT_TRUE(plug.EditorExists());
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(values.size(), 3u); // every value pushed on open
    EXPECT_EQ(plug.hooks, (std::vector<std::string>{"open"}));

    values.clear();
    // A host change is queued rather than pushed at once. OnIdleTick delivers it once.
    plug.SetParameterValueFromHost(1, 0.5); // host thread: queued for the editor
    EXPECT_TRUE(values.empty());
    plug.OnIdleTick();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], std::make_pair(1, 0.5));
    plug.OnIdleTick(); // delivered once
    EXPECT_EQ(values.size(), 1u);

    plug.RelayoutEditor();
    EXPECT_EQ(layouts, 2);
    plug.CloseEditor();
    EXPECT_FALSE(plug.EditorExists());
    // Each OnIdleTick calls OnIdle, which gives the two "idle" entries between open and close.
    EXPECT_EQ(plug.hooks, (std::vector<std::string>{"open", "idle", "idle", "close"}));
    plug.SendParameterValueFromDelegate(0, 1.0, false); // no editor: ignored
    EXPECT_EQ(values.size(), 1u);
}
