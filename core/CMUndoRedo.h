#pragma once

#include <vector>

namespace iplug {
class IPluginBase;
}

/// The undo and redo history of the parameter changes made in the editor. Each entry holds one
/// or two parameters (index -1 for none) with their old and new values.
class CMUndoRedo {
public:
    static constexpr unsigned kInitialCapacity = 10;
    static constexpr unsigned kCapacity = 255;

    /// Undo is possible when at least one entry is applied.
    bool CanUndo() const { return mCursor >= 1; }
    /// Redo is possible when entries were undone.
    bool CanRedo() const { return NumEntries() > 0 && mCursor < NumEntries(); }
    int NumEntries() const { return static_cast<int>(mFirstIndex.size()); }
    int Cursor() const { return mCursor; }
    unsigned Capacity() const { return mCapacity; }

    /// Called when an editor control is pressed and released.
    void SetGesture(bool pressed) {
        mGesture = pressed;
        if (!pressed) mGestureEnded = true;
    }

protected:
    /// Attach to the plug-in and set the final capacity (after the parameters are declared).
    void FinishUndoSetup(iplug::IPluginBase* plugin) {
        mUndoPlugin = plugin;
        mCapacity = kCapacity;
        mGesture = false;
        mGestureEnded = false;
    }

    iplug::IPluginBase* mUndoPlugin = nullptr;
    int mCursor = 0;
    std::vector<int> mFirstIndex;
    std::vector<double> mFirstOld;
    std::vector<double> mFirstNew;
    std::vector<int> mSecondIndex;
    std::vector<double> mSecondOld;
    std::vector<double> mSecondNew;
    unsigned mCapacity = kInitialCapacity;
    bool mSuppress = false;
    bool mGesture = false;
    bool mGestureEnded = false;
};
