#include "tools/velqar-host/Vst2Plugin.h"

#include "platform/plug/HostText.h"
#include "tools/velqar-host/ParamText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace vhost {

namespace {

// The instance whose effect is being made: its callback may come before the record is handed back.
thread_local Vst2Instance* tCreating = nullptr;

std::string Field(const char* text, std::size_t size) {
    return std::string(text, strnlen(text, size));
}

std::string FourChars(std::int32_t code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<std::uint32_t>(code) >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

bool ParseNumber(const std::string& text, double& value) {
    return ParseDecimal(text, value);
}

// A number as velqar-host hands it to the plug-in to be read as a number: in full, and written in a
// form no display text takes, so that it is not read as the value a text of the same digits stands
// for ("1" is the first of the texts "1" to "8" of the values 0 to 7).
std::string NumberText(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17e", v);
    return text;
}

// The number of steps a float step of the 0 to 1 value stands for, or 0.
long StepsOfFloatStep(const vst2::ParamProps& props) {
    const float step = props.steps[0];
    if (!(props.flags & vst2::kParamFloatStep) || !(step > 0.0f) || step > 1.0f) return 0;
    const double steps = 1.0 / step;
    const long n = std::lround(steps);
    return n >= 1 && n <= 1'000'000 && std::fabs(steps - static_cast<double>(n)) <= 1e-3 ? n : 0;
}

std::int32_t ArrangementType(int channels) {
    return channels == 1 ? 0 : channels == 2 ? 1 : -2;
}

} // namespace

bool IsVst2Module(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    const bool entry = dlsym(library, "VSTPluginMain") != nullptr || dlsym(library, "main") != nullptr;
    const bool vst3 = dlsym(library, "GetPluginFactory") != nullptr;
    // Not closed: a module is loaded once and stays mapped until the program ends (see below).
    return entry && !vst3;
}

std::unique_ptr<Vst2Instance> Vst2Instance::Load(const std::string& path, const std::string& hostName,
                                                 std::string& error) {
    auto inst = std::make_unique<Vst2Instance>(Token{});
    inst->mLibraryPath = path;
    inst->mHostName = hostName;
    inst->mLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (inst->mLibrary == nullptr) {
        const char* why = dlerror();
        error = "cannot load '" + path + "': " + (why ? why : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<vst2::EntryPoint>(dlsym(inst->mLibrary, "VSTPluginMain"));
    if (entry == nullptr) entry = reinterpret_cast<vst2::EntryPoint>(dlsym(inst->mLibrary, "main"));
    if (entry == nullptr) {
        error = "'" + path + "' is not a VST2 module (no VSTPluginMain)";
        return nullptr;
    }
    tCreating = inst.get();
    inst->mEffect = entry(&Vst2Instance::HostCallback);
    tCreating = nullptr;
    if (inst->mEffect == nullptr || inst->mEffect->magic != vst2::kMagic) {
        inst->mEffect = nullptr;
        error = "'" + path + "' could not create its effect";
        return nullptr;
    }
    inst->mEffect->hostData = inst.get();
    inst->Call(vst2::op::open);

    for (int i = 0; i < inst->mEffect->params; ++i) {
        ParamDescription d;
        d.id = static_cast<ParamID>(i);
        vst2::ParamProps props{};
        const bool described = inst->Call(vst2::op::parameterProperties, i, 0, &props) == 1;
        d.title = described && props.label[0] != '\0' ? Field(props.label, sizeof props.label)
                                                      : inst->Text(vst2::op::getParamName, i);
        inst->mRanges.push_back(inst->FindRange(i, described ? &props : nullptr));
        d.stepCount = inst->StepCountOf(i, described ? &props : nullptr);
        d.units = inst->Text(vst2::op::getParamLabel, i);
        d.defaultNormalized = inst->mEffect->getParameter(inst->mEffect, i);
        inst->mParams.push_back(d);
    }
    inst->mMainChannels = std::min(2, inst->mEffect->inputs);
    inst->mSideChainChannels = std::max(0, inst->mEffect->inputs - inst->mMainChannels);
    inst->mOutputChannels = inst->mEffect->outputs;
    return inst;
}

Vst2Instance::~Vst2Instance() {
    if (mEffect != nullptr) {
        if (mActive) Call(vst2::op::mainsChanged, 0, 0);
        Call(vst2::op::close);
    }
    // The library stays mapped until the program ends, as with the VST3 module: the libraries it
    // brought in (the drawing stack among them) keep process-wide data that must stay reachable.
}

std::intptr_t Vst2Instance::HostCallback(vst2::EffectRec* effect, std::int32_t opcode, std::int32_t index,
                                         std::intptr_t value, void* ptr, float opt) {
    Vst2Instance* self = effect != nullptr && effect->hostData != nullptr
                             ? static_cast<Vst2Instance*>(effect->hostData)
                             : tCreating;
    if (opcode == vst2::hostop::version) return 2400;
    if (self == nullptr) return 0;
    switch (opcode) {
    case vst2::hostop::productString:
    case vst2::hostop::vendorString:
        // The plug-in's buffer holds 64 bytes; a longer name is cut where a character starts, as
        // the plug-in cuts its own texts.
        if (ptr != nullptr) iplug::CopyToHost(static_cast<char*>(ptr), self->mHostName, 64);
        return 1;
    case vst2::hostop::vendorVersion:
        return 10000; // 1.0.0
    case vst2::hostop::processLevel:
        return self->mOffline ? vst2::kLevelOffline : vst2::kLevelRealtime;
    case vst2::hostop::ioChanged:
        self->mNotifications.IoChanged();
        return 1;
    case vst2::hostop::sampleRate:
        return static_cast<std::intptr_t>(self->mSampleRate);
    case vst2::hostop::blockSize:
        return self->mMaxBlock;
    case vst2::hostop::automate:
        self->mOnAutomate.Call(index, opt);
        return 1;
    case vst2::hostop::beginEdit:
    case vst2::hostop::endEdit:
        return 1;
    case vst2::hostop::sizeWindow:
        return self->mOnSizeWindow && self->mOnSizeWindow(index, static_cast<int>(value)) ? 1 : 0;
    default:
        return 0;
    }
}

std::intptr_t Vst2Instance::Call(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                 float opt) const {
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

std::string Vst2Instance::Text(std::int32_t opcode, std::int32_t index) const {
    char text[256] = {};
    Call(opcode, index, 0, text);
    return Field(text, sizeof text);
}

// ---- parameters ----------------------------------------------------------------------------------

const ParamDescription* Vst2Instance::FindParam(const std::string& title) const {
    for (const ParamDescription& p : mParams)
        if (p.title == title) return &p;
    return nullptr;
}

std::optional<std::string> Vst2Instance::DisplayOf(int index, double normalized) const {
    char text[256] = {};
    if (Call(vst2::op::vendorSpecific, vst2::op::getParamDisplay, index, text,
             static_cast<float>(normalized)) != vst2::kCockosAnswer)
        return std::nullopt;
    return Field(text, sizeof text);
}

std::optional<double> Vst2Instance::NormalizedOf(int index, const std::string& text) const {
    char buffer[256] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    if (Call(vst2::op::vendorSpecific, vst2::op::string2Parameter, index, buffer) != vst2::kCockosAnswer)
        return std::nullopt;
    double value = 0.0;
    if (!ParseNumber(Field(buffer, sizeof buffer), value)) return std::nullopt;
    return value;
}

std::string Vst2Instance::ValueText(ParamID id, double normalized) const {
    if (auto text = DisplayOf(static_cast<int>(id), normalized)) return *text;
    return Text(vst2::op::getParamDisplay, static_cast<int>(id));
}

std::optional<double> Vst2Instance::NumberRead(int index, double plain) const {
    return NormalizedOf(index, NumberText(plain));
}

long Vst2Instance::StepsBetween(const vst2::ParamProps* props, double lo, double hi) const {
    if (props != nullptr && (props->flags & vst2::kParamIsSwitch)) return 1;
    if (props != nullptr && StepsOfFloatStep(*props) > 0) return StepsOfFloatStep(*props);
    // Whole-numbered ends may have a value for every whole number between them.
    const double span = std::fabs(hi - lo);
    if (lo == std::round(lo) && hi == std::round(hi) && span >= 1.0 && span <= 1'000'000.0)
        return std::lround(span);
    return 0;
}

bool Vst2Instance::OnSteps(int index, double lo, double hi, long steps) const {
    // The number one step on must be read as that step, the one a step before the end as that one,
    // and a number half a step further on as one of the two values around it.
    const auto stepsOf = [&](double k) -> std::optional<double> {
        const auto read = NumberRead(index, lo + (hi - lo) * k / static_cast<double>(steps));
        if (!read) return std::nullopt;
        return *read * static_cast<double>(steps);
    };
    const auto near = [](std::optional<double> v, double k) { return v && std::fabs(*v - k) <= 1e-6; };
    const auto half = stepsOf(0.5);
    return steps >= 1 && near(stepsOf(1.0), 1.0) && near(stepsOf(steps - 1.0), steps - 1.0) && half &&
           near(half, std::round(*half));
}

bool Vst2Instance::AreEnds(int index, double lo, double hi, const vst2::ParamProps* props) const {
    if (!(lo != hi)) return false;
    const auto read = [&](double v) { return NumberRead(index, v).value_or(-1.0); };
    if (read(lo) != 0.0 || read(hi) != 1.0) return false;
    // The plug-in holds a number beyond an end at that end: a continuous parameter moves off it a
    // hair inside, a stepped one lies on its steps from the one end to the other.
    const double hair = 1e-7 * (hi - lo);
    if (read(lo + hair) > 0.0 && read(hi - hair) < 1.0) return true;
    const long steps = StepsBetween(props, lo, hi);
    return steps > 0 && OnSteps(index, lo, hi, steps);
}

std::optional<std::pair<double, double>> Vst2Instance::FindRange(int index,
                                                                 const vst2::ParamProps* props) const {
    // VST2 tells no plain values: the plug-in's reading of numbers (Cockos query) does. It reads a
    // number beyond the range as the end it lies beyond.
    // First the likely ends: the numbers shown at them, and a list's values counted from 0.
    std::vector<std::pair<double, double>> likely;
    const auto shownLo = DisplayOf(index, 0.0);
    const auto shownHi = DisplayOf(index, 1.0);
    double a = 0.0, b = 0.0;
    if (shownLo && shownHi && ParseNumber(*shownLo, a) && ParseNumber(*shownHi, b)) likely.emplace_back(a, b);
    if (const long steps = StepsBetween(props, 0.0, 0.0); steps > 0)
        likely.emplace_back(0.0, static_cast<double>(steps));
    for (const auto& [lo, hi] : likely)
        if (AreEnds(index, lo, hi, props)) return std::pair<double, double>(lo, hi);

    // Otherwise (a text at an end) the ends of a continuous parameter are searched for: from a
    // number shown inside outwards until one is read as the end, then halving the gap.
    const auto read = [&](double v) { return NumberRead(index, v).value_or(-1.0); };
    std::optional<double> inside;
    for (int k = 1; k < 8 && !inside; ++k) {
        const auto shown = DisplayOf(index, k / 8.0);
        if (!shown) continue;
        char* end = nullptr;
        const double v = std::strtod(shown->c_str(), &end);
        if (end != shown->c_str() && std::isfinite(v) && read(v) > 0.0 && read(v) < 1.0) inside = v;
    }
    if (!inside) return std::nullopt;
    const auto edge = [&](double direction, double endRead) -> std::optional<double> {
        double in = *inside;
        double reach = std::max(1.0, std::fabs(in));
        double out = in + direction * reach;
        while (read(out) != endRead) {
            in = out;
            reach *= 2.0;
            if (reach > 1e15) return std::nullopt; // no end to be found
            out = *inside + direction * reach;
        }
        const double scale = std::max({1.0, std::fabs(*inside), std::fabs(out)});
        while (std::fabs(out - in) > 1e-13 * scale) {
            const double mid = in + (out - in) / 2.0;
            if (mid == in || mid == out) break;
            (read(mid) == endRead ? out : in) = mid;
        }
        // The end itself is most often a short number near the one found.
        if (std::fabs(out) <= 1e-9 * scale) return 0.0;
        for (int digits = 1; digits <= 15; ++digits) {
            char text[40];
            std::snprintf(text, sizeof text, "%.*g", digits, out);
            const double v = std::strtod(text, nullptr);
            if (std::fabs(v - out) <= 1e-11 * scale) return v;
        }
        return out;
    };
    const auto lo = edge(-1.0, 0.0);
    const auto hi = edge(1.0, 1.0);
    if (!lo || !hi || !AreEnds(index, *lo, *hi, props)) return std::nullopt;
    return std::pair<double, double>(*lo, *hi);
}

std::optional<std::pair<double, double>> Vst2Instance::PlainRange(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= mRanges.size()) return std::nullopt;
    return mRanges[static_cast<std::size_t>(index)];
}

std::int32_t Vst2Instance::StepCountOf(int index, const vst2::ParamProps* props) const {
    // A float step may also be just the fineness of a continuous parameter, and whole-numbered ends
    // those of one: what the plug-in makes of numbers between the steps tells which.
    const auto range = PlainRange(index);
    if (!range) return 0;
    const long steps = StepsBetween(props, range->first, range->second);
    return steps > 0 && OnSteps(index, range->first, range->second, steps) ? static_cast<std::int32_t>(steps)
                                                                           : 0;
}

bool Vst2Instance::ApplySetting(const std::string& assignment, std::string& error) {
    std::string name, value;
    if (!SplitSetting(assignment, name, value, error)) return false;
    const ParamDescription* param = FindParam(name);
    if (param == nullptr && name == kHostBypass && CanBypass()) {
        // The host's own bypass, as a DAW's bypass button sets it.
        if (!ReadHostBypass(name, value, mBypassed, error)) return false;
        Call(vst2::op::setBypass, 0, mBypassed ? 1 : 0);
        return true;
    }
    if (param == nullptr) {
        error = "unknown parameter '" + name + "'";
        return false;
    }
    const int index = static_cast<int>(param->id);
    double plain = 0.0;
    bool textOnly = false; // a text only the plug-in itself can tell valid or not
    // A text the plug-in shows for a value means that value, also where the texts are numbers.
    const auto asText = NormalizedOf(index, value);
    const auto shownForText = asText ? DisplayOf(index, *asText) : std::nullopt;
    if (shownForText && *shownForText == value) {
        // taken as shown
    } else if (ParseNumber(value, plain)) {
        if (const auto range = PlainRange(index);
            range &&
            !CheckPlainSetting(value, name, plain, range->first, range->second, param->stepCount, error))
            return false;
    } else {
        // A text must be one the plug-in shows for the value it stands for. A text the plug-in shows
        // cut short is one it takes whole: it decides about a longer text that begins with it.
        const auto normalized = NormalizedOf(index, value);
        const auto shown = normalized ? DisplayOf(index, *normalized) : std::nullopt;
        const bool matches = shown && !shown->empty() && value.compare(0, shown->size(), *shown) == 0;
        if (!matches) {
            error = "invalid value '" + value + "' for '" + name + "'";
            return false;
        }
        textOnly = value.size() != shown->size();
    }
    // The plug-in takes the text itself: the value arrives exactly, not through a 32-bit float.
    std::vector<char> text(value.begin(), value.end());
    text.push_back('\0');
    if (Call(vst2::op::string2Parameter, index, 0, text.data()) != 1) {
        error = textOnly ? "invalid value '" + value + "' for '" + name + "'"
                         : "the plug-in refused the value for '" + name + "'";
        return false;
    }
    return true;
}

// ---- programs ------------------------------------------------------------------------------------

std::vector<std::string> Vst2Instance::ProgramNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < mEffect->programs; ++i) names.push_back(Text(vst2::op::programNameIndexed, i));
    return names;
}

bool Vst2Instance::ApplyProgram(const std::string& name, std::string& error) {
    const long found = FindPreset(ProgramNames(), name, error);
    if (found < 0) return false;
    const auto index = static_cast<std::intptr_t>(found);
    Call(vst2::op::setProgram, 0, index);
    if (Call(vst2::op::getProgram) != index) {
        error = "the plug-in refused the preset '" + name + "'";
        return false;
    }
    return true;
}

// ---- pins and processing -------------------------------------------------------------------------

std::vector<Vst2Instance::Pin> Vst2Instance::Pins(bool input) const {
    std::vector<Pin> pins;
    const int n = input ? mEffect->inputs : mEffect->outputs;
    for (int i = 0; i < n; ++i) {
        vst2::PinProps props{};
        if (Call(input ? vst2::op::inputProperties : vst2::op::outputProperties, i, 0, &props) != 1) continue;
        pins.push_back({Field(props.label, sizeof props.label), props.flags});
    }
    return pins;
}

bool Vst2Instance::ApplyArrangement() {
    vst2::SpeakerSetup in{}, out{};
    in.channels = mMainChannels + (mSideChainOn ? mSideChainChannels : 0);
    in.type = ArrangementType(in.channels);
    out.channels = mOutputChannels;
    out.type = ArrangementType(out.channels);
    return Call(vst2::op::setSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&in), &out) == 1;
}

bool Vst2Instance::SetArrangements(std::vector<SpeakerArr> inputs, std::vector<SpeakerArr> outputs) {
    if (inputs.empty() || outputs.empty()) return false;
    const int main = std::popcount(inputs[0]);
    const int side = inputs.size() > 1 ? std::popcount(inputs[1]) : 0;
    const int out = std::popcount(outputs[0]);
    if (main + side > mEffect->inputs || out > mEffect->outputs) return false;
    mMainChannels = main;
    mSideChainChannels = side;
    mOutputChannels = out;
    return ApplyArrangement();
}

bool Vst2Instance::ActivateBus(std::int32_t dir, std::int32_t index, bool on) {
    if (dir != kDirInput || index != 1) return false;
    mSideChainOn = on;
    return ApplyArrangement();
}

bool Vst2Instance::Setup(double sampleRate, int maxBlock, bool use64, bool offline) {
    if (!(sampleRate > 0.0) || maxBlock <= 0 || (use64 && !CanProcess64())) return false;
    mSampleRate = sampleRate;
    mMaxBlock = maxBlock;
    m64 = use64;
    mOffline = offline;
    const auto n = static_cast<std::size_t>(maxBlock);
    mSpareIn.assign(static_cast<std::size_t>(mEffect->inputs), std::vector<double>(n, 0.0));
    mSpareOut.assign(static_cast<std::size_t>(mEffect->outputs), std::vector<double>(n, 0.0));
    mFloatIn.assign(static_cast<std::size_t>(mEffect->inputs), std::vector<float>(n, 0.0f));
    mFloatOut.assign(static_cast<std::size_t>(mEffect->outputs), std::vector<float>(n, 0.0f));
    Call(vst2::op::setSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    Call(vst2::op::setBlockSize, 0, maxBlock);
    return true;
}

bool Vst2Instance::SetActive(bool on) {
    if (on && !ApplyArrangement()) return false;
    Call(vst2::op::mainsChanged, 0, on ? 1 : 0);
    mActive = on;
    return true;
}

std::uint32_t Vst2Instance::Latency() const {
    const std::int32_t latency = std::max(0, std::atomic_ref<std::int32_t>(mEffect->initialDelay).load());
    mLatencyRead.store(latency);
    return static_cast<std::uint32_t>(latency);
}

void Vst2Instance::RunHostLoop() {
    const std::int32_t now = std::max(0, std::atomic_ref<std::int32_t>(mEffect->initialDelay).load());
    if (now != mLatencyRead.load()) mNotifications.AwaitIoChange(std::chrono::seconds(10));
    mOnAutomate.Deliver();
}

bool Vst2Instance::Process(const std::vector<std::vector<double*>>& inputs,
                           const std::vector<std::vector<double*>>& outputs, int frames,
                           ParameterChangeList*) {
    if (!mActive || frames <= 0 || frames > mMaxBlock) return false;
    // The record's channels: the main input's, then the side chain's, then silence. The pointer
    // lists are kept between blocks.
    std::vector<double*>& in = mInPtrs;
    std::vector<double*>& out = mOutPtrs;
    in.clear();
    out.clear();
    for (const auto& bus : inputs)
        for (double* ch : bus) in.push_back(ch);
    for (const auto& bus : outputs)
        for (double* ch : bus) out.push_back(ch);
    for (std::size_t c = in.size(); c < mSpareIn.size(); ++c) {
        std::fill(mSpareIn[c].begin(), mSpareIn[c].end(), 0.0);
        in.push_back(mSpareIn[c].data());
    }
    for (std::size_t c = out.size(); c < mSpareOut.size(); ++c) out.push_back(mSpareOut[c].data());
    if (in.size() > mSpareIn.size() || out.size() > mSpareOut.size()) return false;

    if (m64) {
        mEffect->processDouble(mEffect, in.data(), out.data(), frames);
        return true;
    }
    std::vector<float*>& fin = mFloatInPtrs;
    std::vector<float*>& fout = mFloatOutPtrs;
    fin.clear();
    fout.clear();
    for (std::size_t c = 0; c < in.size(); ++c) {
        std::transform(in[c], in[c] + frames, mFloatIn[c].begin(),
                       [](double v) { return static_cast<float>(v); });
        fin.push_back(mFloatIn[c].data());
    }
    for (auto& ch : mFloatOut) fout.push_back(ch.data());
    mEffect->processFloat(mEffect, fin.data(), fout.data(), frames);
    for (std::size_t c = 0; c < out.size(); ++c) std::copy_n(mFloatOut[c].begin(), frames, out[c]);
    return true;
}

std::optional<double> Vst2Instance::GainReductionDb() const {
    float db = 0.0f;
    if (Call(vst2::op::vendorSpecific, vst2::kPreSonus, vst2::kGainReductionDb, &db) != 1)
        return std::nullopt;
    return db;
}

// ---- state ---------------------------------------------------------------------------------------

namespace {
// The module's chunks begin with a header of two 32-bit words: a code and a version. From version
// 0x00010000 on, a chunk asked for without index 1 is the module's bank; with index 1 it is its
// program, whose data is the plug-in's state as the other formats keep it.
constexpr std::uint8_t kChunkCode[4] = {0x74, 0x66, 0x66, 0x70};
constexpr std::uint8_t kChunkVersion[4] = {0x00, 0x00, 0x01, 0x00};
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kBypassWordSize = 4;

bool HasChunkHeader(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= kChunkHeaderSize && std::equal(std::begin(kChunkCode), std::end(kChunkCode), bytes.begin());
}
} // namespace

bool Vst2Instance::GetState(std::vector<std::uint8_t>& bytes) {
    // The program's state and the host's bypass after it, as a VST3 or LV2 host keeps them, so that a
    // state file opens through every format.
    void* data = nullptr;
    const std::intptr_t size = Call(vst2::op::getChunk, 1, 0, &data);
    if (size <= static_cast<std::intptr_t>(kChunkHeaderSize) || data == nullptr) return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> chunk(p, p + size);
    if (!HasChunkHeader(chunk)) return false;
    bytes.assign(chunk.begin() + kChunkHeaderSize, chunk.end());
    const std::uint32_t bypass = mBypassed ? 1u : 0u;
    for (std::size_t i = 0; i < kBypassWordSize; ++i) bytes.push_back(static_cast<std::uint8_t>(bypass >> (8 * i)));
    return true;
}

bool Vst2Instance::SetState(const std::vector<std::uint8_t>& bytes) {
    if (HasChunkHeader(bytes)) {
        // A module's own chunk as a VST2 host keeps it, its bank or a program: handed over as it is,
        // as the one and then the other (each refuses what is not its own and changes nothing then).
        for (const std::int32_t index : {0, 1}) {
            std::vector<std::uint8_t> copy = bytes;
            if (Call(vst2::op::setChunk, index, static_cast<std::intptr_t>(copy.size()), copy.data()) == 1)
                return true;
        }
        return false;
    }
    // The state and the bypass word after it: the state goes in as the program's chunk, and only once
    // the plug-in took it does the bypass follow.
    if (bytes.size() <= kBypassWordSize) return false;
    std::vector<std::uint8_t> chunk(std::begin(kChunkCode), std::end(kChunkCode));
    chunk.insert(chunk.end(), std::begin(kChunkVersion), std::end(kChunkVersion));
    chunk.insert(chunk.end(), bytes.begin(), bytes.end() - kBypassWordSize);
    std::uint32_t bypass = 0;
    for (std::size_t i = 0; i < kBypassWordSize; ++i)
        bypass |= static_cast<std::uint32_t>(bytes[bytes.size() - kBypassWordSize + i]) << (8 * i);
    if (Call(vst2::op::setChunk, 1, static_cast<std::intptr_t>(chunk.size()), chunk.data()) != 1) return false;
    if (CanBypass()) {
        mBypassed = bypass != 0;
        Call(vst2::op::setBypass, 0, mBypassed ? 1 : 0);
    }
    return true;
}

// ---- info ----------------------------------------------------------------------------------------

void Vst2Instance::PrintInfo(std::ostream& out) const {
    out << "module: " << mLibraryPath << "\n";
    out << "effect: \"" << Text(vst2::op::effectName, 0) << "\" vendor \"" << Text(vst2::op::vendorString, 0)
        << "\" product \"" << Text(vst2::op::productString, 0) << "\" version "
        << Call(vst2::op::vendorVersion) << " id " << FourChars(mEffect->uniqueId) << " category "
        << Call(vst2::op::plugCategory) << "\n";
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%x", static_cast<unsigned>(mEffect->flags));
    out << "record: " << mEffect->inputs << " inputs, " << mEffect->outputs << " outputs, flags " << flags
        << ", version " << mEffect->version << "\n";
    for (bool input : {true, false}) {
        for (const Pin& p : Pins(input))
            out << (input ? "input pin: \"" : "output pin: \"") << p.name << "\""
                << ((p.flags & 2) ? ", stereo" : "") << "\n";
    }
    out << "latency: " << Latency() << " samples\n";
    const auto programs = ProgramNames();
    out << "programs: " << programs.size() << "\n";
    for (std::size_t i = 0; i < programs.size(); ++i) out << "  " << i << "\t" << programs[i] << "\n";
    if (programs.size() == 1)
        out << "  the module offers one program slot: --preset accepts only \"" << programs[0] << "\"\n";
    out << "parameters: " << mParams.size() << "\n";
    out << "  index, name, default; below: the values --set accepts\n";
    for (const ParamDescription& p : mParams) {
        std::string text = ValueText(p.id, p.defaultNormalized);
        if (!p.units.empty()) text += " " + p.units;
        out << "  " << p.id << "\t" << p.title << "\t" << text << "\n";
        if (const auto range = PlainRange(static_cast<int>(p.id)))
            out << "      " << ParamDetails(p, range->first, range->second, StepTexts(*this, p)) << "\n";
        else
            out << "      any text the plug-in shows for the parameter\n";
    }
    if (CanBypass() && FindParam(kHostBypass) == nullptr)
        out << "  -\t" << kHostBypass << "\toff\n      the host's bypass (effSetBypass): on, off\n";
}

bool Vst2Instance::CanBypass() const {
    char text[] = "bypass";
    return Call(vst2::op::canDo, 0, 0, text) > 0;
}

bool Vst2Instance::EditorSize(int& width, int& height) const {
    vst2::EditorRect* rect = nullptr;
    if (!HasEditor() || Call(vst2::op::editGetRect, 0, 0, &rect) == 0 || rect == nullptr) return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return width > 0 && height > 0;
}

bool Vst2Instance::OpenEditor(unsigned long window) {
    return HasEditor() && Call(vst2::op::editOpen, 0, 0, reinterpret_cast<void*>(window)) != 0;
}

void Vst2Instance::IdleEditor() {
    Call(vst2::op::editIdle);
    mOnAutomate.Deliver();
}

void Vst2Instance::CloseEditor() {
    Call(vst2::op::editClose);
}

} // namespace vhost
