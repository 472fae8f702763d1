/*
 * An in-process test host: Create builds Velqar through its factory and attaches this object as
 * its host, and the driving methods pass rate, block size, channels, resets, bypass, offline state
 * and automation straight to the plug-in. Process lays out one zeroed buffer per channel the
 * plug-in can take around each block. The IPlugHost overrides record what the plug-in reports
 * back, all under one mutex, and the readers return copies taken under that lock. Every driving
 * method dereferences the plug-in unchecked, so Create must have succeeded first.
 */
#pragma once

#include "core/Velqar.h"
#include "platform/plug/IPlugHost.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velqar_test {

/// An in-process host: creates Velqar through its factory, drives it as a format wrapper would
/// (rate, block size, channels, resets, blocks, host name, bypass, offline, automation, state) and
/// records every notification the plug-in sends to the host.
class TestHost : public iplug::IPlugHost {
public:
    enum class EditKind { Begin, Perform, End };
    struct Edit {
        EditKind kind;
        int paramIdx;
        double value;
        // Defaulted equality lets tests compare a recorded sequence with an expected one; Begin
        // and End always carry 0.0 as their value.
        bool operator==(const Edit&) const = default;
    };

    explicit TestHost(iplug::PluginFormat format = iplug::PluginFormat::VST3) : mFormat(format) {}
    // Destroy detaches this host before the instance goes, so the plug-in is never left pointing
    // at a destroyed host.
    ~TestHost() override { Destroy(); }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    /// Creates the instance and attaches this host; false when the factory returned null.
    bool Create() {
        mPlug = CreateVelqarInstance(iplug::InstanceInfo{mFormat, nullptr});
        if (!mPlug) return false;
        mPlug->SetHost(this);
        return true;
    }
    // Safe to call more than once: with no instance, the reset of an empty pointer does nothing.
    void Destroy() {
        if (mPlug) mPlug->SetHost(nullptr);
        mPlug.reset();
    }
    Velqar& Plug() { return *mPlug; }
    Velqar* PlugPtr() { return mPlug.get(); }

    // --- driving the plug-in ------------------------------------------------------------------
    void SetHostName(std::string_view name, int version = 0) { mPlug->SetHostInfo(name, version); }
    /// Sets rate, block size and the connected channels, then resets processing.
    void Setup(double sampleRate, int blockSize, int nInputs = 2, int nOutputs = 2) {
        mPlug->SetSampleRate(sampleRate);
        mPlug->SetBlockSize(blockSize);
        SetChannels(nInputs, nOutputs);
        // The reset comes last, so processing is set up with the rate, block size and channels
        // just given.
        mPlug->ResetProcessor();
    }
    void SetChannels(int nInputs, int nOutputs) {
        mPlug->SetChannelConnections(iplug::kInput, nInputs);
        mPlug->SetChannelConnections(iplug::kOutput, nOutputs);
    }
    void Reset() { mPlug->ResetProcessor(); }
    void SetBypass(bool bypassed) { mPlug->SetBypassed(bypassed); }
    void SetOffline(bool offline) { mPlug->SetRenderingOffline(offline); }
    bool Automate(int paramIdx, double normalizedValue, int sampleOffset = 0) {
        return mPlug->SetParameterValueFromHost(paramIdx, normalizedValue, sampleOffset);
    }

    /// Processes one block: inputs holds one vector per connected input channel (main, then side
    /// chain); outputs is resized to the connected output channels × nFrames.
    void Process(const std::vector<std::vector<double>>& inputs, std::vector<std::vector<double>>& outputs,
                 int nFrames) {
        // At least one buffer each way, even when the plug-in reports no channels of a kind.
        const int maxIn = std::max(mPlug->MaxNChannels(iplug::kInput), 1);
        const int maxOut = std::max(mPlug->MaxNChannels(iplug::kOutput), 1);
        // Inputs are padded and cut to fit: with two 256-sample inputs, nFrames 512 and four
        // possible inputs, channels 0 and 1 get their 256 samples followed by silence, and
        // channels 2 and 3 stay silent. Input vectors beyond the plug-in's maximum are ignored.
        mInScratch.assign(static_cast<size_t>(maxIn), std::vector<double>(static_cast<size_t>(nFrames), 0.0));
        for (size_t c = 0; c < inputs.size() && c < mInScratch.size(); ++c)
            std::copy_n(inputs[c].begin(), std::min<size_t>(inputs[c].size(), static_cast<size_t>(nFrames)),
                        mInScratch[c].begin());
        outputs.assign(static_cast<size_t>(maxOut), std::vector<double>(static_cast<size_t>(nFrames), 0.0));
        // The pointer arrays are built only after both assigns, because reassigning the vectors
        // would move their data.
        std::vector<double*> in, out;
        for (auto& ch : mInScratch) in.push_back(ch.data());
        for (auto& ch : outputs) out.push_back(ch.data());
        mPlug->ProcessBuffers(in.data(), out.data(), nFrames);
        // Trimmed only after processing, so the plug-in may write to every channel it can have,
        // while callers see just the connected ones.
        outputs.resize(static_cast<size_t>(mPlug->NOutChansConnected()));
    }

    // --- what the plug-in told the host --------------------------------------------------------
    std::vector<int> LatencyReports() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mLatencyReports;
    }
    std::vector<Edit> Edits() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mEdits;
    }
    int IOChanges() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mIOChanges;
    }
    int ParameterRefreshes() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mParameterRefreshes;
    }
    std::vector<std::pair<int, int>> ResizeRequests() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mResizeRequests;
    }
    // Lets a test ignore what setup produced and record only what follows.
    void ClearRecords() {
        std::lock_guard<std::mutex> guard(mLock);
        mLatencyReports.clear();
        mEdits.clear();
        mIOChanges = 0;
        mParameterRefreshes = 0;
        mResizeRequests.clear();
    }

    // --- IPlugHost -------------------------------------------------------------------------------
    void LatencyChanged(int samples) override {
        std::lock_guard<std::mutex> guard(mLock);
        mLatencyReports.push_back(samples);
    }
    void BeginParamEdit(int paramIdx) override { Record({EditKind::Begin, paramIdx, 0.0}); }
    void PerformParamEdit(int paramIdx, double normalizedValue) override {
        Record({EditKind::Perform, paramIdx, normalizedValue});
    }
    void EndParamEdit(int paramIdx) override { Record({EditKind::End, paramIdx, 0.0}); }
    void IOChanged() override {
        std::lock_guard<std::mutex> guard(mLock);
        ++mIOChanges;
    }
    void ParametersChanged() override {
        std::lock_guard<std::mutex> guard(mLock);
        ++mParameterRefreshes;
    }
    bool EditorResizeRequested(int width, int height) override {
        std::lock_guard<std::mutex> guard(mLock);
        mResizeRequests.emplace_back(width, height);
        // Every resize request is accepted.
        return true;
    }

private:
    void Record(const Edit& edit) {
        std::lock_guard<std::mutex> guard(mLock);
        mEdits.push_back(edit);
    }

    iplug::PluginFormat mFormat;
    std::unique_ptr<Velqar> mPlug;
    std::vector<std::vector<double>> mInScratch;

    // Mutable so the const readers can lock it.
    mutable std::mutex mLock;
    std::vector<int> mLatencyReports;
    std::vector<Edit> mEdits;
    int mIOChanges = 0;
    int mParameterRefreshes = 0;
    std::vector<std::pair<int, int>> mResizeRequests;
};

} // namespace velqar_test
