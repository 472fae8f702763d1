#include "core/CMUndoRedo.h"

#include "core/Velqar.h"

bool CMUndoRedo::IsContinuous(int index) const {
    const iplug::IParam* param = mUndoPlugin ? mUndoPlugin->GetParam(index) : nullptr;
    return param && param->Type() == iplug::IParam::kTypeDouble;
}

bool CMUndoRedo::Continues(const Entry& e, int firstIndex, int secondIndex) const {
    if (firstIndex != -1) return e.firstIndex == firstIndex && IsContinuous(firstIndex);
    if (secondIndex != -1) return e.secondIndex == secondIndex && IsContinuous(secondIndex);
    return false;
}

int CMUndoRedo::ContinuedEntry(int firstIndex, int secondIndex) const {
    const int n = NumEntries();
    if (n == 0) return -1;
    if (Continues(mEntries.back(), firstIndex, secondIndex)) return n - 1;
    // A knob drag that switched its band on: the band's Active entry, recorded after the drag's
    // first step, stays behind the drag's own entry.
    if (mActivationOf != -1 && mActivationOf == firstIndex && n >= 2 &&
        Continues(mEntries[static_cast<std::size_t>(n - 2)], firstIndex, secondIndex))
        return n - 2;
    return -1;
}

void CMUndoRedo::RecordChange(int firstIndex, int secondIndex) {
    if (mSuppress || !mUndoPlugin) return;

    // Changes that were undone can no longer be redone.
    const auto keep = static_cast<std::size_t>(mCursor);
    if (mEntries.size() > keep) mEntries.resize(keep);

    // The first record of the change that switched a band on, whose Active entry came first: it goes
    // in before that entry, so that undo takes back the switch-on before the change.
    const bool ahead = mActivationAheadOf != -1 && mActivationAheadOf == firstIndex && secondIndex == -1;
    mActivationAheadOf = -1;

    int continued = ahead ? -1 : ContinuedEntry(firstIndex, secondIndex);
    mLastRecordOpenedGesture = false;
    if (mGestureEnded) {
        // A released control starts a new entry.
        mGestureEnded = false;
        mLastRecordOpenedGesture = true;
        continued = -1;
    }
    const bool merge = continued != -1;
    // Any other record ends what a band's switch-on let merge past it.
    if (!merge) mActivationOf = -1;

    // A merge replaces an entry, so only a new entry makes room at capacity.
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
        // The merged entry undoes the whole gesture: it keeps the value from before its start, and
        // takes the place of the entry it continues.
        Entry& replaced = mEntries[static_cast<std::size_t>(continued)];
        if (firstIndex != -1) e.firstOld = replaced.firstOld;
        // A second parameter that the replaced entry did not name keeps its own previous value.
        if (secondIndex != -1 && replaced.secondIndex == secondIndex) e.secondOld = replaced.secondOld;
        replaced = e;
    } else if (ahead && !mEntries.empty()) {
        mEntries.insert(mEntries.end() - 1, e);
        // The rest of the gesture merges into it past the Active entry.
        mActivationOf = firstIndex;
    } else {
        mEntries.push_back(e);
    }
    mCursor = NumEntries();
}

void CMUndoRedo::NoteBandActivation(int activeIndex, int changedIndex) {
    if (mSuppress || !mUndoPlugin) return;
    const bool lastIsActivation = !mEntries.empty() && mCursor == NumEntries() &&
                                  mEntries.back().firstIndex == activeIndex &&
                                  mEntries.back().secondIndex == -1;
    // Only a switch-on within the gesture that recorded the entry before it lets that entry merge past
    // it. One that opened the gesture came before the change that made it had an entry (a host sent
    // the change straight back): that change's next record goes in before it.
    mActivationOf = lastIsActivation && !mLastRecordOpenedGesture ? changedIndex : -1;
    mActivationAheadOf = lastIsActivation && mLastRecordOpenedGesture ? changedIndex : -1;
}

void CMUndoRedo::Undo() {
    if (NumEntries() == 0 || mCursor < 1) return;
    mActivationOf = -1;
    mActivationAheadOf = -1;
    mSuppress = true;
    const Entry e = EntryAt(mCursor - 1);
    ApplyStoredValue(e.firstIndex, e.firstOld);
    ApplyStoredValue(e.secondIndex, e.secondOld);
    --mCursor;
    mSuppress = false;
}

void CMUndoRedo::Redo() {
    if (NumEntries() == 0 || mCursor >= NumEntries()) return;
    mActivationOf = -1;
    mActivationAheadOf = -1;
    mSuppress = true;
    const Entry e = EntryAt(mCursor);
    ApplyStoredValue(e.firstIndex, e.firstNew);
    ApplyStoredValue(e.secondIndex, e.secondNew);
    ++mCursor;
    mSuppress = false;
}

void CMUndoRedo::ClearHistory() {
    mActivationOf = -1;
    mActivationAheadOf = -1;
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
    // The host hears the move as one gesture of its own, as it hears a control's: it records it
    // (automation in write or touch mode) and keeps its own reading of the value.
    mUndoPlugin->BeginInformHostOfParamChange(index);
    mUndoPlugin->SetParamFromUI(index, value, false);
    mUndoPlugin->OnParamChange(index, iplug::kUI, -1);
    mUndoPlugin->EndInformHostOfParamChange(index);
}
