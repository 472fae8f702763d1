#pragma once

#include <vector>

class Velqar;

/// The undo and redo history of the parameter changes made in the editor. Each entry holds one
/// or two parameters (index -1 for none) with their old and new values. User-interface thread only.
class CMUndoRedo {
public:
    static constexpr unsigned kInitialCapacity = 10;
    static constexpr unsigned kCapacity = 255;

    /// Records the change just made to one parameter (second index -1) or to two changed together.
    /// Consecutive changes of one continuous parameter within one gesture become one entry.
    void RecordChange(int firstIndex, int secondIndex);
    /// One step back / forward.
    void Undo();
    void Redo();
    /// Forgets every entry; every parameter's previous value becomes its current value.
    void ClearHistory();
    /// Sets one parameter to a stored value as if the user had changed it in the editor: the host hears
    /// it as one gesture (begin, the value, end).
    void ApplyStoredValue(int index, double value);
    /// Called right after the switch-on of a band was recorded (RecordChange(activeIndex, -1)), when
    /// a change of changedIndex made it: further records of changedIndex in the same gesture keep
    /// merging into the entry before the band's Active entry, which stays where it is. When the
    /// switch-on opened the gesture (a host that sends the change straight back runs the handler
    /// before the change itself is recorded), the next record of changedIndex alone in the same
    /// gesture goes in before the Active entry, and the records after it merge into it as above.
    void NoteBandActivation(int activeIndex, int changedIndex);

    /// Undo is possible when at least one entry is applied.
    bool CanUndo() const { return mCursor >= 1; }
    /// Redo is possible when entries were undone.
    bool CanRedo() const { return NumEntries() > 0 && mCursor < NumEntries(); }
    int NumEntries() const { return static_cast<int>(mEntries.size()); }
    int Cursor() const { return mCursor; }
    unsigned Capacity() const { return mCapacity; }

    struct Entry {
        int firstIndex;
        double firstOld;
        double firstNew;
        int secondIndex;
        double secondOld;
        double secondNew;
    };
    /// The entry at a position (0 oldest).
    Entry EntryAt(int i) const { return mEntries[static_cast<std::size_t>(i)]; }

    /// Called when an editor control is pressed and released.
    void SetGesture(bool pressed) {
        mGesture = pressed;
        if (!pressed) {
            mGestureEnded = true;
            mActivationOf = -1;
            mActivationAheadOf = -1;
        }
    }

protected:
    /// Attach to the plug-in and set the final capacity (after the parameters are declared).
    void FinishUndoSetup(Velqar* plugin) {
        mUndoPlugin = plugin;
        mCapacity = kCapacity;
        mGesture = false;
        // No control was held before: the first record starts a gesture as one after a release does.
        mGestureEnded = true;
        mActivationOf = -1;
        mActivationAheadOf = -1;
    }

private:
    /// Whether a new record of these parameters continues the given entry.
    bool Continues(const Entry& e, int firstIndex, int secondIndex) const;
    /// The position of the entry that a new record of these parameters continues, or -1: the last
    /// entry, or the one before a band's Active entry that this gesture's change of the parameter
    /// recorded.
    int ContinuedEntry(int firstIndex, int secondIndex) const;
    bool IsContinuous(int index) const;

    Velqar* mUndoPlugin = nullptr;
    int mCursor = 0;
    std::vector<Entry> mEntries;
    unsigned mCapacity = kInitialCapacity;
    bool mSuppress = false;
    bool mGesture = false;
    bool mGestureEnded = false;
    /// Whether the last record started a new entry because a control had been released.
    bool mLastRecordOpenedGesture = false;
    /// The parameter whose change switched a band on, while the band's Active entry is the last one
    /// and no control was released since; -1 otherwise.
    int mActivationOf = -1;
    /// The parameter whose change switched a band on when the band's Active entry, the last one,
    /// opened the gesture before that change had an entry: its next record goes in before the Active
    /// entry. -1 otherwise; any record, a release, undo, redo and clearing end it.
    int mActivationAheadOf = -1;
};
