#pragma once

#include "platform/plug/IPlugHost.h"
#include "platform/plug/IPlugProcessor.h"
#include "platform/plug/IPluginBase.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace iplug {

/// The plug-in base every product class derives from: configuration, parameters, presets, state,
/// editor delegate, processing part, and the seam to the host (IPlugHost).
///
/// Format wrappers and the test host drive an instance through these public calls and receive its
/// notifications through the IPlugHost they attach.
class IPlugAPIBase : public IPluginBase, public IPlugProcessor {
public:
    explicit IPlugAPIBase(const Config& config);
    ~IPlugAPIBase() override;

    // --- host seam ------------------------------------------------------------------------------
    /// Attach the host side before the first call that informs it; null detaches.
    void SetHost(IPlugHost* host) { mHost.store(host, std::memory_order_release); }
    IPlugHost* GetHost() const { return mHost.load(std::memory_order_acquire); }

    /// The host has announced itself: stores the name and version and sets the HostCode through
    /// IdentifyHostName.
    void SetHostInfo(std::string_view name, int version = 0);
    /// -1 until the host has announced itself, 0 for an unknown host, else the product's code.
    int GetHostCode() const { return mHostCode.load(std::memory_order_acquire); }
    std::string GetHostName() const;
    int GetHostVersion() const { return mHostVersion.load(std::memory_order_relaxed); }

    /// Host automation: stores the value, runs OnParamChange(kHost) and marks it for the editor.
    /// A value that is the current one at single precision keeps the current value (hosts that keep
    /// values as floats send an edit back rounded). False for an unknown index.
    bool SetParameterValueFromHost(int paramIdx, double normalizedValue, int sampleOffset = -1);
    /// The same for a host that sends plain values (CLAP): the value, constrained, is taken as it is,
    /// without a trip through the normalised range. False for an unknown index.
    bool SetPlainParameterValueFromHost(int paramIdx, double plainValue, int sampleOffset = -1);
    /// The grid, in samples at the host rate counted from the block's start, on which a format
    /// wrapper gathers this parameter's sample-accurate changes: the points of one parameter that
    /// fall into one cell arrive as one change, the last point's value, at the cell's start.
    /// 0 (the default): every point at its own offset. The product chooses it for parameters
    /// whose changes cost more than the few samples they move.
    virtual int ParamChangeGrid(int paramIdx) const { return 0; }

    // --- informing the host -----------------------------------------------------------------------
    /// A gesture on the parameter begins: the host hears every value until its end as one edit (its
    /// automation records them in touch and latch modes). Gestures are counted per parameter; each
    /// begin needs its end.
    void BeginInformHostOfParamChange(int paramIdx);
    void InformHostOfParamChange(int paramIdx, double normalizedValue);
    void EndInformHostOfParamChange(int paramIdx);
    /// Whether a gesture begun on the parameter has not ended yet.
    bool HostGestureOpen(int paramIdx) const;
    void InformHostOfIOChanged();
    /// Stores the latency and tells the host.
    void SetLatency(int samples) override;

    // --- editor delegate calls that reach the host ------------------------------------------------
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
    void SetPlainValueFromUIWithoutHandler(int paramIdx, double plainValue) override;
    bool EditorResizeFromUI(int width, int height) override;

protected:
    /// The product turns a host's name into its HostCode (0 when unknown).
    virtual int IdentifyHostName(std::string_view name) const { return kHostUnknown; }
    void OnRestoreState() override;

private:
    /// A value the editor set: inside the gesture open on the parameter (a control held, a drag on
    /// the graph), or else as a gesture of its own (begin, the value, end), as the host expects of
    /// any change the user makes.
    void InformHostOfEditorChange(int paramIdx, double normalizedValue);

    std::atomic<IPlugHost*> mHost{nullptr};
    /// Gestures begun and not ended, per parameter (the editor's thread begins and ends them; a
    /// change from the host's threads reads them).
    std::unique_ptr<std::atomic<int>[]> mOpenGestures;
    std::atomic<int> mHostCode{kHostUninit};
    std::atomic<int> mHostVersion{0};
    mutable std::mutex mHostNameLock;
    std::string mHostName;
};

} // namespace iplug
