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
};

/// Everything the plug-in asks of an open editor. The editor installs one with
/// Velqar::SetEditorLink once its graphics context exists and removes it before it closes; while
/// none is installed the plug-in's editor steps do nothing.
///
/// The parameter handler runs on its caller's thread: the user-interface thread for editor changes
/// and messages, the host's threads for automation and state restores, the reset's thread for
/// ApplySpectrumSettings after a reset. An implementation hands anything that touches controls to
/// the user-interface thread when called elsewhere. The plug-in holds no lock while calling in.
class IVelqarEditorLink {
public:
    virtual ~IVelqarEditorLink() = default;

    /// Shows a parameter's value on every control bound to it (plain or normalised value).
    virtual void PushParamValue(int paramIdx, double value, bool normalized) = 0;
    /// The parameter bound to the control that holds the mouse (or receives a typed value), or -1.
    virtual int CapturedParam() const = 0;
    /// Switches the editor's tooltips.
    virtual void EnableTooltips(bool enable) = 0;
    /// Clears the analyser of the spectrum display ("Reset Spectrum").
    virtual void ResetSpectrum() = 0;
    /// Enables and disables controls after the settings that decide it changed.
    virtual void RefreshControlStates() = 0;
    /// Hands the analyser and display settings to the spectrum display.
    virtual void ApplySpectrumSettings() = 0;
    /// Updates the display's curve switches of one band.
    virtual void SyncCurveSwitches(int band) = 0;
    /// Runs an editor message (kFirstEditorMessage to kLastEditorMessage); may set the work values.
    virtual void HandleEditorMessage(int msgId, ParamChangeWork& work) = 0;
};
