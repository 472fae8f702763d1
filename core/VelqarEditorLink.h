#pragma once

/// The first and last editor message ids that reach the parameter handler in place of a parameter
/// index (208 is also the editor-only parameter "Fixed GUI Scale").
inline constexpr int kFirstEditorMessage = 165;
inline constexpr int kLastEditorMessage = 208;

/// What one call of the parameter handler has to do after its own step: the values that an
/// editor message may set as well.
struct ParamChangeWork {
    bool redesign = false;      ///< rebuild the audio band filters
    bool display = false;       ///< update the display band filters and the curve switches
    bool factorChanged = false; ///< the oversampling factor changed in this call
    bool rebuild = false;       ///< rebuild the bands even without the redesign flag
    int band = -1;              ///< the one band to rebuild, -1 for all eight
    int changedBand = -1;       ///< a band parameter of this band changed; the others' settings did not
};

/// Everything the plug-in asks of its editor. The editor target installs one for the instance's
/// lifetime (Velqar::InstallEditorCallbacks); without one the plug-in's editor steps do nothing.
///
/// Any thread may call: the parameter handler runs on its caller's thread (the user-interface thread
/// for editor changes and messages, the host's threads for automation and state restores, the
/// audio thread for automation inside a block, the reset's thread for ApplySpectrumSettings). An
/// implementation carries out at once what arrives on the user-interface thread and queues the rest
/// for its idle tick, never touching the editor from another thread. The plug-in holds no lock while
/// calling in.
class IVelqarEditorLink {
public:
    virtual ~IVelqarEditorLink() = default;

    /// Shows a parameter's value on every control bound to it (plain or normalised value).
    virtual void PushParamValue(int paramIdx, double value, bool normalized) = 0;
    /// The parameter bound to the control that holds the mouse (or receives a typed value), or -1.
    virtual int CapturedParam() const = 0;
    /// Whether a change of parameter index (-1: a change made by the editor itself) switches its Off
    /// band on now: true when it comes from the control the user holds. An implementation that
    /// cannot tell on this thread may queue the question and switch the band on from its idle tick
    /// through the parameter activeParamIdx (mode 1 Static, 2 Dynamic).
    virtual bool ClaimsBandActivation(int index, int activeParamIdx, int mode) {
        return index == -1 || CapturedParam() == index;
    }
    /// Switches the editor's tooltips.
    virtual void EnableTooltips(bool enable) = 0;
    /// Clears the analyser of the spectrum display ("Reset Spectrum").
    virtual void ResetSpectrum() = 0;
    /// Enables and disables controls after the settings that decide it changed.
    virtual void RefreshControlStates() = 0;
    /// Hands the analyser and display settings to the spectrum display.
    virtual void ApplySpectrumSettings() = 0;
    /// Updates the display's curve switches of one band (-1: all bands).
    virtual void SyncCurveSwitches(int band) = 0;
    /// Runs an editor message (kFirstEditorMessage to kLastEditorMessage); may set the work values.
    virtual void HandleEditorMessage(int msgId, ParamChangeWork& work) = 0;
    /// The editor's part of the idle tick (user-interface thread, editor open): what was queued from
    /// other threads, then the editor's idle steps.
    virtual void RunIdleTasks() {}
};
