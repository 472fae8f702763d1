// The editor's drawing context: size and scale, the control list, pointer events, popup menus and
// text entry, platform services, resources, and the drawing operations the back ends implement.
#pragma once

#include "platform/graphics/IBitmap.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IFont.h"
#include "platform/graphics/IGraphicsStructs.h"
#include "platform/graphics/IPlatformServices.h"
#include "platform/graphics/IPopupMenu.h"
#include "platform/graphics/IUIScript.h"
#include "platform/plug/IEditorDelegate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace iplug::igraphics {

class ICornerResizerControl;
class IPopupMenuControl;
class ITextEntryControl;

enum class EUIResizerMode { Scale = 0, Size = 1 };

// An offscreen picture that controls draw into once and show many times, or fill with pixels.
class ILayer {
public:
    ILayer(const IRECT& r, int pixelW, int pixelH) : mRECT(r), mPixelW(pixelW), mPixelH(pixelH) {}
    virtual ~ILayer() = default;
    const IRECT& Bounds() const { return mRECT; }
    int PixelW() const { return mPixelW; }
    int PixelH() const { return mPixelH; }
    bool IsValid() const { return mValid; }
    void Invalidate() { mValid = false; }
    void SetValid() { mValid = true; }
    void SetPixelSize(int w, int h) {
        mPixelW = w;
        mPixelH = h;
    }

private:
    IRECT mRECT;
    int mPixelW, mPixelH;
    bool mValid = true;
};
using ILayerPtr = std::unique_ptr<ILayer>;

// Looks up a resource's bytes by name (empty when unknown).
using ResourceProvider = std::function<std::span<const unsigned char>(std::string_view name)>;

class IGraphics : public IEditorView {
public:
    // fps: the frames per second the window repaints at (its platform window drives the redraws).
    IGraphics(IEditorDelegate& delegate, int width, int height, float scale = 1.f, int fps = 60);
    ~IGraphics() override;
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    IEditorDelegate& GetDelegate() const { return mDelegate; }

    // --- size and scale ----------------------------------------------------------------------------
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    float GetDrawScale() const { return mDrawScale; }
    int FPS() const { return mFPS; }
    // The host's content scale (its desktop's pixels per logical pixel), 1 unless the host says.
    float GetScreenScale() const { return mScreenScale; }
    // A new content scale: the picture is made anew at the new total scale and the host is asked for
    // the window's new size.
    void SetScreenScale(float scale);
    void SetHostContentScale(float scale) override { SetScreenScale(scale); }
    // Device pixels per design pixel.
    float GetTotalScale() const { return mDrawScale * GetScreenScale(); }
    void SetScaleConstraints(float lo, float hi);
    float GetMinScale() const { return mMinScale; }
    float GetMaxScale() const { return mMaxScale; }
    void SetSizeConstraints(int minW, int maxW, int minH, int maxH);
    void SetSizeLimits(int minW, int maxW, int minH, int maxH) override { SetSizeConstraints(minW, maxW, minH, maxH); }
    void GetSizeConstraints(int& minW, int& maxW, int& minH, int& maxH) const {
        minW = mMinW, maxW = mMaxW, minH = mMinH, maxH = mMaxH;
    }
    // Stores the new size and scale (limited to the constraints); nothing when both are unchanged.
    // Then the corner resizer and every control hear of the new scale, the host is asked for the
    // window size, and the layout runs again when the resizer was attached with that setting.
    void Resize(int width, int height, float scale);
    // Whether the drawing context can draw.
    virtual bool IsReady() const { return true; }
    // Whether the editor's window is on the screen: its window says so at every tick (false while the
    // host hides it). An editor without a window counts as shown.
    bool IsShown() const override { return mShown; }
    void SetShown(bool shown) { mShown = shown; }

    // --- controls ----------------------------------------------------------------------------------
    IControl* AttachControl(std::unique_ptr<IControl> control, int tag = kNoTag,
                            const std::string& group = "");
    template <class T>
    T* Attach(std::unique_ptr<T> control, int tag = kNoTag, const std::string& group = "") {
        T* raw = control.get();
        AttachControl(std::move(control), tag, group);
        return raw;
    }
    int NControls() const { return static_cast<int>(mControls.size()); }
    IControl* GetControl(int idx) const;
    IControl* GetControlWithTag(int tag) const;
    // The control's index in the list, or -1 (also for the resizer, text entry and popup menu).
    int GetControlIdx(const IControl* control) const;
    void RemoveAllControls();
    void SetAllControlsDirty();

    // The corner resizer, the text entry and the popup-menu control are kept apart from the list:
    // drawn after it and hit before it.
    void AttachCornerResizer(std::unique_ptr<ICornerResizerControl> control, EUIResizerMode mode,
                             bool layoutOnResize);
    ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
    void AttachTextEntryControl();
    void AttachPopupMenuControl(const IText& text = DEFAULT_TEXT, const IRECT& bounds = {});
    ITextEntryControl* GetTextEntryControl() const { return mTextEntry.get(); }
    IPopupMenuControl* GetPopupMenuControl() const { return mPopupControl.get(); }

    EUIResizerMode GetResizerMode() const { return mResizerMode; }
    void SetResizerMode(EUIResizerMode m) { mResizerMode = m; }
    bool GetResizingInProgress() const { return mResizingInProgress; }
    void SetResizingInProgress(bool on);
    bool GetLayoutOnResize() const { return mLayoutOnResize; }

    // --- pointer events, in design pixels ----------------------------------------------------------------
    void OnMouseDown(float x, float y, const IMouseMod& mod);
    // The modifier record carries the button state after the release.
    void OnMouseUp(float x, float y, const IMouseMod& mod);
    void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod);
    void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
    // Pointer moved without a button; only while pointer-over tracking is on.
    void OnMouseOver(float x, float y, const IMouseMod& mod);
    void OnMouseOut();
    // Keys for the text entry: printable characters, Backspace (8), Enter (13) and Escape (27).
    bool OnKeyDown(int key);
    // Keys the host passes on: used while a text entry is open (characters, Backspace, Return, Enter,
    // Escape by the hosts' virtual key codes), otherwise left to the host.
    bool OnKeyDownFromHost(const IKeyPress& key) override;
    bool OnKeyUpFromHost(const IKeyPress& key) override;

    void EnableMouseOver(bool on) { mEnableMouseOver = on; }
    bool MouseOverEnabled() const { return mEnableMouseOver; }
    void EnableTooltips(bool on) { mEnableTooltips = on; }
    bool TooltipsEnabled() const { return mEnableTooltips; }
    IControl* GetMouseOverControl() const { return mMouseOver; }
    // The tooltip shown now: the hovered control's text while tooltips are on, else empty.
    std::string GetShownTooltip() const;
    // The control hit at (x, y): resizer, text entry and open menu first, then the list from the last
    // attached, skipping hidden, disabled and ignore-mouse controls.
    IControl* GetMouseControl(float x, float y) const;

    // The control under the pointer from press to release, and the control whose typed value is being
    // applied (its index in the list, -1 for none).
    int GetInteractionControlIdx() const { return mInteractionIdx; }
    void SetInteractionControlIdx(int idx) { mInteractionIdx = idx; }
    IControl* GetCapturedControl() const { return mMouseCapture; }

    void HideMouseCursor(bool hide = true, bool lock = true);
    bool IsCursorHidden() const { return mCursorHidden; }
    void ReleaseMouseCapture();

    // --- popup menus and text entry ------------------------------------------------------------------
    // Opens the menu for the control. With a script installed the answer comes back before this call
    // returns; otherwise the editor's popup-menu control shows the menu.
    void CreatePopupMenu(IControl& caller, IPopupMenu& menu, const IRECT& bounds, int valIdx = 0);
    void CreateTextEntry(IControl& caller, const IText& text, const IRECT& bounds, const std::string& str,
                         int valIdx = 0);
    // Applies a chosen menu item (menu null: dismissed) or a typed text to the control that opened them.
    void SetControlValueAfterPopupMenu(IPopupMenu* chosenMenu);
    void SetControlValueAfterTextEdit(const std::string& str);
    void CancelTextEntry();
    void SetScript(IUIScript* script) { mScript = script; }
    IUIScript* GetScript() const { return mScript; }
    bool IsInTextEntry() const { return mInTextEntry != nullptr; }
    bool IsInPopupMenu() const { return mInPopupMenu != nullptr; }

    // The text entry that was opened last (style, rectangle, initial text), for checks.
    struct TextEntryRecord {
        IText text;
        IRECT bounds;
        std::string str;
        int valIdx = 0;
    };
    const TextEntryRecord& GetLastTextEntry() const { return mLastTextEntry; }

    // --- values and messages from the plug-in (IEditorView) -----------------------------------------
    void SetParameterValueFromDelegate(int paramIdx, double normalizedValue) override;
    void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
    void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) override;
    // Pushes a control's new value to the other controls bound to the same parameter.
    void UpdatePeers(IControl* caller, int valIdx);

    // --- idle and drawing -------------------------------------------------------------------------------
    // The 20 ms tick: the plug-in delivers queued values and runs its idle tasks; the host window calls
    // it in real use, tests call it directly.
    void OnIdleTick();
    void SetIdleHook(std::function<void()> hook) { mIdleHook = std::move(hook); }
    bool IsDirty() const;
    // Draws every visible control (the list in order, then resizer, popup menu, text entry).
    void Draw();
    // Frames per second at which the host window redraws the editor (60 unless set).
    void SetFrameRate(int fps) { mFrameRate = fps > 0 ? fps : 60; }
    int GetFrameRate() const { return mFrameRate; }
    // The frame tick: draws the editor when a control is marked for redraw; returns whether it drew.
    bool DrawIfDirty();
    // Draws only what changed since the last drawing: the areas of the controls marked dirty (with the
    // area a moved control left, and that of a popup menu or text entry that opened, moved or closed),
    // each with every visible control that overlaps it, in order. Returns the areas (design pixels).
    std::vector<IRECT> DrawDirty();
    // The host has resized its window to width x height device pixels: the editor takes that size at
    // its draw scale (within its limits), without asking the host back; the plug-in hears of the new
    // size first (OnEditorResizedByHost).
    void ResizeFromHost(int pixelWidth, int pixelHeight);

    // --- resources --------------------------------------------------------------------------------------
    void SetResourceProvider(ResourceProvider provider) { mResources = std::move(provider); }
    // Loads a picture by name at the editor's scale: the resource named in capitals with "@2X" before
    // the extension. Pictures are decoded once and shared. An unknown name gives an invalid bitmap.
    IBitmap LoadBitmap(const std::string& name, int nStates = 1, bool framesAreHorizontal = false);
    IBitmap GetScaledBitmap(const IBitmap& src);
    // Registers a font under an id from a font resource ("Roboto-Regular.ttf" finds "ROBOTO-REGULAR.TTF").
    bool LoadFont(const std::string& fontID, const std::string& fileName);
    const IFont* GetFont(std::string_view fontID) const;

    // --- platform services --------------------------------------------------------------------------------
    void SetPlatformServices(std::unique_ptr<IPlatformServices> services);
    IPlatformServices& GetPlatformServices() { return *mServices; }
    bool OpenURL(const std::string& url, const char* msgWindowTitle = nullptr,
                 const char* confirmMsg = nullptr, const char* errMsg = nullptr);
    EMsgBoxResult ShowMessageBox(const std::string& text, const std::string& caption, EMsgBoxType type);
    // Asks for a file; fileName brings the name to start with and receives the choice (empty when
    // cancelled).
    void PromptForFile(std::string& fileName, std::string& path, EFileAction action, const std::string& ext);

    // --- drawing operations (design pixels) ------------------------------------------------------------
    // A part of a bitmap: the source rectangle starts at (srcX, srcY) design pixels from the bitmap's top
    // left and has the size of bounds.
    virtual void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX, int srcY,
                            const IBlend* blend = nullptr) = 0;
    // Frame (counted from 1) of a bitmap drawn into bounds.
    void DrawBitmapFrame(const IBitmap& bitmap, const IRECT& bounds, int frame,
                         const IBlend* blend = nullptr);
    virtual void FillRect(const IColor& c, const IRECT& r, const IBlend* blend = nullptr) = 0;
    virtual void DrawRect(const IColor& c, const IRECT& r, const IBlend* blend = nullptr,
                          float thickness = 1.f) = 0;
    virtual void FillRoundRect(const IColor& c, const IRECT& r, float radius,
                               const IBlend* blend = nullptr) = 0;
    virtual void DrawRoundRect(const IColor& c, const IRECT& r, float radius, const IBlend* blend = nullptr,
                               float thickness = 1.f) = 0;
    virtual void DrawLine(const IColor& c, float x1, float y1, float x2, float y2,
                          const IBlend* blend = nullptr, float thickness = 1.f) = 0;
    virtual void FillCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend = nullptr) = 0;
    virtual void DrawCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend = nullptr,
                            float thickness = 1.f) = 0;
    // Arcs: angles in degrees clockwise from the top.
    virtual void DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
                         const IBlend* blend = nullptr, float thickness = 1.f) = 0;
    virtual void FillArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
                         const IBlend* blend = nullptr) = 0;
    virtual void FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3,
                              const IBlend* blend = nullptr) = 0;
    virtual void FillConvexPolygon(const IColor& c, const std::vector<float>& x, const std::vector<float>& y,
                                   const IBlend* blend = nullptr) = 0;
    // A vertical line across r at a fraction of its width (x = left + fraction x width), a horizontal
    // line across r at a fraction of its height from the bottom (y = bottom - fraction x height); the
    // fraction is limited to 0..1.
    void DrawVerticalLine(const IColor& c, const IRECT& r, float fraction, const IBlend* blend = nullptr,
                          float thickness = 1.f);
    void DrawHorizontalLine(const IColor& c, const IRECT& r, float fraction, const IBlend* blend = nullptr,
                            float thickness = 1.f);

    // Paths.
    virtual bool HasPathSupport() const { return true; }
    virtual void PathClear() = 0;
    virtual void PathMoveTo(float x, float y) = 0;
    virtual void PathLineTo(float x, float y) = 0;
    virtual void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) = 0;
    virtual void PathClose() = 0;
    virtual void PathRect(const IRECT& r) = 0;
    virtual void PathRoundRect(const IRECT& r, float radius) = 0;
    virtual void PathArc(float cx, float cy, float r, float a1, float a2) = 0;
    // A full circle as a closed sub-path.
    void PathCircle(float cx, float cy, float r);
    virtual void PathFill(const IPattern& pattern, const IBlend* blend = nullptr) = 0;
    virtual void PathStroke(const IPattern& pattern, float thickness, const IBlend* blend = nullptr) = 0;
    // Stroke options used by PathStroke from now on (miter limit 10 unless set).
    void SetStrokeOptions(const IStrokeOptions& options) { mStrokeOptions = options; }
    const IStrokeOptions& GetStrokeOptions() const { return mStrokeOptions; }
    // Edges of the paths PathFill and PathStroke draw from now on: smooth (the default), or coarse, with
    // fewer levels of partial coverage, cheaper for busy shapes redrawn at every frame such as spectra.
    void SetCoarseEdges(bool coarse) { mCoarseEdges = coarse; }
    bool GetCoarseEdges() const { return mCoarseEdges; }
    // Limits drawing to the rectangle (an empty rectangle lifts the limit) until the control's drawing ends.
    virtual void PathClipRegion(const IRECT& r) = 0;

    // Text, aligned in the rectangle by the style. Returns the drawn width.
    virtual float DrawText(const IText& text, const std::string& str, const IRECT& bounds,
                           const IBlend* blend = nullptr) = 0;
    // Width of the text in the style; bounds becomes the text's box aligned in the given bounds.
    float MeasureText(const IText& text, const std::string& str, IRECT& bounds) const;

    // Layers.
    virtual void StartLayer(IControl* control, const IRECT& r) = 0;
    virtual ILayerPtr EndLayer() = 0;
    virtual void DrawLayer(const ILayerPtr& layer, const IBlend* blend = nullptr) = 0;
    // Replaces the layer's picture with width x height RGBA pixels (8 bits each, not premultiplied).
    virtual void UpdateLayerPixels(ILayer& layer, const uint8_t* rgba, int width, int height) = 0;
    // Pixel size of a layer over r at the current scale.
    void LayerPixelSize(const IRECT& r, int& width, int& height) const;
    // Whether a layer is valid and still fits r at the current scale (false for a null layer).
    bool CheckLayer(const ILayerPtr& layer, const IRECT& r) const;

    // A PNG snapshot of the whole editor; false when the back end has no pixels or the file fails.
    virtual bool SaveSnapshot(const std::string& path) { return false; }

protected:
    // The back end's hooks around each control's drawing and after a size change.
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    virtual void BeginControl(const IControl& control, int index) {}
    virtual void EndControl() {}
    virtual void OnSizeChanged() {}
    // Around the drawing of one area by DrawDirty: the back end limits drawing to it and clears it.
    virtual void BeginRegion(const IRECT& area) {}
    virtual void EndRegion() {}
    // Window back ends hide the pointer and hold it in place here.
    virtual void PlatformHideCursor(bool hide, bool lock) {}

    // Where text of the style lands in bounds: its left edge and baseline (design pixels).
    void TextOrigin(const IText& text, const std::string& str, const IRECT& bounds, float& x, float& baseline,
                    float& width) const;

private:
    void DrawOne(IControl& control, int index);
    // The list in order, then resizer, popup menu and text entry (null where there is none).
    std::vector<IControl*> DrawOrder() const;
    void OnDragResize(float x, float y);
    void BeginGesture(IControl& control);
    void EndGesture(IControl& control);
    void PrepareControl(IControl& control, int tag, const std::string& group);

    IEditorDelegate& mDelegate;
    int mWidth, mHeight;
    float mDrawScale;
    int mFPS;
    float mMinScale = 0.5f, mMaxScale = 3.f;
    float mScreenScale = 1.f;
    int mMinW = 1, mMaxW = 100000, mMinH = 1, mMaxH = 100000;

    std::vector<std::unique_ptr<IControl>> mControls;
    std::unique_ptr<ICornerResizerControl> mCornerResizer;
    std::unique_ptr<ITextEntryControl> mTextEntry;
    std::unique_ptr<IPopupMenuControl> mPopupControl;
    EUIResizerMode mResizerMode = EUIResizerMode::Scale;
    bool mLayoutOnResize = false;
    bool mResizingInProgress = false;
    float mResizeStartX = 0, mResizeStartY = 0, mResizeStartScale = 1.f;

    IControl* mMouseCapture = nullptr;
    IControl* mMouseOver = nullptr;
    int mInteractionIdx = -1;
    bool mEnableMouseOver = false;
    bool mEnableTooltips = false;
    bool mCursorHidden = false;

    IControl* mInPopupMenu = nullptr;
    int mPopupValIdx = 0;
    IControl* mInTextEntry = nullptr;
    int mTextEntryValIdx = 0;
    TextEntryRecord mLastTextEntry;
    IUIScript* mScript = nullptr;

    // Where each control was last drawn (list order, then resizer, popup menu, text entry; empty when
    // hidden), for DrawDirty.
    std::vector<IRECT> mDrawnRects;
    bool mAskHostOnResize = true;
    bool mShown = true;

    std::function<void()> mIdleHook;
    int mFrameRate = 60;
    IStrokeOptions mStrokeOptions;
    bool mCoarseEdges = false;
    ResourceProvider mResources;
    std::map<std::string, std::shared_ptr<const BitmapData>> mBitmapCache;
    std::map<std::string, std::shared_ptr<const IFont>, std::less<>> mFonts;
    std::unique_ptr<IPlatformServices> mServices;
};

} // namespace iplug::igraphics
