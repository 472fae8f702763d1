#include "support/VelqarTestAccess.h"
#include "BlockTestSupport.h"

using namespace velqar_test;

namespace {

class UndoHistory : public PlugTest {
protected:
    void SetUp() override {
        PlugTest::SetUp();
        link = OpenEditor();
        FromPreset(kFreq, 1000.0);
        FromPreset(BandParam(2, kFilter_Active), 1);
    }
    void Drag(int idx, std::initializer_list<double> values) {
        Plug().BeginInformHostOfParamChangeFromUI(idx);
        for (double v : values) FromEditor(idx, v);
        Plug().EndInformHostOfParamChangeFromUI(idx);
    }
    static constexpr int kFreq = BandParam(2, kFilter_Freq);
    static constexpr int kGain = BandParam(2, kFilter_Gain);
    static constexpr int kType = BandParam(2, kFilter_Type);
    std::shared_ptr<RecordingEditorLink> link;
};

} // namespace

TEST_F(UndoHistory, ADragIsOneEntryAndUndoRedoWalkIt) {
    Drag(kFreq, {1200.0, 1500.0});
    ASSERT_EQ(Plug().NumEntries(), 1);
    const auto e = Plug().EntryAt(0);
    EXPECT_EQ(e.firstIndex, kFreq);
    EXPECT_EQ(e.firstOld, 1000.0);
    EXPECT_EQ(e.firstNew, 1500.0);
    EXPECT_EQ(e.secondIndex, -1);

    Plug().Undo();
    EXPECT_NEAR(P(kFreq).Value(), 1000.0, 1e-9);
    EXPECT_NEAR(S().bandFreq[2], 1000.0, 1e-9); // the handler ran
    EXPECT_EQ(Plug().NumEntries(), 1);          // nothing recorded while undoing
    EXPECT_TRUE(Plug().CanRedo());
    EXPECT_FALSE(Plug().CanUndo());
    Plug().Undo(); // cursor at 0: nothing
    EXPECT_NEAR(P(kFreq).Value(), 1000.0, 1e-9);

    Plug().Redo();
    EXPECT_NEAR(P(kFreq).Value(), 1500.0, 1e-9);
    EXPECT_NEAR(S().bandFreq[2], 1500.0, 1e-9);
    Plug().Redo(); // at the end: nothing
    EXPECT_EQ(Plug().Cursor(), 1);
}

TEST_F(UndoHistory, TwoDragsAreTwoEntriesAndEachStepOfAnEnumIsOne) {
    Drag(kFreq, {1100.0, 1200.0});
    Drag(kFreq, {1300.0, 1400.0});
    ASSERT_EQ(Plug().NumEntries(), 2);
    EXPECT_EQ(Plug().EntryAt(1).firstOld, 1200.0);
    Drag(kType, {2, 3, 4});
    EXPECT_EQ(Plug().NumEntries(), 5);
}

TEST_F(UndoHistory, ANewChangeDropsTheUndoneEntries) {
    for (int t : {2, 3, 4, 5, 6}) FromEditor(kType, t);
    for (int k = 0; k < 3; ++k) Plug().Undo();
    EXPECT_EQ(P(kType).Value(), 3.0);
    EXPECT_TRUE(Plug().CanRedo());
    FromEditor(kGain, 4.0);
    EXPECT_FALSE(Plug().CanRedo());
    EXPECT_EQ(Plug().NumEntries(), 3);
    EXPECT_EQ(Plug().EntryAt(2).firstIndex, kGain);
}

TEST_F(UndoHistory, CapacityDropsTheOldestAndAMergeDropsNothing) {
    for (int k = 0; k < 256; ++k) FromEditor(kType, k % 2 == 0 ? 2 : 3);
    EXPECT_EQ(Plug().NumEntries(), 255);
    EXPECT_EQ(Plug().Cursor(), 255);
    // A drag at capacity: its first step takes the place of the oldest entry, its further steps
    // merge without dropping more.
    Plug().BeginInformHostOfParamChangeFromUI(kGain);
    FromEditor(kGain, 1.0);
    const auto oldest = Plug().EntryAt(0);
    FromEditor(kGain, 2.0);
    FromEditor(kGain, 3.0);
    Plug().EndInformHostOfParamChangeFromUI(kGain);
    EXPECT_EQ(Plug().NumEntries(), 255);
    EXPECT_EQ(Plug().EntryAt(0).firstNew, oldest.firstNew);
    EXPECT_EQ(Plug().EntryAt(0).firstOld, oldest.firstOld);
    EXPECT_EQ(Plug().EntryAt(254).firstOld, 0.0);
    EXPECT_EQ(Plug().EntryAt(254).firstNew, 3.0);
}

TEST_F(UndoHistory, PairEntriesUndoBothAndAMergeKeepsTheSecondsOwnOldValue) {
    // A band handle drag changes frequency and gain together.
    P(kFreq).Set(2000.0);
    P(kGain).Set(5.0);
    Plug().RecordChange(kFreq, kGain);
    P(kFreq).Set(2500.0);
    P(kGain).Set(6.0);
    Plug().RecordChange(kFreq, kGain);
    ASSERT_EQ(Plug().NumEntries(), 1);
    EXPECT_EQ(Plug().EntryAt(0).firstOld, 1000.0);
    EXPECT_EQ(Plug().EntryAt(0).secondOld, 0.0);
    Plug().Undo();
    EXPECT_NEAR(P(kFreq).Value(), 1000.0, 1e-9);
    EXPECT_EQ(P(kGain).Value(), 0.0);
    Plug().Redo();
    EXPECT_EQ(P(kGain).Value(), 6.0);

    // The same first parameter with another second one: the second keeps its own previous value.
    const int q = BandParam(2, kFilter_Q);
    P(kFreq).Set(3000.0);
    P(q).Set(2.0);
    Plug().RecordChange(kFreq, q);
    ASSERT_EQ(Plug().NumEntries(), 1);
    EXPECT_EQ(Plug().EntryAt(0).firstOld, 1000.0);
    EXPECT_EQ(Plug().EntryAt(0).secondIndex, q);
    EXPECT_EQ(Plug().EntryAt(0).secondOld, 0.7);
}

TEST_F(UndoHistory, UndoOfAnUnchangedValueRunsNoHandler) {
    FromEditor(kGain, 4.0);
    P(kGain).Set(0.0); // back where the entry started, behind the history's back
    Internals(Plug()).mMeterRefreshFlag = false;
    Plug().Undo();
    EXPECT_FALSE(Internals(Plug()).mMeterRefreshFlag);
    EXPECT_EQ(Plug().Cursor(), 0);
}

TEST_F(UndoHistory, ClearingForgetsEverythingAndAlignsPreviousValues) {
    Plug().ClearHistory(); // empty: nothing happens
    FromEditor(kGain, 4.0);
    FromEditor(kType, 3);
    EXPECT_EQ(P(kGain).PreviousValue(), 0.0);
    Plug().ClearHistory();
    EXPECT_EQ(Plug().NumEntries(), 0);
    EXPECT_FALSE(Plug().CanUndo());
    for (int i = 0; i < Plug().NParams(); ++i) EXPECT_EQ(P(i).PreviousValue(), P(i).Value()) << i;
}

TEST_F(UndoHistory, ADragThatSwitchesItsBandOnIsOneEntryBesideTheActiveEntry) {
    const int active = BandParam(2, kFilter_Active);
    FromPreset(active, 0);
    link->captured = kGain;
    Drag(kGain, {1.0, 2.0, 3.0});
    ASSERT_EQ(Plug().NumEntries(), 2);
    EXPECT_EQ(Plug().EntryAt(0).firstIndex, kGain);
    EXPECT_EQ(Plug().EntryAt(0).firstOld, 0.0);
    EXPECT_EQ(Plug().EntryAt(0).firstNew, 3.0);
    EXPECT_EQ(Plug().EntryAt(1).firstIndex, active);
    EXPECT_EQ(Plug().EntryAt(1).firstOld, 0.0);
    EXPECT_EQ(Plug().EntryAt(1).firstNew, 1.0);

    // The next drag of the knob is an entry of its own.
    Drag(kGain, {4.0, 5.0});
    ASSERT_EQ(Plug().NumEntries(), 3);
    EXPECT_EQ(Plug().EntryAt(2).firstOld, 3.0);
    link->captured = -1; // released: the undo button holds the mouse
    for (int k = 0; k < 3; ++k) Plug().Undo();
    EXPECT_EQ(P(kGain).Value(), 0.0);
    EXPECT_EQ(P(active).Value(), 0.0);
    EXPECT_EQ(S().bandActive[2], 0);
}

// A host that sends the drag's first step straight back has the handler switch the band on before
// the step itself is recorded: the step's entry still goes in before the band's Active entry, and
// the drag's further steps merge into it.
TEST_F(UndoHistory, ASwitchOnRecordedBeforeTheDragsFirstStepStaysBehindTheDragsEntry) {
    const int active = BandParam(2, kFilter_Active);
    FromPreset(active, 0);
    Drag(kFreq, {1100.0}); // an earlier gesture, released
    Plug().SetGesture(true);
    P(kGain).Set(1.0);
    P(active).Set(1.0);
    Plug().RecordChange(active, -1);
    Plug().NoteBandActivation(active, kGain);
    Plug().RecordChange(kGain, -1);
    for (double v : {2.0, 3.0}) {
        P(kGain).Set(v);
        Plug().RecordChange(kGain, -1);
    }
    Plug().SetGesture(false);

    ASSERT_EQ(Plug().NumEntries(), 3);
    EXPECT_EQ(Plug().Cursor(), 3);
    EXPECT_EQ(Plug().EntryAt(0).firstIndex, kFreq);
    EXPECT_NEAR(Plug().EntryAt(0).firstNew, 1100.0, 1e-9);
    const auto value = Plug().EntryAt(1);
    EXPECT_EQ(value.firstIndex, kGain);
    EXPECT_EQ(value.firstOld, 0.0);
    EXPECT_EQ(value.firstNew, 3.0);
    EXPECT_EQ(value.secondIndex, -1);
    const auto switchOn = Plug().EntryAt(2);
    EXPECT_EQ(switchOn.firstIndex, active);
    EXPECT_EQ(switchOn.firstOld, 0.0);
    EXPECT_EQ(switchOn.firstNew, 1.0);

    Plug().Undo(); // the band goes Off, the gain stays
    EXPECT_EQ(P(active).Value(), 0.0);
    EXPECT_EQ(P(kGain).Value(), 3.0);
    Plug().Undo();
    EXPECT_EQ(P(kGain).Value(), 0.0);
    EXPECT_NEAR(P(kFreq).Value(), 1100.0, 1e-9);

    // The next drag of the knob is an entry of its own after them.
    Plug().Redo();
    Plug().Redo();
    Drag(kGain, {4.0});
    ASSERT_EQ(Plug().NumEntries(), 4);
    EXPECT_EQ(Plug().EntryAt(3).firstIndex, kGain);
    EXPECT_EQ(Plug().EntryAt(3).firstOld, 3.0);
}

// A release between the switch-on and the knob's change ends the press the switch-on belongs to: the
// change is an entry of its own after it.
TEST_F(UndoHistory, AReleaseAfterTheSwitchOnKeepsTheOrderOfRecording) {
    const int active = BandParam(2, kFilter_Active);
    FromPreset(active, 0);
    Drag(kFreq, {1100.0});
    Plug().SetGesture(true);
    P(active).Set(1.0);
    Plug().RecordChange(active, -1);
    Plug().NoteBandActivation(active, kGain);
    Plug().SetGesture(false);
    Plug().SetGesture(true);
    for (double v : {1.0, 2.0}) {
        P(kGain).Set(v);
        Plug().RecordChange(kGain, -1);
    }
    Plug().SetGesture(false);

    ASSERT_EQ(Plug().NumEntries(), 3);
    EXPECT_EQ(Plug().EntryAt(1).firstIndex, active);
    EXPECT_EQ(Plug().EntryAt(2).firstIndex, kGain);
    EXPECT_EQ(Plug().EntryAt(2).firstOld, 0.0);
    EXPECT_EQ(Plug().EntryAt(2).firstNew, 2.0);
}
