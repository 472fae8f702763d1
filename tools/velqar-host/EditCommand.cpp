#include "tools/velqar-host/EditCommand.h"
#include "tools/velqar-host/HostSettings.h"

#include "tools/velqar-host/AudioFile.h"
#include "tools/velqar-host/AudioStream.h"
#include "tools/velqar-host/ClapPlugin.h"
#include "tools/velqar-host/CommandLine.h"
#include "tools/velqar-host/EditorHost.h"
#include "tools/velqar-host/HostRunLoop.h"
#include "tools/velqar-host/HostWindow.h"
#include "tools/velqar-host/Lv2Plugin.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/PluginModule.h"
#include "tools/velqar-host/Vst2Plugin.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vhost {

namespace {

constexpr const char* kHostName = "velqar-host";
constexpr int kBlock = 512;
// The player wakes once per period of this many blocks and processes them back to back, as a DAW's
// audio thread does with a period of 1024 frames.
constexpr int kBlocksPerPeriod = 2;
constexpr double kSilenceRate = 48000.0;

std::atomic<bool> gTerminate{false};

extern "C" void OnTerminate(int) {
    gTerminate.store(true);
}

// SIGTERM and SIGINT end the command as closing the window does. No SA_RESTART: a waiting poll returns.
struct TerminateSignals {
    struct sigaction oldTerm{}, oldInt{};
    TerminateSignals() {
        gTerminate.store(false);
        struct sigaction sa {};
        sa.sa_handler = &OnTerminate;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, &oldTerm);
        sigaction(SIGINT, &sa, &oldInt);
    }
    ~TerminateSignals() {
        sigaction(SIGTERM, &oldTerm, nullptr);
        sigaction(SIGINT, &oldInt, nullptr);
    }
    TerminateSignals(const TerminateSignals&) = delete;
    TerminateSignals& operator=(const TerminateSignals&) = delete;
};

// The plug-in takes what the host set before its state is read: a VST3 or VST2 instance at once, an
// LV2 plug-in in its next run.
template <class Inst> void TakeSettings(Inst&) {}
void TakeSettings(Lv2Instance& inst) {
    inst.ApplyPorts();
}

// Plays the input file (or silence) through the plug-in on a thread of its own at real-time pace,
// in a loop, as a DAW's audio thread does while the editor is open. The plug-in is set up and
// activated when the player is made, before the state and settings come (a DAW's order, as in
// "process"); it plays from Start() until Stop().
template <class Inst> class AudioPlayer {
public:
    AudioPlayer(Inst& inst, const std::string& input) : mInst(inst), mInput(input) {
        int channels = 2;
        double rate = kSilenceRate;
        if (!input.empty()) {
            std::string error;
            if (!mReader.Open(input, error)) Fail(error);
            channels = mReader.Channels();
            rate = mReader.SampleRate();
            if (channels < 1 || channels > 2)
                Fail("'" + input + "' has " + std::to_string(channels) + " channels; mono or stereo only");
        }
        mRate = rate;
        const SpeakerArr arr = channels == 1 ? kArrMono : kArrStereo;
        if (!mInst.SetArrangements({arr, arr}, {arr}))
            Fail("the plug-in refuses " + std::string(channels == 1 ? "mono" : "stereo") + " processing");
        mInst.ActivateBus(kDirInput, 1, false);
        if (!mInst.Setup(rate, kBlock, mInst.CanProcess64(), false)) Fail("the plug-in refused the processing set-up");
        if (!mInst.SetActive(true)) Fail("the plug-in could not be activated");
        mIn.assign(static_cast<std::size_t>(channels), std::vector<double>(kBlock));
        mSc.assign(static_cast<std::size_t>(channels), std::vector<double>(kBlock));
        mOut.assign(static_cast<std::size_t>(channels), std::vector<double>(kBlock));
        mPart.assign(static_cast<std::size_t>(channels), std::vector<double>(kBlock));
    }
    ~AudioPlayer() { Stop(); }
    void Start() {
        if (!mThread.joinable() && !mStopped) mThread = std::thread([this] { Run(); });
    }
    void Stop() {
        if (mStopped) return;
        mStop.store(true);
        if (mThread.joinable()) mThread.join();
        // A value the host set after the last block still reaches the plug-in (and the state saved).
        TakeSettings(mInst);
        mInst.SetActive(false);
        mStopped = true;
    }
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    double SecondsPlayed() const { return static_cast<double>(mFrames.load()) / mRate; }

private:
    void Run() {
        // Named so that top -H, a debugger or a preload library finds the audio thread.
        pthread_setname_np(pthread_self(), "velqar-audio");
        std::vector<std::vector<double*>> inputs(2), outputs(1);
        for (auto& c : mIn) inputs[0].push_back(c.data());
        for (auto& c : mSc) inputs[1].push_back(c.data());
        for (auto& c : mOut) outputs[0].push_back(c.data());
        const auto start = std::chrono::steady_clock::now();
        long long frames = 0;
        while (!mStop.load()) {
            Fill();
            if (!mInst.Process(inputs, outputs, kBlock, nullptr)) break;
            frames += kBlock;
            mFrames.store(frames);
            if ((frames / kBlock) % kBlocksPerPeriod != 0) continue;
            std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<long long>(
                                                      static_cast<double>(frames) * 1e6 / mRate)));
        }
    }

    void Fill() {
        for (auto& c : mIn) std::fill(c.begin(), c.end(), 0.0);
        if (mInput.empty()) return;
        int got = 0;
        PlanarBuffer& part = mPart;
        while (got < kBlock) {
            int n = mReader.Read(part, kBlock - got);
            if (n <= 0) {
                // The end of the file: it starts again.
                std::string error;
                if (!mReader.Open(mInput, error)) return;
                n = mReader.Read(part, kBlock - got);
                if (n <= 0) return;
            }
            for (std::size_t c = 0; c < mIn.size(); ++c)
                std::copy_n(part[c].begin(), n, mIn[c].begin() + got);
            got += n;
        }
    }

    Inst& mInst;
    std::string mInput;
    AudioReader mReader;
    double mRate = kSilenceRate;
    std::vector<std::vector<double>> mIn, mSc, mOut;
    PlanarBuffer mPart; // what the reader gives, before it goes into mIn
    std::atomic<bool> mStop{false};
    bool mStopped = false;
    std::atomic<long long> mFrames{0};
    std::thread mThread;
};

std::string Number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// The settings of the options, in order: state, preset, the editor's size and scale, the --set list.
template <class Inst> void ApplyOptions(Inst& inst, const EditOptions& o) {
    if (!o.stateIn.empty()) {
        std::vector<unsigned char> bytes;
        std::string error;
        if (!ReadWholeFile(o.stateIn, bytes, error)) Fail(error);
        if (!inst.SetState(bytes)) FailDamagedState(o.stateIn, bytes);
    }
    if (!o.preset.empty()) ApplyPreset(inst, o.preset);
    if (o.width > 0) ApplySet(inst, "GUI Width=" + std::to_string(o.width));
    if (o.height > 0) ApplySet(inst, "GUI Height=" + std::to_string(o.height));
    if (o.scale > 0.0) ApplySet(inst, "GUI Scale=" + Number(o.scale));
    for (const std::string& s : o.sets) ApplySet(inst, s);
    if (o.width > 0 || o.height > 0 || o.scale > 0.0) {
        // The plug-in ignores a host's change of its editor size settings (they are not automatable)
        // but takes them from a restored state, as from a saved session: the state goes round once.
        std::vector<std::uint8_t> state;
        TakeSettings(inst);
        if (!inst.GetState(state) || !inst.SetState(state)) Fail("the plug-in did not take the editor size");
    }
}

template <class Inst> void SaveState(Inst& inst, const std::string& path) {
    if (path.empty()) return;
    std::vector<std::uint8_t> state;
    std::string error;
    if (!inst.GetState(state)) Fail("the plug-in did not hand over its state");
    if (!WriteFileAtomically(path, state, error)) Fail(error);
}

// The lines that arrive on standard input ("edit --commands"), read without waiting.
class CommandInput {
public:
    explicit CommandInput(bool on) : mOpen(on) {
        if (!on) return;
        mFlags = fcntl(STDIN_FILENO, F_GETFL);
        fcntl(STDIN_FILENO, F_SETFL, mFlags | O_NONBLOCK);
    }
    ~CommandInput() {
        if (mFlags != -1) fcntl(STDIN_FILENO, F_SETFL, mFlags); // the descriptor may be shared
    }
    CommandInput(const CommandInput&) = delete;
    CommandInput& operator=(const CommandInput&) = delete;

    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        char buffer[1024];
        while (mOpen) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0) {
                mPending.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The end of the input, or an error: no more actions (nothing waiting is not an end).
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) mOpen = false;
            break;
        }
        for (std::size_t end; (end = mPending.find('\n')) != std::string::npos;) {
            lines.push_back(mPending.substr(0, end));
            mPending.erase(0, end + 1);
        }
        return lines;
    }

private:
    bool mOpen;
    int mFlags = -1;
    std::string mPending;
};

// One of the host's own actions while the editor is open; answered with "done: LINE" or
// "failed: LINE: REASON".
template <class Inst> void RunHostAction(Inst& inst, EditorHost& editor, const std::string& line, std::ostream& out) {
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
    try {
        if (verb == "set") {
            ApplySet(inst, rest);
        } else if (verb == "preset") {
            ApplyPreset(inst, rest);
        } else if (verb == "state") {
            std::vector<unsigned char> bytes;
            std::string error;
            if (!ReadWholeFile(rest, bytes, error)) Fail(error);
            if (!inst.SetState(bytes)) FailDamagedState(rest, bytes);
        } else if (verb == "content-scale") {
            char* end = nullptr;
            const double scale = std::strtod(rest.c_str(), &end);
            if (rest.empty() || *end != '\0' || !std::isfinite(scale) || scale <= 0.0)
                Fail("content-scale expects a positive number");
            if (!editor.SetContentScale(static_cast<float>(scale))) Fail(editor.ContentScaleRefusal());
        } else {
            Fail("unknown action (set, preset, state or content-scale)");
        }
        out << "done: " << line << "\n";
    } catch (const CommandFailure& f) {
        out << "failed: " << line << ": " << f.message << "\n";
    }
}

// How far the editor has come, for a loop's end condition: its turns since the window last reached
// the size asked of it, its turns in all, and the longest of them.
struct EditorProgress {
    long settledSteps = 0;
    long steps = 0;
    std::chrono::nanoseconds longestStep{0};
};

// Opens the window and the editor in it, plays the input, and runs the loop until until() says so;
// the player stops before the editor closes.
template <class Inst, class Until>
void RunEditor(Inst& inst, AudioPlayer<Inst>& player, const std::string& title, const EditOptions& o,
               std::ostream& out, Until until, const std::function<void(HostWindow&)>& atEnd) {
    InstallXErrorHandler();
    std::string error;
    std::unique_ptr<HostWindow> window = HostWindow::Open(title, 640, 480, error);
    if (!window) Fail(error);
    player.Start();
    std::unique_ptr<EditorHost> editor = MakeEditorHost(inst);
    if (o.contentScale > 0.0 && !editor->SetContentScale(static_cast<float>(o.contentScale)))
        Fail(editor->ContentScaleRefusal());
    if (!editor->Open(*window, error)) Fail(error);
    const auto opened = std::chrono::steady_clock::now();
    // The loop sleeps until the window or the editor has events or the editor's timer is due; the
    // longest sleep only bounds how late a stop signal that arrives just before the sleep is seen, or
    // (with --commands) how late the host's next action is read.
    const std::chrono::milliseconds longestSleep{o.commands ? 16 : 250};
    CommandInput commands(o.commands);
    // The editor's turns since the window last reached the size asked of it: after one turn the editor
    // has seen the exposures of its new size.
    long stepsAtSettle = -1;
    for (;;) {
        const bool queued = window->HasQueuedEvents();
        const bool readable = editor->RunOnce(queued ? std::chrono::milliseconds(0) : longestSleep);
        for (const std::string& line : commands.Take()) RunHostAction(inst, *editor, line, out);
        bool alive = true;
        if (queued || readable) {
            bool resized = false;
            alive = window->ProcessEvents(resized);
            if (resized) editor->WindowResized(window->Width(), window->Height());
        }
        out.flush();
        if (!window->SizeSettled())
            stepsAtSettle = -1;
        else if (stepsAtSettle < 0)
            stepsAtSettle = editor->EditorSteps();
        const EditorProgress progress{stepsAtSettle < 0 ? 0 : editor->EditorSteps() - stepsAtSettle,
                                      editor->EditorSteps(), editor->LongestEditorStep()};
        if (!alive || gTerminate.load() || until(player, opened, progress)) break;
    }
    if (atEnd) atEnd(*window);
    player.Stop();
    editor->Close();
}

struct Vst3Loaded {
    // The run loop of velqar-host's user-interface thread: offered with the host context and through
    // the editor's frame.
    RunLoop loop;
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<HostApplication> host;
    std::unique_ptr<PluginInstance> instance;
    ~Vst3Loaded() {
        instance.reset();
        module.reset();
    }
};

// Prints each edit an instance reports as "NAME = VALUE" on the stream it is given.
template <class Inst> auto EditPrinter(Inst& inst) {
    return [&inst](std::ostream& out) {
        inst.OnEdit([&out, &inst](ParamID id, double value) {
            for (const ParamDescription& p : inst.Params())
                if (p.id == id) out << p.title << " = " << inst.ValueText(id, value) << "\n";
        });
    };
}

template <class Body> void WithPlugin(const std::string& plugin, Body body) {
    std::string error;
    if (IsLv2Bundle(plugin)) {
        std::unique_ptr<Lv2Instance> inst = Lv2Instance::Load(plugin, error);
        if (!inst) Fail(error);
        const std::string title = inst->Name();
        // The values the editor writes to the host's ports.
        auto log = EditPrinter(*inst);
        body(*inst, title, log);
        inst->OnEdit(nullptr);
        return;
    }
    if (IsClapModule(plugin)) {
        std::unique_ptr<ClapInstance> inst = ClapInstance::Load(plugin, error);
        if (!inst) Fail(error);
        const std::string title = inst->Name();
        // The values the plug-in sends the host (its editor's edits), handed over on the main thread.
        auto log = EditPrinter(*inst);
        body(*inst, title, log);
        inst->OnEdit(nullptr);
        return;
    }
    if (IsVst2Module(plugin)) {
        std::unique_ptr<Vst2Instance> inst = Vst2Instance::Load(plugin, kHostName, error);
        if (!inst) Fail(error);
        const std::string title = inst->Name();
        auto log = [&inst](std::ostream& out) {
            inst->OnAutomate([&out, i = inst.get()](int index, double value) {
                if (index < 0 || index >= static_cast<int>(i->Params().size())) return;
                const ParamDescription& p = i->Params()[static_cast<std::size_t>(index)];
                out << p.title << " = " << i->ValueText(p.id, value) << "\n";
            });
        };
        body(*inst, title, log);
        inst->OnAutomate(nullptr);
        return;
    }
    Vst3Loaded loaded;
    loaded.module = PluginModule::Load(plugin, error);
    if (!loaded.module) Fail(error);
    loaded.host = std::make_unique<HostApplication>(kHostName, loaded.loop.Interface(RunLoop::kContextFace));
    loaded.instance = PluginInstance::Create(*loaded.module, *loaded.host, error);
    if (!loaded.instance) Fail(error);
    PluginInstance& inst = *loaded.instance;
    inst.SetHostLoop(&loaded.loop);
    std::string title = "Velqar";
    for (const ClassDescription& c : loaded.module->Classes())
        if (c.category == std::string("Audio Module Class")) title = c.name;
    auto log = [&inst](std::ostream& out) {
        inst.Handler().OnPerform([&out, &inst](ParamID id, double value) {
            for (const ParamDescription& p : inst.Params())
                if (p.id == id) out << p.title << " = " << inst.ValueText(id, value) << "\n";
        });
    };
    body(inst, title, log);
    inst.Handler().OnPerform(nullptr);
}

bool ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    char* end = nullptr;
    const long a = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x) return false;
    const long b = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end != '\0' || a <= 0 || b <= 0 || a > 100000 || b > 100000) return false;
    w = static_cast<int>(a), h = static_cast<int>(b);
    return true;
}

// Both commands' options; the snapshot's own only when snapshot is set.
int ParseOptions(const Command& self, const std::vector<std::string>& args, bool snapshot, EditOptions& o,
                 std::ostream& err) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        }
        if (a == "--commands" && !snapshot) {
            o.commands = true;
            continue;
        }
        const bool known = a == "--preset" || a == "--set" || a == "--state-in" || a == "--state-out" ||
                           a == "--input" || a == "--content-scale" || (snapshot && (a == "--size" || a == "--scale"));
        if (!known) return UsageError(self, "unknown option '" + a + "'", err);
        if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError(self, a + " needs a value", err);
        const std::string& v = args[++i];
        if (a == "--preset") o.preset = v;
        if (a == "--set") o.sets.push_back(v);
        if (a == "--state-in") o.stateIn = v;
        if (a == "--state-out") o.stateOut = v;
        if (a == "--input") o.input = v;
        if (a == "--size" && !ParseSize(v, o.width, o.height))
            return UsageError(self, "--size expects WIDTHxHEIGHT, got '" + v + "'", err);
        if (a == "--scale" || a == "--content-scale") {
            char* end = nullptr;
            double& scale = a == "--scale" ? o.scale : o.contentScale;
            scale = std::strtod(v.c_str(), &end);
            if (*end != '\0' || !std::isfinite(scale) || scale <= 0.0)
                return UsageError(self, a + " expects a positive number, got '" + v + "'", err);
        }
    }
    const std::size_t wanted = snapshot ? 2 : 1;
    if (positional.size() != wanted)
        return UsageError(self, snapshot ? "snapshot takes PLUGIN and OUT.png" : "edit takes one PLUGIN", err);
    o.plugin = positional[0];
    if (snapshot) o.png = positional[1];
    return 0;
}

const Command& FindSelf(const char* name) {
    for (const Command& c : Commands())
        if (std::string(c.name) == name) return c;
    return Commands().front();
}

} // namespace

int RunEdit(const EditOptions& o, std::ostream& out, std::ostream& err) {
    TerminateSignals signals;
    try {
        WithPlugin(o.plugin, [&](auto& inst, const std::string& title, auto log) {
            AudioPlayer player(inst, o.input);
            ApplyOptions(inst, o);
            log(out);
            RunEditor(
                inst, player, title, o, out, [](auto&, auto, const EditorProgress&) { return false; }, nullptr);
            SaveState(inst, o.stateOut);
        });
        return 0;
    } catch (const CommandFailure& f) {
        err << "velqar-host: " << f.message << "\n";
        return kExitFailed;
    }
}

int RunSnapshot(const EditOptions& o, std::ostream& out, std::ostream& err) {
    TerminateSignals signals;
    try {
        WithPlugin(o.plugin, [&](auto& inst, const std::string& title, auto) {
            AudioPlayer player(inst, o.input);
            ApplyOptions(inst, o);
            std::string error;
            bool saved = false;
            // In three steps, each on events of the editor, the window and the audio, not on how fast
            // they come:
            // 1. the analyser has some processed audio and the editor a few frames to show it, and the
            //    window is the editor's size and the editor has had turns to show what it exposed;
            // 2. more audio has been processed with the editor open and settled (an editor may refresh
            //    its meters and analyser only for audio that comes while it is open);
            // 3. the editor gets a turn after a pause as long as its longest turn: an editor that paces
            //    its painting (the next paint waits as long as the last one took) paints in it what it
            //    still holds back, and the turn after it shows the picture.
            double playedAtSettle = -1.0;
            long paintTurn = -1;
            RunEditor(
                inst, player, title, o, out,
                [&](auto& player, auto opened, const EditorProgress& editor) {
                    if (paintTurn >= 0) return editor.steps >= paintTurn + 2;
                    if (playedAtSettle < 0.0) {
                        if (player.SecondsPlayed() >= 0.75 &&
                            std::chrono::steady_clock::now() - opened >= std::chrono::milliseconds(750) &&
                            editor.settledSteps >= 3)
                            playedAtSettle = player.SecondsPlayed();
                        return false;
                    }
                    if (player.SecondsPlayed() < playedAtSettle + 0.1) return false;
                    std::this_thread::sleep_for(editor.longestStep);
                    paintTurn = editor.steps;
                    return false;
                },
                [&](HostWindow& window) { saved = window.SaveSnapshot(o.png, error); });
            if (!saved) Fail(error.empty() ? "the snapshot was not taken" : error);
            SaveState(inst, o.stateOut);
        });
        return 0;
    } catch (const CommandFailure& f) {
        err << "velqar-host: " << f.message << "\n";
        return kExitFailed;
    }
}

int RunEditCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    EditOptions o;
    if (const int status = ParseOptions(FindSelf("edit"), args, false, o, err)) return status;
    return RunEdit(o, out, err);
}

int RunSnapshotCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    EditOptions o;
    if (const int status = ParseOptions(FindSelf("snapshot"), args, true, o, err)) return status;
    return RunSnapshot(o, out, err);
}

const char* const kEditDetails =
    "Opens the plug-in's editor in a window titled after the plug-in, as a DAW does on Linux (the\n"
    "VST3 view with velqar-host's run loop, the VST2 editor opcodes, the LV2 bundle's X11 UI with\n"
    "its idle calls, given the running instance, or the CLAP module's gui with velqar-host's timers\n"
    "and descriptors), plays IN.wav through the\n"
    "plug-in in a loop at real-time pace (silence without --input), prints one line per parameter\n"
    "edit the editor makes (\"NAME = VALUE\") and, when the window is closed or SIGTERM arrives,\n"
    "saves the state. Needs an X display.\n"
    "\n"
    "options:\n"
    "  --preset NAME      start from a factory preset\n"
    "  --set NAME=VALUE   set a parameter (repeatable, applied in order after the preset)\n"
    "  --state-in FILE    restore a state saved with --state-out, before the preset and settings\n"
    "  --state-out FILE   save the plug-in's state when the editor closes\n"
    "  --input IN.wav     the audio played through the plug-in while the editor is open\n"
    "  --content-scale S  the host's content scale given to a VST3 editor (its desktop's pixels per\n"
    "                     logical pixel), to a CLAP editor (gui.set_scale), or to an LV2 editor as\n"
    "                     ui:scaleFactor when it opens\n"
    "  --commands         read the host's own actions from standard input while the editor is open,\n"
    "                     one a line, each answered \"done: LINE\" or \"failed: LINE: REASON\":\n"
    "                       set NAME=VALUE   set a parameter, as generic controls or automation do\n"
    "                                        (LV2: the port's value, also told to the editor)\n"
    "                       preset NAME      recall a factory preset\n"
    "                       state FILE       restore a state saved with --state-out\n"
    "                       content-scale S  change the content scale (VST3, CLAP)\n"
    "  -h, --help         show this help\n";

const char* const kSnapshotDetails =
    "Opens the editor as \"edit\" does, plays the input until the analyser shows it, and writes\n"
    "the window's pixels to OUT.png. Needs an X display.\n"
    "\n"
    "options: those of \"edit\" but --commands, and\n"
    "  --size WxH         the editor's size in design pixels (\"GUI Width\" and \"GUI Height\")\n"
    "  --scale S          the editor's scale (\"GUI Scale\")\n"
    "  -h, --help         show this help\n";

} // namespace vhost
