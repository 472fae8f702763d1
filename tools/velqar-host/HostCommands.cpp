#include "tools/velqar-host/HostCommands.h"
#include "tools/velqar-host/HostSettings.h"
#include "tools/velqar-host/HostRunLoop.h"

#include "tools/velqar-host/AudioFile.h"
#include "tools/velqar-host/ClapPlugin.h"
#include "tools/velqar-host/AudioStream.h"
#include "tools/velqar-host/DemoSignal.h"
#include "tools/velqar-host/Lv2Plugin.h"
#include "tools/velqar-host/OutputFile.h"
#include "tools/velqar-host/ParamText.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/PluginModule.h"
#include "tools/velqar-host/Vst2Plugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace vhost {

namespace {

constexpr const char* kHostName = "velqar-host";

std::string Hex(const unsigned char* bytes, int n) {
    std::ostringstream s;
    for (int i = 0; i < n; ++i)
        s << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int(bytes[i]);
    return s.str();
}

std::string Db(double v) {
    if (!std::isfinite(v)) return v < 0 ? "-inf" : "+inf";
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << (std::fabs(v) < 0.005 ? 0.0 : v);
    return s.str();
}

double ToDb(double linear) {
    return linear > 0.0 ? std::max(-144.0, 20.0 * std::log10(linear)) : -144.0;
}

struct Loaded {
    // The run loop of velqar-host's (only) thread, offered with the host context.
    RunLoop loop;
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<HostApplication> host;
    std::unique_ptr<PluginInstance> instance;

    ~Loaded() {
        instance.reset(); // the instance goes before the module that holds its code
        module.reset();
    }
};

void Load(const std::string& plugin, Loaded& loaded) {
    std::string error;
    loaded.module = PluginModule::Load(plugin, error);
    if (!loaded.module) Fail(error);
    loaded.host = std::make_unique<HostApplication>(kHostName, loaded.loop.Interface(RunLoop::kContextFace));
    loaded.instance = PluginInstance::Create(*loaded.module, *loaded.host, error);
    if (!loaded.instance) Fail(error);
    loaded.instance->SetHostLoop(&loaded.loop);
}

// Per-channel peak and mean square of a signal, fed a block at a time; samples that are not
// finite are counted apart.
struct Meter {
    std::vector<double> peak, sumSquares;
    std::vector<long long> nonFinite;
    long long frames = 0;

    explicit Meter(int channels)
        : peak(static_cast<std::size_t>(channels)), sumSquares(static_cast<std::size_t>(channels)),
          nonFinite(static_cast<std::size_t>(channels)) {}

    void Feed(const PlanarBuffer& channels, std::size_t offset, int n) {
        for (std::size_t c = 0; c < peak.size(); ++c) {
            const double* p = channels[c].data() + offset;
            for (int i = 0; i < n; ++i) {
                const double v = p[i];
                if (!std::isfinite(v)) {
                    ++nonFinite[c];
                    continue;
                }
                peak[c] = std::max(peak[c], std::fabs(v));
                sumSquares[c] += v * v;
            }
        }
        frames += n;
    }
    std::string Describe() const {
        static const char* names[] = {"L", "R"};
        std::ostringstream s;
        for (std::size_t c = 0; c < peak.size(); ++c) {
            const char* name = peak.size() == 1 ? "M" : c < 2 ? names[c] : "?";
            const long long finite = frames - nonFinite[c];
            const double rms = finite > 0 ? std::sqrt(sumSquares[c] / static_cast<double>(finite)) : 0.0;
            s << (c ? ", " : "") << name << " peak " << Db(ToDb(peak[c])) << " dBFS, RMS " << Db(ToDb(rms))
              << " dBFS";
            if (nonFinite[c] > 0)
                s << ", " << nonFinite[c] << (nonFinite[c] == 1 ? " sample" : " samples") << " not finite";
        }
        return s.str();
    }
};

SpeakerArr ArrangementFor(int channels) {
    return channels == 1 ? kArrMono : kArrStereo;
}

// The progress of a long run, on stderr when it is a terminal: shown once the run has taken
// longer than a moment, updated a few times a second, cleared at the end.
class Progress {
public:
    Progress(std::ostream& err, long long total)
        : mErr(err), mTotal(total), mOn(isatty(STDERR_FILENO) == 1 && total > 0),
          mStart(std::chrono::steady_clock::now()), mNext(mStart + std::chrono::seconds(1)) {}
    ~Progress() {
        if (mShown) mErr << "\r\033[K" << std::flush;
    }
    void Update(long long done) {
        if (!mOn) return;
        const auto now = std::chrono::steady_clock::now();
        if (now < mNext) return;
        mNext = now + std::chrono::milliseconds(250);
        mShown = true;
        mErr << "\rvelqar-host: processing " << std::min(100LL, done * 100 / mTotal) << "%" << std::flush;
    }

private:
    std::ostream& mErr;
    long long mTotal;
    bool mOn, mShown = false;
    std::chrono::steady_clock::time_point mStart, mNext;
};

struct Result {
    std::uint32_t latency = 0;
    std::optional<double> grEnd, grDeepest;
    long long clipped = 0;
    std::string clippingNote;
};

struct Inputs {
    AudioReader main;
    std::optional<AudioReader> sidechain;
};

// Whether the plug-in told the host that its latency changed since the last look (VST3: a restart
// request with the latency flag; VST2: audioMasterIOChanged).
bool LatencyNoticed(PluginInstance& inst) {
    return (inst.Handler().TakeRestartFlags() & kRestartLatencyChanged) != 0;
}
bool LatencyNoticed(Vst2Instance& inst) {
    return inst.Handler().TakeRestartFlags() != 0;
}
// LV2: the latency port, read after every run as LV2 hosts do.
bool LatencyNoticed(Lv2Instance& inst) {
    return inst.TakeLatencyChange();
}
// CLAP: latency.changed, which the plug-in calls in the activate of a restart it asked for.
bool LatencyNoticed(ClapInstance& inst) {
    return inst.TakeLatencyChange();
}

// Connects, sets up and activates the plug-in as a DAW does before it restores a state or sets a
// parameter (Ardour's order), and reads the latency once; after that the latency is read again only
// when the plug-in says it changed.
template <class Instance> std::uint32_t StartProcessing(Instance& inst, const ProcessOptions& o, Inputs& in) {
    const int nIn = in.main.Channels();
    AudioReader* sc = in.sidechain ? &*in.sidechain : nullptr;
    // A stereo main input takes a stereo side chain: a mono side-chain file feeds both channels.
    const int nSc = nIn == 2 ? 2 : sc ? sc->Channels() : nIn;
    if (!inst.SetArrangements({ArrangementFor(nIn), ArrangementFor(nSc)}, {ArrangementFor(nIn)}))
        Fail("the plug-in refuses " + std::string(nIn == 1 ? "mono" : "stereo") + " processing");
    inst.ActivateBus(kDirInput, 1, sc != nullptr);

    const bool use64 = inst.CanProcess64();
    if (!inst.Setup(in.main.SampleRate(), o.block, use64, true))
        Fail("the plug-in refused the processing set-up");
    if (!inst.SetActive(true)) Fail("the plug-in could not be activated");
    inst.RunHostLoop();
    LatencyNoticed(inst);
    return inst.Latency();
}

// Streams the input through the started plug-in into writer a block at a time. The output is aligned
// for the latency the host knows: output frame f is the plug-in's frame f + latency, and the input is
// followed by silence for as long as the latency. Before every block the host's run loop runs, as a
// DAW's user-interface thread would between blocks; the latency is read again whenever the plug-in
// reports a change, before a block and after it (before that block's frames are written).
template <class Instance>
Result ProcessStream(Instance& inst, std::uint32_t latency, const ProcessOptions& o, Inputs& in,
                     AudioWriter& writer, Meter* inMeter, Meter* outMeter, std::ostream& err) {
    const int nIn = in.main.Channels();
    AudioReader* sc = in.sidechain ? &*in.sidechain : nullptr;
    const int nSc = nIn == 2 ? 2 : sc ? sc->Channels() : nIn;

    Result r;
    r.latency = latency;
    const auto learn = [&] {
        if (LatencyNoticed(inst)) r.latency = inst.Latency();
    };
    const auto beforeBlock = [&] {
        inst.RunHostLoop();
        learn();
    };
    const long long frames = in.main.Frames();
    const auto block = static_cast<std::size_t>(o.block);
    PlanarBuffer inBuf(static_cast<std::size_t>(nIn), std::vector<double>(block));
    PlanarBuffer scBuf(static_cast<std::size_t>(nSc), std::vector<double>(block));
    PlanarBuffer scFile(sc ? static_cast<std::size_t>(sc->Channels()) : 0, std::vector<double>(block));
    PlanarBuffer outBuf(static_cast<std::size_t>(nIn), std::vector<double>(block));
    std::vector<std::vector<double*>> inputs(2), outputs(1);
    for (auto& ch : inBuf) inputs[0].push_back(ch.data());
    for (auto& ch : scBuf) inputs[1].push_back(ch.data());
    for (auto& ch : outBuf) outputs[0].push_back(ch.data());

    Progress progress(err, frames + r.latency);
    bool inputEnded = false, sidechainEnded = sc == nullptr;
    std::string error;
    long long written = 0; // output frames written so far
    for (long long pos = 0; written < frames; pos += o.block) {
        beforeBlock();
        const long long end = frames + r.latency; // the plug-in frame after the last one written
        if (pos >= end) break;                   // the latency fell below what was already played
        const int n = static_cast<int>(std::min<long long>(o.block, end - pos));
        const int got = inputEnded ? 0 : in.main.Read(inBuf, n);
        if (got < n) {
            inputEnded = true;
            for (auto& ch : inBuf) std::fill(ch.begin() + got, ch.begin() + n, 0.0);
        }
        if (inMeter) inMeter->Feed(inBuf, 0, got);
        if (sc) {
            const int scGot = sidechainEnded ? 0 : sc->Read(scFile, n);
            if (scGot < n) sidechainEnded = true;
            for (std::size_t c = 0; c < scBuf.size(); ++c) {
                const auto& src = scFile[std::min(c, scFile.size() - 1)];
                std::copy_n(src.begin(), scGot, scBuf[c].begin());
                std::fill(scBuf[c].begin() + scGot, scBuf[c].begin() + n, 0.0);
            }
        }
        if (!inst.Process(inputs, outputs, n, nullptr)) Fail("the plug-in failed to process a block");
        learn();
        // Latency compensation: the block's frames from the latency on belong to the output.
        const long long first = std::max<long long>(pos, written + r.latency);
        const long long last = std::min<long long>(pos + n, frames + r.latency);
        if (first < last) {
            const auto offset = static_cast<std::size_t>(first - pos);
            const int count = static_cast<int>(last - first);
            if (outMeter) outMeter->Feed(outBuf, offset, count);
            if (!writer.Write(outBuf, offset, count, error)) Fail(error);
            written += count;
        }
        if (const auto gr = inst.GainReductionDb()) {
            r.grEnd = gr;
            r.grDeepest = r.grDeepest ? std::min(*r.grDeepest, *gr) : *gr;
        }
        progress.Update(pos + n);
    }
    // What a latency change left unplayed is silence: OUT keeps IN's length.
    for (auto& ch : outBuf) std::fill(ch.begin(), ch.end(), 0.0);
    while (written < frames) {
        const int count = static_cast<int>(std::min<long long>(o.block, frames - written));
        if (!writer.Write(outBuf, 0, count, error)) Fail(error);
        written += count;
    }
    if (!in.main.ReadAll(error)) Fail(error);
    inst.SetActive(false);
    return r;
}

void PrintReport(std::ostream& out, const Result& r, const Meter& inMeter, const Meter& outMeter) {
    out << "latency: " << r.latency << " samples\n";
    if (r.grEnd)
        out << "gain reduction: " << Db(*r.grEnd) << " dB at the end, deepest " << Db(*r.grDeepest)
            << " dB\n";
    else
        out << "gain reduction: not reported by the plug-in\n";
    out << "input meter: " << inMeter.Describe() << "\n";
    out << "output meter: " << outMeter.Describe() << "\n";
}

int Process(const ProcessOptions& o, std::ostream& out, std::ostream& err) {
    if (o.block < 1 || o.block > 65536) Fail("--block must be between 1 and 65536");
    std::string error;
    Inputs in;
    if (!in.main.Open(o.input, error)) Fail(error);
    const int nIn = in.main.Channels();
    if (nIn > 2) Fail("'" + o.input + "' has " + std::to_string(nIn) + " channels; mono or stereo only");
    if (!o.sidechain.empty()) {
        if (!in.sidechain.emplace().Open(o.sidechain, error)) Fail(error);
        const int nSc = in.sidechain->Channels();
        if (nSc > 2)
            Fail("'" + o.sidechain + "' has " + std::to_string(nSc) + " channels; mono or stereo only");
        if (in.sidechain->SampleRate() != in.main.SampleRate())
            Fail("the side chain's rate (" + std::to_string(in.sidechain->SampleRate()) +
                 " Hz) differs from the input's (" + std::to_string(in.main.SampleRate()) + " Hz)");
    }
    std::vector<unsigned char> stateIn;
    if (!o.stateIn.empty() && !ReadWholeFile(o.stateIn, stateIn, error)) Fail(error);

    // Nothing reaches OUT or the state file before the whole run has succeeded.
    OutputFile outFile, stateFile;
    AudioWriter writer;
    Meter inMeter(nIn), outMeter(nIn);

    // The same steps for a VST3 and a VST2 instance, in a DAW's order: processing is set up and
    // started first, the state and settings come afterwards.
    auto run = [&](auto& inst) {
        const std::uint32_t latency = StartProcessing(inst, o, in);
        if (!o.stateIn.empty() && !inst.SetState(stateIn)) FailDamagedState(o.stateIn, stateIn);
        if (!o.preset.empty()) ApplyPreset(inst, o.preset);
        for (const std::string& s : o.sets) ApplySet(inst, s);

        if (!outFile.Open(o.output, error)) Fail(error);
        if (!writer.Open(outFile, in.main.SampleRate(), nIn, in.main.Format(), error,
                         in.main.AdpcmBlockAlign()))
            Fail(error);
        Result r = ProcessStream(inst, latency, o, in, writer, o.report ? &inMeter : nullptr,
                                 o.report ? &outMeter : nullptr, err);
        if (!writer.Close(error)) Fail(error);
        if (!o.stateOut.empty()) {
            std::vector<std::uint8_t> state;
            if (!inst.GetState(state)) Fail("the plug-in did not hand over its state");
            if (!stateFile.Open(o.stateOut, error) || !stateFile.Write(state.data(), state.size(), error))
                Fail(error);
        }
        if (!outFile.Commit(error)) Fail(error);
        if (!o.stateOut.empty() && !stateFile.Commit(error)) Fail(error);
        if (o.report) PrintReport(out, r, inMeter, outMeter);
        if (writer.ClipsSamples() && writer.Clipped() > 0)
            err << kHostName << ": " << writer.ClippingNote() << "\n";
    };
    if (IsVst2Module(o.plugin)) {
        std::unique_ptr<Vst2Instance> inst = Vst2Instance::Load(o.plugin, kHostName, error);
        if (!inst) Fail(error);
        run(*inst);
    } else if (IsLv2Bundle(o.plugin)) {
        std::unique_ptr<Lv2Instance> inst = Lv2Instance::Load(o.plugin, error);
        if (!inst) Fail(error);
        run(*inst);
    } else if (IsClapModule(o.plugin)) {
        std::unique_ptr<ClapInstance> inst = ClapInstance::Load(o.plugin, error);
        if (!inst) Fail(error);
        run(*inst);
    } else {
        Loaded loaded;
        Load(o.plugin, loaded);
        run(*loaded.instance);
    }
    return 0;
}

} // namespace

int RunInfo(const std::string& plugin, std::ostream& out, std::ostream& err) {
    try {
        if (IsVst2Module(plugin)) {
            std::string error;
            std::unique_ptr<Vst2Instance> inst = Vst2Instance::Load(plugin, kHostName, error);
            if (!inst) Fail(error);
            inst->PrintInfo(out);
            return 0;
        }
        if (IsLv2Bundle(plugin)) {
            std::string error;
            std::unique_ptr<Lv2Instance> inst = Lv2Instance::Load(plugin, error);
            if (!inst) Fail(error);
            inst->PrintInfo(out);
            return 0;
        }
        if (IsClapModule(plugin)) {
            std::string error;
            std::unique_ptr<ClapInstance> inst = ClapInstance::Load(plugin, error);
            if (!inst) Fail(error);
            inst->PrintInfo(out);
            return 0;
        }
        Loaded loaded;
        Load(plugin, loaded);
        const FactoryInfoRec f = loaded.module->FactoryInfo();
        out << "module: " << loaded.module->LibraryPath() << "\n";
        out << "factory: vendor \"" << f.vendor << "\", url \"" << f.url << "\", e-mail \"" << f.email
            << "\", flags " << f.flags << "\n";
        for (const ClassDescription& c : loaded.module->Classes()) {
            out << "class: \"" << c.name << "\" category \"" << c.category << "\" sub-categories \""
                << c.subCategories << "\" version \"" << c.version << "\" sdk \"" << c.sdkVersion << "\" id "
                << Hex(c.cid, 16) << " cardinality " << c.cardinality << " flags " << c.classFlags << "\n";
        }
        PluginInstance& inst = *loaded.instance;
        for (std::int32_t dir : {kDirInput, kDirOutput}) {
            for (const BusDescription& b : inst.Buses(dir)) {
                out << (dir == kDirInput ? "input bus: \"" : "output bus: \"") << b.name << "\" "
                    << b.channels << (b.channels == 1 ? " channel, " : " channels, ")
                    << (b.main ? "main" : "aux") << (b.defaultActive ? ", active" : "") << "\n";
            }
        }
        out << "latency: " << inst.Latency() << " samples\n";
        const auto programs = inst.ProgramNames();
        out << "factory presets: " << programs.size() << " (the names --preset accepts)\n";
        for (std::size_t i = 0; i < programs.size(); ++i) out << "  " << i << "\t" << programs[i] << "\n";
        out << "parameters: " << inst.Params().size() << "\n";
        out << "  index, name, default; below: the values --set accepts\n";
        std::size_t index = 0;
        for (const ParamDescription& p : inst.Params()) {
            std::string text = inst.ValueText(p.id, p.defaultNormalized);
            if (!p.units.empty()) text += " " + p.units;
            out << "  " << index++ << "\t" << p.title << "\t" << text << "\n";
            if (p.flags & kParamIsProgramChange)
                out << "      chosen with --preset\n";
            else
                out << "      "
                    << ParamDetails(p, inst.ToPlain(p.id, 0.0), inst.ToPlain(p.id, 1.0), StepTexts(inst, p))
                    << "\n";
        }
        return 0;
    } catch (const CommandFailure& f) {
        err << "velqar-host: " << f.message << "\n";
        return 1;
    }
}

int RunProcess(const ProcessOptions& options, std::ostream& out, std::ostream& err) {
    try {
        return Process(options, out, err);
    } catch (const CommandFailure& f) {
        err << "velqar-host: " << f.message << "\n";
        return 1;
    }
}

int RunDemo(const std::string& dir, const std::string& plugin, std::ostream& out, std::ostream& err) {
    try {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) Fail("cannot create '" + dir + "': " + ec.message());
        const std::string inPath = (std::filesystem::path(dir) / "demo-in.wav").string();
        const std::string outPath = (std::filesystem::path(dir) / "demo-out.wav").string();
        const AudioData demo = MakeDemoSignal();
        std::string error;
        if (!WriteAudioFile(inPath, demo, error)) Fail(error);
        ProcessOptions o;
        o.plugin = plugin;
        o.input = inPath;
        o.output = outPath;
        o.preset = "De-ess";
        o.report = true;
        out << "demo: " << inPath << " -> " << outPath << " (factory preset \"De-ess\")\n";
        return Process(o, out, err);
    } catch (const CommandFailure& f) {
        err << "velqar-host: " << f.message << "\n";
        return 1;
    }
}

} // namespace vhost
