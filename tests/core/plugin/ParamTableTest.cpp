/*
 * Pins down the plug-in's parameter table: names, kinds, ranges, defaults, normalised shapes,
 * display texts, automation flags, and the Settings mirrors that follow parameter changes. Host
 * parameters occupy indices 0 to 163 and are reached with ParamAt. The single editor-only
 * parameter sits at 208 and is reached only with UiParamAt. Indices 13 to 116 hold eight bands of
 * thirteen parameters each, so band b (counted from 0) starts at 13 + 13 * b, and the tests
 * address a band parameter as that base plus an offset.
 */
#include "core/Velqar.h"
#include "core/VelqarParamTable.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

using iplug::IParam;
using velqar_test::TempDataHome;
using velqar_test::TestHost;

namespace {

// Every parameter by index and display name; the names are keys of the state and preset files.
const std::vector<std::pair<int, const char*>> kGoldenNames = {
    {0, "GUI Scale"},
    {1, "GUI Width"},
    {2, "GUI Height"},
    {3, "Toggle Tooltips"},
    {4, "OS Mode"},
    {5, "Filter Bypass"},
    {6, "Hold"},
    {7, "Main Meter Mode"},
    {8, "Main Meter Channel Mode"},
    {9, "Varnel Lite Mode"},
    {10, "Output Gain"},
    {11, "Mix"},
    {12, "Monitor Delta In/Out"},
    {13, "Active 1"},
    {14, "Type 1"},
    {15, "ChMode 1"},
    {16, "Freq 1"},
    {17, "Q 1"},
    {18, "Gain 1"},
    {19, "Threshold 1"},
    {20, "Ratio 1"},
    {21, "Attack 1"},
    {22, "Release 1"},
    {23, "Range 1"},
    {24, "Solo 1"},
    {25, "ExtSC 1"},
    {26, "Active 2"},
    {27, "Type 2"},
    {28, "ChMode 2"},
    {29, "Freq 2"},
    {30, "Q 2"},
    {31, "Gain 2"},
    {32, "Threshold 2"},
    {33, "Ratio 2"},
    {34, "Attack 2"},
    {35, "Release 2"},
    {36, "Range 2"},
    {37, "Solo 2"},
    {38, "ExtSC 2"},
    {39, "Active 3"},
    {40, "Type 3"},
    {41, "ChMode 3"},
    {42, "Freq 3"},
    {43, "Q 3"},
    {44, "Gain 3"},
    {45, "Threshold 3"},
    {46, "Ratio 3"},
    {47, "Attack 3"},
    {48, "Release 3"},
    {49, "Range 3"},
    {50, "Solo 3"},
    {51, "ExtSC 3"},
    {52, "Active 4"},
    {53, "Type 4"},
    {54, "ChMode 4"},
    {55, "Freq 4"},
    {56, "Q 4"},
    {57, "Gain 4"},
    {58, "Threshold 4"},
    {59, "Ratio 4"},
    {60, "Attack 4"},
    {61, "Release 4"},
    {62, "Range 4"},
    {63, "Solo 4"},
    {64, "ExtSC 4"},
    {65, "Active 5"},
    {66, "Type 5"},
    {67, "ChMode 5"},
    {68, "Freq 5"},
    {69, "Q 5"},
    {70, "Gain 5"},
    {71, "Threshold 5"},
    {72, "Ratio 5"},
    {73, "Attack 5"},
    {74, "Release 5"},
    {75, "Range 5"},
    {76, "Solo 5"},
    {77, "ExtSC 5"},
    {78, "Active 6"},
    {79, "Type 6"},
    {80, "ChMode 6"},
    {81, "Freq 6"},
    {82, "Q 6"},
    {83, "Gain 6"},
    {84, "Threshold 6"},
    {85, "Ratio 6"},
    {86, "Attack 6"},
    {87, "Release 6"},
    {88, "Range 6"},
    {89, "Solo 6"},
    {90, "ExtSC 6"},
    {91, "Active 7"},
    {92, "Type 7"},
    {93, "ChMode 7"},
    {94, "Freq 7"},
    {95, "Q 7"},
    {96, "Gain 7"},
    {97, "Threshold 7"},
    {98, "Ratio 7"},
    {99, "Attack 7"},
    {100, "Release 7"},
    {101, "Range 7"},
    {102, "Solo 7"},
    {103, "ExtSC 7"},
    {104, "Active 8"},
    {105, "Type 8"},
    {106, "ChMode 8"},
    {107, "Freq 8"},
    {108, "Q 8"},
    {109, "Gain 8"},
    {110, "Threshold 8"},
    {111, "Ratio 8"},
    {112, "Attack 8"},
    {113, "Release 8"},
    {114, "Range 8"},
    {115, "Solo 8"},
    {116, "ExtSC 8"},
    {117, "FScale"},
    {118, "FOffset"},
    {119, "GScale"},
    {120, "DBOffset"},
    {121, "Slope"},
    {122, "Link EQ"},
    {123, "EQ Scale"},
    {124, "Analyzer Speed"},
    {125, "Analyzer Mode"},
    {126, "Pre Filter Spectrum"},
    {127, "Sidechain Spectrum"},
    {128, "Post Filter Spectrum"},
    {129, "Delta In/Out Spectrum"},
    {130, "Show Analyzer Grid"},
    {131, "Show Pre-Filter Curves"},
    {132, "Show Musical Note"},
    {133, "EQ Cheat Sheet"},
    {134, "Large Scope"},
    {135, "Show Curve All"},
    {136, "Show Curve Left"},
    {137, "Show Curve Right"},
    {138, "Show Curve Mid"},
    {139, "Show Curve Side"},
    {140, "Spectrum Curve Type"},
    {141, "Show only selected curve"},
    {142, "Show Max"},
    {143, "HiRes Analyzer"},
    {144, "Frequency Tracking"},
    {145, "Spectrogram Mode Inplace"},
    {146, "Predictive Post Spectrum"},
    {147, "Delta Post/Reference Spectrum"},
    {148, "Reset Spectrum"},
    {149, "Show EQ Info"},
    {150, "Show Spectrogram"},
    {151, "Spectrogram Color Set"},
    {152, "Spectrogram Color Inverted"},
    {153, "Spectrogram Orientation"},
    {154, "Spectrogram Frequency Scale"},
    {155, "Spectrogram Legend"},
    {156, "GR Meter Mode"},
    {157, "Online Update Check"},
    {158, "VarnelLiteGain"},
    {159, "GOffset"},
    {160, "Analyzer Update Speed"},
    {161, "Show Filter Response"},
    {162, "Current filter nr"},
    {163, "Analyzer resolution"},
    {208, "Fixed GUI Scale"},
};

// Each test gets a fresh data home and host. SetUp asserts creation, so a failed Create stops the
// test before any parameter is touched.
class ParamTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.Create()); }
    // Dereferences without a null check, so it is only for host indices 0 to 163; the editor-only
    // parameter is fetched with UiParamAt instead.
    IParam& P(int index) { return *host.Plug().ParamAt(index); }

    // Declared before host, so the temporary data home exists while the host is built and outlives
    // it on destruction: members are constructed in declaration order and destroyed in reverse.
    TempDataHome home;
    TestHost host;
};

} // namespace

TEST_F(ParamTable, GoldenNamesOfAllParameters) {
    Velqar& plug = host.Plug();
    // NParams counts only the host parameters, one fewer than the golden list.
    ASSERT_EQ(kGoldenNames.size(), 165u);
    EXPECT_EQ(plug.NParams(), 164);
    for (const auto& [index, name] : kGoldenNames) {
        // Indices below 164 go through ParamAt; the single higher index, 208, goes through
        // UiParamAt.
        const IParam* p = index < 164 ? plug.ParamAt(index) : plug.UiParamAt(index);
        ASSERT_NE(p, nullptr) << index;
        EXPECT_EQ(p->GetName(), name) << index;
    }
}

TEST_F(ParamTable, ParamAtRejectsIndicesOutsideTheHostParameters) {
    Velqar& plug = host.Plug();
    EXPECT_EQ(plug.ParamAt(-1), nullptr);
    // INT_MIN is spelled -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(plug.ParamAt(-2147483647 - 1), nullptr);
    EXPECT_EQ(plug.ParamAt(164), nullptr);
    // ParamAt stops at 163 and never reaches the editor-only parameter, while UiParamAt accepts
    // 208 but not its neighbours.
    EXPECT_EQ(plug.ParamAt(208), nullptr);
    EXPECT_NE(plug.ParamAt(163), nullptr);
    EXPECT_EQ(plug.UiParamAt(207), nullptr);
    EXPECT_EQ(plug.UiParamAt(209), nullptr);
    EXPECT_EQ(plug.FirstUiParamIdx(), 208);
}

TEST_F(ParamTable, KindsRangesStepsShapesAndUnits) {
    struct Row {
        int index;
        IParam::EParamType type;
        double min, max, step, def;
        const char* label;
        int unit;
        const char* group;
        int flags;
    };
    // Within a band, offsets 0 to 12 are Active, Type, ChMode, Freq, Q, Gain, Threshold, Ratio,
    // Attack, Release, Range, Solo and ExtSC, as in the golden names; for example 13 + 13 * 2 + 3
    // = 42 is Freq 3.
    const Row rows[] = {
        {0, IParam::kTypeDouble, 0.5, 3.0, 0.01, 1.0, "", 21, "GUI", 1},
        {1, IParam::kTypeInt, 1364, 4092, 1, 1364, "", 21, "GUI", 3},
        {2, IParam::kTypeInt, 734, 2202, 1, 734, "", 21, "GUI", 3},
        {3, IParam::kTypeEnum, 0, 1, 1, 1, "", 21, "GUI", 3},
        {4, IParam::kTypeEnum, 0, 2, 1, 0, "", 21, "Processing", 2},
        {10, IParam::kTypeDouble, -48, 48, 0.1, 0, "dB", 4, "Processing", 0},
        {11, IParam::kTypeDouble, 0, 100, 1.0, 100, "%", 21, "Processing", 0},
        {13 + 13 * 2 + 3, IParam::kTypeDouble, 10, 20000, 0.01, 300, "Hz", 12, "Band 3", 0},
        {13 + 13 * 0 + 4, IParam::kTypeDouble, 0.01, 100, 0.01, 0.7, "", 21, "Band 1", 0},
        {13 + 13 * 7 + 5, IParam::kTypeDouble, -48, 48, 0.01, 0, "dB", 4, "Band 8", 0},
        {13 + 13 * 4 + 6, IParam::kTypeDouble, -90, 0, 0.1, 0, "dB", 21, "Band 5", 0},
        {13 + 13 * 1 + 7, IParam::kTypeDouble, 0.5, 50, 0.01, 2, "", 21, "Band 2", 0},
        {13 + 13 * 6 + 8, IParam::kTypeDouble, 0, 1000, 0.1, 2.4, "ms", 21, "Band 7", 0},
        {13 + 13 * 4 + 9, IParam::kTypeDouble, 0, 1000, 0.1, 11, "ms", 21, "Band 5", 0},
        {13 + 13 * 2 + 10, IParam::kTypeDouble, -60, 0, 0.1, -9, "dB", 21, "Band 3", 0},
        {13 + 13 * 3 + 11, IParam::kTypeEnum, 0, 1, 1, 0, "", 21, "Band 4", 18},
        {13 + 13 * 7 + 1, IParam::kTypeEnum, 0, 10, 1, 8, "", 21, "Band 8", 2},
        {117, IParam::kTypeDouble, 1, 100, 1.0, 100, "%", 0, "Analyzer", 0},
        {119, IParam::kTypeDouble, 1, 100, 1.0, 73, "%", 0, "Analyzer", 0},
        {120, IParam::kTypeDouble, -60, 60, 0.1, 0, "dB", 4, "Analyzer", 0},
        {124, IParam::kTypeDouble, 0, 9999, 1.0, 3000, "ms", 21, "Analyzer", 0},
        {133, IParam::kTypeEnum, 0, 14, 1, 0, "", 21, "Analyzer", 2},
        {156, IParam::kTypeEnum, 0, 2, 1, 0, "", 21, "Meter", 2},
        {157, IParam::kTypeEnum, 0, 1, 1, 1, "", 21, "GUI", 3},
        {158, IParam::kTypeDouble, -12, 12, 0.1, 0, "dB", 21, "Varnel", 0},
        {159, IParam::kTypeDouble, 0, 100, 1.0, 0, "%", 0, "Analyzer", 0},
        {160, IParam::kTypeEnum, 0, 5, 1, 2, "", 21, "Analyzer", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const IParam& p = P(r.index);
        EXPECT_EQ(p.Type(), r.type);
        EXPECT_DOUBLE_EQ(p.GetMin(), r.min);
        EXPECT_DOUBLE_EQ(p.GetMax(), r.max);
        EXPECT_DOUBLE_EQ(p.GetStep(), r.step);
        EXPECT_DOUBLE_EQ(p.GetDefault(), r.def);
        // Right after creation every value still equals its default.
        EXPECT_DOUBLE_EQ(p.Value(), r.def);
        EXPECT_EQ(p.GetLabel(), r.label);
        EXPECT_EQ(p.Unit(), r.unit);
        EXPECT_EQ(p.GetGroup(), r.group);
        EXPECT_EQ(p.GetFlags(), r.flags);
    }
    const IParam& fixed = *host.Plug().UiParamAt(208);
    EXPECT_EQ(fixed.Type(), IParam::kTypeEnum);
    // It has eleven display texts for values 0 to 10 and a default of 2; the last text, at 10,
    // reads 300%.
    EXPECT_EQ(fixed.GetDefault(), 2.0);
    EXPECT_EQ(fixed.GetGroup(), "");
    EXPECT_EQ(fixed.GetFlags(), 2);
    EXPECT_EQ(fixed.NDisplayTexts(), 11);
    EXPECT_EQ(fixed.GetDisplay(10.0), "300%");
}

TEST_F(ParamTable, ShapesMapTheNormalisedRange) {
    for (int band = 0; band < 8; ++band) {
        // Freq and Q use a logarithmic shape that maps the normalised midpoint to the geometric
        // mean of their bounds, while Ratio, Attack and Release use a square curve.
        const int base = 13 + 13 * band;
        EXPECT_NEAR(P(base + 3).FromNormalized(0.5), 447.21, 0.01);            // sqrt(10 * 20000)
        EXPECT_NEAR(P(base + 4).FromNormalized(0.5), 1.0, 1e-9);               // sqrt(0.01 * 100)
        EXPECT_NEAR(P(base + 7).FromNormalized(0.5), 0.5 + 49.5 * 0.25, 1e-9); // power curve 2
        // Attack, 0 to 1000 ms, follows the square curve: 1000 × 0.5² = 250.
        EXPECT_NEAR(P(base + 8).FromNormalized(0.5), 250.0, 1e-9);
        // Release as well: 1000 × 0.1² = 10.
        EXPECT_NEAR(P(base + 9).FromNormalized(0.1), 10.0, 1e-9);
        // -48 + 96 × 0.25 = -24.
        EXPECT_NEAR(P(base + 5).FromNormalized(0.25), -24.0, 1e-9); // linear
    }
    // GUI Scale is linear: 0.5 + (3.0 - 0.5) × 0.2 = 1.0.
    EXPECT_NEAR(P(0).FromNormalized(0.2), 1.0, 1e-9);
}

TEST_F(ParamTable, DisplayTexts) {
    // 13 + 13 * 2 + 10 = 49 is Range 3. Its minimum of -60 dB displays as "off", while any higher
    // value shows the number with its unit.
    const int range3 = 13 + 13 * 2 + 10;
    EXPECT_EQ(P(range3).GetDisplay(-60.0), "off");
    EXPECT_EQ(P(range3).GetDisplayWithLabel(-59.9), "-59.9 dB");
    // The Analyzer Speed maximum, 9999, shows "AVG"; one below it prints as a plain number.
    EXPECT_EQ(P(124).GetDisplay(9999.0), "AVG");
    EXPECT_EQ(P(124).GetDisplay(9998.0), "9998");
    // Without an argument GetDisplay shows the current value, so these read band defaults: Type 8
    // shows "HC 12", Type 1 "LC 12" and Type 7 "HighShelf", and Freq 4 prints its default of 800
    // with two decimals.
    EXPECT_EQ(P(13 + 13 * 7 + 1).GetDisplay(), "HC 12");
    EXPECT_EQ(P(13 + 13 * 0 + 1).GetDisplay(), "LC 12");
    EXPECT_EQ(P(13 + 13 * 6 + 1).GetDisplay(), "HighShelf");
    EXPECT_EQ(P(13 + 13 * 3 + 3).GetDisplay(), "800.00");
    EXPECT_EQ(P(140).GetDisplay(), "ISO Bar 1/48");
    EXPECT_EQ(P(160).GetDisplay(), "Medium");
    EXPECT_EQ(P(133).GetDisplay(11.0), "Drums:Bass Drum");
    EXPECT_EQ(P(9).GetDisplay(2.0), "Varnel Lite slow");
    EXPECT_EQ(P(8).GetDisplay(5.0), "Off");
    EXPECT_EQ(P(12).GetDisplay(1.0), "On");
    EXPECT_EQ(P(5).GetDisplay(1.0), "on");
    // Current filter nr displays one more than its value, so 7 shows as "8".
    EXPECT_EQ(P(162).GetDisplay(7.0), "8");
    EXPECT_EQ(P(25).GetDisplay(3.0), "Side-Chain+");
    EXPECT_EQ(P(15).GetDisplay(4.0), "Side");
    // GetDisplayWithLabel puts a space between the number and the label.
    EXPECT_EQ(P(11).GetDisplayWithLabel(100.0), "100 %");
}

TEST_F(ParamTable, ExactlyTheEditorParametersAreNotAutomatable) {
    std::set<int> locked;
    for (int i = 0; i < 164; ++i)
        if (!P(i).GetCanAutomate()) locked.insert(i);
    // Among the rows above, these five are exactly the ones whose flags are 1 or 3.
    EXPECT_EQ(locked, (std::set<int>{0, 1, 2, 3, 157}));
    std::set<int> meta;
    for (int i = 0; i < 164; ++i)
        if (P(i).GetMeta()) meta.insert(i);
    // The meta parameters are the eight Solo entries, offset 11 in each band: 13 + 11 = 24, then
    // every 13 up to 115.
    EXPECT_EQ(meta, (std::set<int>{24, 37, 50, 63, 76, 89, 102, 115}));
    for (int i = 0; i < 164; ++i) {
        // Every enum or int parameter is stepped and every double is continuous.
        const bool stepped = P(i).Type() != IParam::kTypeDouble;
        EXPECT_EQ(P(i).GetStepped(), stepped) << i;
    }
}

TEST_F(ParamTable, BandDefaultsAndMirrors) {
    const double freq[8] = {50, 150, 300, 800, 1500, 3000, 5000, 10000};
    const double attack[8] = {35, 19, 15, 10, 7.5, 5, 2.4, 1};
    const double release[8] = {80, 40, 30, 20, 11, 7.5, 5, 2};
    const int type[8] = {4, 0, 1, 1, 1, 1, 2, 8};
    // Settings holds the mirror values; right after creation they must equal the parameter
    // defaults.
    const VelqarSettings& s = host.Plug().Settings();
    for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(b);
        const int base = 13 + 13 * b;
        EXPECT_DOUBLE_EQ(P(base + 3).Value(), freq[b]);
        EXPECT_DOUBLE_EQ(P(base + 8).Value(), attack[b]);
        EXPECT_DOUBLE_EQ(P(base + 9).Value(), release[b]);
        EXPECT_EQ(P(base + 1).Value(), type[b]);
        EXPECT_DOUBLE_EQ(s.bandFreq[b], freq[b]);
        EXPECT_DOUBLE_EQ(s.bandAttack[b], attack[b]);
        EXPECT_DOUBLE_EQ(s.bandRange[b], -9.0);
        EXPECT_DOUBLE_EQ(s.bandQ[b], 0.7);
        EXPECT_DOUBLE_EQ(s.bandRatio[b], 2.0);
        EXPECT_EQ(s.bandType[b], type[b]);
        EXPECT_EQ(s.bandActive[b], 0);
        // Band level meters start at -144 dB while no audio has been processed.
        EXPECT_DOUBLE_EQ(host.Plug().BandLevelsDb()[b], -144.0);
    }
    EXPECT_DOUBLE_EQ(s.guiScale, 1.0);
    EXPECT_EQ(s.guiWidth, 1364);
    EXPECT_EQ(s.guiHeight, 734);
    EXPECT_EQ(s.toggleTooltips, 1);
    EXPECT_EQ(s.onlineUpdateCheck, 1);
    EXPECT_DOUBLE_EQ(s.mix, 100.0);
    // The default of 7 is the one P(140) shows as "ISO Bar 1/48" in DisplayTexts.
    EXPECT_EQ(s.spectrumCurveType, 7);
    EXPECT_EQ(s.analyzerUpdateSpeed, 2);
    EXPECT_DOUBLE_EQ(s.gScale, 73.0);
    EXPECT_DOUBLE_EQ(s.analyzerSpeed, 3000.0);
}

// Every mirrored parameter's mirror equals the parameter's value, and follows accepted changes.
TEST_F(ParamTable, MirrorsFollowHostChanges) {
    Velqar& plug = host.Plug();
    // VelqarParamSpecs describes every parameter. HasMirror selects the ones that have a Settings
    // field, and ReadMirror reads that field back.
    const auto& specs = VelqarParamSpecs();
    for (int i = 0; i < 164; ++i) {
        if (HasMirror(specs[i])) {
            EXPECT_DOUBLE_EQ(ReadMirror(plug.Settings(), specs[i]), P(i).Value()) << i;
        }
    }

    // Normalised 0.5 on the logarithmic 10 to 20000 Hz range lands on sqrt(10 × 20000) ≈ 447.21.
    host.Automate(13 + 13 * 3 + 3, 0.5, 12); // band 4 Freq
    EXPECT_NEAR(plug.Settings().bandFreq[3], 447.21, 0.01);
    // OS Mode spans 0 to 2, so normalised 1.0 gives 2.
    host.Automate(4, 1.0); // OS Mode
    EXPECT_EQ(plug.Settings().osMode, 2);
    // Type spans 0 to 10, so 0.5 gives 5.
    host.Automate(13 + 13 * 5 + 1, 0.5); // band 6 Type: 5 "LC 24"
    EXPECT_EQ(plug.Settings().bandType[5], 5);

    // The host cannot automate the editor parameters: sent values do not reach the mirrors.
    host.Automate(0, 1.0);
    host.Automate(1, 1.0);
    host.Automate(3, 0.0);
    host.Automate(157, 0.0);
    EXPECT_DOUBLE_EQ(plug.Settings().guiScale, 1.0);
    EXPECT_EQ(plug.Settings().guiWidth, 1364);
    EXPECT_EQ(plug.Settings().toggleTooltips, 1);
    EXPECT_EQ(plug.Settings().onlineUpdateCheck, 1);

    // Editor-delegate, recompile and unknown sources are ignored.
    P(10).Set(6.0);
    // Only a change from an accepted source updates a mirror. The value set directly on the
    // parameter stays out of Settings until the kUI call.
    plug.OnParamChange(10, iplug::kDelegate, -1);
    plug.OnParamChange(10, iplug::kUnknown, -1);
    EXPECT_DOUBLE_EQ(plug.Settings().outputGain, 0.0);
    plug.OnParamChange(10, iplug::kUI, -1);
    EXPECT_DOUBLE_EQ(plug.Settings().outputGain, 6.0);
}
