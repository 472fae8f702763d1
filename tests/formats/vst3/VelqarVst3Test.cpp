// Velqar in the VST3 wrapper: the bus table, the gain-reduction answers, the
// factory programs and the state with its bypass flag.

#include "VelqarVst3Instance.h"
#include "core/GainReduction.h"
#include "core/Velqar.h"
#include "editor/VelqarPresetLink.h"
#include "formats/vst3/VelqarVst3Info.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "support/DamagedStates.h"
#include "support/TempDataHome.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace vst3_test;
using iplug::IPlugVST3;

namespace {

constexpr SpeakerArrangement M = speaker::kMono;
constexpr SpeakerArrangement S = speaker::kStereo;
// Other two-channel layouts (surround pair, centre pair, centre and LFE).
constexpr SpeakerArrangement kStereoSurround = (1ull << 4) | (1ull << 5);
constexpr SpeakerArrangement kStereoCenter = (1ull << 6) | (1ull << 7);
constexpr SpeakerArrangement kStereoCLfe = (1ull << 2) | (1ull << 3);

TEST(VelqarVst3, DeclaresTheWidestBuses) {
    VelqarVst3 t;
    EXPECT_EQ(t.Names(), (std::vector<std::string>{"Input 1 (1-2)", "Side-Chain 2 (3-4)", "Output 1 (1-2)"}));
    BusInfo info{};
    ASSERT_EQ(t.w->getBusInfo(kAudio, kBusInput, 0, info), kResultOk);
    EXPECT_EQ(info.busType, kMain);
    EXPECT_EQ(info.flags, kDefaultActive);
    EXPECT_EQ(info.channelCount, 2);
    ASSERT_EQ(t.w->getBusInfo(kAudio, kBusInput, 1, info), kResultOk);
    EXPECT_EQ(info.busType, kAux);
    EXPECT_EQ(info.flags, 0u);
    SpeakerArrangement arr = 0;
    ASSERT_EQ(t.w->getBusArrangement(kBusOutput, 0, arr), kResultOk);
    EXPECT_EQ(arr, S);
    EXPECT_EQ(t.w->getBusCount(kEvent, kBusInput), 0);
}

struct ArrangementCase {
    std::vector<SpeakerArrangement> in, out;
    bool accepted;
    std::vector<std::string> names; // the buses afterwards
};

TEST(VelqarVst3, AcceptsTheConfiguredArrangementsOnly) {
    const std::vector<std::string> initial = {"Input 1 (1-2)", "Side-Chain 2 (3-4)", "Output 1 (1-2)"};
    const ArrangementCase cases[] = {
        {{M, M}, {M}, true, {"Input 1 (1-1)", "Side-Chain 2 (2-2)", "Output 1 (1-1)"}},
        {{M, S}, {M}, true, {"Input 1 (1-1)", "Side-Chain 2 (2-3)", "Output 1 (1-1)"}},
        {{S, S}, {S}, true, initial},
        {{S, S}, {M}, false, initial},
        {{S, M}, {S}, false, initial},
        {{S}, {S}, false, initial},
        {{M, M, M}, {M}, false, initial},
        // Two or one channels in a layout the configuration does not name.
        {{S, kStereoSurround}, {S}, false, initial},
        {{kStereoCenter, S}, {S}, false, initial},
        {{S, S}, {kStereoCLfe}, false, initial},
        {{speaker::kL, M}, {M}, false, initial},
        {{M, M}, {speaker::kR}, false, initial},
    };
    for (const ArrangementCase& c : cases) {
        VelqarVst3 t;
        const int inBefore = t.plug->NInChansConnected(), outBefore = t.plug->NOutChansConnected();
        auto in = c.in;
        auto out = c.out;
        const tresult r = t.w->setBusArrangements(in.data(), static_cast<int32>(in.size()), out.data(),
                                                  static_cast<int32>(out.size()));
        EXPECT_EQ(r, c.accepted ? kResultTrue : kResultFalse) << c.names[0];
        EXPECT_EQ(t.Names(), c.names);
        if (!c.accepted) {
            // A refused request leaves the channels' connections as they were.
            EXPECT_EQ(t.plug->NInChansConnected(), inBefore);
            EXPECT_EQ(t.plug->NOutChansConnected(), outBefore);
        } else {
            EXPECT_EQ(t.plug->NOutChansConnected(), iplug::vst3::ChannelCountOf(out[0]));
        }
    }
}

TEST(VelqarVst3, ArdourAndMixbusKeepTheirBuses) {
    for (const char* host : {"Ardour", "Mixbus32C"}) {
        VelqarVst3 t(host);
        SpeakerArrangement in[] = {M, M}, out[] = {M};
        EXPECT_EQ(t.w->setBusArrangements(in, 2, out, 1), kResultTrue) << host;
        EXPECT_EQ(t.Names(),
                  (std::vector<std::string>{"Input 1 (1-2)", "Side-Chain 2 (3-4)", "Output 1 (1-2)"}));
    }
}

TEST(VelqarVst3, GainReductionAnswers) {
    struct Case {
        bool bypassed;
        double gain;
        double db;
    };
    const Case cases[] = {
        {true, 0.5, 0.0},      {false, 1.0, 0.0},      {false, 0.5, -6.0206},
        {false, 0.1, -20.0},   {false, 2.0, 0.0},      {false, 0.0, -144.0},
        {false, 1e-9, -144.0}, {false, -0.5, -6.0206}, {false, NAN, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(GainReductionAnswerDb(c.bypassed, c.gain), c.db, 1e-4) << c.gain;

    VelqarVst3 t;
    void* obj = nullptr;
    ASSERT_EQ(t.w->queryInterface(iid::IGainReductionInfo.data(), &obj), kResultOk);
    auto* gr = static_cast<IGainReductionInfo*>(obj);
    EXPECT_EQ(gr->getGainReductionValueInDb(), 0.0) << "nothing reduces in a fresh instance";
    t.w->setParamNormalized(IPlugVST3::kBypassParamId, 1.0);
    EXPECT_EQ(gr->getGainReductionValueInDb(), 0.0);
    gr->release();
}

// Sets a plug-in parameter by its plain value, as a host does.
void SetPlain(IPlugVST3& w, Velqar& plug, int index, double plain) {
    ASSERT_EQ(w.setParamNormalized(static_cast<ParamID>(index), plug.GetParam(index)->ToNormalized(plain)),
              kResultOk);
}

// Processes `seconds` of a 1 kHz sine at `amplitude` in blocks of 256; returns the last block's output peak.
double ProcessSine(IPlugVST3& w, double amplitude, double seconds) {
    Buffers<double> b({2, 2}, 2, 256);
    double peak = 0.0;
    static long long t = 0;
    for (int block = 0; block < static_cast<int>(seconds * 48000 / 256); ++block) {
        for (int i = 0; i < 256; ++i, ++t)
            b.in[0][i] = b.in[1][i] = amplitude * std::sin(2.0 * M_PI * 1000.0 * double(t) / 48000.0);
        ProcessData d = b.Data(256);
        EXPECT_EQ(w.process(d), kResultOk);
        peak = 0.0;
        for (double v : b.out[0]) peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

TEST(VelqarVst3, ReportsTheDeepestCurrentReductionOfTheDynamicBands) {
    VelqarVst3 t;
    ProcessSetup setup{kRealtime, kSample64, 256, 48000.0};
    ASSERT_EQ(t.w->setupProcessing(setup), kResultOk);
    ASSERT_EQ(t.w->setActive(1), kResultOk);
    SetPlain(*t.w, *t.plug, 10, -6.0); // "Output Gain"
    ASSERT_NEAR(ProcessSine(*t.w, 0.5, 0.05), 0.5 * std::pow(10.0, -6.0 / 20.0), 1e-3)
        << "the output gain must reach the audio";
    SetPlain(*t.w, *t.plug, 10, 0.0);

    IGainReductionInfo& gr = *t.w;
    const int band = 13 + 13 * 2;              // band 3: a peak band at 300 Hz by default
    SetPlain(*t.w, *t.plug, band + 3, 1000.0); // Freq
    SetPlain(*t.w, *t.plug, band + 6, -40.0);  // Threshold
    SetPlain(*t.w, *t.plug, band + 7, 4.0);    // Ratio
    SetPlain(*t.w, *t.plug, band + 10, -12.0); // Range
    SetPlain(*t.w, *t.plug, band + 0, 1.0);    // Active: Static
    ProcessSine(*t.w, 0.5, 0.3);
    EXPECT_EQ(gr.getGainReductionValueInDb(), 0.0) << "a static band does not reduce";

    SetPlain(*t.w, *t.plug, band + 0, 2.0); // Active: Dynamic
    ProcessSine(*t.w, 0.5, 0.5);
    EXPECT_NEAR(gr.getGainReductionValueInDb(), -12.0, 0.5) << "a loud tone: the band reduces by its range";
    t.w->setParamNormalized(IPlugVST3::kBypassParamId, 1.0);
    EXPECT_EQ(gr.getGainReductionValueInDb(), 0.0);
    t.w->setParamNormalized(IPlugVST3::kBypassParamId, 0.0);

    ProcessSine(*t.w, 0.0005, 1.0); // far below the threshold: the gain recovers to unity
    EXPECT_NEAR(gr.getGainReductionValueInDb(), 0.0, 0.05);
}

TEST(VelqarVst3, StateIsTheChunkFollowedByTheBypassFlag) {
    VelqarVst3 a;
    a.w->setParamNormalized(10, a.plug->GetParam(10)->ToNormalized(-6.0)); // "Output Gain"
    a.w->setParamNormalized(IPlugVST3::kBypassParamId, 1.0);
    Stream saved;
    ASSERT_EQ(static_cast<IComponent&>(*a.w).getState(&saved), kResultOk);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(a.plug->GetStateChunk(chunk));
    ASSERT_EQ(saved.bytes.size(), static_cast<size_t>(chunk.Size()) + 4);
    EXPECT_EQ(std::memcmp(saved.bytes.data(), chunk.GetData(), static_cast<size_t>(chunk.Size())), 0);

    VelqarVst3 b;
    Stream in(saved.bytes);
    ASSERT_EQ(static_cast<IComponent&>(*b.w).setState(&in), kResultOk);
    EXPECT_NEAR(b.plug->GetParam(10)->Value(), -6.0, 1e-9);
    EXPECT_TRUE(b.plug->GetBypassed());

    std::vector<char> damaged(saved.bytes.begin(), saved.bytes.begin() + 16);
    Stream bad(damaged);
    VelqarVst3 c;
    EXPECT_EQ(static_cast<IComponent&>(*c.w).setState(&bad), kResultFalse);
    EXPECT_EQ(c.plug->GetParam(10)->Value(), 0.0);
    Stream noise(std::vector<char>(200, 'x'));
    EXPECT_EQ(static_cast<IComponent&>(*c.w).setState(&noise), kResultFalse);

    // A sound state with bytes after the flag, or without the flag, is refused before anything changes.
    std::vector<char> padded = saved.bytes;
    padded.insert(padded.end(), {0, 0, 0, 0, 0});
    std::vector<char> flagless(saved.bytes.begin(), saved.bytes.end() - 4);
    for (const std::vector<char>* bytes : {&padded, &flagless}) {
        Stream s(*bytes);
        EXPECT_EQ(static_cast<IComponent&>(*c.w).setState(&s), kResultFalse);
        EXPECT_EQ(c.plug->GetParam(10)->Value(), 0.0);
        EXPECT_FALSE(c.plug->GetBypassed());
    }
}

// A stepped parameter takes the step nearest to the host's value. The host reads back the value it
// gave (exactly, or as a float) while that step is the one applied, so its own reading needs no
// request to read the values again; once the plug-in has changed the parameter itself, the host
// reads the step.
TEST(VelqarVst3, SteppedParametersReadBackTheHostsValueWithinTheirStep) {
    VelqarVst3 t;
    for (const int index :
         {int{kos_mode}, int{kMainMeterMode}, int{kVarnelLiteMode}, BandParam(0, kFilter_Active),
          BandParam(3, kFilter_Type), BandParam(5, kFilter_Source), BandParam(7, kFilter_ExtSC)}) {
        const iplug::IParam& p = *t.plug->GetParam(index);
        ASSERT_TRUE(p.GetStepped()) << p.GetName();
        const auto id = static_cast<ParamID>(index);
        for (double step = p.GetMin(); step <= p.GetMax(); step += 1.0) {
            SCOPED_TRACE(std::string(p.GetName()) + " at step " + std::to_string(step));
            const double exact = p.ToNormalized(step);
            const double asFloat = static_cast<double>(static_cast<float>(exact));
            const double between = p.ToNormalized(step + (step < p.GetMax() ? 0.3 : -0.3));
            for (const double given : {exact, asFloat, between}) {
                t.loop.Tick();
                t.handler.Clear();
                EXPECT_EQ(t.w->setParamNormalized(id, given), kResultOk);
                t.loop.Tick();
                EXPECT_EQ(p.Value(), step);
                EXPECT_EQ(t.w->getParamNormalized(id), given);
                EXPECT_EQ(t.handler.restartFlags & kParamValuesChanged, 0)
                    << "no request to read again for " << given;
            }
            // The editor moves it to another step and back: the host reads the plug-in's values.
            const int other = static_cast<int>(step < p.GetMax() ? step + 1.0 : step - 1.0);
            t.plug->SetIntParamFromUI(index, other);
            EXPECT_EQ(t.w->getParamNormalized(id), p.ToNormalized(other));
            t.plug->SetIntParamFromUI(index, static_cast<int>(step));
            EXPECT_EQ(t.w->getParamNormalized(id), exact);
        }
    }
}

TEST(VelqarVst3, OffersTheFactoryPresetsAsAProgramList) {
    VelqarVst3 t;
    ASSERT_EQ(t.w->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(t.w->getProgramListInfo(0, list), kResultOk);
    const std::vector<std::string> expected = {"Init",       "Presence",    "1 Band Dyn", "3 Band Dyn",
                                               "4 Band Dyn", "5 Band Dyn",  "De-ess",     "HF Control",
                                               "LF Control", "Mid Control", "xxx"};
    ASSERT_EQ(list.programCount, static_cast<int32>(expected.size()));
    for (int i = 0; i < list.programCount; ++i) {
        String128 name{};
        ASSERT_EQ(t.w->getProgramName(list.id, i, name), kResultOk);
        EXPECT_EQ(Utf8(name), expected[static_cast<size_t>(i)]);
    }
    ParameterInfo info{};
    ASSERT_EQ(t.w->getParameterInfo(t.w->getParameterCount() - 1, info), kResultOk);
    ASSERT_NE(info.flags & kIsProgramChange, 0);

    // "De-ess" through the program parameter, as a DAW's preset browser chooses it.
    t.w->setParamNormalized(0,
                            t.plug->GetParam(0)->ToNormalized(2.0)); // "GUI Scale" is not a preset parameter
    t.loop.Tick();
    t.handler.restartFlags = 0;
    // As a host that holds its lock across the call and takes it again in restartComponent.
    ASSERT_EQ(HostCall(t.handler, [&] { return t.w->setParamNormalized(info.id, 6.0 / 10.0); }), kResultOk);
    EXPECT_EQ(t.handler.restartFlags, 0) << "not from inside the host's call";
    t.loop.Tick();
    const int band6 = 13 + 13 * 5;
    EXPECT_EQ(t.plug->GetParam(band6 + 0)->Int(), 2); // Active: Dynamic
    EXPECT_EQ(t.plug->GetParam(band6 + 1)->Int(), 1); // Type: Peak EQ
    EXPECT_NEAR(t.plug->GetParam(band6 + 3)->Value(), 3800.0, 1e-6);
    EXPECT_NEAR(t.plug->GetParam(band6 + 6)->Value(), -21.0, 1e-9);
    EXPECT_NEAR(t.plug->GetParam(band6 + 10)->Value(), -6.0, 1e-9);
    EXPECT_NEAR(t.plug->GetParam(0)->Value(), 2.0, 1e-9) << "the recall leaves non-preset parameters alone";
    EXPECT_EQ(t.plug->GetPresetName(0), "De-ess");
    EXPECT_NE(t.handler.restartFlags & kParamValuesChanged, 0) << "the host re-reads the values";
    EXPECT_DOUBLE_EQ(t.w->getParamNormalized(info.id), 0.6);
}

} // namespace

namespace {

// The program list as the host reads it follows recalls from both sides: its own list, the editor's
// preset menu (factory presets, a preset of the user's, a preset file, the default) and state restores.
// It follows the factory program a recall came from, never a preset that only shares its name.
TEST(VelqarVst3, TheProgramListFollowsRecallsFromEitherSide) {
    VelqarVst3 t;
    ParameterInfo info{};
    ASSERT_EQ(t.w->getParameterInfo(t.w->getParameterCount() - 1, info), kResultOk);
    ASSERT_NE(info.flags & kIsProgramChange, 0);
    const int init = 0, deEss = 6, oneBandDyn = 2, last = 10;
    const int band6Freq = 13 + 13 * 5 + 3;
    const double initFreq = t.plug->GetParam(band6Freq)->GetDefault();
    velqar::editor::VelqarPresetLink menu(*t.plug);
    // As the preset menu recalls: restricted to the preset parameters (not "Reset to default"), then
    // every value to the host.
    const auto editorRecall = [&](bool restrict, auto&& copy) {
        if (restrict) menu.SetPresetRestrict(true);
        copy();
        menu.RestorePresetSlot(0);
        menu.PushAllParamsToHost();
        if (restrict) menu.SetPresetRestrict(false);
    };
    // A preset file named "De-ess" with band 6 at 500 Hz, as "Save preset" writes one.
    velqar_test::TempDir files;
    const std::string file = files.File("De-ess.zrs");
    {
        const double before = t.plug->GetParam(band6Freq)->Value();
        t.plug->GetParam(band6Freq)->Set(500.0);
        ASSERT_TRUE(t.plug->SavePresetXML(*t.plug, file, "De-ess", false, false, nullptr));
        t.plug->GetParam(band6Freq)->Set(before);
    }
    // A setting beside the preset parameters, which recalls leave as it is: a state holds a program's
    // values whatever it holds there.
    ASSERT_EQ(t.w->setParamNormalized(0, t.plug->GetParam(0)->ToNormalized(2.0)), kResultOk); // "GUI Scale"
    t.loop.Tick();
    t.handler.restartFlags = 0;
    std::vector<char> saved;

    enum Step {
        kHostChooses,
        kEditorRecalls,
        kEditorRecallsUsersPreset,
        kEditorLoadsFile,
        kEditorResets,
        kSaveState,
        kRestoreState
    };
    struct Row {
        Step step;
        int program;                // chosen or recalled
        int shown;                  // the program the host then reads
        double band6Freq;           // Hz: De-ess puts band 6 at 3800, "1 Band Dyn" at 3000
        bool readAgain;             // the host is asked to read the values again
        const char* name = nullptr; // the name of the user's preset
    };
    const std::vector<Row> rows = {
        {kHostChooses, deEss, deEss, 3800.0, true},
        {kEditorRecalls, oneBandDyn, oneBandDyn, 3000.0, true},
        // The host chooses what it showed before: a recall, as the editor changed the program since.
        {kHostChooses, deEss, deEss, 3800.0, true},
        {kSaveState, -1, deEss, 3800.0, false},
        {kEditorRecalls, oneBandDyn, oneBandDyn, 3000.0, true},
        // The state names De-ess and holds its values: the host reads it, and choosing it again changes
        // nothing.
        {kRestoreState, -1, deEss, 3800.0, true},
        {kHostChooses, deEss, deEss, 3800.0, false},
        // A preset of the user's is none of the list: the list keeps showing the program before it, and
        // choosing that one recalls it.
        {kEditorRecallsUsersPreset, -1, deEss, 500.0, true, "My Mix"},
        {kHostChooses, deEss, deEss, 3800.0, true},
        // Also when it is named as a program of the list.
        {kEditorRecalls, oneBandDyn, oneBandDyn, 3000.0, true},
        {kEditorRecallsUsersPreset, -1, oneBandDyn, 500.0, true, "De-ess"},
        {kHostChooses, deEss, deEss, 3800.0, true},
        // A preset file (here after De-ess from the editor's menu) and the default are none of it either.
        {kEditorRecalls, deEss, deEss, 3800.0, true},
        {kEditorLoadsFile, -1, deEss, 500.0, true},
        {kHostChooses, deEss, deEss, 3800.0, true},
        {kEditorResets, -1, deEss, initFreq, true},
        {kHostChooses, deEss, deEss, 3800.0, true},
        // The default is none of the list even where its values are those of "Init".
        {kEditorRecalls, init, init, initFreq, true},
        {kEditorResets, -1, init, initFreq, true},
        {kHostChooses, init, init, initFreq, true},
        // A state that names De-ess but holds other values (the user's "De-ess"): the host reads the
        // program it names, and choosing it recalls it.
        {kEditorRecallsUsersPreset, -1, init, 500.0, true, "De-ess"},
        {kSaveState, -1, init, 500.0, false},
        {kEditorRecalls, oneBandDyn, oneBandDyn, 3000.0, true},
        {kRestoreState, -1, deEss, 500.0, true},
        {kHostChooses, deEss, deEss, 3800.0, true},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        switch (r.step) {
        case kHostChooses:
            ASSERT_EQ(t.w->setParamNormalized(info.id, static_cast<double>(r.program) / last), kResultOk);
            break;
        case kEditorRecalls:
            editorRecall(true, [&] { menu.CopyFactoryPresetToSlot(r.program); });
            break;
        case kEditorRecallsUsersPreset:
            editorRecall(true, [&] {
                PresetRecord mine;
                const NamedParamValue values[] = {{band6Freq, 500.0}};
                t.plug->FillPresetFromNamedParams(mine, r.name, values);
                t.plug->CopyPresetToSlot(mine, 0);
            });
            break;
        case kEditorLoadsFile:
            ASSERT_TRUE(t.plug->_LoadPresetXML(*t.plug, file, nullptr, false, false, false, false, nullptr));
            break;
        case kEditorResets:
            editorRecall(false, [&] { menu.CopyInitPresetToSlot(); });
            break;
        case kSaveState: {
            Stream out;
            ASSERT_EQ(static_cast<IComponent&>(*t.w).getState(&out), kResultOk);
            saved = out.bytes;
            break;
        }
        case kRestoreState: {
            Stream in(saved);
            ASSERT_EQ(static_cast<IComponent&>(*t.w).setState(&in), kResultOk);
            break;
        }
        }
        t.loop.Tick();
        EXPECT_DOUBLE_EQ(t.w->getParamNormalized(info.id), static_cast<double>(r.shown) / last);
        EXPECT_NEAR(t.plug->GetParam(band6Freq)->Value(), r.band6Freq, 1e-6);
        // A recall or a restore tells the host to read the values again, the program's among them.
        EXPECT_EQ((t.handler.restartFlags & kParamValuesChanged) != 0, r.readAgain);
        t.handler.restartFlags = 0;
    }
}

} // namespace

// Every kind of damage a state can carry (cut or broken XML, another maker's or plug-in's document,
// values that are no finite number, out of range or past the end of a list) is refused whole: the
// state saved afterwards is the state saved before, byte for byte.
TEST(VelqarVst3, ADamagedStateIsRefusedWholeAndChangesNothing) {
    VelqarVst3 t;
    t.w->setParamNormalized(10, t.plug->GetParam(10)->ToNormalized(-6.0)); // "Output Gain"
    t.w->setParamNormalized(IPlugVST3::kBypassParamId, 1.0);
    iplug::IByteChunk sound;
    ASSERT_TRUE(t.plug->GetStateChunk(sound));
    t.w->setParamNormalized(10, t.plug->GetParam(10)->ToNormalized(3.0));
    Stream before;
    ASSERT_EQ(static_cast<IComponent&>(*t.w).getState(&before), kResultOk);

    const std::string soundBytes(reinterpret_cast<const char*>(sound.GetData()),
                                 static_cast<size_t>(sound.Size()));
    for (const velqar_test::DamagedState& d : velqar_test::DamagedStatesOf(soundBytes)) {
        SCOPED_TRACE(d.what);
        ASSERT_FALSE(d.chunk.empty());
        std::vector<char> bytes(d.chunk.begin(), d.chunk.end());
        bytes.insert(bytes.end(), {0, 0, 0, 0}); // the bypass flag, off
        Stream in(bytes);
        EXPECT_EQ(static_cast<IComponent&>(*t.w).setState(&in), kResultFalse);
        Stream after;
        ASSERT_EQ(static_cast<IComponent&>(*t.w).getState(&after), kResultOk);
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_TRUE(t.plug->GetBypassed());
    }
    // The sound state itself is taken.
    std::vector<char> bytes(soundBytes.begin(), soundBytes.end());
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    Stream in(bytes);
    EXPECT_EQ(static_cast<IComponent&>(*t.w).setState(&in), kResultOk);
    EXPECT_NEAR(t.plug->GetParam(10)->Value(), -6.0, 1e-9);
    EXPECT_FALSE(t.plug->GetBypassed());
}
