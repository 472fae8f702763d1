#pragma once

/// The editor's command ids: controls and menus send them to the parameter handler in place of a
/// parameter index (source "UI", sample offset -1). 208 is also the editor-only parameter
/// "Fixed GUI Scale".
enum EditorMessage : int {
    kMsg_ShowAbout = 165,
    kMsg_OpenUpdatePage = 166,
    kMsg_DumpPresetSource = 168,
    kMsg_LoadPresetFile = 169,
    kMsg_SavePresetFile = 170,
    kMsg_SaveDefaultPreset = 171,
    kMsg_ScanUserPresets = 172,
    kMsg_ClearUndoHistory = 173,
    kMsg_ResetMeter1 = 176,
    kMsg_ResetMeter2 = 177,
    kMsg_ResetBandPeaks = 178,
    kMsg_SpectrumCommand = 181,
    kMsg_ResetAnalyzerView = 182,
    kMsg_StoreWindowSize = 188,
    kMsg_ResetGuiSize = 189,
    kMsg_StoreWindowScale = 190,
    kMsg_ResetGuiScale = 191,
    kMsg_SetMinGuiScale = 192,
    kMsg_ToggleAllBandModes = 193,
    kMsg_ChangeAllFreq = 194,
    kMsg_ChangeAllQ = 195,
    kMsg_ChangeAllGain = 196,
    kMsg_ChangeAllThreshold = 197,
    kMsg_ThresholdFromPeak = 198,
    kMsg_ChangeAllRatio = 199,
    kMsg_ChangeAllAttack = 200,
    kMsg_AttackFromFreq = 201,
    kMsg_ChangeAllRelease = 202,
    kMsg_ReleaseFromFreq = 203,
    kMsg_ChangeAllRange = 204,
    kMsg_FreezeVarnelGain = 205,
    kMsg_Undo = 206,
    kMsg_Redo = 207,
    // 208: kUiParam_FixedGuiScale (VelqarParams.h), the choice of "Fixed GUI Scale" was made.
};

/// Tags of the editor's controls that other code finds by tag (every other control has none, -1).
enum ControlTag : int {
    kCtrlTag_InfoMenu = 1,
    kCtrlTag_PresetMenu = 3,
    kCtrlTag_AnalyzerOptions = 5,
    kCtrlTag_Spectrum = 6,
    kCtrlTag_ToggleAllModes = 7,
    kCtrlTag_AllFreq = 8,
    kCtrlTag_AllQ = 9,
    kCtrlTag_AllGain = 10,
    kCtrlTag_AllThreshold = 11,
    kCtrlTag_ThresholdFromPeak = 12,
    kCtrlTag_AllRatio = 13,
    kCtrlTag_AllAttack = 14,
    kCtrlTag_AttackFromFreq = 15,
    kCtrlTag_AllRelease = 16,
    kCtrlTag_ReleaseFromFreq = 17,
    kCtrlTag_AllRange = 18,
};
