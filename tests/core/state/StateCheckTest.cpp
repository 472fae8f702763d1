// The check a state from outside passes before anything of it is applied: every kind of damage is
// refused with its reason, and every state and preset this product writes passes.

#include "StateTestSupport.h"

#include "core/StateDiagnosis.h"
#include "support/DamagedStates.h"

using namespace state_test;

namespace {

std::string Bytes(const iplug::IByteChunk& chunk) {
    return std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
}

iplug::IByteChunk Chunk(std::string_view bytes) {
    iplug::IByteChunk chunk;
    chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
    return chunk;
}

class StateCheckTest : public PluginTest {
protected:
    /// The state with a few values away from their defaults.
    std::string ChangedState() {
        Param(kMix).Set(40.0);
        Param(BandParam(0, kFilter_Freq)).Set(440.0);
        Param(kos_mode).Set(2.0);
        iplug::IByteChunk chunk;
        EXPECT_TRUE(Plug().SaveState(chunk));
        return Bytes(chunk);
    }

    /// Passes the check: where it ends, and no reason.
    void ExpectSound(const iplug::IByteChunk& chunk, int start = 0) {
        std::string problem;
        EXPECT_EQ(CheckStateChunk(Plug(), chunk, start, &problem), chunk.Size()) << problem;
        EXPECT_EQ(Plug().StateEnd(chunk, start), chunk.Size());
    }
};

} // namespace

TEST_F(StateCheckTest, EveryKindOfDamageIsRefusedWithItsReason) {
    const std::string sound = ChangedState();
    ExpectSound(Chunk(sound));
    for (const velqar_test::DamagedState& d : velqar_test::DamagedStatesOf(sound)) {
        SCOPED_TRACE(d.what);
        ASSERT_FALSE(d.chunk.empty()) << "the table's edit did not apply";
        std::string problem;
        EXPECT_EQ(CheckStateChunk(Plug(), Chunk(d.chunk), 0, &problem), -1);
        EXPECT_NE(problem.find(d.reason), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem; // one line
        problem.clear();
        EXPECT_EQ(Plug().StateEnd(Chunk(d.chunk), 0, &problem), -1);
        EXPECT_NE(problem.find(d.reason), std::string::npos) << problem;
    }
}

TEST_F(StateCheckTest, ReasonsNameWhatIsWrong) {
    const std::string xml = velqar_test::StateDocument(ChangedState());
    struct Case {
        std::string doc;
        std::string reason;
    };
    const Case cases[] = {
        {velqar_test::WithValue(xml, "Mix", "abc"), "the value of \"Mix\", \"abc\", is not a number"},
        {velqar_test::WithValue(xml, "Freq 1", "-inf"), "the value of \"Freq 1\", \"-inf\", is not finite"},
        {velqar_test::WithValue(xml, "Mix", "100.5"),
         "the value of \"Mix\", \"100.5\", is outside its range (0 to 100)"},
        {velqar_test::WithValue(xml, "OS Mode", "2.5"),
         "the value of \"OS Mode\", \"2.5\", is past the end of its list (0 to 2)"},
        {velqar_test::ReplacedOnce(xml, ">Kelmora<", ">Someone<"),
         "it is another maker's document (PluginVendor \"Someone\")"},
        {velqar_test::ReplacedOnce(xml, ">Velqar<", ">Tormid<"),
         "it is another plug-in's document (PluginName \"Tormid\")"},
        {velqar_test::ReplacedOnce(xml, "<Param name=\"Hold\"", "<Knob /><Param name=\"Hold\""),
         "it holds a \"Knob\" element among its Param elements"},
        {velqar_test::WithValue(xml, "Mix", std::string(60, '7') + "x"),
         "the value of \"Mix\", \"" + std::string(40, '7') + "...\", is not a number"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.doc.empty()) << c.reason;
        std::string problem;
        EXPECT_EQ(CheckStateChunk(Plug(), ChunkAround(c.doc), 0, &problem), -1);
        EXPECT_EQ(problem, c.reason);
    }
    std::string problem;
    CheckStateChunk(Plug(), ChunkAround(xml.substr(0, 300)), 0, &problem);
    EXPECT_EQ(problem.rfind("its XML does not parse: ", 0), 0u) << problem;
    EXPECT_NE(problem.find("(line "), std::string::npos) << problem;
}

TEST_F(StateCheckTest, EverythingThisProductWritesPasses) {
    // The default state, a changed one, one behind other data, and the golden document.
    iplug::IByteChunk chunk;
    ASSERT_TRUE(Plug().SaveState(chunk));
    ExpectSound(chunk);
    ExpectSound(Chunk(ChangedState()));
    iplug::IByteChunk behind;
    behind.PutBytes("head", 4);
    ASSERT_TRUE(Plug().SaveState(behind));
    std::string problem;
    EXPECT_EQ(CheckStateChunk(Plug(), behind, 4, &problem), behind.Size()) << problem;
    ExpectSound(ChunkAround(DefaultDocument()));

    // Every parameter at its minimum, at its maximum, and away from its default.
    for (const bool atMax : {false, true}) {
        for (int i = 0; i < Plug().NParams(); ++i)
            Param(i).Set(atMax ? Param(i).GetMax() : Param(i).GetMin());
        iplug::IByteChunk extreme;
        ASSERT_TRUE(Plug().SaveState(extreme));
        ExpectSound(extreme);
    }
    SetAllAwayFromDefaults();
    iplug::IByteChunk away;
    ASSERT_TRUE(Plug().SaveState(away));
    ExpectSound(away);

    // Every factory preset and the "Init" record, as the preset slots and the menu hold them.
    ASSERT_EQ(Plug().Presets().factoryPresets.size(), 11u);
    for (const auto& record : Plug().Presets().factoryPresets) {
        SCOPED_TRACE(record->name);
        ExpectSound(record->chunk);
    }
    ExpectSound(Plug().Presets().initRecord.chunk);
}

TEST_F(StateCheckTest, WhatTodaysFilesCarryPasses) {
    const std::string doc = DefaultDocument();
    const size_t end = doc.find("        </Parameter>");
    ASSERT_NE(end, std::string::npos);
    struct Case {
        const char* what;
        std::string params;
    };
    const Case cases[] = {
        {"a stepped value between steps", "<Param name=\"Type 1\" val=\"2.6\" />"},
        {"a stepped value just under the last step", "<Param name=\"OS Mode\" val=\"2.4\" />"},
        {"a stepped pixel size between steps", "<Param name=\"GUI Width\" val=\"1500.4\" />"},
        {"a value printed half a millionth above its maximum", "<Param name=\"Mix\" val=\"100.0000005\" />"},
        {"a value printed half a millionth below its minimum", "<Param name=\"Mix\" val=\"-0.0000005\" />"},
        {"blanks around a number", "<Param name=\"Mix\" val=\" 50.000000 \" />"},
        {"an exponent", "<Param name=\"Mix\" val=\"5e1\" />"},
        {"a name no parameter has", "<Param name=\"No Such Param\" val=\"abc\" />"},
        {"a Param without a name", "<Param val=\"abc\" />"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string edited = doc;
        edited.insert(end, "            " + c.params + "\n");
        ExpectSound(ChunkAround(edited));
    }
    // A document that names only some parameters: the others keep their values.
    const size_t first = doc.find("            <Param ");
    ExpectSound(ChunkAround(doc.substr(0, first) + "            <Param name=\"Mix\" val=\"55\" />\n" +
                            doc.substr(end)));
}

// A host that keeps every value beside the plug-in's state (LV2's ports) reads them from a state file:
// the values the plug-in holds after restoring it, and nothing from a damaged one.
TEST_F(StateCheckTest, AStatesValuesAreThoseItsRestoreGives) {
    const std::vector<double> set = SetAllAwayFromDefaults();
    iplug::IByteChunk saved;
    ASSERT_TRUE(Plug().SaveState(saved));
    const std::string sound = Bytes(saved);
    const auto values = [](const std::string& bytes) {
        return StateParamValues(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    EXPECT_EQ(values(sound), set);
    ResetAllToDefaults();
    ASSERT_EQ(Plug().LoadState(saved, 0), saved.Size());
    EXPECT_EQ(Values(), set);
    for (const velqar_test::DamagedState& d : velqar_test::DamagedStatesOf(sound)) {
        SCOPED_TRACE(d.what);
        EXPECT_TRUE(values(d.chunk).empty());
    }
}
