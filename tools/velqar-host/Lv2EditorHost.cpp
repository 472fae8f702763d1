// The editor of an LV2 plug-in in velqar-host's window, as an LV2 host embeds an X11 UI: the UI's
// binary is opened from the bundle, the UI is given the window as its parent (ui:parent), the running
// instance (instance-access), the host's resize and touch features, and is driven by idle calls at a
// steady 60 a second. What the UI writes goes to the host's port values, which the plug-in reads in
// its next run; what the host changes on a port reaches the UI as a port event.

#include "tools/velqar-host/EditorHost.h"

#include "tools/velqar-host/HostWindow.h"
#include "tools/velqar-host/Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vhost {

namespace {

constexpr float kNotTold = std::numeric_limits<float>::quiet_NaN();

// A UI binary opened for its descriptor, closed when it goes.
struct Library {
    void* handle = nullptr;
    Library() = default;
    explicit Library(void* h) : handle(h) {}
    ~Library() {
        if (handle != nullptr) dlclose(handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    Library(Library&& o) noexcept : handle(o.handle) { o.handle = nullptr; }
    Library& operator=(Library&& o) noexcept {
        std::swap(handle, o.handle);
        return *this;
    }
};

class Lv2EditorHost final : public EditorHost {
public:
    explicit Lv2EditorHost(Lv2Instance& instance) : mInstance(instance) {}
    ~Lv2EditorHost() override { Close(); }

    bool Open(HostWindow& window, std::string& error) override {
        Close();
        mWindow = &window;
        Lv2Instance::UiBinary ui;
        if (!mInstance.FindX11Ui(ui, error)) return false;
        void* plugin = mInstance.Handle();
        if (plugin == nullptr) {
            error = "the plug-in is not running: its editor needs the instance";
            return false;
        }
        if (!OffersLv2Features(ui.required, Lv2FeatureUser::Ui, error)) return false;
        Library library(dlopen(ui.binary.c_str(), RTLD_NOW | RTLD_LOCAL));
        if (library.handle == nullptr) {
            const char* why = dlerror();
            error = "the editor's binary '" + ui.binary + "' cannot be opened: " + (why ? why : "?");
            return false;
        }
        const auto entry =
            reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library.handle, "lv2ui_descriptor"));
        const LV2UI_Descriptor* descriptor = nullptr;
        for (std::uint32_t i = 0; entry != nullptr; ++i) {
            const LV2UI_Descriptor* d = entry(i);
            if (d == nullptr) break;
            if (d->URI != nullptr && ui.uri == d->URI) {
                descriptor = d;
                break;
            }
        }
        if (descriptor == nullptr || descriptor->instantiate == nullptr) {
            error = "the editor's binary '" + ui.binary + "' has no descriptor for <" + ui.uri + ">";
            return false;
        }

        // The features, as they stay valid while the UI lives.
        mScaleValue = mContentScale;
        mOptions.clear();
        if (mContentScale > 0.f) {
            const LV2_URID_Map* map = MapOf();
            if (map != nullptr)
                mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, map->map(map->handle, LV2_UI__scaleFactor),
                                    sizeof(float), map->map(map->handle, LV2_ATOM__Float), &mScaleValue});
        }
        mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
        mFeatureData = {{LV2_UI__parent, reinterpret_cast<void*>(window.Id())},
                        {LV2_INSTANCE_ACCESS_URI, plugin},
                        {LV2_UI__resize, &mResizeFeature},
                        {LV2_UI__touch, &mTouchFeature},
                        {LV2_UI__idleInterface, nullptr},
                        {LV2_OPTIONS__options, mOptions.data()}};
        mFeatures.clear();
        for (const LV2_Feature& f : mFeatureData) mFeatures.push_back(&f);
        for (const LV2_Feature* f : mInstance.SharedFeatures()) mFeatures.push_back(f);
        mFeatures.push_back(nullptr);

        // The UI's size comes through ui:resize while it opens: that is not a request to count.
        mOpening = true;
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle handle = descriptor->instantiate(descriptor, mInstance.Uri().c_str(), ui.bundle.c_str(),
                                                      &Lv2EditorHost::Write, this, &widget, mFeatures.data());
        mOpening = false;
        if (handle == nullptr) {
            error = "the plug-in's editor did not open";
            return false;
        }
        mLibrary = std::move(library);
        mDescriptor = descriptor;
        mUi = handle;
        const auto extension = [&](const char* uri) {
            return descriptor->extension_data != nullptr ? descriptor->extension_data(uri) : nullptr;
        };
        mIdle = static_cast<const LV2UI_Idle_Interface*>(extension(LV2_UI__idleInterface));
        mUiResize = static_cast<const LV2UI_Resize*>(extension(LV2_UI__resize));
        // The UI starts from the values the host holds, as it would after any port change.
        mTold.assign(mInstance.Params().empty() ? 0 : mInstance.Params().back().id + 1, kNotTold);
        TellPortChanges();
        mIdleTimer.Start(); // the first idle call comes with the first run of the loop
        return true;
    }

    void Close() override {
        if (mUi != nullptr && mDescriptor->cleanup != nullptr) mDescriptor->cleanup(mUi);
        mUi = nullptr;
        mDescriptor = nullptr;
        mIdle = nullptr;
        mUiResize = nullptr;
        mLibrary = Library();
    }

    bool IsOpen() const override { return mUi != nullptr; }

    long EditorSteps() const override { return mIdleTimer.Calls(); }
    std::chrono::nanoseconds LongestEditorStep() const override { return mIdleTimer.LongestCall(); }

    bool RunOnce(std::chrono::nanoseconds maxWait) override {
        TellPortChanges();
        return mIdleTimer.Step(maxWait, mWindow ? mWindow->Fd() : -1, [this] {
            // A UI that answers its idle call with non-zero asks to be closed.
            if (mUi != nullptr && mIdle != nullptr && mIdle->idle(mUi) != 0) Close();
        });
    }

    // The user's size goes to the UI's own resize interface; the UI tells its nearest size back through
    // ui:resize. A UI without one keeps its size: the window goes back to it.
    void WindowResized(int width, int height) override {
        if (mUi == nullptr) return;
        if (mUiResize != nullptr && mUiResize->ui_resize != nullptr) {
            mUiResize->ui_resize(mUi, width, height);
            return;
        }
        if (mUiWidth > 0 && mUiHeight > 0 && (mUiWidth != width || mUiHeight != height))
            mWindow->Resize(mUiWidth, mUiHeight);
    }

    // An LV2 UI takes the host's scale (ui:scaleFactor among its options) only when it opens.
    bool SetContentScale(float scale) override {
        if (mUi != nullptr) return false;
        mContentScale = scale;
        return true;
    }
    std::string ContentScaleRefusal() const override {
        return "an LV2 editor takes the content scale (ui:scaleFactor) only when it opens";
    }

private:
    const LV2_URID_Map* MapOf() const {
        for (const LV2_Feature* f : mInstance.SharedFeatures())
            if (std::strcmp(f->URI, LV2_URID__map) == 0) return static_cast<const LV2_URID_Map*>(f->data);
        return nullptr;
    }

    // Port events for the parameter ports whose host value changed since the UI last heard of it
    // (a value the UI wrote itself is not sent back).
    void TellPortChanges() {
        if (mUi == nullptr || mDescriptor->port_event == nullptr) return;
        for (const ParamDescription& p : mInstance.Params()) {
            if (p.id >= mTold.size()) continue;
            const auto value = static_cast<float>(mInstance.PortValue(p.id));
            float& told = mTold[p.id];
            if (!std::isfinite(value) || value == told) continue;
            told = value;
            mDescriptor->port_event(mUi, p.id, sizeof(float), 0, &value);
        }
    }

    // The UI's write function: a float for a control input port.
    static void Write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                      const void* buffer) {
        auto* self = static_cast<Lv2EditorHost*>(controller);
        if (self == nullptr || protocol != 0 || size != sizeof(float) || buffer == nullptr) return;
        float value = 0.f;
        std::memcpy(&value, buffer, sizeof value);
        if (!std::isfinite(value)) return;
        if (port < self->mTold.size()) self->mTold[port] = value;
        self->mInstance.EditPort(port, value);
    }

    static int Resize(LV2UI_Feature_Handle handle, int width, int height) {
        auto* self = static_cast<Lv2EditorHost*>(handle);
        if (self == nullptr || self->mWindow == nullptr || width <= 0 || height <= 0) return 1;
        if (!self->mOpening) ++self->mResizeRequests;
        self->mUiWidth = width;
        self->mUiHeight = height;
        self->mWindow->Resize(width, height);
        return 0;
    }

    // Gestures have no consequence in velqar-host: its ports have no automation to hold.
    static void Touch(LV2UI_Feature_Handle, std::uint32_t, bool) {}

    Lv2Instance& mInstance;
    HostWindow* mWindow = nullptr;
    Library mLibrary;
    const LV2UI_Descriptor* mDescriptor = nullptr;
    LV2UI_Handle mUi = nullptr;
    const LV2UI_Idle_Interface* mIdle = nullptr;
    const LV2UI_Resize* mUiResize = nullptr;
    LV2UI_Resize mResizeFeature{this, &Lv2EditorHost::Resize};
    LV2UI_Touch mTouchFeature{this, &Lv2EditorHost::Touch};
    std::vector<LV2_Options_Option> mOptions;
    std::vector<LV2_Feature> mFeatureData;
    std::vector<const LV2_Feature*> mFeatures;
    std::vector<float> mTold; // by port: the value the UI last heard of (NaN: none)
    float mContentScale = 0.f;
    float mScaleValue = 0.f;
    bool mOpening = false;
    int mUiWidth = 0, mUiHeight = 0;
    IdleTimer mIdleTimer;
};

} // namespace

std::unique_ptr<EditorHost> MakeEditorHost(Lv2Instance& instance) {
    return std::make_unique<Lv2EditorHost>(instance);
}

} // namespace vhost
