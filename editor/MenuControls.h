// Menu buttons and the preset selector: the bitmap selector of an enumerated parameter, the plug-in
// menu and analyser options buttons, and the preset selector with its previous and next arrows.
#pragma once

#include "editor/BitmapControls.h"
#include "editor/MenuHelpers.h"

#include <memory>
#include <string>
#include <vector>

namespace velqar::editor {

// What the preset selector needs of the plug-in and its preset library.
class IPresetSelectorLink {
public:
    virtual ~IPresetSelectorLink() = default;
    virtual int NumFactoryPresets() const = 0;
    // The restrict flag: while set, restoring a preset applies only the preset parameters.
    virtual void SetPresetRestrict(bool on) = 0;
    // Copies the factory record into preset slot 0.
    virtual void CopyFactoryPresetToSlot(int index) = 0;
    // The framework's restore of a preset slot (its state chunk is read back into the plug-in).
    virtual void RestorePresetSlot(int slot) = 0;
    // Reports every parameter's current value to the host as if it had been changed in the editor.
    virtual void PushAllParamsToHost() = 0;
    // The name of the plug-in's current preset slot.
    virtual std::string CurrentPresetName() const = 0;
    // The factory and user presets' names (the user list as the last rescan left it).
    virtual std::string FactoryPresetName(int index) const { return {}; }
    virtual int NumUserPresets() const { return 0; }
    virtual std::string UserPresetName(int index) const { return {}; }
    // Copies the user record, or the "Init" record, into preset slot 0.
    virtual void CopyUserPresetToSlot(int index) {}
    virtual void CopyInitPresetToSlot() {}
};

// The shown preset name: with n > 6 and at least n characters, the first n/2 - 2 characters, " ... "
// and the last n - n/2 - 3 characters (exactly n in all); otherwise the name unchanged. Characters are
// UTF-8 code points: a cut never splits one.
std::string ShortenPresetName(const std::string& name, int n);

// A bitmap selector for an enumerated parameter: a press opens the value prompt, the wheel steps.
class IBPopupMenuQV : public HoverControl<IControl>, public IBitmapBase {
public:
    IBPopupMenuQV(int x, int y, int paramIdx, const IBitmap& bitmap, bool wheel, IActionFunction action,
                  bool hidden, bool hoverFrames);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    void OnRescale() override;
    void Draw(IGraphics& g) override;
    void SetDisabled(bool disable) override { IControl::SetDisabled(disable); }

private:
    bool mWheel;
    bool mHidden;
    bool mHoverFrames;
};

// Shared pointer handling of the two menu buttons: a press redraws and builds and opens the menu;
// the choice comes back to HandleMenuChoice.
class IBMenuButtonBase : public HoverControl<IControl>, public IBitmapBase {
public:
    IBMenuButtonBase(int x, int y, const IBitmap& bitmap, IActionFunction action = nullptr);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
    void Draw(IGraphics& g) override;
    void SetDisabled(bool disable) override { IControl::SetDisabled(disable); }

    IPopupMenu& GetMenu() { return mMenu; }
    // Empties the menu, fills it and opens it at the button.
    virtual void BuildMenu();
    // The menu holding the chosen item (null when dismissed) and the chosen index.
    virtual void HandleMenuChoice(IPopupMenu* menu, int chosenIdx) {}

protected:
    // Fills the emptied menu.
    virtual void FillMenu(IPopupMenu& menu) {}
    IPopupMenu mMenu;
};

// The configuration of the plug-in menu.
struct InfoMenuConfig {
    int msgAbout = -1;
    int msgCheckUpdate = -1;
    int msgResetGuiSize = -1;
    int msgResetGuiScale = -1;
    int msgSetMinGuiScale = -1;
    int paramTooltips = -1;
    int paramAutoUpdate = -1;
    int paramSubmenu = -1;
    std::string dataFolder;
    std::string changelogAddress;
    std::vector<int> furtherParams;
    std::vector<std::pair<std::string, int>> furtherItems; // text, message
    std::vector<iplug::IParam*> editorOnlyParams;
    int firstEditorOnlyIdx = -1;
};

class IBInfoMenuQV : public IBMenuButtonBase {
public:
    // The items whose place in the menu is recorded while it is built.
    enum Item {
        kAbout,
        kManual,
        kChangelog,
        kCheckUpdate,
        kAutoUpdate,
        kDataFolder,
        kTooltips,
        kSubmenu,
        kResetSize,
        kResetScale,
        kMinScale,
        kNumItems
    };

    IBInfoMenuQV(iplug::IEditorDelegate& plugin, int x, int y, const IBitmap& bitmap, InfoMenuConfig config);
    iplug::IEditorDelegate& GetPlugin() const { return mPlugin; }
    const InfoMenuConfig& GetConfig() const { return mConfig; }
    // The item index at which each item (Item) landed while the menu was built (-1: not in the menu).
    std::vector<int>& ItemIndices() { return mItemIndices; }

    void HandleMenuChoice(IPopupMenu* menu, int chosenIdx) override;
    // Sets a parameter from a menu choice when its value differs (plain or normalised comparison).
    void SetParamFromMenu(int paramIdx, double value, bool normalized);
    // The same for an item of a parameter's value submenu (integer comparison).
    void SetParamFromMenuChoice(int paramIdx, int chosen);

protected:
    void FillMenu(IPopupMenu& menu) override;

private:
    void OpenAddress(const std::string& address);

    iplug::IEditorDelegate& mPlugin;
    InfoMenuConfig mConfig;
    std::vector<int> mItemIndices;
    // The submenus of the last build: the single one, the further parameters', the editor-only ones'.
    IPopupMenu* mSubmenu = nullptr;
    std::vector<IPopupMenu*> mFurtherSubmenus;
    std::vector<IPopupMenu*> mEditorOnlySubmenus;
    std::vector<int> mFurtherItemIndices;
};

class IBOptionMenuQV : public IBMenuButtonBase {
public:
    IBOptionMenuQV(iplug::IEditorDelegate& plugin, int x, int y, const IBitmap& bitmap,
                   IActionFunction action);
    // Appends an entry with empty folder, extension and file texts; returns its index.
    int AddEntry(const std::string& text, int id, int kind);
    std::vector<OptionMenuEntry>& Entries() { return mEntries; }
    iplug::IEditorDelegate& GetPlugin() const { return mPlugin; }

    void HandleMenuChoice(IPopupMenu* menu, int chosenIdx) override;
    // Sets a parameter from a menu choice when its value differs (plain or normalised comparison).
    void SetParamFromMenu(int paramIdx, double value, bool normalized);

protected:
    void FillMenu(IPopupMenu& menu) override;

private:
    iplug::IEditorDelegate& mPlugin;
    std::vector<OptionMenuEntry> mEntries;
    // The entry behind each item of the last build.
    std::vector<int> mItemEntries;
};

// The message ids of the preset selector.
struct PresetMenuMessages {
    int load = -1, save = -1, saveDefault = -1, rescan = -1, resetDefault = -1, afterRecall = -1;
};

// The preset selector: the current preset's name (which opens the preset menu) and arrows that step
// through the factory presets.
class IBPresetMenuQV : public IControl {
public:
    IBPresetMenuQV(IPresetSelectorLink& plugin, const IRECT& bounds, const IRECT& nameRect,
                   const IRECT& textRect, const IText& text, int prevX, int prevY, const IBitmap& prevBitmap,
                   int nextX, int nextY, const IBitmap& nextBitmap, const PresetMenuMessages& messages,
                   const std::string& dataFolder, const std::string& loadExt, const std::string& saveExt,
                   int nameLength, bool arrows, bool pathMode);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    // Called on every pointer move over the control.
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnResize() override;
    void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
    void Draw(IGraphics& g) override;

    // Recalls factory record `index` with the restrict flag, then sends the after-recall message.
    void RecallFactoryPreset(int index);
    // Asks for a redraw when the current preset's name is no longer the one shown (a recall the
    // host made from its program list, or a restored state).
    void FollowPresetName();
    // Empties the menu, fills it and opens it at the selector.
    virtual void BuildMenu();
    virtual void HandleMenuChoice(IPopupMenu* menu, int chosenIdx);

    int GetCurrentIndex() const { return mCurrentIndex; }
    void SetCurrentIndex(int i) { mCurrentIndex = i; }
    IPopupMenu& GetMenu() { return mMenu; }
    IPresetSelectorLink& GetPlugin() const { return mPlugin; }
    const PresetMenuMessages& GetMessages() const { return mMsgs; }
    bool NameHover() const { return mHoverName; }
    bool PrevHover() const { return mHoverPrev; }
    bool NextHover() const { return mHoverNext; }
    bool GetPathMode() const { return mPathMode; }
    const std::string& GetDataFolder() const { return mDataFolder; }
    const std::string& GetLoadExtension() const { return mLoadExt; }
    const std::string& GetSaveExtension() const { return mSaveExt; }
    // The file chosen in the last file prompt.
    std::string& FilePath() { return mFilePath; }

protected:
    virtual void FillMenu(IPopupMenu& menu);

private:
    // A recall: copy the record into slot 0 (with the restrict flag when asked), restore the slot and
    // report every value to the host.
    template <typename Copy> void Recall(bool restrict, Copy&& copy);
    static bool Hit(const IRECT& r, float x, float y) { return !r.Empty() && r.Contains(x, y); }

    std::string mDataFolder, mFilePath, mLoadExt, mSaveExt;
    std::string mShownName; // the name the last Draw showed
    IPopupMenu mMenu;
    // The submenus of the last build.
    IPopupMenu* mFactoryMenu = nullptr;
    IPopupMenu* mUserMenu = nullptr;
    PresetMenuMessages mMsgs;
    IPresetSelectorLink& mPlugin;
    int mNameLength;
    int mCurrentIndex = 0;
    IRECT mNameRect, mTextRect, mPrevRect, mNextRect;
    IBitmap mPrevBitmap, mNextBitmap;
    bool mArrows;
    bool mPathMode;
    bool mHoverName = false, mHoverPrev = false, mHoverNext = false;
};

} // namespace velqar::editor
