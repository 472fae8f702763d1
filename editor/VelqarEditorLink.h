// The product's editor link: the one route from the plug-in into its editor.
#pragma once

#include "core/VelqarEditorLink.h"
#include "core/VelqarParams.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

class Velqar;

namespace velqar::editor {

/// Installed for the instance's lifetime by Velqar::InstallEditorCallbacks. A call that arrives on
/// the user-interface thread (the thread that opens the editor and runs its idle tick) is carried
/// out at once; a call from any other thread (host automation, state restores, resets, the audio
/// thread) only leaves a note that the next idle tick carries out on the user-interface thread.
/// Parameter values go through the framework's own per-parameter dirty flags, delivered at the
/// start of every tick; the rest are atomic request bits, so queuing never locks or allocates.
class VelqarEditorLink final : public IVelqarEditorLink {
public:
    explicit VelqarEditorLink(Velqar& plugin);

    /// A new editor is being created on the calling thread: that thread is the user-interface thread
    /// from now on, and notes left for an earlier editor are dropped.
    void EditorCreated();
    /// Whether the caller runs on the user-interface thread.
    bool OnEditorThread() const;

    // --- IVelqarEditorLink (any thread) ----------------------------------------------------------
    void PushParamValue(int paramIdx, double value, bool normalized) override;
    int CapturedParam() const override;
    bool ClaimsBandActivation(int index, int activeParamIdx, int mode) override;
    void EnableTooltips(bool enable) override;
    void ResetSpectrum() override;
    void RefreshControlStates() override;
    void ApplySpectrumSettings() override;
    void SyncCurveSwitches(int band) override;
    void HandleEditorMessage(int msgId, ParamChangeWork& work) override;
    void RunIdleTasks() override;

    /// Carries out what other threads queued (user-interface thread): tooltips, control states,
    /// spectrum settings, curve switches, the spectrum reset, band activations, editor messages.
    void DeliverQueued();

private:
    enum Request : uint32_t {
        kTooltips = 1u << 0,
        kRefreshControls = 1u << 1,
        kSpectrumSettings = 1u << 2,
        kResetSpectrum = 1u << 3,
    };
    static constexpr int kNumMessages = kLastEditorMessage - kFirstEditorMessage + 1;
    static_assert(kNumMessages <= 64);
    /// Bit 8 of the curve-switch requests stands for "all bands".
    static constexpr uint32_t kAllBandsBit = 1u << kNumBands;

    void Request(uint32_t bit) { mRequests.fetch_or(bit, std::memory_order_release); }

    Velqar& mPlugin;
    std::atomic<std::thread::id> mEditorThread{};
    std::atomic<uint32_t> mRequests{0};
    std::atomic<uint32_t> mCurveSwitchBands{0};
    std::atomic<uint64_t> mMessages{0};
    /// Per band, the change that asks to switch it on: (parameter index + 1) * 4 + mode, 0 for none.
    std::array<std::atomic<int>, kNumBands> mActivations{};
};

} // namespace velqar::editor
