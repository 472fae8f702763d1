#pragma once

#include "core/CMUndoRedo.h"
#include "core/ChannelBuffers.h"
#include "core/HostIdentification.h"
#include "core/ICMessageBox.h"
#include "core/IExtGuiRePosHelper.h"
#include "core/IExtPDCHandler.h"
#include "core/IMPlugPaths.h"
#include "core/IXMLPreset.h"
#include "core/PresetRecord.h"
#include "core/AnalyserFrameQueue.h"
#include "core/EngineGate.h"
#include "core/VelqarEditorLink.h"
#include "core/VelqarParams.h"
#include "core/VelqarSettings.h"
#include "core/dsp/BandDesignExchange.h"
#include "core/dsp/BandProcessor.h"
#include "core/dsp/DelayLine.h"
#include "core/dsp/LevelMeter.h"
#include "core/dsp/ListenFilter.h"
#include "core/dsp/LoudnessMatcher.h"
#include "core/dsp/Oversampler.h"
#include "core/dsp/PeakHold.h"
#include "core/dsp/SharedValue.h"
#include "platform/plug/IPlugAPIBase.h"
#include "platform/plug/Locks.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

enum SpectrumReponseCommand : int;
struct EditorControlIndices;
namespace iplug::igraphics {
class IGraphics;
}
namespace velqar::editor {
class IPresetSelectorLink;
}

/// The plug-in: an eight-band dynamic equaliser on the framework's plug-in base, with the product's
/// mixins for folders, latency reports, preset files, control placement, undo and message boxes.
///
/// Threads: the audio thread runs ProcessAudioBlock; resets run on the wrapper's thread; the editor,
/// its idle tasks and editor parameter changes on the user-interface thread; state and host
/// automation on the host's threads. Fields shared between them are atomics (SharedValue), are
/// guarded by the main lock (which the audio thread never takes), or belong to the audio engine,
/// whose work is handed over as described at RequestEngineWork.
namespace iplug::igraphics {
class IVSpectrumControlExt;
}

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
    /// Host automation of a parameter that redesigns band filters (every band parameter but Solo,
    /// and "OS Mode") is gathered on a grid of kRedesignChangeGrid samples; all others keep their
    /// exact offsets.
    int ParamChangeGrid(int paramIdx) const override;
    static constexpr int kRedesignChangeGrid = 32;
    void OnUIOpen() override { EditorOpened(); }
    void OnUIClose() override { EditorClosed(); }
    void OnIdle() override { RunIdleTasks(); }
    void OnControlGestureBegin(int paramIdx) override { ControlGestureBegan(); }
    void OnControlGestureEnd(int paramIdx) override { ControlGestureEnded(); }
    /// The editor opens at "GUI Width" x "GUI Height" times "GUI Scale".
    void GetEditorOpeningSize(int& width, int& height) const override;
    /// The host's window sized the editor: that is the editor's size from now on, as after a drag on
    /// the corner resizer (the layout places the controls for the stored size).
    void OnEditorResizedByHost(int width, int height) override { StoreEditorSize(width, height); }

    // --- audio and processing -------------------------------------------------------------------
    void ProcessAudioBlock(double** inputs, double** outputs, int nFrames);
    void ResetProcessing();
    void InitProcessing();
    int ComputeLatency() const;
    /// Tells the host the latency, unless the host has not announced itself yet.
    void ReportLatency(int samples);

    /// The channels the band loop reads (0-based input channels) and whether it writes one output.
    struct BandRouting {
        int mainL, mainR, sideL, sideR;
        bool monoOutput;
    };
    static BandRouting RouteBandChannels(bool sideChainInUse, int nInputs, int nOutputs);
    /// The band loop's buffers for one piece of a block (audio thread): the
    /// bands run band by band over a piece, so a long piece keeps each band's recursions busy.
    struct BandLoopScratch {
        static constexpr int kPiece = 512;
        std::array<double, kPiece> left, right, sideLeft, sideRight, x, y, fade;
        std::array<bool, kPiece> skip, crossfading;
    };
    /// The band loop at the processing rate. in: four channel pointers, out: two.
    void ProcessBands(const double* const* in, double* const* out, int nFrames, int nInputs, int nOutputs);
    /// Raises the refresh flags as the block does (step of ProcessAudioBlock).
    void UpdateRefreshTimers(int nFrames);
    bool AnyBandUsesSideChain() const;
    /// Designs the four listen filters from the listen settings at the processing rate (engine work).
    void DesignListenFilters();
    /// The EQ display's response query (magnitude in dB; 0 for commands 3 and 4 and a negative
    /// frequency).
    static double ComputeDisplayResponse(Velqar* plugin, int command, double freq, int channelKey, int band);

    // --- editor hooks ---------------------------------------------------------------------------
    void EditorOpened();
    void EditorClosed();
    void ControlGestureBegan();
    void ControlGestureEnded();
    /// The idle hook: the latency report, then (editor open) the editor link's idle steps.
    void RunIdleTasks();
    /// Reports the pending latency when the host does not have it yet: to every host but Pro Tools (whose
    /// latency the audio block reports), once the host has announced itself. The handler calls it after
    /// every change, the idle tick again for a host that announced itself later.
    void ReportPendingLatency();
    /// The EQ display's response query in single precision (the second number is not used).
    static float SpectrumResponseCallback(Velqar* plugin, SpectrumReponseCommand command, float freq, float spare,
                                          int channelKey, int band);

    // --- the editor target's side (editor/): user-interface thread; core never calls these ------
    /// Installs the editor factory, the layout and the editor link; each deliverable calls it once
    /// right after creating the instance.
    void InstallEditorCallbacks();
    std::unique_ptr<iplug::IEditorView> CreateGraphicsCallback();
    void LayoutCallback(iplug::IEditorView& editor);
    void LayoutEditor(iplug::igraphics::IGraphics& graphics);
    /// The editor's graphics while it exists, else null.
    iplug::igraphics::IGraphics* GetUI() const;
    /// The control indices the layout records (valid while the controls-built flag is set).
    EditorControlIndices& ControlIndices();
    /// Idle steps 3 to 8 (resize, about box, update page, meters and undo buttons, loudness-match
    /// indicator, analyser frames).
    void RunEditorIdleTasks();
    /// What the graph shows of the bands changed (any thread): the next idle tick repaints it.
    void BandPictureChanged() { mBandPictureVersion.fetch_add(1, std::memory_order_release); }
    void SetControlValueIfChanged(int controlIdx, double value);
    void UpdateMeterReadouts();
    void UpdateBandMeterReadouts(int band, int levelMeter, int levelPeak, int levelText, int grMeter, int grPeak,
                                 int grText);
    /// The work behind RefreshControlStates, ApplySpectrumSettings, SyncCurveSwitches, the spectrum
    /// reset and the editor messages, carried out on the user-interface thread.
    void RefreshControlStatesNow();
    void ApplySpectrumSettingsNow();
    void SyncCurveSwitchesNow(int band);
    void ResetSpectrumNow();
    void RunEditorMessage(int msgId, ParamChangeWork& work);

    // --- parameters -----------------------------------------------------------------------------
    void SetDefaultValues();
    void InitRuntimeState();
    void InitParameters();
    /// The host parameter with this index, or null (negative or not below the number of parameters).
    iplug::IParam* ParamAt(int index);
    /// The editor-only parameter with this index (208), or null.
    iplug::IParam* UiParamAt(int index);

    // --- parameter handler (VelqarParamChange.cpp) ------------------------------------------------
    /// Sets a host parameter from editor code without running the handler and shows it on the
    /// editor's controls; nothing when it already holds the value. The host hears the value inside
    /// the gesture open on the parameter (a control held, a drag, an undo step), or else as one edit
    /// of its own: begin, the value, end.
    void SetParamFromUI(int index, double value, bool normalized);
    void SetIntParamFromUI(int index, int value);
    /// A drag's step on one parameter: its first change in the drag begins the host's gesture on it,
    /// which stays open (every further value goes inside it) until ReleaseDragGestures.
    void DragParamFromUI(int index, double value);
    /// The drag ended (the release, a new press, the editor closing): the host's gestures it opened
    /// end, in the order they began.
    void ReleaseDragGestures();
    /// Switches an Off band to mode (1 Static, 2 Dynamic) when the change comes from the control
    /// the user holds (or index is -1); returns the band's Active value afterwards.
    int AutoActivateBand(int index, SharedValue<int>& activeField, int activeParamIdx, int mode);

    // --- editor side of the handler: through the editor link, nothing while none is installed -----
    void SetEditorLink(std::shared_ptr<IVelqarEditorLink> link);
    std::shared_ptr<IVelqarEditorLink> EditorLink() const;
    /// The installed link without a lock or a reference count, for the handler on any thread (the
    /// audio thread included); a replaced link stays alive with the instance.
    IVelqarEditorLink* CurrentEditorLink() const { return mEditorLinkNow.load(std::memory_order_acquire); }
    void RefreshControlStates();
    void ApplySpectrumSettings();
    void SyncCurveSwitches(int band);

    // --- state and presets (VelqarState.cpp, FactoryPresets.cpp, PresetDump.cpp) -------------------
    bool SerializeState(iplug::IByteChunk& chunk) const override { return SaveState(chunk); }
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override {
        return LoadState(chunk, startPos);
    }
    /// The whole chunk is checked (header, document, every value): CheckStateChunk.
    int StateEnd(const iplug::IByteChunk& chunk, int startPos, std::string* problem = nullptr) const override;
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

    // --- answers for the format layers (VelqarHostAnswers.cpp) -----------------------------------
    /// The deepest current gain among the bands that run dynamically (1.0 when none reduces).
    double DeepestDynamicBandGain() const;
    /// The gain reduction hosts are shown, in dB (GainReductionAnswerDb of the deepest band gain).
    double GainReductionDb() const;
    /// What main meter m (0 or 1) reads, in dB as its bar shows it (-144 for silence and any other m).
    double MainMeterDb(int meter) const;
    /// Band b's gain-reduction reading in dB (0 while the processing is bypassed, -144 at the floor).
    double BandReductionDb(int band) const;
    /// Band b's current dynamic gain as the audio thread left it (linear; 1 for a band that does not
    /// reduce, and for any other b). Any thread, without a lock.
    double BandCurrentGain(int band) const;
    /// Counts the changes of what the EQ curves show of the band settings (BandPictureChanged).
    uint32_t BandPictureVersion() const { return mBandPictureVersion.load(std::memory_order_acquire); }
    /// The names of the factory presets, in their order.
    std::vector<std::string> FactoryPresetNames() const;
    /// Recalls a factory preset as the preset menu does: copied into slot 0 and restored with only
    /// the preset parameters changing; the undo history starts afresh. False for an index out of
    /// range or when the preset could not be restored.
    bool RecallFactoryPreset(int index);
    /// The factory preset whose recall brought the values of preset slot 0, from either side (the
    /// editor's preset menu, a host's program list): the one last copied into the slot, while the slot
    /// still holds its chunk. -1 for any other preset, whatever its name (a preset of the user's, a
    /// preset file, the default).
    int RecalledFactoryPreset() const;
    /// Whether the preset parameters hold the factory preset's values, those its recall sets.
    bool HoldsFactoryPreset(int index) const;

    // --- band editing on the graph (editor/VelqarBandCommands.cpp) ---------------------------------
    // The commands act on the band under the pointer of the spectrum display's last gesture and report
    // through the handler's work values what must be rebuilt. User-interface thread, inside the handler.
    /// The open editor's spectrum display, or null.
    iplug::igraphics::IVSpectrumControlExt* SpectrumControl() const;
    void CycleBandActive(ParamChangeWork& work);
    void SetBandActive(int value, ParamChangeWork& work);
    void SetBandType(int value, ParamChangeWork& work);
    void SetBandChannel(int value, ParamChangeWork& work);
    void StepBandChannel(ParamChangeWork& work);
    void StepBandQ(bool fine, ParamChangeWork& work);
    /// The drags return the index of the parameter they changed (-1: none).
    int DragBandFreq(bool fine, ParamChangeWork& work);
    int DragBandGain(bool fine, ParamChangeWork& work);
    void DragBandThreshold(bool fine, ParamChangeWork& work);
    void DragBandRange(bool fine, ParamChangeWork& work);
    void StepBandRange(bool fine, ParamChangeWork& work);
    void InvertBandGain(ParamChangeWork& work);
    void InvertAllGains(ParamChangeWork& work);
    void MoveBandOut(ParamChangeWork& work);
    void ResetBand(ParamChangeWork& work);
    void ToggleBandSolo();
    /// Runs the display's pending band-menu command.
    void RunSpectrumMenuCommand(ParamChangeWork& work);
    /// Takes the pointer's frequency and level as the listen settings and starts listening; false when
    /// there is no laid-out editor with a spectrum display.
    bool StartListenAtPointer();
    void StopListening() { mListening = false; }

    // --- what the editor's message handler asks of the engine (VelqarEditorRequests.cpp) ------------
    /// The largest detector level band b has seen since its peaks were reset.
    double BandDetectorMaximum(int band) const;
    /// Asks the idle tick to apply the stored editor size and scale.
    void RequestEditorResize() { mResizePending.store(true, std::memory_order_release); }
    /// Stores the editor's size: the settings, then "GUI Width" and "GUI Height" (the host is told).
    void StoreEditorSize(int width, int height);
    void RequestAboutBox() { mAboutBoxPending.store(true, std::memory_order_release); }
    void RequestUpdatePage() { mUpdatePagePending.store(true, std::memory_order_release); }
    double LoudnessMatchingGainDb() const;
    void SetLoudnessFixedGainDb(double gainDb);
    /// Starts the loudness matcher afresh in its measuring mode (engine work).
    void RestartLoudnessMatch();
    /// Both main meters and their held readings start afresh (engine work).
    void ResetMainMeters();
    /// Every audio band's meters and holds start afresh (engine work).
    void ResetBandPeaks();
    /// The user presets found in the data folder, in the preset menu's order.
    std::vector<std::unique_ptr<PresetRecord>>& UserPresets() { return mPresetLibrary.userPresets; }
    /// Whether the open editor's controls are built (user-interface thread).
    bool ControlsBuilt() const { return mControlsBuilt; }

    // --- what the editor's layout links to --------------------------------------------------------
    /// The sample rate of the last processing reset.
    double CurrentSampleRate() const { return mSampleRate.Get(); }
    /// Per band: the level the band meter shows, the gain-reduction reading and its held value, and
    /// the band handles' hit rectangles the display writes (user-interface thread).
    std::array<SharedValue<double>, kNumBands>& BandLevelsDb() { return mBandLevelDb; }
    std::array<std::array<SharedValue<double>, 2>, kNumBands>& BandDisplayPairs() { return mBandDisplayPair; }
    std::array<std::array<float, 4>, kNumBands>& BandHandleRects() { return mBandHandleRects; }
    /// The editor-only parameters and the index of the first of them.
    const std::vector<std::unique_ptr<iplug::IParam>>& UiParams() const { return mUiParams; }
    int FirstUiParamIdx() const { return mFirstUiParamIdx; }
    PresetLibrary& Presets() { return mPresetLibrary; }
    const PresetLibrary& Presets() const { return mPresetLibrary; }
    /// Where the editor target keeps the preset selector's view of this plug-in.
    std::shared_ptr<velqar::editor::IPresetSelectorLink>& PresetSelectorLinkSlot() { return mPresetSelectorLink; }

    VelqarSettings& Settings() { return mSettings; }
    const VelqarSettings& Settings() const { return mSettings; }
    bool IsEditorOpen() const { return mEditorOpen.load(std::memory_order_acquire); }

private:
    // --- processing context, copied from the framework -------------------------------------------
    SharedValue<double> mSampleRate;
    SharedValue<int> mBlockSize;
    SharedValue<int> mNumInputs;
    SharedValue<int> mNumOutputs;
    SharedValue<int> mCurrentLatency;

    /// Serialises the threads other than the audio thread (handler, resets, editor requests) while
    /// they rebuild; the audio thread never takes it.
    iplug::RecursiveLock mMainLock;

    // --- hand-over of engine work (VelqarEngineWork.cpp) -------------------------------------------
    /// What the engine is to do before it next runs: bits 0 to 7 design audio band b from its
    /// settings, the others name the steps below.
    enum EngineWork : uint32_t {
        kWorkAllBands = 0xFFu,
        kWorkFactor = 1u << 8,          ///< the "OS Mode" factor, with the band rate and the latency
        kWorkBandStates = 1u << 9,      ///< every audio band's meters and holds start again
        kWorkLoudnessMode = 1u << 10,   ///< the loudness matcher takes "Varnel Lite Mode"
        kWorkLoudnessRestart = 1u << 11,///< the loudness matcher starts again (editor request)
        kWorkListenFilters = 1u << 12,  ///< the listen filters take the listen settings
        kWorkMainMeters = 1u << 13,     ///< the main meters start again (editor request)
        kWorkMeterMode = 1u << 14,      ///< the main meters take "Main Meter Mode"
    };
    /// Asks for engine work (any thread). The work is carried out by whoever owns the engine next:
    /// the audio thread at the start of its next block, or at once by the calling thread when no
    /// other thread runs blocks (RunEngineWork).
    void RequestEngineWork(uint32_t work) { mEngineWork.fetch_or(work); }
    /// Carries out the waiting work now when this thread may own the engine without making a block
    /// wait or skip: the audio thread outside a block, a thread that runs the blocks itself, or any
    /// thread before the first block after a reset. Otherwise the next block does it.
    void RunEngineWork();
    /// The engine's owner only (a block, or a writer holding the engine gate).
    void ApplyEngineWork(uint32_t work);
    /// Audio band b designed from its settings on this thread (engine owner).
    void ConfigureAudioBand(std::size_t b);
    /// Band b's settings as the band processors take them.
    BandDesign::Settings BandSettings(std::size_t b) const;
    /// Designs the bands named (bit b: band b) from their settings at the processing rate of the
    /// settings and publishes them for the engine (StagedDesigns): called by the thread that changed
    /// the settings, under the main lock. On the audio thread (host automation that arrives with the
    /// audio) the bands are designed by the engine's owner from their settings instead.
    void StageBandDesigns(uint32_t bands);
    /// Brings audio band b to its newest design (engine owner): it adopts the design staged for it,
    /// or, when the band was designed here since (or none was staged for its rate, or designHere),
    /// designs it from the settings. fresh: the band was just prepared and holds no design.
    void UpdateAudioBand(std::size_t b, bool designHere, bool fresh);
    /// Display bands the audio thread could not redesign (it never takes the main lock) are
    /// redesigned by the next thread that can (main lock; nothing on the audio thread).
    void RefreshStaleDisplayBands();
    void ConfigureDisplayBand(std::size_t b, bool prepare);
    /// The main lock and the engine, held for work that allocates or replaces storage (resets, meter
    /// storage). Blocks that start meanwhile leave the engine alone and output silence.
    class EngineExclusive {
    public:
        explicit EngineExclusive(Velqar& plug) : mPlug(plug), mLock(plug.mMainLock) { plug.mEngineGate.Acquire(); }
        ~EngineExclusive() { mPlug.mEngineGate.Release(); }
        EngineExclusive(const EngineExclusive&) = delete;
        EngineExclusive& operator=(const EngineExclusive&) = delete;

    private:
        Velqar& mPlug;
        std::lock_guard<iplug::RecursiveLock> mLock;
    };
    /// The latency of factors 1, 2 and 4 at the rate set up (InitProcessing), for threads that may
    /// not read the converters.
    std::array<SharedValue<int>, 3> mFactorLatency{};
    std::atomic<uint32_t> mEngineWork{0};
    EngineGate mEngineGate;
    /// Set by the audio thread while it runs a block (audio thread only).
    bool mInsideBlock = false;
    /// What the audio thread did to the engine since a benchmark last cleared it (audio thread only):
    /// the EngineWork bits it carried out, and kBlockLeftSilent for a block a writer kept silent.
    static constexpr uint32_t kBlockLeftSilent = 1u << 31;
    uint32_t mAudioWorkSeen = 0;
    /// The thread of the last block since the reset (none before the first).
    std::atomic<std::thread::id> mBlockThread{};
    /// The band designs staged for the engine (StageBandDesigns), the writers' designs kept between
    /// stagings so that each designs only what changed (main lock), and the numbers of the designs:
    /// each design of band b, wherever it is made, takes the next number before it reads the
    /// settings, so a larger number holds settings at least as new. mAdoptedNumber: the number of
    /// the design each audio band holds (engine owner).
    std::array<BandDesignExchange, kNumBands> mStagedDesigns;
    std::array<BandDesign, kNumBands> mWriterDesigns;
    std::array<std::atomic<uint64_t>, kNumBands> mDesignNumber{};
    std::array<uint64_t, kNumBands> mAdoptedNumber{};
    /// Bands whose settings the handler changed on the audio thread: the engine's owner designs them.
    std::atomic<uint32_t> mBandsToDesignHere{0};
    /// Display bands waiting for a redesign (bit b: band b).
    std::atomic<uint32_t> mStaleDisplayBands{0};

    // --- editor cadence and requests ------------------------------------------------------------
    double mEditorFrameRate = 60.0;
    std::atomic<bool> mAboutBoxPending{false};
    std::atomic<bool> mUpdatePagePending{false};
    std::atomic<bool> mMeterRefreshFlag{false};
    std::atomic<bool> mIndicatorRefreshFlag{false};
    /// Counts the changes of what the EQ curves and the band handles show (band settings, filter
    /// designs, the processing rate); the editor repaints the graph when it moved.
    std::atomic<uint32_t> mBandPictureVersion{0};
    double mRefreshIntervalMs = 1000.0 / 60.0;
    std::array<int, 2> mRefreshPeriod{0, 0};
    std::array<int, 2> mRefreshCounter{0, 0};

    Oversampler mOversampler;

    /// Bypass crossfade (audio thread): coefficient and state (0 processed, 1 dry).
    double mBypassCoefficient = 0.0;
    double mBypassState = 0.0;
    /// Set by every processing reset and rebuild, cleared by the first block with samples after
    /// it (both while the engine is theirs). Until then nothing has played, so that block starts the
    /// crossfade where the bypass stands instead of fading from a processed signal never heard.
    bool mAwaitingFirstBlock = true;

    std::atomic<bool> mResizePending{false};
    /// A "Main Meter Mode" switch waits for window storage to be prepared off the audio thread.
    std::atomic<bool> mMeterModePending{false};

    /// The parameter mirror.
    VelqarSettings mSettings;

    // --- per-band display readings and band handles ---------------------------------------------
    std::array<SharedValue<double>, kNumBands> mBandLevelDb;
    std::array<std::array<SharedValue<double>, 2>, kNumBands> mBandDisplayPair;
    /// Hit rectangles of the band handles (left, top, right, bottom), user-interface thread only.
    std::array<std::array<float, 4>, kNumBands> mBandHandleRects{};

    // --- audio engine (its owner only: a block, or a writer holding the engine gate) ---------------
    static constexpr int kDelayCapacity = 32768;
    /// The dry input: four channels of the block size.
    ChannelBuffers mDryBuffer;
    /// Latency compensation of the delta signal and of the input meters (left, right).
    std::array<DelayLine, 2> mDeltaDelay;
    /// The audio set (runs) and the display set (read by the EQ display) of band processors.
    std::array<BandProcessor, kNumBands> mAudioBands;
    std::array<BandProcessor, kNumBands> mDisplayBands;
    std::array<ListenFilter, 4> mListenFilters;
    BandLoopScratch mBandLoopScratch{};

    // Listen settings (the listen filters audition a band around the pointer).
    SharedValue<double> mListenQ{0.5};
    SharedValue<double> mListenFrequency{10.0};
    SharedValue<double> mListenLevelDb{0.0};
    std::atomic<bool> mListening{false};

    SpectrumDataQueue mSpectrumQueue;
    LevelMeter mMeter1;
    LevelMeter mMeter2;
    PeakHold mClipHold1;
    PeakHold mClipHold2;
    std::array<DelayLine, 2> mInputMeterDelay;
    LoudnessMatcher mLoudnessMatcher;
    /// Silence for channels the host did not give, and a sink for outputs it did not give.
    std::vector<double> mSilence;
    ChannelBuffers mOutputScratch;
    /// Input channels with their non-finite samples made silent (four channels of the block size).
    ChannelBuffers mFiniteInput;

    // --- editor-only parameters -----------------------------------------------------------------
    std::vector<std::unique_ptr<iplug::IParam>> mUiParams;
    int mFirstUiParamIdx = -1;
    /// Set once the editor layout has built its controls, cleared when the editor closes (the
    /// recorded control indices belong to that editor). User-interface thread.
    bool mControlsBuilt = false;
    /// The parameters the graph's drag holds a host gesture on, in the order it began them.
    std::vector<int> mDragGestures;
    /// Where ControlIndices keeps the layout's records (made by the editor target on first use).
    std::shared_ptr<EditorControlIndices> mControlIndices;
    /// The preset selector's view of this plug-in (made by the editor target on first use).
    std::shared_ptr<velqar::editor::IPresetSelectorLink> mPresetSelectorLink;

    PresetLibrary mPresetLibrary;

    /// The band of the display's last gesture (0..7), or -1.
    int GestureBand() const;
    double BandParamValue(int band, int offset) const;
    /// The usual report of a band command: rebuild band b (its audio filters too while it is on).
    void MarkBandChanged(int band, ParamChangeWork& work) const;

    /// Set when the editor has opened, cleared when it is about to close (user-interface thread);
    /// the audio thread reads it.
    std::atomic<bool> mEditorOpen{false};

    /// The handler's step for a host parameter (0 to 163). A live edit (from the host or the editor)
    /// may change other parameters (the exclusive solo); a restore or reset only takes the values in.
    void HandleParamChange(int index, bool liveEdit, ParamChangeWork& work);
    void HandleBandParamChange(int index, bool liveEdit, ParamChangeWork& work);
    /// Rebuild, display update, refresh flags and latency report after every handled change.
    void FinishParamChange(ParamChangeWork& work);
    /// Asks the engine for the "OS Mode" factor (engine work).
    void SwitchOversampling();
    /// Both main meters take the "Main Meter Mode" (engine work, or exclusively when the storage
    /// grows); on the audio thread, when that needs
    /// more storage than the meters hold, the switch waits for PreparePendingMeterMode.
    void ApplyMainMeterMode();
    /// Carries out a waiting meter mode switch (off the audio thread only; nothing otherwise).
    void PreparePendingMeterMode();
    /// Every latency delay line takes the latency (capped) when its length differs.
    void ApplyLatencyToDelays(int latency);
    /// Resets the meters and holds of all audio bands (engine work).
    void ResetAudioBandStates();
    /// "Filter Bypass" is on or the host bypasses the plug-in.
    bool BypassRequested() const { return mSettings.filterBypass == 1 || GetBypassed(); }
    /// The analyser feed of one block.
    void FeedAnalyser(const double* const* out, int nFrames, int nInputs, int nOutputs, bool sideChainInUse);
    /// One piece of a host block, at most the block size long.
    void ProcessChunk(const double* const* in, double* const* out, int nFrames, int nInputs, int nOutputs);

    mutable std::mutex mEditorLinkLock;
    std::shared_ptr<IVelqarEditorLink> mEditorLink;
    std::vector<std::shared_ptr<IVelqarEditorLink>> mReplacedEditorLinks;
    std::atomic<IVelqarEditorLink*> mEditorLinkNow{nullptr};

    /// The band loop runs each band over a run of samples in turn (band-major); set, it runs every
    /// band on one sample before the next (sample-major), which gives the same results bit for bit
    /// and is the reference the band-major loop is tested against.
    bool mBandLoopSampleMajor = false;

    friend struct VelqarTestAccess;

protected:
    int IdentifyHostName(std::string_view name) const override { return IdentifyHost(name); }
};

/// Creates one plug-in instance; construction never runs twice at the same time in one process.
/// Null when the instance cannot be created (nothing is leaked).
std::unique_ptr<Velqar> CreateVelqarInstance(const iplug::InstanceInfo& info);
