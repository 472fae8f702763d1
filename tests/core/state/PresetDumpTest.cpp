/*
 * Checks the C++ preset source that DumpPresetSource writes as preset.txt into the given folder
 * from a row table. Each test reads the file back and compares whole lines. The layout has three
 * head lines (counter, call opener and row count), one kos_mode row, eleven rows for each of the
 * eight bands, and a closing line: 3 + 1 + 88 + 1 = 93 lines. The row count 89 is the 1 + 88 rows.
 */
#include "StateTestSupport.h"

#include "core/PresetDump.h"

using namespace state_test;

namespace {

// std::getline drops each '\n' and gives no empty last element, so a text that ends in a newline
// yields exactly its lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class PresetDumpTest : public PluginTest {
protected:
    // Always dumps into the plug-in's data folder and reads the result back, so each call sees the
    // parameter values as they are at that moment.
    std::string Dump() {
        Plug().DumpPresetSource(PresetParamTable, Plug().DataFolder());
        return ReadFile(Plug().DataFolder() + "/preset.txt");
    }
};

} // namespace

TEST_F(PresetDumpTest, DefaultsMatchTheGoldenFile) {
    const std::string text = Dump();
    EXPECT_EQ(text, ReadFile(GoldenPath("default_preset_dump.txt")));
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 93u);
    EXPECT_EQ(lines[0], "mmax_presets++;");
    EXPECT_EQ(lines[1], "MakePresetFromNamedParams(\"xxx\",");
    EXPECT_EQ(lines[2], "\t\t\t\t\t\t\t89,");
    EXPECT_EQ(lines[3], "\t\t\t\t\t\t\tkos_mode,\t\t\t\t0,");
    EXPECT_EQ(lines[4], "\t\t\t\t\t\t\tkFilter_Active+0*FILTER_PARAM,\t\t\t\t0,");
    EXPECT_EQ(lines[7], "\t\t\t\t\t\t\tkFilter_Freq+0*FILTER_PARAM,\t\t\t\t50.000,");
    // The last row has no trailing comma, unlike every row before it.
    EXPECT_EQ(lines[91], "\t\t\t\t\t\t\tkFilter_MaxGR+7*FILTER_PARAM,\t\t\t\t-9.0");
    EXPECT_EQ(lines[92], "\t\t\t\t\t\t\t);");
    // Line endings must be plain '\n', and the file must end with one.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(PresetDumpTest, ValuesUseTheRowFormats) {
    Param(BandParam(2, kFilter_Gain)).Set(-3.456);
    Param(BandParam(2, kFilter_Freq)).Set(1234.5678);
    Param(BandParam(2, kFilter_Active)).Set(2);
    Param(BandParam(2, kFilter_Ratio)).Set(2.5);
    Param(kos_mode).Set(1);
    const auto lines = Lines(Dump());
    ASSERT_EQ(lines.size(), 93u);
    // With eleven rows per band this is 3 + 1 + 22 = 26, the kFilter_Active row of band index 2;
    // the offsets below pick rows within that band.
    const size_t band3 = 3 + 1 + 2 * 11; // head lines, "kos_mode", two bands
    EXPECT_EQ(lines[3], "\t\t\t\t\t\t\tkos_mode,\t\t\t\t1,");
    EXPECT_EQ(lines[band3 + 0], "\t\t\t\t\t\t\tkFilter_Active+2*FILTER_PARAM,\t\t\t\t2,");
    // Each row has its own format: 1234.5678 prints with three decimals as 1234.568, -3.456 with
    // two as -3.46, the active value as an integer, and 2.5 as 2.500.
    EXPECT_EQ(lines[band3 + 3], "\t\t\t\t\t\t\tkFilter_Freq+2*FILTER_PARAM,\t\t\t\t1234.568,");
    EXPECT_EQ(lines[band3 + 5], "\t\t\t\t\t\t\tkFilter_Gain+2*FILTER_PARAM,\t\t\t\t-3.46,");
    EXPECT_EQ(lines[band3 + 7], "\t\t\t\t\t\t\tkFilter_Ratio+2*FILTER_PARAM,\t\t\t\t2.500,");
}

TEST_F(PresetDumpTest, EmptyTableAndMissingFolder) {
    // A table holding only its end row (null name, index -1) gives a count of 0 with no comma
    // after it and no rows at all.
    const PresetParamRow end[] = {{nullptr, -1, 0, nullptr}};
    Plug().DumpPresetSource(end, Plug().DataFolder());
    EXPECT_EQ(ReadFile(Plug().DataFolder() + "/preset.txt"),
              "mmax_presets++;\nMakePresetFromNamedParams(\"xxx\",\n\t\t\t\t\t\t\t0\n\t\t\t\t\t\t\t);\n");
    // The dump does not create a target folder that does not exist.
    Plug().DumpPresetSource(PresetParamTable, Plug().DataFolder() + "/no such folder");
    EXPECT_FALSE(std::filesystem::exists(Plug().DataFolder() + "/no such folder"));
}
