/*
 * Gives tests direct access to the plug-in's private state through a wrapper that binds one
 * reference to each exposed member of a given instance. Reading or writing through the wrapper
 * reads or changes that instance itself, not a copy. Its compile-time constants are copied from
 * the plug-in's own. Internals(p) builds the wrapper in one call. The wrapper holds only
 * references, so it must not be used after the plug-in it was built from is destroyed.
 */
#pragma once
// The engine's inner parts, for tests that check them directly (the plug-in names this as a friend).

#include "core/Velqar.h"

// Each member's type comes from decltype of the plug-in's member, so a type change there carries
// over here without edits. Because the members are references, the struct can be copy-constructed
// but not copy-assigned.
struct VelqarTestAccess {
    // Each initializer binds a reference to p's member, so p must outlive this object. The list
    // follows the declaration order below, which is the order C++ initializes members in whatever
    // order the list is written.
    explicit VelqarTestAccess(Velqar& p)
        : mAudioBands(p.mAudioBands),
          mOversampler(p.mOversampler),
          mMeterRefreshFlag(p.mMeterRefreshFlag),
          mMeter1(p.mMeter1),
          mMeter2(p.mMeter2),
          mIndicatorRefreshFlag(p.mIndicatorRefreshFlag),
          mSpectrumQueue(p.mSpectrumQueue),
          mResizePending(p.mResizePending),
          mLoudnessMatcher(p.mLoudnessMatcher),
          mDryBuffer(p.mDryBuffer),
          mRefreshPeriod(p.mRefreshPeriod),
          mDisplayBands(p.mDisplayBands),
          mSampleRate(p.mSampleRate),
          mListening(p.mListening),
          mListenQ(p.mListenQ),
          mListenLevelDb(p.mListenLevelDb),
          mListenFrequency(p.mListenFrequency),
          mInputMeterDelay(p.mInputMeterDelay),
          mDeltaDelay(p.mDeltaDelay),
          mCurrentLatency(p.mCurrentLatency),
          mClipHold1(p.mClipHold1),
          mClipHold2(p.mClipHold2),
          mBlockSize(p.mBlockSize),
          mEditorFrameRate(p.mEditorFrameRate),
          mRefreshIntervalMs(p.mRefreshIntervalMs),
          mNumInputs(p.mNumInputs),
          mNumOutputs(p.mNumOutputs),
          mRefreshCounter(p.mRefreshCounter),
          mAboutBoxPending(p.mAboutBoxPending),
          mUpdatePagePending(p.mUpdatePagePending),
          mControlsBuilt(p.mControlsBuilt),
          mBandLoopSampleMajor(p.mBandLoopSampleMajor),
          mAudioWorkSeen(p.mAudioWorkSeen) {}
    // decltype of a data member gives its declared type, so a const member is exposed as a const
    // reference and cannot be written through here.
    decltype(Velqar::mAudioBands)& mAudioBands;
    decltype(Velqar::mOversampler)& mOversampler;
    decltype(Velqar::mMeterRefreshFlag)& mMeterRefreshFlag;
    decltype(Velqar::mMeter1)& mMeter1;
    decltype(Velqar::mMeter2)& mMeter2;
    decltype(Velqar::mIndicatorRefreshFlag)& mIndicatorRefreshFlag;
    decltype(Velqar::mSpectrumQueue)& mSpectrumQueue;
    decltype(Velqar::mResizePending)& mResizePending;
    decltype(Velqar::mLoudnessMatcher)& mLoudnessMatcher;
    decltype(Velqar::mDryBuffer)& mDryBuffer;
    decltype(Velqar::mRefreshPeriod)& mRefreshPeriod;
    decltype(Velqar::mDisplayBands)& mDisplayBands;
    decltype(Velqar::mSampleRate)& mSampleRate;
    decltype(Velqar::mListening)& mListening;
    decltype(Velqar::mListenQ)& mListenQ;
    decltype(Velqar::mListenLevelDb)& mListenLevelDb;
    decltype(Velqar::mListenFrequency)& mListenFrequency;
    decltype(Velqar::mInputMeterDelay)& mInputMeterDelay;
    decltype(Velqar::mDeltaDelay)& mDeltaDelay;
    decltype(Velqar::mCurrentLatency)& mCurrentLatency;
    decltype(Velqar::mClipHold1)& mClipHold1;
    decltype(Velqar::mClipHold2)& mClipHold2;
    decltype(Velqar::mBlockSize)& mBlockSize;
    decltype(Velqar::mEditorFrameRate)& mEditorFrameRate;
    decltype(Velqar::mRefreshIntervalMs)& mRefreshIntervalMs;
    decltype(Velqar::mNumInputs)& mNumInputs;
    decltype(Velqar::mNumOutputs)& mNumOutputs;
    decltype(Velqar::mRefreshCounter)& mRefreshCounter;
    decltype(Velqar::mAboutBoxPending)& mAboutBoxPending;
    decltype(Velqar::mUpdatePagePending)& mUpdatePagePending;
    decltype(Velqar::mControlsBuilt)& mControlsBuilt;
    decltype(Velqar::mBandLoopSampleMajor)& mBandLoopSampleMajor;
    decltype(Velqar::mAudioWorkSeen)& mAudioWorkSeen;
    // These are uint32_t values copied from the plug-in's private constants. As constexpr they are
    // usable in constant expressions in tests; what they mean is defined by the plug-in.
    static constexpr uint32_t kWorkAllBands = Velqar::kWorkAllBands;
    static constexpr uint32_t kWorkFactor = Velqar::kWorkFactor;
    static constexpr uint32_t kWorkBandStates = Velqar::kWorkBandStates;
    static constexpr uint32_t kWorkLoudnessMode = Velqar::kWorkLoudnessMode;
    static constexpr uint32_t kWorkLoudnessRestart = Velqar::kWorkLoudnessRestart;
    static constexpr uint32_t kWorkListenFilters = Velqar::kWorkListenFilters;
    static constexpr uint32_t kWorkMainMeters = Velqar::kWorkMainMeters;
    static constexpr uint32_t kWorkMeterMode = Velqar::kWorkMeterMode;
    static constexpr uint32_t kBlockLeftSilent = Velqar::kBlockLeftSilent;
};

// The result is returned by value, which makes a fresh wrapper. Its references point into p, so
// keep it no longer than p lives.
inline VelqarTestAccess Internals(Velqar& p) {
    return VelqarTestAccess(p);
}
