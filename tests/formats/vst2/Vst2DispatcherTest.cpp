// Velqar's answers through the dispatcher: the table of opcodes, written
// texts and their sizes, capabilities, pins, vendor queries, the key rule and
// what the plug-in tells the host.

#include "Vst2TestHost.h"

#include "core/Velqar.h"
#include "platform/plug/IEditorDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace vst2_test;

namespace {

constexpr int kOutputGain = 10;

class Vst2Dispatcher : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(e.Record(), nullptr); }
    velqar_test::TempDataHome home;
    FakeHost host;
    Effect e;
};

TEST_F(Vst2Dispatcher, OpcodeTable) {
    struct Case {
        std::int32_t opcode;
        std::int32_t index;
        std::intptr_t value;
        bool buffer; // a 256-byte text buffer through the pointer
        std::intptr_t answer;
        const char* text; // expected text, null: the buffer stays untouched
    };
    const iplug::IParam& gain = *e.Plug().GetParam(kOutputGain);
    const std::string gainName = gain.GetName();
    const std::string gainDisplay = gain.GetDisplay();
    const Case cases[] = {
        {effIdentify, 0, 0, false, FourCC('N', 'v', 'E', 'f'), nullptr},
        {effGetVendorVersion, 0, 0, false, 4400, nullptr},
        {effGetVstVersion, 0, 0, false, 2400, nullptr},
        {effGetPlugCategory, 0, 0, false, 4, nullptr},
        {effGetTailSize, 0, 0, false, 0, nullptr},
        {effGetProgram, 0, 0, false, 0, nullptr},
        {effGetEffectName, 0, 0, true, 1, "Velqar"},
        {effGetVendorString, 0, 0, true, 1, "Kelmora"},
        {effGetProductString, 0, 0, true, 1, "Velqar"},
        {effGetProgramName, 0, 0, true, 0, "Init"},
        {effGetProgramNameIndexed, 0, 0, true, 1, "Init"},
        {effGetProgramNameIndexed, 1, 0, true, 0, nullptr},
        {effGetProgramNameIndexed, -1, 0, true, 0, nullptr},
        {effGetParamName, kOutputGain, 0, true, 1, gainName.c_str()},
        {effGetParamLabel, kOutputGain, 0, true, 1, "dB"},
        {effGetParamDisplay, kOutputGain, 0, true, 1, gainDisplay.c_str()},
        {effGetParamName, 164, 0, true, 0, nullptr},
        {effGetParamDisplay, -1, 0, true, 0, nullptr},
        {effCanBeAutomated, kOutputGain, 0, false, 1, nullptr},
        {effCanBeAutomated, 164, 0, false, 0, nullptr},
        {effCanBeAutomated, kGuiScale, 0, false, 0, nullptr},
        {effCanBeAutomated, kGuiHeight, 0, false, 0, nullptr},
        {effCanBeAutomated, kOutputGain, kGuiWidth, false, 1, nullptr}, // the index is the parameter
        // Index 0 with the parameter in value, as Audacity asks.
        {effCanBeAutomated, 0, kOutputGain, false, 1, nullptr},
        {effCanBeAutomated, 0, kGuiWidth, false, 0, nullptr},
        {effCanBeAutomated, 0, kToggleTooltips, false, 0, nullptr},
        {effCanBeAutomated, 0, 164, false, 0, nullptr},
        {effCanBeAutomated, 0, -1, false, 0, nullptr},
        {effString2Parameter, 164, 0, true, 0, nullptr},
        {effEditOpen, 0, 0, false, 0, nullptr}, // no parent window: no editor
        {effEditClose, 0, 0, false, 1, nullptr},
        {effProcessEvents, 0, 0, false, 0, nullptr},
        {effSetBypass, 0, 0, false, 1, nullptr},
        {effGetMidiKeyName, 0, 0, true, 0, nullptr},
        {effGetInputProperties, 4, 0, true, 0, nullptr},
        {effGetOutputProperties, 2, 0, true, 0, nullptr},
        {effGetParameterProperties, 164, 0, true, 0, nullptr},
        {effCanDo, 0, 0, true, 0, nullptr}, // the 'X' text is nothing we can do
        {99, 0, 0, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<char> buffer(256, 'X');
        const std::intptr_t answer = e.Call(c.opcode, c.index, c.value, c.buffer ? buffer.data() : nullptr);
        EXPECT_EQ(answer, c.answer) << "opcode " << c.opcode << " index " << c.index;
        if (c.text != nullptr) {
            EXPECT_STREQ(buffer.data(), c.text) << "opcode " << c.opcode << " index " << c.index;
        } else if (c.buffer) {
            EXPECT_EQ(buffer[0], 'X') << "opcode " << c.opcode << " wrote into the buffer";
        }
    }
    // Every opcode that writes through the pointer answers 0 for a null pointer.
    for (std::int32_t opcode :
         {effGetEffectName, effGetVendorString, effGetProductString, effGetProgramNameIndexed,
          effGetParamName, effGetInputProperties, effGetOutputProperties, effCanDo, effGetParameterProperties,
          effGetChunk, effSetChunk, effString2Parameter, effGetSpeakerArrangement, effSetSpeakerArrangement})
        EXPECT_EQ(e.Call(opcode, 0, 16, nullptr), 0) << "opcode " << opcode;
}

TEST_F(Vst2Dispatcher, EditorRectangleIsTheEditorSize) {
    iplug::vst2::ERect* rect = nullptr;
    ASSERT_EQ(e.Call(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 734);
    EXPECT_EQ(rect->right, 1364);
    EXPECT_EQ(e.Call(effEditIdle), 0); // no editor open: nothing to drive
}

TEST_F(Vst2Dispatcher, TextsNeverExceedTheInterfaceSizes) {
    const std::string longName(100, 'n');
    e.Call(effSetProgramName, 0, 0, const_cast<char*>(longName.c_str()));
    EXPECT_EQ(e.Plug().GetPresetName(0), std::string(23, 'n'));
    struct Case {
        std::int32_t opcode;
        std::int32_t index;
        std::size_t size;
    };
    for (const Case& c :
         {Case{effGetProgramName, 0, 24}, Case{effGetProgramNameIndexed, 0, 24}, Case{effGetParamName, 0, 33},
          Case{effGetParamLabel, kOutputGain, 25}, Case{effGetParamDisplay, 0, 25},
          Case{effGetEffectName, 0, 32}, Case{effGetVendorString, 0, 64}, Case{effGetProductString, 0, 64}}) {
        std::vector<char> buffer(300, 'X');
        e.Call(c.opcode, c.index, 0, buffer.data());
        const std::size_t length = strnlen(buffer.data(), buffer.size());
        EXPECT_LT(length, c.size) << "opcode " << c.opcode;
        EXPECT_EQ(buffer[c.size], 'X') << "opcode " << c.opcode << " wrote past its size";
    }
}

// The values a parameter's display texts are read at: every step of a list, switch or short integer
// range, else five points of the range.
std::vector<float> ValuesToShow(const iplug::IParam& p) {
    std::vector<float> values;
    const bool stepped = p.Type() != iplug::IParam::kTypeDouble && p.GetRange() <= 64.0;
    const int steps = stepped ? std::max(1, static_cast<int>(std::lround(p.GetRange()))) : 4;
    for (int k = 0; k <= steps; ++k) values.push_back(static_cast<float>(k) / static_cast<float>(steps));
    return values;
}

TEST_F(Vst2Dispatcher, ParameterTextsReachTheHostWhole) {
    // Each answer goes into a host buffer of 64 guard bytes: the text comes whole, and nothing is
    // written past its terminator (so never past 33 bytes for a name, 25 for a display text or label).
    constexpr char kGuard = '\x7f';
    const auto answer = [&](std::int32_t opcode, int index, std::size_t size) {
        std::array<char, 64> buffer;
        buffer.fill(kGuard);
        EXPECT_EQ(e.Call(opcode, index, 0, buffer.data()), 1);
        const std::size_t length = strnlen(buffer.data(), buffer.size());
        EXPECT_LT(length, size) << "opcode " << opcode << " parameter " << index;
        for (std::size_t i = length + 1; i < buffer.size(); ++i)
            if (buffer[i] != kGuard) {
                ADD_FAILURE() << "opcode " << opcode << " parameter " << index << " wrote byte " << i;
                break;
            }
        return std::string(buffer.data(), length);
    };
    std::size_t longestName = 0, longestDisplay = 0;
    for (int i = 0; i < e->numParams; ++i) {
        const iplug::IParam& p = *e.Plug().GetParam(i);
        EXPECT_EQ(answer(effGetParamName, i, 33), p.GetName());
        EXPECT_EQ(answer(effGetParamLabel, i, 25), p.GetLabel());
        longestName = std::max(longestName, p.GetName().size());
        for (float v : ValuesToShow(p)) {
            e->setParameter(e.Record(), i, v);
            const std::string display = p.GetDisplay();
            EXPECT_EQ(answer(effGetParamDisplay, i, 25), display) << p.GetName() << " at " << v;
            longestDisplay = std::max(longestDisplay, display.size());
        }
    }
    EXPECT_GT(longestName, 24u) << "names longer than a display text are among them";
    EXPECT_GT(longestDisplay, 8u);
}

TEST_F(Vst2Dispatcher, LongerParameterTextsAreCutAtTheStartOfACharacter) {
    // A parameter given texts one character longer than the host's buffers take, each ending in a
    // character of several bytes that straddles the limit.
    const std::string name = std::string(31, 'n') + "\xC2\xB0";        // 33 bytes, 2-byte character
    const std::string label = std::string(23, 'l') + "\xC2\xB5";       // 25 bytes, 2-byte character
    const std::string display = std::string(22, 'd') + "\xE2\x82\xAC"; // 25 bytes, 3-byte character
    iplug::IParam& p = *e.Plug().GetParam(kOutputGain);
    p.InitBool(name, false, label, 0, "", display, display);
    struct Case {
        std::int32_t opcode;
        std::int32_t index;
        std::intptr_t value;
        std::string want;
    };
    const Case cases[] = {
        {effGetParamName, kOutputGain, 0, std::string(31, 'n')},
        {effGetParamLabel, kOutputGain, 0, std::string(23, 'l')},
        {effGetParamDisplay, kOutputGain, 0, std::string(22, 'd')},
        {effVendorSpecific, effGetParamDisplay, kOutputGain, std::string(22, 'd')},
    };
    constexpr char kGuard = '\x7f';
    for (const Case& c : cases) {
        std::array<char, 64> buffer;
        buffer.fill(kGuard);
        e.Call(c.opcode, c.index, c.value, buffer.data());
        EXPECT_EQ(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())), c.want)
            << "opcode " << c.opcode << " index " << c.index;
        for (std::size_t i = c.want.size() + 1; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kGuard) << "opcode " << c.opcode << " index " << c.index << ": byte " << i;
    }
}

// A program name from the host is read no further than the program name's buffer (24 bytes with the
// terminator); one that does not fit is cut where a character starts, as the names we give are.
TEST_F(Vst2Dispatcher, ProgramNamesFromTheHostAreCutWhereACharacterStarts) {
    struct Case {
        const char* name;
        std::string given;
        std::string want;
    };
    const Case cases[] = {
        {"short", "My Mix", "My Mix"},
        {"23 bytes", std::string(23, 'p'), std::string(23, 'p')},
        {"2-byte character ending at byte 23", std::string(21, 'p') + "\xC3\xA9",
         std::string(21, 'p') + "\xC3\xA9"},
        {"2-byte character at bytes 23 and 24", std::string(22, 'p') + "\xC3\xA9", std::string(22, 'p')},
        {"3-byte character at bytes 22 to 24", std::string(21, 'p') + "\xE2\x82\xAC", std::string(21, 'p')},
        {"3-byte character at bytes 23 to 25", std::string(22, 'p') + "\xE2\x82\xAC" + "tail",
         std::string(22, 'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string given = c.given;
        e.Call(effSetProgramName, 0, 0, given.data());
        EXPECT_EQ(e.Plug().GetPresetName(0), c.want);
        EXPECT_EQ(e.Text(effGetProgramName), c.want);
    }
}

TEST_F(Vst2Dispatcher, CapabilityTexts) {
    struct Case {
        const char* text;
        std::intptr_t answer;
    };
    const Case cases[] = {
        {"receiveVstTimeInfo", 1},
        {"receiveVstEvents", 0},
        {"receiveVstMidiEvent", 0},
        {"sendVstEvents", 0},
        {"sendVstMidiEvent", 0},
        {"bypass", 1},
        {"wantsChannelCountNotifications", 1},
        {"supportsGainReductionInfo", 1},
        {"hasCockosExtensions", 0xbeef0000},
        {"hasCockosViewAsConfig", 0xbeef0000},
        {"", 0},
        {"receiveVstTimeInfoX", 0},
        {"offline", 0},
    };
    EXPECT_EQ(e.Wrapper().CockosExtensions(), 0);
    for (const Case& c : cases)
        EXPECT_EQ(e.Call(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << '"' << c.text << '"';
    EXPECT_EQ(e.Wrapper().CockosExtensions(), 3);
    EXPECT_EQ(e.Call(effCanDo, 0, 0, nullptr), 0);
}

std::vector<std::pair<std::string, std::int32_t>> Pins(const Effect& e, std::int32_t opcode, int n) {
    std::vector<std::pair<std::string, std::int32_t>> out;
    for (int i = 0; i < n; ++i) {
        VstPinProperties props;
        std::memset(&props, 'X', sizeof props);
        EXPECT_EQ(e.Call(opcode, i, 0, &props), 1);
        out.emplace_back(std::string(props.label, strnlen(props.label, sizeof props.label)), props.flags);
    }
    return out;
}

TEST_F(Vst2Dispatcher, PinNamesFollowTheConnectedOutputs) {
    using Pins2 = std::vector<std::pair<std::string, std::int32_t>>;
    EXPECT_EQ(Pins(e, effGetInputProperties, 4),
              (Pins2{{"Input 1", 3}, {"Input 2", 1}, {"Side-Chain 3", 3}, {"Side-Chain 4", 1}}));
    EXPECT_EQ(Pins(e, effGetOutputProperties, 2), (Pins2{{"Output 1", 3}, {"Output 2", 1}}));

    VstSpeakerArrangement in{}, out{};
    in.numChannels = 2;
    out.numChannels = 1;
    ASSERT_EQ(e.Call(effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&in), &out), 1);
    EXPECT_EQ(e.Plug().NInChansConnected(), 2);
    EXPECT_EQ(e.Plug().NOutChansConnected(), 1);
    EXPECT_EQ(Pins(e, effGetInputProperties, 4),
              (Pins2{{"Input 1", 3}, {"Side-Chain 2", 1}, {"Input 3", 3}, {"Input 4", 1}}));

    // A channel's own label wins.
    e.Wrapper().SetChannelLabel(iplug::kOutput, 1, "Right");
    EXPECT_EQ(Pins(e, effGetOutputProperties, 2)[1].first, "Right 2");

    // More channels than the record has: refused, nothing changes.
    in.numChannels = 5;
    EXPECT_EQ(e.Call(effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&in), &out), 0);
    EXPECT_EQ(e.Plug().NInChansConnected(), 2);

    VstSpeakerArrangement* ins = nullptr;
    VstSpeakerArrangement* outs = nullptr;
    ASSERT_EQ(e.Call(effGetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&ins), &outs), 1);
    ASSERT_TRUE(ins && outs);
    EXPECT_EQ(ins->numChannels, 4);
    EXPECT_EQ(outs->numChannels, 2);
    EXPECT_EQ(outs->type, kSpeakerArrStereo);
}

TEST_F(Vst2Dispatcher, OpenIdentifiesTheHostOnce) {
    host.productName = "REAPER";
    host.vendorVersion = 71203;
    EXPECT_EQ(e.Call(effOpen), 0);
    EXPECT_EQ(e.Plug().GetHostCode(), 1);
    EXPECT_EQ(e.Plug().GetHostName(), "REAPER");
    EXPECT_EQ(e.Plug().GetHostVersion(), 7 * 65536 + 12 * 256 + 3);
    host.Clear();
    e.Call(effOpen);
    EXPECT_TRUE(host.CallsOf(audioMasterGetProductString).empty()) << "the host is asked once";

    // A host without a name stays unidentified.
    FakeHost quiet;
    quiet.productName = "";
    Effect other;
    other.Call(effOpen);
    EXPECT_EQ(other.Plug().GetHostCode(), -1);
    EXPECT_TRUE(quiet.CallsOf(audioMasterGetVendorVersion).empty());
}

// An editor that records the keys it gets and uses every one.
class KeyView : public iplug::IEditorView {
public:
    explicit KeyView(std::vector<iplug::IKeyPress>& keys) : mKeys(keys) {}
    void SetParameterValueFromDelegate(int, double) override {}
    void SendControlValueFromDelegate(int, double) override {}
    void SendControlMsgFromDelegate(int, int, int, const void*) override {}
    bool OnKeyDownFromHost(const iplug::IKeyPress& key) override {
        mKeys.push_back(key);
        return true;
    }
    bool OnKeyUpFromHost(const iplug::IKeyPress& key) override { return OnKeyDownFromHost(key); }

private:
    std::vector<iplug::IKeyPress>& mKeys;
};

TEST_F(Vst2Dispatcher, KeyRule) {
    std::vector<iplug::IKeyPress> keys;
    Velqar& plug = e.Plug();
    plug.SetEditorLayout({});
    plug.SetEditorFactory([&keys] { return std::make_unique<KeyView>(keys); });
    EXPECT_EQ(e.Call(effEditKeyDown, 'a', 0, nullptr, 0.0f), 0) << "no editor: nothing uses the key";
    plug.OpenEditor(nullptr);

    struct Case {
        const char* host;
        std::int32_t character;
        std::intptr_t vk;
        float modifiers;
        std::intptr_t answer;
    };
    const Case cases[] = {
        {"Some Host", 'a', 0, 1.0f, 1},       {"Some Host", ' ', VKEY_SPACE, 0.0f, 1},
        {"REAPER", 'a', 0, 0.0f, 0},          {"REAPER", 0, VKEY_RETURN, 0.0f, 0},
        {"REAPER", ' ', VKEY_SPACE, 8.0f, 1},
    };
    for (const Case& c : cases) {
        plug.SetHostInfo(c.host);
        keys.clear();
        EXPECT_EQ(e.Call(effEditKeyDown, c.character, c.vk, nullptr, c.modifiers), c.answer) << c.host;
        EXPECT_EQ(e.Call(effEditKeyUp, c.character, c.vk, nullptr, c.modifiers), c.answer) << c.host;
        ASSERT_EQ(keys.size(), c.answer ? 2u : 0u) << c.host;
        if (c.answer) {
            EXPECT_EQ(keys[0].vk, c.vk);
            EXPECT_EQ(keys[0].utf8, c.character ? std::string(1, static_cast<char>(c.character)) : "");
            EXPECT_EQ(keys[0].shift, c.modifiers == 1.0f);
            EXPECT_EQ(keys[0].ctrl, c.modifiers == 8.0f);
            EXPECT_FALSE(keys[0].alt);
        }
    }
    plug.CloseEditor();
}

// A parameter as Ardour's generic controls read its properties: the range of the value they hand
// setParameter, whether they hold that value whole or on a grid of positions, and their fine and
// coarse steps (Ctrl+wheel and a plain wheel click). With no step given they take their own: 1/300
// and 1/30 of the range, on no grid.
struct HostReading {
    explicit HostReading(const VstParameterProperties& p) {
        toggle = (p.flags & kVstParameterIsSwitch) != 0;
        if (p.flags & kVstParameterUsesIntegerMinMax) {
            lower = p.minInteger;
            upper = p.maxInteger;
        }
        const float range = static_cast<float>(upper - lower);
        if ((p.flags & kVstParameterUsesIntStep) && static_cast<float>(p.stepInteger) < range) {
            fine = coarse = p.stepInteger;
            whole = true;
            positions = 1 + static_cast<int>(std::ceil(range / static_cast<float>(p.stepInteger)));
        } else if ((p.flags & kVstParameterUsesFloatStep) && p.stepFloat < range) {
            fine = p.smallStepFloat;
            coarse = p.largeStepFloat;
            positions = 1 + static_cast<int>(std::ceil(range / p.stepFloat));
        } else {
            fine = range / 300.0f;
            coarse = range / 30.0f;
        }
    }
    /// A value as the host holds it (and stores it in its session).
    double Hold(double v) const {
        v = std::clamp(v, lower, upper);
        if (whole) return std::round(v);
        if (positions > 1) {
            const double cell = (upper - lower) / (positions - 1);
            return std::min(upper, lower + std::round((v - lower) / cell) * cell);
        }
        return v;
    }
    /// The values the host reaches from the bottom of its range, one step at a time, until the top
    /// or until a step no longer moves.
    std::vector<double> Walk(double step) const {
        if (toggle) return {lower, upper};
        std::vector<double> out{Hold(lower)};
        while (out.size() < 100000) {
            const double next = Hold(out.back() + step);
            if (!(next > out.back())) break;
            out.push_back(next);
        }
        return out;
    }
    /// How far a step moves a value from v, as a fraction of the range.
    double Moves(double v, double step) const { return (Hold(Hold(v) + step) - Hold(v)) / (upper - lower); }
    double lower = 0.0;
    double upper = 1.0;
    double fine = 0.0;
    double coarse = 0.0;
    int positions = 0; // 0: no grid
    bool whole = false;
    bool toggle = false;
};

TEST_F(Vst2Dispatcher, ParameterPropertiesLetHostsReachEveryValueWithTheirOwnSteps) {
    // A whole number with more values than a coarse click's 30 steps moves as a continuous one.
    constexpr int kMostStepsOneValueEach = 30;
    const auto display = [&](int i) { return e.Text(effGetParamDisplay, i); };
    for (int i = 0; i < e->numParams; ++i) {
        const iplug::IParam& p = *e.Plug().GetParam(i);
        SCOPED_TRACE(p.GetName());
        VstParameterProperties props;
        std::memset(&props, 'X', sizeof props);
        ASSERT_EQ(e.Call(effGetParameterProperties, i, 0, &props), 1);
        EXPECT_EQ(std::string(props.label), p.GetName().substr(0, 63));
        EXPECT_EQ(std::string(props.shortLabel, strnlen(props.shortLabel, 8)), p.GetName().substr(0, 7));
        const HostReading host(props);
        const bool stepped = p.Type() != iplug::IParam::kTypeDouble;
        const bool twoValues = p.Type() == iplug::IParam::kTypeBool || (stepped && p.GetRange() == 1.0);
        EXPECT_EQ(host.toggle, twoValues) << "on and off make a switch";

        if (!stepped || p.GetRange() > kMostStepsOneValueEach) {
            // Continuous: a fine step moves about 1/300 of the travel and a coarse one about 1/30,
            // at the bottom and in the middle, and the host holds no value on a grid coarser than
            // 1/1000 of it (drags included).
            EXPECT_FALSE(host.toggle);
            EXPECT_TRUE(host.positions == 0 || host.positions > 1000) << host.positions << " positions";
            for (double at : {host.lower, (host.lower + host.upper) / 2}) {
                EXPECT_NEAR(host.Moves(at, host.fine) * 300.0, 1.0, 0.25) << "fine step from " << at;
                EXPECT_NEAR(host.Moves(at, host.coarse) * 30.0, 1.0, 0.25) << "coarse step from " << at;
            }
        } else {
            // A list, a few whole numbers or a switch: the host's fine steps and its coarse steps each
            // reach every one of its values, in order, each exactly once.
            std::vector<std::string> values;
            for (int k = 0; p.GetMin() + k <= p.GetMax(); ++k) values.push_back(p.GetDisplay(p.GetMin() + k));
            for (double step : {host.fine, host.coarse}) {
                std::vector<std::string> reached;
                for (double v : host.Walk(step)) {
                    e.SetParameter(i, static_cast<float>(v));
                    reached.push_back(display(i));
                }
                EXPECT_EQ(reached, values) << "step " << step;
            }
        }

        // What the host reads back, holds (in its session, say) and sets again shows the same text.
        for (double v : {host.lower, host.Hold(host.lower + host.fine),
                         host.Hold((host.lower + host.upper) / 2), host.upper}) {
            if (host.toggle && v != host.lower && v != host.upper) continue;
            e.SetParameter(i, static_cast<float>(v));
            const std::string shown = display(i);
            e.SetParameter(i, static_cast<float>(host.Hold(e->getParameter(e.Record(), i))));
            EXPECT_EQ(display(i), shown) << "set " << v << ", read back and set again";
        }
    }
}

TEST_F(Vst2Dispatcher, ParametersFromTheHost) {
    iplug::IParam& gain = *e.Plug().GetParam(kOutputGain);
    e->setParameter(e.Record(), kOutputGain, static_cast<float>(gain.ToNormalized(-6.0)));
    EXPECT_NEAR(gain.Value(), -6.0, 1e-3);
    EXPECT_FLOAT_EQ(e->getParameter(e.Record(), kOutputGain), static_cast<float>(gain.GetNormalized()));
    e->setParameter(e.Record(), 164, 0.5f);
    e->setParameter(e.Record(), -1, 0.5f);
    EXPECT_EQ(e->getParameter(e.Record(), 164), 0.0f);

    char text[] = "-3";
    EXPECT_EQ(e.Call(effString2Parameter, kOutputGain, 0, text), 1);
    EXPECT_DOUBLE_EQ(gain.Value(), -3.0);
    EXPECT_DOUBLE_EQ(e.Plug().Settings().outputGain.Get(), -3.0) << "the change handler ran";
}

TEST_F(Vst2Dispatcher, CockosVendorQueries) {
    iplug::IParam& gain = *e.Plug().GetParam(kOutputGain);
    const double before = gain.Value();
    const float half = 0.5f;
    char text[64];
    std::memset(text, 'X', sizeof text);
    EXPECT_EQ(e.Call(effVendorSpecific, effGetParamDisplay, kOutputGain, text, half), 0xbeef);
    EXPECT_EQ(std::string(text), gain.GetDisplay(gain.FromNormalized(0.5)));
    EXPECT_EQ(gain.Value(), before) << "a display query changes nothing";
    std::memset(text, 'X', sizeof text);
    EXPECT_EQ(e.Call(effVendorSpecific, effGetParamDisplay, 164, text, half), 0xbeef);
    EXPECT_EQ(text[0], 'X');
    EXPECT_EQ(e.Call(effVendorSpecific, effGetParamDisplay, kOutputGain, nullptr, half), 0);

    // Steps: switches and two-valued lists answer, continuous parameters do not.
    for (int i = 0; i < e->numParams; ++i) {
        const iplug::IParam& p = *e.Plug().GetParam(i);
        const bool toggles = p.Type() == iplug::IParam::kTypeBool ||
                             ((p.Type() == iplug::IParam::kTypeInt || p.Type() == iplug::IParam::kTypeEnum) &&
                              p.GetRange() < 1.5);
        EXPECT_EQ(e.Call(effVendorSpecific, effGetParamName, i), toggles ? 0xbeef : 0) << p.GetName();
    }
    EXPECT_EQ(e.Call(effVendorSpecific, effGetParamName, 164), 0);

    char typed[64] = "-6";
    EXPECT_EQ(e.Call(effVendorSpecific, effString2Parameter, kOutputGain, typed), 0xbeef);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.17f", gain.ToNormalized(-6.0));
    EXPECT_STREQ(typed, expected);
    EXPECT_EQ(gain.Value(), before) << "a conversion changes nothing";
    char empty[8] = "";
    EXPECT_EQ(e.Call(effVendorSpecific, effString2Parameter, kOutputGain, empty), 0xbeef);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(e.Call(effVendorSpecific, effString2Parameter, 164, typed), 0);
    EXPECT_EQ(e.Call(effVendorSpecific, 12345, 0, typed), 0);
}

TEST_F(Vst2Dispatcher, NotificationsReachTheHost) {
    e.Call(effOpen);
    host.Clear();
    Velqar& plug = e.Plug();
    plug.BeginInformHostOfParamChangeFromUI(kOutputGain);
    plug.SendParameterValueFromUI(kOutputGain, 0.25);
    plug.EndInformHostOfParamChangeFromUI(kOutputGain);
    const auto calls = host.Calls();
    std::vector<std::int32_t> opcodes;
    for (const HostCall& c : calls)
        if (c.opcode != audioMasterGetCurrentProcessLevel) opcodes.push_back(c.opcode);
    ASSERT_EQ(opcodes,
              (std::vector<std::int32_t>{audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit}));
    EXPECT_EQ(host.CallsOf(audioMasterAutomate)[0].index, kOutputGain);
    EXPECT_FLOAT_EQ(host.CallsOf(audioMasterAutomate)[0].opt,
                    static_cast<float>(plug.GetParam(kOutputGain)->GetNormalized()));

    // A latency change lands in the record and the host is told of it.
    host.Clear();
    plug.SetLatency(123);
    EXPECT_EQ(e->initialDelay, 123);
    EXPECT_EQ(host.CallsOf(audioMasterIOChanged).size(), 1u);
}

TEST_F(Vst2Dispatcher, ProgramsAndProcessingSetUp) {
    e.Call(effSetProgram, 0, 5);
    e.Call(effSetProgram, 0, -1);
    EXPECT_EQ(e.Call(effGetProgram), 0);
    EXPECT_EQ(e.Plug().GetPresetName(0), "Init");

    e.Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(e.Plug().GetSampleRate(), 48000.0);
    e.Call(effSetSampleRate, 0, 0, nullptr, 0.0f);
    e.Call(effSetSampleRate, 0, 0, nullptr, NAN);
    EXPECT_EQ(e.Plug().GetSampleRate(), 48000.0) << "a rate that is no rate changes nothing";
    e.Call(effSetBlockSize, 0, 300);
    EXPECT_EQ(e.Plug().GetBlockSize(), 300);
    e.Call(effSetBlockSize, 0, 0);
    e.Call(effSetBlockSize, 0, -5);
    EXPECT_EQ(e.Plug().GetBlockSize(), 300);
    EXPECT_EQ(e.Call(effSetBypass, 0, 1), 1);
    EXPECT_TRUE(e.Plug().GetBypassed());
    EXPECT_EQ(e.Call(effSetBypass, 0, 0), 1);
    EXPECT_FALSE(e.Plug().GetBypassed());
}

} // namespace

// Text to parameter takes exactly the display texts and numbers within the range (with or
// without the unit), as the VST3 side does; anything else is refused and changes nothing.
TEST_F(Vst2Dispatcher, TextToParameterTakesDisplayTextsAndNumbersInRangeOnly) {
    const int range1 = 13 + 10; // "Range 1", -60 ("off") to 0 dB
    const int extSC1 = 13 + 12; // "Internal", "Internal+", "Side-Chain", "Side-Chain+"
    const int varnel = kVarnelLiteMode;
    struct Case {
        int index;
        const char* text;
        bool taken;
        double value; // the value afterwards when taken
    };
    const Case cases[] = {
        {varnel, "Varnel Lite fast", true, 1.0},
        {varnel, "Varnel Lite slow", true, 2.0},
        {varnel, "Varnel junk", false, 0.0},
        {varnel, "Varnel Lite", false, 0.0},
        {varnel, "varnel lite fast", false, 0.0},
        {varnel, "", false, 0.0},
        {extSC1, "Side-Chain", true, 2.0},
        {extSC1, "Internal+", true, 1.0},
        {extSC1, "Internal garbage", false, 0.0},
        {extSC1, "Side", false, 0.0},
        {range1, "-12", true, -12.0},
        {range1, "-12.5 dB", true, -12.5},
        {range1, "off", true, -60.0},
        {range1, "-60", true, -60.0},
        {range1, "0", true, 0.0},
        {range1, "-100", false, 0.0},
        {range1, "0.5", false, 0.0},
        {range1, "12", false, 0.0},
        {range1, "-12 Hz", false, 0.0},
        {range1, "-12 dBx", false, 0.0},
        {range1, "nan", false, 0.0},
        {range1, "inf", false, 0.0},
        {range1, "-inf", false, 0.0},
        {range1, "twelve", false, 0.0},
    };
    for (const Case& c : cases) {
        iplug::IParam& p = *e.Plug().GetParam(c.index);
        // Start from a value no case sets.
        p.Set(c.index == range1 ? -30.0 : 3.0);
        if (c.index == extSC1) p.Set(3.0);
        const double before = p.Value();
        std::string text = c.text;
        EXPECT_EQ(e.Call(effString2Parameter, c.index, 0, text.data()), c.taken ? 1 : 0) << c.text;
        if (c.taken)
            EXPECT_DOUBLE_EQ(p.Value(), c.value) << c.text;
        else
            EXPECT_EQ(p.Value(), before) << c.text;
    }
}
