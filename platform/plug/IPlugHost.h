#pragma once

namespace iplug {

/// The host side of an instance, as the plug-in sees it. Each format wrapper (and the test host)
/// implements it and attaches it with IPlugAPIBase::SetHost. The plug-in calls it from whichever
/// thread it is on, the audio thread included (latency reports), so implementations must not
/// block for long there.
class IPlugHost {
public:
    virtual ~IPlugHost() = default;

    /// The plug-in's latency in samples has changed.
    virtual void LatencyChanged(int samples) = 0;
    /// Automation: a gesture begins, a value (normalised) is performed, the gesture ends.
    virtual void BeginParamEdit(int paramIdx) = 0;
    virtual void PerformParamEdit(int paramIdx, double normalizedValue) = 0;
    virtual void EndParamEdit(int paramIdx) = 0;
    /// Bus or channel layout changed.
    virtual void IOChanged() = 0;
    /// Every parameter value may have changed (state or preset restored).
    virtual void ParametersChanged() {}
    /// The editor asks for a new window size; true when the host resized its window.
    virtual bool EditorResizeRequested(int width, int height) { return false; }
};

} // namespace iplug
