#pragma once

#include "core/CMUndoRedo.h"
#include "core/HostIdentification.h"
#include "core/ICMessageBox.h"
#include "core/IExtGuiRePosHelper.h"
#include "core/IExtPDCHandler.h"
#include "core/IMPlugPaths.h"
#include "core/IXMLPreset.h"
#include "core/PresetRecord.h"
#include "core/VelqarParams.h"
#include "core/VelqarSettings.h"
#include "core/dsp/SharedValue.h"
#include "platform/plug/IPlugAPIBase.h"
#include "platform/plug/Locks.h"

#include <array>
#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The plug-in: an eight-band dynamic equaliser on the framework's plug-in base, with the product's
/// mixins for folders, latency reports, preset files, control placement, undo and message boxes.
///
/// Threads: the audio thread runs ProcessAudioBlock; resets run on the wrapper's thread; the editor,
/// its idle tasks and editor parameter changes on the user-interface thread; state and host
/// automation on the host's threads. Fields shared between them are atomics (SharedValue) or are
/// guarded by the main lock.
class Velqar : public iplug::IPlugAPIBase,
               public IMPlugPaths,
               public IExtPDCHandler,
               public IXMLPreset,
               public IXMLParameters,
               public IExtGuiRePosHelper,
               public CMUndoRedo,
               public ICMessageBox {
public:
    explicit Velqar(const iplug::InstanceInfo& info);
    ~Velqar() override;

    // --- framework hooks ----------------------------------------------------------------------
    void ProcessBlock(double** inputs, double** outputs, int nFrames) override {
        ProcessAudioBlock(inputs, outputs, nFrames);
    }
    void OnReset() override { ResetProcessing(); }
    void OnParamChange(int paramIdx, iplug::ParamChangeSource source, int sampleOffset) override;
    void OnUIOpen() override { EditorOpened(); }
    void OnUIClose() override { EditorClosed(); }
    void OnIdle() override { RunIdleTasks(); }
    void OnControlGestureBegin(int paramIdx) override { ControlGestureBegan(); }
    void OnControlGestureEnd(int paramIdx) override { ControlGestureEnded(); }

    // --- audio and processing -------------------------------------------------------------------
    void ProcessAudioBlock(double** inputs, double** outputs, int nFrames);
    void ResetProcessing();
    void InitProcessing();
    int ComputeLatency() const;
    /// Tells the host the latency, unless the host has not announced itself yet.
    void ReportLatency(int samples);

    // --- editor hooks ---------------------------------------------------------------------------
    void EditorOpened();
    void EditorClosed();
    void ControlGestureBegan();
    void ControlGestureEnded();
    void RunIdleTasks();
    std::unique_ptr<iplug::IEditorView> CreateGraphicsCallback();
    void LayoutCallback(iplug::IEditorView& editor);

    // --- parameters -----------------------------------------------------------------------------
    void SetDefaultValues();
    void InitRuntimeState();
    void InitParameters();
    /// The host parameter with this index, or null (negative or not below the number of parameters).
    iplug::IParam* ParamAt(int index);
    /// The editor-only parameter with this index (208), or null.
    iplug::IParam* UiParamAt(int index);

    // --- state and presets (VelqarState.cpp, FactoryPresets.cpp, PresetDump.cpp) -------------------
    bool SerializeState(iplug::IByteChunk& chunk) const override { return SaveState(chunk); }
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override {
        return LoadState(chunk, startPos);
    }
    /// The state-save hook: appends the state chunk (WriteStateChunk).
    bool SaveState(iplug::IByteChunk& chunk) const;
    /// The state-restore hook: reads the state chunk at startPos (ReadStateChunk).
    int LoadState(const iplug::IByteChunk& chunk, int startPos);
    /// Appends the state chunk of the current values; false when it could not be written.
    bool WriteStateChunk(iplug::IByteChunk& chunk) const;
    /// Reads a state chunk at startPos and applies it; with the restrict flag of the preset library
    /// set only the preset parameters change. The result is described at ReadStateChunkInto.
    int ReadStateChunk(const iplug::IByteChunk& chunk, int startPos);
    /// Builds the "Init" record and the factory presets and puts "Init" into preset slot 0; returns the
    /// number of factory presets (11).
    int MakeFactoryPresets();
    /// Appends a factory preset: the listed values, every other parameter at its default.
    void MakePresetFromNamedParams(std::string_view name, std::span<const NamedParamValue> values);
    /// Fills a record: used, named, and a state chunk of the listed values (a later value for the same
    /// parameter wins) with every other parameter at its default.
    void FillPresetFromNamedParams(PresetRecord& record, std::string_view name,
                                   std::span<const NamedParamValue> values) const;
    /// Copies a record into the framework's preset slot (chunk, used flag, name); nothing for a slot
    /// that does not exist.
    void CopyPresetToSlot(const PresetRecord& record, int slot);
    /// Fills a fresh record from a preset file: the file's values, the defaults where it has none.
    void LoadPresetFileToRecord(PresetRecord& record, const std::string& path, bool restrictToTable);
    /// Writes the current values of the table's parameters as a MakePresetFromNamedParams call into
    /// the folder's "preset.txt".
    void DumpPresetSource(const PresetParamRow* table, const std::string& folder) const;

    VelqarSettings& Settings() { return mSettings; }
    const VelqarSettings& Settings() const { return mSettings; }
    bool IsEditorOpen() const { return mEditorOpen.load(std::memory_order_acquire); }

    // --- processing context, copied from the framework -------------------------------------------
    SharedValue<double> mSampleRate;
    SharedValue<int> mBlockSize;
    SharedValue<int> mNumInputs;
    SharedValue<int> mNumOutputs;
    SharedValue<int> mCurrentLatency;

    /// Held by the audio block and resets for their whole run, by the parameter handler while it
    /// rebuilds processing.
    iplug::RecursiveLock mMainLock;

    // --- editor cadence and requests ------------------------------------------------------------
    double mEditorFrameRate = 60.0;
    std::atomic<bool> mAboutBoxPending{false};
    std::atomic<bool> mUpdatePagePending{false};
    std::atomic<bool> mMeterRefreshFlag{false};
    std::atomic<bool> mIndicatorRefreshFlag{false};
    double mRefreshIntervalMs = 1000.0 / 60.0;
    std::array<int, 2> mRefreshPeriod{0, 0};
    std::array<int, 2> mRefreshCounter{0, 0};

    // The oversampler is added here with the audio engine.

    /// Bypass crossfade (audio thread): coefficient and state (0 processed, 1 dry).
    double mBypassCoefficient = 0.0;
    double mBypassState = 0.0;

    std::atomic<bool> mResizePending{false};

    /// The parameter mirror.
    VelqarSettings mSettings;

    // --- per-band display readings and band handles ---------------------------------------------
    std::array<SharedValue<double>, kNumBands> mBandLevelDb;
    std::array<std::array<SharedValue<double>, 2>, kNumBands> mBandDisplayPair;
    /// Hit rectangles of the band handles (left, top, right, bottom), user-interface thread only.
    std::array<std::array<float, 4>, kNumBands> mBandHandleRects{};
    /// Indices of each band strip's dynamics controls.
    std::array<std::vector<int>, kNumBands> mBandControlIndices;

    // The dry buffer, the delta and input-meter delay lines, both sets of band processors, the
    // listen filters, the analyser queue, the level meters with their holds and the loudness
    // matcher are added here with the audio engine.

    // Listen settings (the listen filters audition a band around the pointer).
    double mListenQ = 0.5;
    double mListenFrequency = 10.0;
    double mListenLevelDb = 0.0;
    std::atomic<bool> mListening{false};

    // --- editor-only parameters -----------------------------------------------------------------
    std::vector<std::unique_ptr<iplug::IParam>> mUiParams;
    int mFirstUiParamIdx = -1;
    /// Set once the editor layout has built its controls.
    bool mControlsBuilt = false;

    PresetLibrary mPresetLibrary;

private:
    /// Set when the editor has opened, cleared when it is about to close (user-interface thread);
    /// the audio thread reads it.
    std::atomic<bool> mEditorOpen{false};

protected:
    int IdentifyHostName(std::string_view name) const override { return IdentifyHost(name); }
};

/// Creates one plug-in instance; construction never runs twice at the same time in one process.
/// Null when the instance cannot be created (nothing is leaked).
std::unique_ptr<Velqar> CreateVelqarInstance(const iplug::InstanceInfo& info);
