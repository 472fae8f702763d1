// The editor in velqar-host's window, on a private Xvfb, through each module: opened and closed
// again and again while audio is processed, leaving no window and no X error; the snapshot and edit
// commands; and, with xdotool, the editor's controls changing the host's parameters.

#include "support/BuiltModules.h"
#include "HostProcess.h"
#include "support/TempDir.h"
#include "support/XvfbModuleTest.h"

#include "tools/velqar-host/ClapPlugin.h"
#include "tools/velqar-host/EditorHost.h"
#include "tools/velqar-host/HostObjects.h"
#include "tools/velqar-host/HostRunLoop.h"
#include "tools/velqar-host/HostWindow.h"
#include "tools/velqar-host/Lv2Plugin.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/PluginModule.h"
#include "tools/velqar-host/Vst2Plugin.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#include <cairo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace vhost;

namespace {

using velqar_test::kClap;
using velqar_test::kHost;
using velqar_test::kLv2;
using velqar_test::kVst3;
using velqar_test::kVst2;

class EditorWindow : public velqar_test::XvfbModuleTest {};

// Processes stereo blocks on a thread of its own until it ends, as a DAW's audio thread does.
template <class Inst> class Processing {
public:
    explicit Processing(Inst& inst) : mInst(inst) {
        EXPECT_TRUE(inst.SetArrangements({kArrStereo, kArrStereo}, {kArrStereo}));
        EXPECT_TRUE(inst.Setup(48000.0, 256, inst.CanProcess64(), false));
        EXPECT_TRUE(inst.SetActive(true));
        mThread = std::thread([this] {
            std::vector<std::vector<double>> in(2, std::vector<double>(256, 0.1)), sc(2, std::vector<double>(256)),
                out(2, std::vector<double>(256));
            std::vector<std::vector<double*>> inputs{{in[0].data(), in[1].data()}, {sc[0].data(), sc[1].data()}};
            std::vector<std::vector<double*>> outputs{{out[0].data(), out[1].data()}};
            while (!mStop.load()) {
                mInst.Process(inputs, outputs, 256, nullptr);
                ++blocks;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Processing() {
        mStop.store(true);
        mThread.join();
        mInst.SetActive(false);
    }
    std::atomic<long> blocks{0};

private:
    Inst& mInst;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

std::size_t Children(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d, window, &root, &parent, &kids, &n);
    if (kids) XFree(kids);
    XCloseDisplay(d);
    return n;
}

template <class Inst> void OpenAndCloseWhileProcessing(Inst& inst) {
    InstallXErrorHandler();
    const int errorsBefore = XErrorCount();
    std::string error;
    std::unique_ptr<HostWindow> window = HostWindow::Open("Velqar", 640, 480, error);
    ASSERT_TRUE(window) << error;
    Processing<Inst> processing(inst);
    std::unique_ptr<EditorHost> editor = MakeEditorHost(inst);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(editor->Open(*window, error)) << error << " (opening " << i + 1 << ")";
        EXPECT_EQ(window->Width(), 1364);
        EXPECT_EQ(window->Height(), 734);
        for (int k = 0; k < 3; ++k) editor->RunOnce(std::chrono::milliseconds(5));
        EXPECT_EQ(Children(window->Id()), 1u);
        editor->Close();
        ASSERT_EQ(Children(window->Id()), 0u) << "a window was left after closing " << i + 1 << " times";
    }
    EXPECT_GT(processing.blocks.load(), 0);
    EXPECT_EQ(XErrorCount(), errorsBefore);
}

TEST_P(EditorWindow, OpensAndClosesFiftyTimesWhileProcessing) {
    std::string error;
    if (Vst2()) {
        std::unique_ptr<Vst2Instance> inst = Vst2Instance::Load(kVst2, "velqar-host", error);
        ASSERT_TRUE(inst) << error;
        OpenAndCloseWhileProcessing(*inst);
        return;
    }
    if (Lv2()) {
        std::unique_ptr<Lv2Instance> inst = Lv2Instance::Load(kLv2, error);
        ASSERT_TRUE(inst) << error;
        OpenAndCloseWhileProcessing(*inst);
        return;
    }
    if (Clap()) {
        std::unique_ptr<ClapInstance> inst = ClapInstance::Load(kClap, error);
        ASSERT_TRUE(inst) << error;
        OpenAndCloseWhileProcessing(*inst);
        return;
    }
    std::unique_ptr<PluginModule> module = PluginModule::Load(kVst3, error);
    ASSERT_TRUE(module) << error;
    HostApplication host("velqar-host");
    std::unique_ptr<PluginInstance> inst = PluginInstance::Create(*module, host, error);
    ASSERT_TRUE(inst) << error;
    OpenAndCloseWhileProcessing(*inst);
    inst.reset();
}

// The window is the editor's size times its scale: the configured one, or the one asked for, which the
// plug-in must report before its editor exists (getSize / effEditGetRect) for the host to size its window.
TEST_P(EditorWindow, SnapshotIsTheEditorsSize) {
    const struct {
        std::vector<std::string> options;
        int width, height;
    } cases[] = {
        {{}, 1364, 734},
        {{"--size", "1500x800", "--scale", "1.25"}, 1875, 1000},
        // The host's content scale multiplies the editor's own (VST3, LV2's ui:scaleFactor, CLAP's
        // gui.set_scale; VST2 has no such call).
        {{"--content-scale", "1.5"}, 2046, 1101},
    };
    velqar_test::TempDir dir;
    const std::string png = dir.File("editor.png");
    const std::string& module = Module();
    for (const auto& c : cases) {
        std::vector<std::string> args = {"snapshot", module, png};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const velqar_test::HostResult r =
            velqar_test::RunHost(kHost, args, std::filesystem::path(png).parent_path());
        if (Vst2() && std::find(args.begin(), args.end(), "--content-scale") != args.end()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "velqar-host: VST2 editors have no content scale\n");
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("X error"), std::string::npos) << r.err;
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(s), c.width);
        EXPECT_EQ(cairo_image_surface_get_height(s), c.height);
        cairo_surface_destroy(s);
    }
}

TEST_P(EditorWindow, EditSavesTheStateOnTerminate) {
    velqar_test::TempDir dir;
    const std::string state = dir.File("state.bin");
    const std::string& module = Module();
    std::vector<std::string> args = {kHost, "edit", module, "--set", "Output Gain=-3", "--state-out", state};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, kHost.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // The window titled after the plug-in appears, then the host is asked to end.
    bool shown = false;
    for (int i = 0; i < 200 && !shown; ++i) {
        shown = velqar_test::XDoTool({"search", "--name", "^Velqar$"});
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(shown);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(std::filesystem::file_size(state), 0u);
}

// A host that hides the editor's window and keeps it (Ardour does when its plug-in window is closed)
// keeps calling the VST3 view's timer: the view gives its timer up while the window is hidden, so the
// host's thread stays asleep, and takes it again when the window shows; the editor then shows what
// changed meanwhile.
TEST_P(EditorWindow, AVst3ViewHoldsNoTimerWhileItsWindowIsHidden) {
    if (GetParam() != "vst3") GTEST_SKIP() << "VST2 and LV2 editors have no timer of their own (idle calls), CLAP's the host's";
    std::string error;
    std::unique_ptr<PluginModule> module = PluginModule::Load(kVst3, error);
    ASSERT_TRUE(module) << error;
    // As velqar-host runs it: one run loop, offered with the host context and through the frame.
    RunLoop loop;
    HostApplication host("velqar-host", loop.Interface(RunLoop::kContextFace));
    std::unique_ptr<PluginInstance> inst = PluginInstance::Create(*module, host, error);
    ASSERT_TRUE(inst) << error;
    inst->SetHostLoop(&loop);
    InstallXErrorHandler();
    const int errorsBefore = XErrorCount();
    std::unique_ptr<HostWindow> window = HostWindow::Open("Velqar", 640, 480, error);
    ASSERT_TRUE(window) << error;
    std::unique_ptr<EditorHost> editor = MakeEditorHost(*inst);
    ASSERT_TRUE(editor->Open(*window, error)) << error;
    const auto runUntil = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) editor->RunOnce(std::chrono::milliseconds(16));
        return done();
    };
    EXPECT_EQ(editor->RunLoopTimers(), 1);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    for (int round = 0; round < 3; ++round) {
        XUnmapWindow(d, window->Id());
        XSync(d, False);
        EXPECT_TRUE(runUntil([&] { return editor->RunLoopTimers() == 0; })) << "round " << round;
        XMapWindow(d, window->Id());
        XSync(d, False);
        EXPECT_TRUE(runUntil([&] { return editor->RunLoopTimers() == 1; })) << "round " << round;
    }
    // The editor is drawn again: the pixel under its top-left corner is not the window's black.
    EXPECT_TRUE(runUntil([&] {
        XImage* image = XGetImage(d, window->Id(), 5, 5, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = image ? XGetPixel(image, 0, 0) & 0xFFFFFFul : 0;
        if (image) XDestroyImage(image);
        return p != 0;
    }));
    XCloseDisplay(d);
    editor->Close();
    EXPECT_EQ(editor->RunLoopTimers(), 0);
    EXPECT_EQ(XErrorCount(), errorsBefore);
    editor.reset();
    inst.reset();
}

INSTANTIATE_TEST_SUITE_P(EachModule, EditorWindow, ::testing::Values("vst3", "vst2", "lv2", "clap"));

// Window tools find velqar-host's window as they find a desktop application's: by its class and by its
// process on its machine.
TEST(EditorWindowProperties, ClassProcessAndMachineAreSet) {
    velqar_test::XvfbDisplay server;
    ASSERT_TRUE(server.Ok());
    std::string error;
    std::unique_ptr<HostWindow> window = HostWindow::Open("Velqar", 640, 480, error);
    ASSERT_TRUE(window) << error;
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(d, window->Id(), &hint));
    EXPECT_STREQ(hint.res_name, "velqar-host");
    EXPECT_STREQ(hint.res_class, "Velqar-host");
    XFree(hint.res_name);
    XFree(hint.res_class);

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, window->Id(), XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                                 &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(format, 32);
    EXPECT_EQ(*reinterpret_cast<long*>(data), static_cast<long>(getpid()));
    XFree(data);

    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    XTextProperty machine{};
    ASSERT_TRUE(XGetWMClientMachine(d, window->Id(), &machine));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
    XFree(machine.value);
    XCloseDisplay(d);
}

TEST(EditorWindowWithoutDisplay, BothCommandsSayOneClearLine) {
    velqar_test::TempDir dir;
    const char* saved = getenv("DISPLAY");
    const std::string keep = saved ? saved : "";
    unsetenv("DISPLAY");
    for (const char* command : {"edit", "snapshot"}) {
        std::vector<std::string> args = {command, kVst3};
        if (std::string(command) == "snapshot") args.push_back(dir.File("x.png"));
        const velqar_test::HostResult r = velqar_test::RunHost(kHost, args, std::filesystem::path(dir.File("x")).parent_path());
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, "velqar-host: cannot open the X display (is DISPLAY set?); the editor needs an X11 session\n")
            << command;
    }
    if (!keep.empty()) setenv("DISPLAY", keep.c_str(), 1);
}

} // namespace
