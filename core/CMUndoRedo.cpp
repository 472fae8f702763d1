#include "core/CMUndoRedo.h"

#include "core/Velqar.h"

bool CMUndoRedo::IsContinuous(int index) const {
    const iplug::IParam* param = mUndoPlugin ? mUndoPlugin->GetParam(index) : nullptr;
    return param && param->Type() == iplug::IParam::kTypeDouble;
}

bool CMUndoRedo::ContinuesLastEntry(int firstIndex, int secondIndex) const {
    if (mEntries.empty()) return false;
    if (firstIndex != -1) return mEntries.back().firstIndex == firstIndex && IsContinuous(firstIndex);
    if (secondIndex != -1) return mEntries.back().secondIndex == secondIndex && IsContinuous(secondIndex);
    return false;
}

void CMUndoRedo::RecordChange(int firstIndex, int secondIndex) {
    if (mSuppress || !mUndoPlugin) return;

    // Changes that were undone can no longer be redone.
    const auto keep = static_cast<std::size_t>(mCursor);
    if (mEntries.size() > keep) mEntries.resize(keep);

    bool merge = ContinuesLastEntry(firstIndex, secondIndex);
    if (mGestureEnded) {
        // A released control starts a new entry.
        mGestureEnded = false;
        merge = false;
    }

    // A merge replaces the last entry, so only a new entry makes room at capacity.
    if (!merge && mCapacity > 0 && mEntries.size() >= mCapacity) {
        mEntries.erase(mEntries.begin());
        --mCursor;
    }

    auto side = [this](int index, double& oldValue, double& newValue) {
        const iplug::IParam* param = index != -1 ? mUndoPlugin->GetParam(index) : nullptr;
        oldValue = param ? param->PreviousValue() : 0.0;
        newValue = param ? param->Value() : 0.0;
    };
    Entry e{firstIndex, 0.0, 0.0, secondIndex, 0.0, 0.0};
    side(firstIndex, e.firstOld, e.firstNew);
    side(secondIndex, e.secondOld, e.secondNew);

    if (merge) {
        // The merged entry undoes the whole gesture: it keeps the value from before its start.
        const Entry removed = mEntries.back();
        mEntries.pop_back();
        if (firstIndex != -1) e.firstOld = removed.firstOld;
        // A second parameter that the removed entry did not name keeps its own previous value.
        if (secondIndex != -1 && removed.secondIndex == secondIndex) e.secondOld = removed.secondOld;
    }
    mEntries.push_back(e);
    mCursor = NumEntries();
}

void CMUndoRedo::Undo() {
    if (NumEntries() == 0 || mCursor < 1) return;
    mSuppress = true;
    const Entry e = EntryAt(mCursor - 1);
    ApplyStoredValue(e.firstIndex, e.firstOld);
    ApplyStoredValue(e.secondIndex, e.secondOld);
    --mCursor;
    mSuppress = false;
}

void CMUndoRedo::Redo() {
    if (NumEntries() == 0 || mCursor >= NumEntries()) return;
    mSuppress = true;
    const Entry e = EntryAt(mCursor);
    ApplyStoredValue(e.firstIndex, e.firstNew);
    ApplyStoredValue(e.secondIndex, e.secondNew);
    ++mCursor;
    mSuppress = false;
}

void CMUndoRedo::ClearHistory() {
    if (NumEntries() == 0) return;
    mCursor = 0;
    mEntries.clear();
    if (!mUndoPlugin) return;
    for (int i = 0; i < mUndoPlugin->NParams(); ++i) mUndoPlugin->GetParam(i)->ForgetPrevious();
}

void CMUndoRedo::ApplyStoredValue(int index, double value) {
    if (index == -1 || !mUndoPlugin) return;
    const iplug::IParam* param = mUndoPlugin->GetParam(index);
    if (!param || param->Value() == value) return;
    mUndoPlugin->SetParamFromUI(index, value, false);
    mUndoPlugin->OnParamChange(index, iplug::kUI, -1);
}
