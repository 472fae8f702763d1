#pragma once

#include "platform/plug/IParam.h"
#include "platform/plug/IPlugConstants.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug {

/// A key the host passes to the editor: the character (UTF-8, empty when there is none), the host
/// interface's virtual key code (0 for none) and the modifier keys.
struct IKeyPress {
    std::string utf8;
    int vk = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

/// The editor as the plug-in sees it: the graphics layer's context implements this. Every call
/// arrives on the user-interface thread.
class IEditorView {
public:
    virtual ~IEditorView() = default;

    /// A parameter changed elsewhere (host, preset, handler): update the controls bound to it.
    virtual void SetParameterValueFromDelegate(int paramIdx, double normalizedValue) = 0;
    /// Set the value of the control with this tag.
    virtual void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) = 0;
    /// Send raw data to the control with this tag.
    virtual void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) = 0;
    /// Attach to the host's parent window; returns the editor's own window, or null.
    virtual void* OpenWindow(void* parent) { return nullptr; }
    virtual void CloseWindow() {}
    /// A key the host passes on while the editor has the focus; true when the editor used it.
    virtual bool OnKeyDownFromHost(const IKeyPress& key) { return false; }
    virtual bool OnKeyUpFromHost(const IKeyPress& key) { return false; }

    // --- the editor's window, driven by the host's event loop (user-interface thread) ----------
    /// The descriptor of the window's display connection, for the host's run loop; -1 when none.
    virtual int GetWindowEventFd() const { return -1; }
    /// Handles the window's pending events (the descriptor became readable).
    virtual void ProcessWindowEvents() {}
    /// The host's timer: pending events, the idle tick and a repaint of what changed.
    virtual void OnWindowTimer() {}
    /// The interval at which the host is asked to call OnWindowTimer, in milliseconds.
    virtual int GetWindowTimerInterval() const { return 16; }
    /// Whether the window is on the screen (false while the host hides it); an editor without a window
    /// counts as shown.
    virtual bool IsShown() const { return true; }
    /// Soon makes the window's descriptor readable (an event the window sends itself), so that the
    /// host's run loop calls ProcessWindowEvents.
    virtual void PokeWindowEvents() {}
    /// The window's size in pixels (the editor's size times its scale).
    virtual void GetWindowSize(int& width, int& height) const { width = height = 0; }
    /// The nearest size in pixels the editor can take; true when it can be resized at all.
    virtual bool ConstrainWindowSize(int& width, int& height) const { return false; }
    /// The host has resized the window to width x height pixels.
    virtual void OnHostResize(int width, int height) {}
    /// The host's content scale (pixels per logical pixel of its desktop).
    virtual void SetHostContentScale(float scale) {}
    /// The smallest and largest editor size (design pixels) that any resize keeps to.
    virtual void SetSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight) {}
};

/// The plug-in side of the editor: the parameter list, the calls the editor makes into the plug-in,
/// the hooks a product overrides, and the editor's lifetime (factory, layout, 20 ms idle tick).
class IEditorDelegate {
public:
    using EditorFactory = std::function<std::unique_ptr<IEditorView>()>;
    using EditorLayout = std::function<void(IEditorView&)>;

    explicit IEditorDelegate(int nParams);
    virtual ~IEditorDelegate();
    IEditorDelegate(const IEditorDelegate&) = delete;
    IEditorDelegate& operator=(const IEditorDelegate&) = delete;

    // --- parameters ----------------------------------------------------------------------------
    int NParams() const { return static_cast<int>(mParams.size()); }
    /// The parameter with this index, or null when there is none.
    IParam* GetParam(int paramIdx);
    const IParam* GetParam(int paramIdx) const;

    // --- hooks the product overrides ------------------------------------------------------------
    /// A parameter has taken a new value (or, for product calls, a message id in place of an index).
    virtual void OnParamChange(int paramIdx, ParamChangeSource source, int sampleOffset) {}
    /// The editor hook run after OnParamChange for every parameter of a restore; empty by default.
    virtual void OnParamChangeUI(int paramIdx, ParamChangeSource source) {}
    /// Raw data sent from an editor control; true when handled.
    virtual bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* data) { return false; }
    /// The editor has opened. The default pushes every parameter's value to the editor.
    virtual void OnUIOpen();
    /// The editor is about to close.
    virtual void OnUIClose() {}
    /// The 20 ms idle tick, after the queued values have been delivered.
    virtual void OnIdle() {}
    /// A control was pressed / released (after the host was told of the gesture).
    virtual void OnControlGestureBegin(int paramIdx) {}
    virtual void OnControlGestureEnd(int paramIdx) {}

    // --- calls from the editor (user-interface thread) ------------------------------------------
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx);
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx);
    /// Stores the value, informs the host, then runs OnParamChange with the source kUI.
    virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
    /// Stores the value and informs the host without running OnParamChange.
    virtual void SetParameterValueFromUIWithoutHandler(int paramIdx, double normalizedValue);
    /// The same with a plain value, stored as it is (undo puts back exactly the value it recorded).
    virtual void SetPlainValueFromUIWithoutHandler(int paramIdx, double plainValue);
    /// Raw data from a control to the plug-in: OnMessage.
    bool SendMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data) {
        return OnMessage(msgTag, ctrlTag, dataSize, data);
    }
    /// The editor's smallest and largest size (design pixels), given to every new editor; false when
    /// there are none.
    virtual bool GetEditorSizeLimits(int& minWidth, int& maxWidth, int& minHeight, int& maxHeight) const {
        return false;
    }
    /// The editor wants a new window size; true when the host resized its window.
    virtual bool EditorResizeFromUI(int width, int height) { return false; }
    /// The host's window gives the editor a new size (design pixels, within the editor's limits), just
    /// before the editor takes it and is laid out again: a plug-in whose layout reads a stored editor
    /// size stores this one.
    virtual void OnEditorResizedByHost(int width, int height) {}

    // --- calls to the editor (user-interface thread; ignored while there is no editor) ----------
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);
    void SendControlValueFromDelegate(int ctrlTag, double normalizedValue);
    void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data);
    /// Any thread: the editor shows this parameter's current value at the next idle tick.
    void MarkParamForEditor(int paramIdx);
    void MarkAllParamsForEditor();
    /// Runs OnParamChange(i, source, -1) and then OnParamChangeUI for every parameter in index order.
    void OnParamReset(ParamChangeSource source);

    // --- editor lifetime (user-interface thread) ------------------------------------------------
    void SetEditorFactory(EditorFactory factory) { mEditorFactory = std::move(factory); }
    void SetEditorLayout(EditorLayout layout) { mEditorLayout = std::move(layout); }
    bool HasEditorFactory() const { return static_cast<bool>(mEditorFactory); }
    /// Creates the editor through the factory, runs the layout, attaches it to the parent window and
    /// runs OnUIOpen. Returns the editor's window (or null); false-y when there is no factory.
    void* OpenEditor(void* parent);
    /// Runs OnUIClose, detaches and destroys the editor.
    void CloseEditor();
    /// Runs the layout again (after a resize).
    void RelayoutEditor();
    IEditorView* GetEditor() const { return mEditor.get(); }
    /// Any thread: whether an editor exists right now.
    bool EditorExists() const { return mEditorExists.load(std::memory_order_acquire); }
    /// The 20 ms tick: delivers the values marked for the editor, then runs OnIdle.
    void OnIdleTick();

protected:
    std::vector<std::unique_ptr<IParam>> mParams;

private:
    std::unique_ptr<std::atomic<bool>[]> mParamDirty;
    std::atomic<bool> mAnyParamDirty{false};
    EditorFactory mEditorFactory;
    EditorLayout mEditorLayout;
    std::unique_ptr<IEditorView> mEditor;
    std::atomic<bool> mEditorExists{false};
};

} // namespace iplug
