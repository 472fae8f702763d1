/*
 * Connects the host's LV2 UI calls to the plug-in's own editor. The file-local C functions cast
 * the host's handle back to an IPlugLV2UI and forward to it. Create reads the host's features,
 * opens the editor of the instance reached through instance-access, and registers the UI as that
 * instance's host sink. From then on, parameter writes flow editor → WriteParam → host write
 * function. While the host is inside HostResize, those writes are parked in mDeferred and sent at
 * the next Idle call. The sink is set only after the editor opens and is cleared before it closes.
 */
#include "platform/lv2/IPlugLV2UI.h"

#include "platform/lv2/Lv2Features.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace iplug {

namespace {

// Marks an empty slot in mDeferred. WriteParam rejects non-finite values, so a real deferred write
// can never look like an empty slot.
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

IPlugLV2UI* UI(LV2UI_Handle handle) {
    return static_cast<IPlugLV2UI*>(handle);
}

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
    // Ownership passes to the host and comes back in Cleanup, which deletes it. A failed Create
    // hands the host a null handle.
    return IPlugLV2UI::Create(write, controller, widget, features).release();
}

void Cleanup(LV2UI_Handle handle) {
    delete UI(handle);
}

void PortEventOf(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (handle) UI(handle)->PortEvent(port, size, format, buffer);
}

int IdleOf(LV2UI_Handle handle) {
    // For the LV2 idle interface, a nonzero return tells the host the UI is gone; a live UI
    // returns 0.
    return handle ? UI(handle)->Idle() : 1;
}

int ResizeOf(LV2UI_Feature_Handle handle, int width, int height) {
    return handle ? UI(handle)->HostResize(width, height) : 1;
}

const LV2UI_Idle_Interface kIdleInterface{&IdleOf};
// Its handle field stays null. ResizeOf treats the handle it is called with as the UI instance,
// and refuses with 1 when it is null.
const LV2UI_Resize kResizeInterface{nullptr, &ResizeOf};

// The host's ui:scaleFactor among its options, 0 when it gives none.
float ScaleFactor(const LV2_Options_Option* options, LV2_URID_Map* map) {
    if (!options || !map) return 0.f;
    const LV2_URID key = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    // The host's option list ends with an entry whose key is 0 and whose value is null.
    for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
        // Only a 4-byte float under the scale key counts; the same key with another type or size
        // is skipped.
        if (o->key != key || o->type != floatType || o->size != sizeof(float) || !o->value) continue;
        const float scale = *static_cast<const float*>(o->value);
        // The first matching entry decides. A NaN, infinite, zero or negative scale gives 0
        // without looking further.
        return std::isfinite(scale) && scale > 0.f ? scale : 0.f;
    }
    return 0.f;
}

} // namespace

LV2UI_Descriptor IPlugLV2UI::MakeDescriptor(const char* uri) {
    return LV2UI_Descriptor{uri, &Instantiate, &Cleanup, &PortEventOf, &IPlugLV2UI::ExtensionData};
}

const void* IPlugLV2UI::ExtensionData(const char* uri) {
    if (!uri) return nullptr;
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdleInterface;
    if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResizeInterface;
    return nullptr;
}

IPlugLV2UI::HostFeatures IPlugLV2UI::ReadFeatures(const LV2_Feature* const* features) {
    HostFeatures found;
    found.parent = FindLv2Feature(features, LV2_UI__parent);
    found.plugin = FindLv2Feature<IPlugLV2>(features, LV2_INSTANCE_ACCESS_URI);
    found.resize = FindLv2Feature<const LV2UI_Resize>(features, LV2_UI__resize);
    found.touch = FindLv2Feature<const LV2UI_Touch>(features, LV2_UI__touch);
    auto* map = FindLv2Feature<LV2_URID_Map>(features, LV2_URID__map);
    const auto* options = FindLv2Feature<const LV2_Options_Option>(features, LV2_OPTIONS__options);
    // A feature whose function pointer is null counts as absent, so later calls only need to test
    // the struct pointer.
    if (found.resize && !found.resize->ui_resize) found.resize = nullptr;
    if (found.touch && !found.touch->touch) found.touch = nullptr;
    found.scale = ScaleFactor(options, map);
    return found;
}

std::unique_ptr<IPlugLV2UI> IPlugLV2UI::Create(LV2UI_Write_Function write, LV2UI_Controller controller,
                                               LV2UI_Widget* widget, const LV2_Feature* const* features) {
    const HostFeatures host = ReadFeatures(features);
    // The editor lives in the plug-in object: without instance-access there is nothing to show.
    if (!write || !widget || !host.parent || !host.plugin) return nullptr;
    IPlugAPIBase& plug = host.plugin->Plug();
    // The editor belongs to the plug-in object, so a second UI is refused while one is already
    // open.
    if (!plug.HasUI() || !plug.HasEditorFactory() || plug.GetEditor()) return nullptr;

    // The UI exists before the window opens. On the failure path it is destroyed on return, and
    // its destructor clears the sink and closes the editor.
    std::unique_ptr<IPlugLV2UI> ui(new IPlugLV2UI(*host.plugin, write, controller, host));
    void* window = plug.OpenEditor(host.parent);
    if (!window) {
        plug.CloseEditor();
        return nullptr;
    }
    // The sink goes in only once the editor is open: the editor's opening tells the host nothing.
    host.plugin->SetHostSink(ui.get());
    if (IEditorView* editor = plug.GetEditor(); editor && host.scale > 0.f)
        editor->SetHostContentScale(host.scale);
    // mToldWidth and mToldHeight start at 0, so any positive editor size is reported to the host
    // here.
    ui->FollowEditorSize();
    *widget = window;
    return ui;
}

IPlugLV2UI::IPlugLV2UI(IPlugLV2& plugin, LV2UI_Write_Function write, LV2UI_Controller controller,
                       const HostFeatures& features)
    : mPlugin(plugin), mPlug(plugin.Plug()), mWrite(write), mController(controller), mResize(features.resize),
      mTouch(features.touch), mDeferred(static_cast<std::size_t>(mPlug.NParams()), kNoValue) {}

IPlugLV2UI::~IPlugLV2UI() {
    // Nothing reaches the host once the UI goes: the sink first, then the editor.
    mPlugin.SetHostSink(nullptr);
    mPlug.CloseEditor();
}

void IPlugLV2UI::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    // Only format 0 with exactly one float is read. A port at or beyond NParams, or a size of 8,
    // is ignored.
    if (format != 0 || size != sizeof(float) || !buffer || port >= mDeferred.size()) return;
    const int idx = static_cast<int>(port);
    float value = 0.f;
    // Copied out rather than dereferenced, so the host's buffer need not be aligned for a float.
    std::memcpy(&value, buffer, sizeof value);
    if (!mPlug.GetParam(idx) || !std::isfinite(value)) return;
    // The instance takes the host's value from its port at its next block and marks it for the
    // editor then; the editor's control shows the instance's value again at the next idle tick.
    mPlug.MarkParamForEditor(idx);
}

int IPlugLV2UI::Idle() {
    // Writes parked during the last host call leave first. Then come the instance's pending edits
    // and the editor's tick. Finally any size the tick settled on is reported.
    WriteDeferred();
    mPlugin.DeliverPendingEdits();
    if (IEditorView* editor = mPlug.GetEditor()) editor->OnWindowTimer();
    FollowEditorSize();
    return 0;
}

int IPlugLV2UI::HostResize(int width, int height) {
    IEditorView* editor = mPlug.GetEditor();
    if (!editor || width <= 0 || height <= 0) return 1;
    // The host's size is the one it knows; a constrained one goes back to it at the next idle call.
    mToldWidth = width;
    mToldHeight = height;
    editor->ConstrainWindowSize(width, height);
    // The editor's size parameters go to the host after its call.
    mInHostCall = true;
    editor->OnHostResize(width, height);
    mInHostCall = false;
    return 0;
}

void IPlugLV2UI::FollowEditorSize() {
    IEditorView* editor = mPlug.GetEditor();
    if (!editor || !mResize) return;
    int width = 0, height = 0;
    editor->GetWindowSize(width, height);
    // An unchanged size is not sent again; told 800×600 with a window of 800×600, nothing happens.
    if (width <= 0 || height <= 0 || (width == mToldWidth && height == mToldHeight)) return;
    mToldWidth = width;
    mToldHeight = height;
    mResize->ui_resize(mResize->handle, width, height);
}

void IPlugLV2UI::WriteParam(int paramIdx, float plainValue) {
    if (paramIdx < 0 || paramIdx >= static_cast<int>(mDeferred.size()) || !std::isfinite(plainValue)) return;
    if (mInHostCall) {
        // Only the last value per parameter survives. Two writes of 0.2 then 0.4 during one host
        // call send just 0.4.
        mDeferred[static_cast<std::size_t>(paramIdx)] = plainValue;
        mAnyDeferred = true;
        return;
    }
    // The value goes out as one float in format 0 on the port with the parameter's index.
    mWrite(mController, static_cast<uint32_t>(paramIdx), sizeof plainValue, 0, &plainValue);
}

void IPlugLV2UI::TouchParam(int paramIdx, bool grabbed) {
    if (paramIdx < 0 || paramIdx >= static_cast<int>(mDeferred.size())) return;
    // Without ui:touch, gesture starts and ends are dropped.
    if (mTouch) mTouch->touch(mTouch->handle, static_cast<uint32_t>(paramIdx), grabbed);
}

void IPlugLV2UI::WriteDeferred() {
    if (!mAnyDeferred) return;
    // Cleared first. WriteParam then sees mInHostCall false and writes straight to the host, in
    // parameter order rather than the order of the writes.
    mAnyDeferred = false;
    for (std::size_t i = 0; i < mDeferred.size(); ++i) {
        if (std::isnan(mDeferred[i])) continue;
        const float value = mDeferred[i];
        mDeferred[i] = kNoValue;
        WriteParam(static_cast<int>(i), value);
    }
}

} // namespace iplug
