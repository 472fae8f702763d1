#pragma once

#include "platform/plug/IByteChunk.h"
#include "platform/plug/IEditorDelegate.h"
#include "platform/plug/IPlugConfig.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace iplug {

/// The plug-in's identity and configuration, its preset slots and its state hooks.
class IPluginBase : public IEditorDelegate {
public:
    explicit IPluginBase(const Config& config);
    ~IPluginBase() override;

    // --- identity and configuration -----------------------------------------------------------
    const Config& GetConfig() const { return mConfig; }
    const std::string& GetPluginName() const { return mConfig.pluginName; }
    const std::string& GetProductName() const { return mConfig.productName; }
    const std::string& GetMfrName() const { return mConfig.mfrName; }
    /// The packed version (0xMMMMmmpp), or, with decimal set, major·1000 + minor·100 + patch.
    int GetPluginVersion(bool decimal = false) const;
    /// "major.minor.patch".
    std::string GetPluginVersionStr() const;
    int GetUniqueID() const { return mConfig.uniqueID; }
    int GetMfrID() const { return mConfig.mfrID; }
    int GetPluginType() const { return mConfig.plugType; }
    bool DoesStateChunks() const { return mConfig.plugDoesChunks; }
    bool DoesMIDIIn() const { return mConfig.plugDoesMidiIn; }
    bool DoesMIDIOut() const { return mConfig.plugDoesMidiOut; }
    bool DoesMPE() const { return mConfig.plugDoesMPE; }
    const std::string& GetBundleID() const { return mConfig.bundleID; }
    const std::string& GetChannelIOStr() const { return mConfig.channelIOStr; }
    PluginFormat GetAPI() const { return mConfig.format; }
    std::string_view GetAPIName() const { return PluginFormatName(mConfig.format); }
    /// Whether the host is told that the plug-in has an editor; may be switched after construction.
    bool HasUI() const { return mHasUI.load(std::memory_order_relaxed); }
    void SetHasUI(bool hasUI) { mHasUI.store(hasUI, std::memory_order_relaxed); }
    int GetEditorWidth() const { return mConfig.plugWidth; }
    int GetEditorHeight() const { return mConfig.plugHeight; }
    /// The window size in pixels the editor will open at, told to hosts before it exists. The default
    /// is the configured size; a product whose editor size is a setting answers that.
    virtual void GetEditorOpeningSize(int& width, int& height) const {
        width = GetEditorWidth();
        height = GetEditorHeight();
    }
    int GetMinWidth() const { return mConfig.plugMinWidth; }
    int GetMaxWidth() const { return mConfig.plugMaxWidth; }
    int GetMinHeight() const { return mConfig.plugMinHeight; }
    int GetMaxHeight() const { return mConfig.plugMaxHeight; }
    /// The configured limits, when the configuration gives them.
    bool GetEditorSizeLimits(int& minWidth, int& maxWidth, int& minHeight, int& maxHeight) const override {
        if (GetMinWidth() <= 0 || GetMinHeight() <= 0) return false;
        minWidth = GetMinWidth(), maxWidth = std::max(GetMinWidth(), GetMaxWidth());
        minHeight = GetMinHeight(), maxHeight = std::max(GetMinHeight(), GetMaxHeight());
        return true;
    }

    // --- state hooks the product overrides -------------------------------------------------------
    /// Appends the state to the chunk. The default writes every parameter's value as a double.
    virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
    /// Reads the state at startPos; returns the position after it, or a negative value on failure.
    virtual int UnserializeState(const IByteChunk& chunk, int startPos) {
        return UnserializeParams(chunk, startPos);
    }
    /// Where the state at startPos ends, without applying it; negative when there is no sound state
    /// there, with what is wrong in problem when asked. Lets a wrapper refuse a damaged or padded
    /// chunk whole before anything changes.
    virtual int StateEnd(const IByteChunk& chunk, int startPos, std::string* problem = nullptr) const;
    bool SerializeParams(IByteChunk& chunk) const;
    /// Reads one double per parameter, then runs OnParamReset(kPresetRecall); -1 when data is missing.
    int UnserializeParams(const IByteChunk& chunk, int startPos);

    // --- whole state, as the format wrappers ask for it -------------------------------------------
    bool GetStateChunk(IByteChunk& chunk) const { return SerializeState(chunk); }
    /// Restores through UnserializeState and then lets the host and the editor know.
    int SetStateChunk(const IByteChunk& chunk, int startPos);

    // --- preset slots -------------------------------------------------------------------------
    int NPresets() const { return static_cast<int>(mPresets.size()); }
    IPreset* GetPreset(int idx);
    const IPreset* GetPreset(int idx) const;
    int GetCurrentPresetIdx() const { return mCurrentPresetIdx.load(std::memory_order_relaxed); }
    /// The slot's name (empty for an unknown slot). Names are read and written under a lock: the
    /// state hooks rename slot 0 on the host's thread.
    std::string GetPresetName(int idx) const;
    /// Renames a slot (at most IPreset::kMaxNameLength bytes are kept); false for an unknown slot.
    bool SetPresetName(int idx, std::string_view name);
    /// Restores a used slot through the state hook (chunk plug-ins) and makes it current.
    bool RestorePreset(int idx);
    /// Stores the current state into the current slot: its chunk is emptied and refilled through
    /// the state hook, and it takes the name when the name is not empty. The used flag is left as
    /// it is. False when there is no current slot or the state hook failed.
    bool ModifyCurrentPreset(std::string_view name = {});

protected:
    /// Called after a state or preset restore; the default marks every parameter for the editor.
    virtual void OnRestoreState();

private:
    Config mConfig;
    std::atomic<bool> mHasUI;
    std::vector<IPreset> mPresets;
    std::atomic<int> mCurrentPresetIdx{0};
    mutable std::mutex mPresetNameLock;
};

} // namespace iplug
