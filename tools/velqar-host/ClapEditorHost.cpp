// The editor of a CLAP plug-in in velqar-host's window, as a CLAP host on Linux embeds it: the gui
// extension with the X11 API, the window as its parent, and velqar-host's own timer-support and
// posix-fd-support driving it from the main thread's loop. What the plug-in asks of the host between
// the editor's turns (a restart, a main-thread callback, a flush) is done there too, and the values its
// editor sends reach the host's edit handler on the main thread.

#include "tools/velqar-host/EditorHost.h"

#include "tools/velqar-host/ClapPlugin.h"
#include "tools/velqar-host/HostWindow.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <vector>

namespace vhost {

namespace {

namespace clap = iplug::clap;
using Clock = std::chrono::steady_clock;

class ClapEditorHost final : public EditorHost {
public:
    explicit ClapEditorHost(ClapInstance& instance) : mInstance(instance) {
        mInstance.OnResizeRequest([this](std::uint32_t w, std::uint32_t h) { return ResizeRequested(w, h); });
    }
    ~ClapEditorHost() override {
        Close();
        mInstance.OnResizeRequest(nullptr);
    }

    bool Open(HostWindow& window, std::string& error) override {
        Close();
        mWindow = &window;
        const clap::clap_plugin_gui* gui = mInstance.Gui();
        const clap::clap_plugin* plugin = mInstance.Plugin();
        if (gui == nullptr) {
            error = "the plug-in offers no editor";
            return false;
        }
        if (!gui->is_api_supported(plugin, clap::CLAP_WINDOW_API_X11, false) ||
            !gui->create(plugin, clap::CLAP_WINDOW_API_X11, false)) {
            error = "the plug-in's editor does not open embedded in an X11 window";
            return false;
        }
        mCreated = true;
        // The size the editor starts with is not a request of the plug-in's.
        mOpening = true;
        if (mContentScale > 0.f) gui->set_scale(plugin, mContentScale);
        std::uint32_t w = 0, h = 0;
        if (gui->get_size(plugin, &w, &h) && w > 0 && h > 0) window.Resize(static_cast<int>(w), static_cast<int>(h));
        clap::clap_window parent{};
        parent.api = clap::CLAP_WINDOW_API_X11;
        parent.x11 = window.Id();
        const bool attached = gui->set_parent(plugin, &parent) && gui->show(plugin);
        mOpening = false;
        if (!attached) {
            Close();
            error = "the plug-in's editor did not open";
            return false;
        }
        return true;
    }

    void Close() override {
        if (!mCreated) return;
        mCreated = false;
        mInstance.Gui()->destroy(mInstance.Plugin());
        // What the editor sent before it closed still reaches the host.
        mInstance.DeliverEdits();
    }

    bool IsOpen() const override { return mCreated; }

    long EditorSteps() const override { return mSteps; }
    std::chrono::nanoseconds LongestEditorStep() const override { return mLongestStep; }

    bool RunOnce(std::chrono::nanoseconds maxWait) override {
        HostTurn();
        const Clock::time_point now = Clock::now();
        Clock::time_point deadline = now + std::max(maxWait, std::chrono::nanoseconds(0));
        for (const ClapInstance::Timer& t : mInstance.Timers()) deadline = std::min(deadline, t.next);
        const auto wait =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(deadline - now, Clock::duration(0)));
        timespec timeout{static_cast<time_t>(wait.count() / 1000000000), static_cast<long>(wait.count() % 1000000000)};
        std::vector<pollfd> fds;
        const int windowFd = mWindow != nullptr ? mWindow->Fd() : -1;
        fds.push_back({windowFd, POLLIN, 0});
        const std::vector<ClapInstance::Descriptor> registered = mInstance.Descriptors();
        for (const ClapInstance::Descriptor& d : registered) {
            short events = 0;
            if ((d.flags & clap::CLAP_POSIX_FD_READ) != 0) events |= POLLIN;
            if ((d.flags & clap::CLAP_POSIX_FD_WRITE) != 0) events |= POLLOUT;
            fds.push_back({d.fd, events, 0});
        }
        const bool any = ::ppoll(fds.data(), fds.size(), &timeout, nullptr) > 0;
        const bool readable = any && windowFd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (any) {
            for (std::size_t i = 1; i < fds.size(); ++i) {
                const short r = fds[i].revents;
                if (r == 0 || !StillRegistered(fds[i].fd)) continue;
                std::uint32_t flags = 0;
                if ((r & POLLIN) != 0) flags |= clap::CLAP_POSIX_FD_READ;
                if ((r & POLLOUT) != 0) flags |= clap::CLAP_POSIX_FD_WRITE;
                if ((r & (POLLERR | POLLHUP)) != 0) flags |= clap::CLAP_POSIX_FD_ERROR;
                if (mCreated && mInstance.FdCallbacks() != nullptr)
                    mInstance.FdCallbacks()->on_fd(mInstance.Plugin(), fds[i].fd, flags);
            }
        }
        RunDueTimers();
        HostTurn();
        return readable;
    }

    // The user's size: the editor adjusts it to one it can take, the window follows that.
    void WindowResized(int width, int height) override {
        if (!mCreated || width <= 0 || height <= 0) return;
        const clap::clap_plugin_gui* gui = mInstance.Gui();
        const clap::clap_plugin* plugin = mInstance.Plugin();
        if (!gui->can_resize(plugin)) {
            std::uint32_t w = 0, h = 0;
            if (gui->get_size(plugin, &w, &h) && (static_cast<int>(w) != width || static_cast<int>(h) != height))
                mWindow->Resize(static_cast<int>(w), static_cast<int>(h));
            return;
        }
        auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
        if (!gui->adjust_size(plugin, &w, &h)) return;
        gui->set_size(plugin, w, h);
        if (static_cast<int>(w) != width || static_cast<int>(h) != height)
            mWindow->Resize(static_cast<int>(w), static_cast<int>(h));
    }

    // gui.set_scale: now when the editor is open, and at every opening.
    bool SetContentScale(float scale) override {
        if (mCreated && !mInstance.Gui()->set_scale(mInstance.Plugin(), scale)) return false;
        mContentScale = scale;
        return true;
    }
    std::string ContentScaleRefusal() const override { return "the plug-in's editor refused the scale"; }

private:
    // What the plug-in asked of the main thread, and the values its editor sent.
    void HostTurn() {
        mInstance.RunHostLoop();
        mInstance.DeliverEdits();
    }

    bool StillRegistered(int fd) const {
        const auto& d = mInstance.Descriptors();
        return std::any_of(d.begin(), d.end(), [fd](const ClapInstance::Descriptor& x) { return x.fd == fd; });
    }

    // Each due timer once; one that fell behind goes on from now rather than catching up.
    void RunDueTimers() {
        std::vector<clap::clap_id> due;
        const Clock::time_point now = Clock::now();
        for (ClapInstance::Timer& t : mInstance.Timers()) {
            if (t.next > now) continue;
            t.next += t.period;
            if (t.next <= now) t.next = now + t.period;
            due.push_back(t.id);
        }
        for (const clap::clap_id id : due) {
            const auto& timers = mInstance.Timers();
            // A timer unregistered by an earlier one's call is not called.
            if (!mCreated || mInstance.TimerCallbacks() == nullptr ||
                std::none_of(timers.begin(), timers.end(), [id](const ClapInstance::Timer& t) { return t.id == id; }))
                continue;
            const Clock::time_point start = Clock::now();
            mInstance.TimerCallbacks()->on_timer(mInstance.Plugin(), id);
            ++mSteps;
            mLongestStep = std::max(mLongestStep, std::chrono::nanoseconds(Clock::now() - start));
        }
    }

    bool ResizeRequested(std::uint32_t width, std::uint32_t height) {
        if (mWindow == nullptr || width == 0 || height == 0) return false;
        if (!mOpening) ++mResizeRequests;
        mWindow->Resize(static_cast<int>(width), static_cast<int>(height));
        return true;
    }

    ClapInstance& mInstance;
    HostWindow* mWindow = nullptr;
    bool mCreated = false;
    bool mOpening = false;
    float mContentScale = 0.f;
    long mSteps = 0;
    std::chrono::nanoseconds mLongestStep{0};
};

} // namespace

std::unique_ptr<EditorHost> MakeEditorHost(ClapInstance& instance) {
    return std::make_unique<ClapEditorHost>(instance);
}

} // namespace vhost
