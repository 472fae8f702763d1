/*
 * Carries out editor messages on the user-interface thread. HandleEditorMessage looks the id up in
 * the drag-tool table first, then in a switch. Most actions need an open editor, while some, such
 * as the preset source dump, history clear, analyser view reset, spectrum command, loudness freeze
 * and fixed-scale choice, run without one. The band tools change one parameter of each active
 * band, copy the parameter's value back into its settings field, and raise the display and rebuild
 * work flags; the click tools and the mode toggle also record each change for undo.
 */
#include "editor/VelqarEditorMessages.h"

#include "core/EditorIds.h"
#include "core/PresetNameText.h"
#include "core/Velqar.h"
#include "core/VelqarConfig.h"
#include "core/VelqarParamTable.h"
#include "editor/BitmapControls.h"
#include "editor/MenuControls.h"
#include "platform/graphics/IGraphics.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace velqar::editor {

namespace {

using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;

// The index is not checked; it must be a valid parameter index.
const ParamSpec& SpecOf(int index) {
    return VelqarParamSpecs()[static_cast<size_t>(index)];
}

// The parameter's settings field takes the parameter's current value.
void ReadBack(Velqar& plug, int index) {
    // Called after each set so that the settings field matches the parameter.
    WriteMirror(plug.Settings(), SpecOf(index), plug.GetParam(index)->Value());
}

// The modifiers a button kept with its last event.
IMouseMod ModifiersOf(const IControl* c) {
    // Each button type is tried in turn; any other control, or null, gives a default-constructed
    // IMouseMod.
    if (auto* b = dynamic_cast<const IBClickButtonControlQV*>(c)) return b->GetModifiers();
    if (auto* b = dynamic_cast<const IBDragButtonControlQV*>(c)) return b->GetModifiers();
    if (auto* b = dynamic_cast<const IBPushControlQV*>(c)) return b->GetModifiers();
    if (auto* b = dynamic_cast<const IBSwitchControlQV*>(c)) return b->GetModifiers();
    if (auto* b = dynamic_cast<const IVClickControlHiddenQV*>(c)) return b->GetModifiers();
    return {};
}

bool BandIsActive(const Velqar& plug, int band) {
    // Any nonzero mode counts as active, so bands in mode 1 and mode 2 both take the tools.
    return plug.Settings().bandActive[static_cast<size_t>(band)] != 0;
}

// ---- "all filter" tools ------------------------------------------------------------------------

enum class Rule { Frequency, Linear, Time };

// One row per "all filter" drag message: the button tag, the band parameter offset, the step per
// unit of the button's step value for drag and wheel, the Ctrl multipliers, and how the step is
// applied.
struct DragTool {
    int msg, tag, offset;
    double dragBase, wheelBase, ctrlDrag, ctrlWheel;
    Rule rule;
};

// Example: dragging Q one step gives d = 0.01, lowering each Q by 0.01, or by 0.02 with Ctrl and
// 0.001 with Shift. The frequency wheel with Ctrl gives d = 0.1 * 3 = 0.3, multiplying each
// frequency by 10^0.3, about 2.
constexpr DragTool kDragTools[] = {
    {kMsg_ChangeAllFreq, kCtrlTag_AllFreq, kFilter_Freq, 0.01, 0.1, 2, 3, Rule::Frequency},
    {kMsg_ChangeAllQ, kCtrlTag_AllQ, kFilter_Q, 0.01, 0.1, 2, 2, Rule::Linear},
    {kMsg_ChangeAllGain, kCtrlTag_AllGain, kFilter_Gain, 0.15, 1, 2, 2, Rule::Linear},
    {kMsg_ChangeAllThreshold, kCtrlTag_AllThreshold, kFilter_Threshold, 0.15, 1, 2, 2, Rule::Linear},
    {kMsg_ChangeAllRatio, kCtrlTag_AllRatio, kFilter_Ratio, 0.05, 1, 2, 2, Rule::Linear},
    {kMsg_ChangeAllAttack, kCtrlTag_AllAttack, kFilter_Attack, 0.01, 0.5, 2, 2, Rule::Time},
    {kMsg_ChangeAllRelease, kCtrlTag_AllRelease, kFilter_Release, 0.01, 0.5, 2, 2, Rule::Time},
    {kMsg_ChangeAllRange, kCtrlTag_AllRange, kFilter_MaxGR, 0.15, 1, 2, 2, Rule::Linear},
};

double ApplyRule(Rule rule, bool wheel, double v, double d) {
    switch (rule) {
    case Rule::Frequency:
        // The sign of the step works the same way for drag and wheel: d = 0.01 multiplies by about
        // 1.023.
        return v * std::pow(10.0, d);
    case Rule::Linear:
        // Dragging down (positive movement) lowers the value; the wheel turned up raises it.
        return wheel ? v + d : v - d;
    case Rule::Time:
        // A time below 0.1 ms that is to grow jumps to 1 ms, so that 0 can grow at all.
        if (wheel) return v < 0.1 && d > 0 ? 1.0 : v * std::pow(2.0, d);
        return v < 0.1 && d < 0 ? 1.0 : v / std::pow(2.0, d);
    }
    return v;
}

void RunDragTool(Velqar& plug, IGraphics& g, const DragTool& tool, ParamChangeWork& work) {
    const auto* button = dynamic_cast<const IBDragButtonControlQV*>(g.GetControlWithTag(tool.tag));
    if (!button) return;
    const IMouseMod mod = button->GetModifiers();
    const bool wheel = button->GetWheelFlag();
    double d = (wheel ? tool.wheelBase : tool.dragBase) * static_cast<double>(button->GetStepValue());
    // Shift divides the step by ten and wins over Ctrl.
    if (mod.S)
        d *= 0.1;
    else if (mod.C)
        d *= wheel ? tool.ctrlWheel : tool.ctrlDrag;
    for (int b = 0; b < kNumBands; ++b) {
        if (!BandIsActive(plug, b)) continue;
        const int idx = BandParam(b, tool.offset);
        plug.SetParamFromUI(idx, ApplyRule(tool.rule, wheel, plug.GetParam(idx)->Value(), d), false);
        ReadBack(plug, idx);
    }
    // The flags are raised even when no band is active.
    work.display = true;
    work.rebuild = true;
}

void ToggleAllBandModes(Velqar& plug, IGraphics& g, ParamChangeWork& work) {
    const IControl* button = g.GetControlWithTag(kCtrlTag_ToggleAllModes);
    if (!button) return;
    const IMouseMod mod = ModifiersOf(button);
    // A plain click cycles each band 0 → 1 → 2 → 0; Shift swaps 1 and 2 and leaves 0 off; Ctrl
    // switches every band off.
    for (int b = 0; b < kNumBands; ++b) {
        auto& field = plug.Settings().bandActive[static_cast<size_t>(b)];
        const int active = field;
        int next = active;
        if (mod.S)
            next = active == 1 ? 2 : active == 2 ? 1 : active;
        else if (mod.C)
            next = 0;
        else
            next = (active + 1) % 3;
        // Only a band whose mode changes gets a parameter set, an undo entry and a new settings
        // value.
        if (next == active) continue;
        const int idx = BandParam(b, kFilter_Active);
        plug.SetIntParamFromUI(idx, next);
        plug.RecordChange(idx, -1);
        field = next;
    }
    work.display = true;
    // Curve switches are synced for all bands at once, after every mode was written.
    plug.SyncCurveSwitches(-1);
    work.rebuild = true;
}

// Sets one parameter of every active band from the click tools, one undo entry each.
template <typename Value>
void SetActiveBands(Velqar& plug, int offset, ParamChangeWork& work, Value&& value) {
    for (int b = 0; b < kNumBands; ++b) {
        if (!BandIsActive(plug, b)) continue;
        const int idx = BandParam(b, offset);
        // value is called once per active band with the band index, just before that band's
        // parameter is set.
        plug.SetParamFromUI(idx, value(b), false);
        plug.RecordChange(idx, -1);
        ReadBack(plug, idx);
    }
    work.display = true;
    work.rebuild = true;
}

// exp(k·log10(f) + c) through (50 Hz, atLow) and (10 kHz, atHigh), f limited to 10 … 10000 Hz.
double TimeFromFrequency(double freq, double atLow, double atHigh) {
    // With log10(10000) - log10(50) ≈ 2.301 and attack's 35 and 1: k ≈ -1.545 and c ≈ 6.180. So 1
    // kHz gives exp(1.545) ≈ 4.69, and 10 Hz, below the fitted points, gives exp(4.635) ≈ 103.
    const double k = (std::log(atHigh) - std::log(atLow)) / (std::log10(10000.0) - std::log10(50.0));
    const double c = std::log(atHigh) - k * std::log10(10000.0);
    return std::exp(k * std::log10(std::clamp(freq, 10.0, 10000.0)) + c);
}

void TimesFromFrequency(Velqar& plug, IGraphics& g, int tag, int offset, ParamChangeWork& work) {
    const IControl* button = g.GetControlWithTag(tag);
    if (!button) return;
    const bool ctrl = ModifiersOf(button).C;
    const bool attack = offset == kFilter_Attack;
    SetActiveBands(plug, offset, work, [&](int b) {
        // With Ctrl, attack goes back to its parameter's default and release to 0.
        if (ctrl) return attack ? plug.GetParam(BandParam(b, offset))->GetDefault() : 0.0;
        const double f = plug.Settings().bandFreq[static_cast<size_t>(b)];
        // Attack runs from 35 at 50 Hz to 1 at 10 kHz, release from 80 to 2, both taken from each
        // band's frequency setting.
        return attack ? TimeFromFrequency(f, 35.0, 1.0) : TimeFromFrequency(f, 80.0, 2.0);
    });
}

void ThresholdFromPeak(Velqar& plug, IGraphics& g, ParamChangeWork& work) {
    const IControl* button = g.GetControlWithTag(kCtrlTag_ThresholdFromPeak);
    if (!button) return;
    const bool ctrl = ModifiersOf(button).C;
    SetActiveBands(plug, kFilter_Threshold, work, [&](int b) {
        if (ctrl) return 0.0;
        const double x = std::fabs(plug.BandDetectorMaximum(b));
        // 8.685889638065037 is 20 / ln 10, so this is 20·log10(x): a maximum of 0.5 gives about
        // -6.02. Below 6.309e-8, about -144 on the same scale, the threshold is -144. Ctrl sets 0.
        return x > 6.309e-8 ? 8.685889638065037 * std::log(x) : -144.0;
    });
}

// ---- editor size and scale ---------------------------------------------------------------------------

void StoreSize(Velqar& plug, int width, int height) {
    plug.StoreEditorSize(width, height);
    plug.RequestEditorResize();
}

void StoreScale(Velqar& plug, double scale, bool resize) {
    // The settings field and the parameter both take the scale. The window-scale message passes
    // resize false because that scale is the editor's own.
    plug.Settings().guiScale = scale;
    plug.SetParamFromUI(kGuiScale, scale, false);
    if (resize) plug.RequestEditorResize();
}

// ---- loudness match and resets -------------------------------------------------------------------------

void FreezeLoudnessGain(Velqar& plug) {
    VelqarSettings& s = plug.Settings();
    // With the matcher running, its current gain becomes the fixed gain and the matcher is
    // switched off, each change with an undo entry. The idle tick's LED then lights while that
    // gain's size exceeds 0.1.
    if (s.varnelLiteMode != 0) {
        const double gain = plug.LoudnessMatchingGainDb();
        plug.SetParamFromUI(kVarnelLiteGain, gain, false);
        plug.RecordChange(kVarnelLiteGain, -1);
        ReadBack(plug, kVarnelLiteGain);
        plug.SetLoudnessFixedGainDb(gain);
        s.varnelLiteMode = 0;
        plug.SetIntParamFromUI(kVarnelLiteMode, 0);
        plug.RecordChange(kVarnelLiteMode, -1);
        plug.RestartLoudnessMatch();
    } else {
        // With the matcher already off, the message clears the fixed gain to 0 and leaves the mode
        // as it is.
        plug.SetParamFromUI(kVarnelLiteGain, 0.0, false);
        plug.RecordChange(kVarnelLiteGain, -1);
        ReadBack(plug, kVarnelLiteGain);
        plug.SetLoudnessFixedGainDb(0.0);
    }
}

void ResetAnalyzerView(Velqar& plug) {
    // The five view parameters go back to their defaults, with no undo entries.
    for (int idx : {kFScale, kFOffset, kGScale, kEQScale, kGOffset}) {
        plug.SetParamFromUI(idx, plug.GetParam(idx)->GetDefault(), false);
        ReadBack(plug, idx);
    }
}

// ---- preset files ------------------------------------------------------------------------------------

const std::string* ChosenPresetPath(IGraphics& g) {
    auto* selector = dynamic_cast<IBPresetMenuQV*>(g.GetControlWithTag(kCtrlTag_PresetMenu));
    // Gives null without a selector or with an empty path; otherwise the pointer refers to the
    // selector's own string.
    if (!selector || selector->FilePath().empty()) return nullptr;
    return &selector->FilePath();
}

struct DirentListDeleter {
    int count;
    // scandir allocates each entry and the array with malloc, so each entry is freed and then the
    // array.
    void operator()(dirent** list) const {
        for (int i = 0; i < count; ++i) std::free(list[i]);
        std::free(list);
    }
};

} // namespace

double ScaleChoiceToFactor(int choice) {
    const ParamSpec& scale = SpecOf(kGuiScale);
    if (choice == 0) return scale.minValue;
    // Example: choice 4 gives 0.75 + 0.25 * 3 = 1.5.
    if (choice >= 1 && choice <= 9) return 0.75 + 0.25 * (choice - 1);
    if (choice == 10) return scale.maxValue;
    return scale.defaultValue;
}

std::string PresetNameFromPath(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    // Examples: "presets\Warm.v2.zrs" gives "Warm.v2"; ".hidden" keeps its leading dot and stays
    // ".hidden"; a path ending in a slash gives an empty name.
    const std::string_view name = dot != std::string_view::npos && dot > 0 ? file.substr(0, dot) : file;
    // The name buffer holds 259 bytes and the terminator.
    return std::string(CutAtCharacterBoundary(name, 259));
}

void ScanUserPresets(Velqar& plug) {
    // The list is emptied first, so a folder that cannot be read leaves no user presets.
    plug.UserPresets().clear();
    const std::string folder = plug.DataFolder();
    dirent** raw = nullptr;
    // alphasort compares with the locale's collation; "." and ".." are listed too.
    const int n = scandir(folder.c_str(), &raw, nullptr, alphasort);
    if (n < 0) return;
    // The owner frees the n entries on every return below.
    const std::unique_ptr<dirent*, DirentListDeleter> list(raw, DirentListDeleter{n});
    if (n < 2) return;
    for (int i = 0; i < n; ++i) {
        const std::string name = list.get()[i]->d_name;
        // ".zrs" may stand anywhere in the name, so "a.zrs.bak" is tried too.
        if (name.size() < 4 || name.find(".zrs") == std::string::npos) continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        // stat follows links, so a link to a regular file is taken; folders and files stat cannot
        // read are skipped.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // This load with these flags serves as the check; a file it rejects gets no record.
        if (!plug._LoadPresetXML(plug, path, nullptr, false, true, false, false, nullptr)) continue;
        auto record = std::make_unique<PresetRecord>();
        plug.LoadPresetFileToRecord(*record, path, false);
        plug.UserPresets().push_back(std::move(record));
    }
}

void HandleEditorMessage(Velqar& plug, const EditorMessageContext& context, int msgId,
                         ParamChangeWork& work) {
    // Without an editor g is null even if the context carries a pointer, and the actions guarded
    // by g do nothing.
    IGraphics* g = plug.EditorExists() ? context.graphics : nullptr;

    for (const DragTool& tool : kDragTools)
        if (tool.msg == msgId) {
            // A matched drag message returns here, whether or not an editor is open.
            if (g) RunDragTool(plug, *g, tool, work);
            return;
        }

    switch (msgId) {
    case kMsg_ShowAbout:
        if (g) plug.RequestAboutBox();
        break;
    case kMsg_OpenUpdatePage:
        if (g) plug.RequestUpdatePage();
        break;
    case kMsg_DumpPresetSource:
        plug.DumpPresetSource(PresetParamTable, plug.DataFolder());
        break;
    case kMsg_LoadPresetFile:
        if (g)
            if (const std::string* path = ChosenPresetPath(*g))
                plug._LoadPresetXML(plug, *path, nullptr, false, false, false, false, nullptr);
        break;
    case kMsg_SavePresetFile:
        if (g)
            if (const std::string* path = ChosenPresetPath(*g))
                plug.SavePresetXML(plug, *path, PresetNameFromPath(*path), false, false, nullptr);
        break;
    case kMsg_SaveDefaultPreset:
        if (g) plug.SaveDefaultPresetXML(plug, plug.FormatFolder(), false, false, nullptr);
        break;
    case kMsg_ScanUserPresets:
        if (g) ScanUserPresets(plug);
        break;
    case kMsg_ClearUndoHistory:
        plug.ClearHistory();
        break;
    case kMsg_ResetMeter1:
    // Either meter message resets both main meters.
    case kMsg_ResetMeter2:
        if (g) plug.ResetMainMeters();
        break;
    case kMsg_ResetBandPeaks:
        if (g) plug.ResetBandPeaks();
        break;
    case kMsg_SpectrumCommand:
        // Passed on without the editor check; the handler gets the context with its graphics
        // pointer.
        HandleSpectrumCommand(plug, context, work);
        break;
    case kMsg_ResetAnalyzerView:
        ResetAnalyzerView(plug);
        break;
    case kMsg_StoreWindowSize:
        // The size in design pixels, whatever the draw scale.
        if (g) StoreSize(plug, g->Width(), g->Height());
        break;
    case kMsg_ResetGuiSize:
        if (g) StoreSize(plug, kEditorWidth, kEditorHeight);
        break;
    case kMsg_StoreWindowScale:
        if (g) StoreScale(plug, g->GetDrawScale(), false);
        break;
    case kMsg_ResetGuiScale:
        if (g) StoreScale(plug, 1.0, true);
        break;
    case kMsg_SetMinGuiScale:
        if (g) StoreScale(plug, SpecOf(kGuiScale).minValue, true);
        break;
    case kMsg_ToggleAllBandModes:
        if (g) ToggleAllBandModes(plug, *g, work);
        break;
    case kMsg_ThresholdFromPeak:
        if (g) ThresholdFromPeak(plug, *g, work);
        break;
    case kMsg_AttackFromFreq:
        if (g) TimesFromFrequency(plug, *g, kCtrlTag_AttackFromFreq, kFilter_Attack, work);
        break;
    case kMsg_ReleaseFromFreq:
        if (g) TimesFromFrequency(plug, *g, kCtrlTag_ReleaseFromFreq, kFilter_Release, work);
        break;
    case kMsg_FreezeVarnelGain:
        FreezeLoudnessGain(plug);
        break;
    case kMsg_Undo:
    case kMsg_Redo: {
        // The indices stay -1 unless the editor's controls were built, and an index outside the
        // control list gives no button, so Shift is not seen then.
        const int idx = msgId == kMsg_Undo ? context.undoButtonIdx : context.redoButtonIdx;
        const IControl* button = g && idx >= 0 && idx < g->NControls() ? g->GetControl(idx) : nullptr;
        // Shift held on the button clears the whole history instead of stepping.
        if (button && ModifiersOf(button).S)
            plug.ClearHistory();
        else if (msgId == kMsg_Undo)
            plug.Undo();
        else
            plug.Redo();
        break;
    }
    case kUiParam_FixedGuiScale: {
        // A choice outside the eleven scales gives the default scale.
        if (const iplug::IParam* choice = plug.UiParamAt(kUiParam_FixedGuiScale))
            StoreScale(plug, ScaleChoiceToFactor(choice->Int()), true);
        break;
    }
    default:
        break;
    }
}

} // namespace velqar::editor
