#pragma once

#include <atomic>
#include <thread>

/// Keeps a block and a rebuild of the audio engine apart without the audio thread ever waiting.
///
/// Two flags, both with sequentially consistent order: the audio side raises "in block" and then
/// looks at "writer"; a writer raises "writer" and then looks at "in block". Whichever comes second
/// sees the other, so the two never own the engine together:
/// - the audio side that finds a writer lowers its flag again and leaves the engine alone for that
///   block (the block outputs silence);
/// - a writer that finds a block either gives up (TryAcquire: the work waits for the audio thread)
///   or waits until the block is over (Acquire: rare, heavy work that allocates).
///
/// Writers are serialised among themselves by the caller (the plug-in's main lock, which the audio
/// thread never takes); Acquire may be entered again by the writer that holds it.
class EngineGate {
public:
    EngineGate() = default;
    EngineGate(const EngineGate&) = delete;
    EngineGate& operator=(const EngineGate&) = delete;

    // --- audio side -----------------------------------------------------------------------------
    /// True when the engine is the audio thread's until LeaveBlock; false while a writer holds it
    /// (then LeaveBlock must not be called).
    bool EnterBlock() noexcept {
        mInBlock.store(true);
        if (mWriter.load()) {
            mInBlock.store(false);
            return false;
        }
        return true;
    }
    void LeaveBlock() noexcept { mInBlock.store(false); }

    // --- writers (serialised by the caller) -------------------------------------------------------
    /// Takes the engine when no block runs; false (nothing held) when one does.
    bool TryAcquire() noexcept {
        if (mDepth > 0) {
            ++mDepth;
            return true;
        }
        mWriter.store(true);
        if (mInBlock.load()) {
            mWriter.store(false);
            return false;
        }
        mDepth = 1;
        return true;
    }
    /// Takes the engine, waiting for a running block to end. Blocks that start meanwhile leave the
    /// engine alone.
    void Acquire() noexcept {
        if (mDepth++ > 0) return;
        mWriter.store(true);
        while (mInBlock.load()) std::this_thread::yield();
    }
    void Release() noexcept {
        if (--mDepth == 0) mWriter.store(false);
    }

    /// Whether a writer holds the engine or waits for it (for tests and read-outs).
    bool WriterActive() const noexcept { return mWriter.load(); }

private:
    std::atomic<bool> mInBlock{false};
    std::atomic<bool> mWriter{false};
    int mDepth = 0; // writers only, under the caller's lock
};
