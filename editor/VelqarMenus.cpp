// What the plug-in menu, the analyser options menu and the preset menu contain, and what their
// choices do; the shortened preset name.
#include "editor/MenuControls.h"
#include "editor/PercentEncode.h"

#include "platform/graphics/IGraphics.h"

#include <cstdio>

namespace velqar::editor {

namespace {

using MenuItem = IPopupMenu::Item;

// Forms the manual's file name: with data folder "/d", HandleMenuChoice opens
// FileAddress("/d/Velqar manual.pdf").
constexpr std::string_view kProduct = "Velqar";

// "file://" and the absolute path, every byte outside the unreserved set and "/" percent-encoded.
std::string FileAddress(const std::string& path) {
    std::string out = "file://";
    // A path that does not start with '/', such as "C:/d", gets one added, so both kinds of path
    // have three slashes after "file:".
    if (path.empty() || path.front() != '/') out += '/';
    return out + PercentEncode(path, "/");
}

// Shows the value on the controls bound to the parameter, then sets it once from the editor: the
// host is told and the handler runs with the source "UI" (so undo sees the old value as previous).
void SetParamOnce(iplug::IEditorDelegate& plugin, int paramIdx, double normalized) {
    plugin.SendParameterValueFromDelegate(paramIdx, normalized, true);
    // One edit for the host, as a control's typed or chosen value is.
    plugin.BeginInformHostOfParamChangeFromUI(paramIdx);
    plugin.SendParameterValueFromUI(paramIdx, normalized);
    plugin.EndInformHostOfParamChangeFromUI(paramIdx);
}

// The comparison uses the caller's unit: a normalised value is checked against GetNormalized, a
// plain value against Value. An equal value does nothing, so no host edit is made, and a missing
// parameter is ignored.
void SetParamIfDifferent(iplug::IEditorDelegate& plugin, int paramIdx, double value, bool normalized) {
    const iplug::IParam* p = plugin.GetParam(paramIdx);
    if (!p) return;
    if (normalized ? p->GetNormalized() == value : p->Value() == value) return;
    // Plain values are converted first: a toggle asked for 1.0 while at 0.0 sends
    // ToNormalized(1.0).
    SetParamOnce(plugin, paramIdx, normalized ? value : p->ToNormalized(value));
}

void SetParamFromChoice(iplug::IEditorDelegate& plugin, int paramIdx, int chosen) {
    const iplug::IParam* p = plugin.GetParam(paramIdx);
    // The chosen item index is taken as the integer value: choosing item 2 of a parameter at 0
    // sends ToNormalized(2.0), and choosing the current value does nothing.
    if (!p || p->Int() == chosen) return;
    SetParamOnce(plugin, paramIdx, p->ToNormalized(static_cast<double>(chosen)));
}

bool ItemTicked(IPopupMenu& menu, int index) {
    const MenuItem* item = menu.GetItem(index);
    // A missing item counts as unticked.
    return item && item->GetChecked();
}

} // namespace

// ---- shortened preset name -----------------------------------------------------------------------------

std::string ShortenPresetName(const std::string& name, int n) {
    // Byte offsets of the code points (a byte that does not continue a sequence starts one).
    std::vector<size_t> starts;
    for (size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) starts.push_back(i);
    const int count = static_cast<int>(starts.size());
    // Names of fewer than n code points, and any n of 6 or less, come back whole; the n guard also
    // keeps the tail index in range, since n = 6 would index starts[count].
    if (n <= 6 || count < n) return name;
    const int h = n / 2;
    // The result is h - 2 head code points, " ... " and n - h - 3 tail code points, n in all: n =
    // 10 on a 20-character ASCII name gives h = 5, the first 3 characters, then the last 2, and 3
    // + 5 + 2 = 10.
    const size_t headEnd = starts[static_cast<size_t>(h - 2)];
    // Both cuts fall on code-point starts, so multi-byte UTF-8 characters stay whole.
    const size_t tailStart = starts[static_cast<size_t>(count - (n - h - 3))];
    return name.substr(0, headEnd) + " ... " + name.substr(tailStart);
}

// ---- plug-in menu ----------------------------------------------------------------------------------

void IBInfoMenuQV::FillMenu(IPopupMenu& menu) {
    BuildPopupMenu(menu, "");
    // Every fill starts from fresh tables; -1 in mItemIndices means an item this fill leaves out
    // can never match a chosen index, which is at least 0 by the time it is compared.
    mItemIndices.assign(kNumItems, -1);
    mSubmenu = nullptr;
    mFurtherSubmenus.clear();
    mEditorOnlySubmenus.clear();
    mFurtherItemIndices.clear();
    // Records the position the item is about to take; separators take positions too, which is why
    // positions are recorded rather than fixed.
    const auto add = [&](Item item, std::string_view text, int flags = 0) {
        mItemIndices[item] = menu.NItems();
        AppendMenuItem(menu, text, -1, flags);
    };
    const auto separator = [&] { AppendMenuItem(menu, "", -1, MenuItem::kSeparator); };
    const auto ticked = [&](int paramIdx) {
        const iplug::IParam* p = mPlugin.GetParam(paramIdx);
        // Ticked only when the value is exactly 1.0.
        return p && p->Value() == 1.0 ? MenuItem::kChecked : 0;
    };

    AppendMenuItem(menu, ">> Plugin menu <<");
    separator();
    if (mConfig.msgAbout != -1) add(kAbout, "About ...");
    separator();
    add(kManual, "Open manual ...");
    add(kChangelog, "Changelog ...");
    if (mConfig.msgCheckUpdate != -1) add(kCheckUpdate, "Check for update ...");
    if (mConfig.paramAutoUpdate != -1)
        add(kAutoUpdate, "Check for updates automatically", ticked(mConfig.paramAutoUpdate));
    separator();
    add(kDataFolder, "Open data folder ...");
    if (mConfig.paramTooltips != -1) {
        separator();
        add(kTooltips, "Tooltips", ticked(mConfig.paramTooltips));
    }
    // The submenu appears only when GetParam finds the parameter; its pointer lets
    // HandleMenuChoice recognise choices made in it.
    if (const iplug::IParam* p = mPlugin.GetParam(mConfig.paramSubmenu)) {
        separator();
        mItemIndices[kSubmenu] = menu.NItems();
        mSubmenu = AppendSubmenuItem(menu, p->GetName(), ParamValuesSubmenu(*p));
    }
    if (mConfig.msgResetGuiSize != -1) {
        separator();
        add(kResetSize, "Reset GUI size");
    }
    if (mConfig.msgResetGuiScale != -1) {
        separator();
        add(kResetScale, "Reset GUI scale");
    }
    if (mConfig.msgSetMinGuiScale != -1) add(kMinScale, "Set min GUI scale");
    if (!mConfig.furtherParams.empty()) {
        separator();
        for (int idx : mConfig.furtherParams) {
            const iplug::IParam* p = mPlugin.GetParam(idx);
            // A null entry is pushed for a missing parameter, so mFurtherSubmenus[i] still belongs
            // to furtherParams[i].
            mFurtherSubmenus.push_back(p ? AppendSubmenuItem(menu, p->GetName(), ParamValuesSubmenu(*p))
                                         : nullptr);
        }
    }
    if (!mConfig.editorOnlyParams.empty()) {
        separator();
        for (const iplug::IParam* p : mConfig.editorOnlyParams)
            mEditorOnlySubmenus.push_back(p ? AppendSubmenuItem(menu, p->GetName(), ParamValuesSubmenu(*p))
                                            : nullptr);
    }
    if (!mConfig.furtherItems.empty()) {
        separator();
        for (const auto& [text, msg] : mConfig.furtherItems) {
            // mFurtherItemIndices[i] is the top-level position of furtherItems[i].
            mFurtherItemIndices.push_back(menu.NItems());
            AppendMenuItem(menu, text);
        }
    }
}

void IBInfoMenuQV::OpenAddress(const std::string& address) {
    // Does nothing when the control has no UI.
    if (GetUI()) GetUI()->OpenURL(address);
}

void IBInfoMenuQV::SetParamFromMenu(int paramIdx, double value, bool normalized) {
    SetParamIfDifferent(mPlugin, paramIdx, value, normalized);
}

void IBInfoMenuQV::SetParamFromMenuChoice(int paramIdx, int chosen) {
    SetParamFromChoice(mPlugin, paramIdx, chosen);
}

void IBInfoMenuQV::HandleMenuChoice(IPopupMenu* menu, int chosenIdx) {
    // The value is reset and the control left clean before any return, so even a dismissed menu
    // (null menu or negative index) leaves the button at 0.
    SetValue(0.0);
    SetDirty(false);
    if (!menu || chosenIdx < 0) return;

    // Submenu choices are matched by pointer against the submenus made by the last FillMenu;
    // chosenIdx is then a position inside that submenu.
    if (menu != &mMenu) {
        if (menu == mSubmenu) {
            SetParamFromMenuChoice(mConfig.paramSubmenu, chosenIdx);
            return;
        }
        for (size_t i = 0; i < mFurtherSubmenus.size(); ++i)
            if (menu == mFurtherSubmenus[i]) {
                SetParamFromMenuChoice(mConfig.furtherParams[i], chosenIdx);
                return;
            }
        for (size_t i = 0; i < mEditorOnlySubmenus.size(); ++i)
            if (menu == mEditorOnlySubmenus[i]) {
                // Editor-only parameters are not host parameters: set directly, then the handler hears.
                if (iplug::IParam* p = mConfig.editorOnlyParams[i]) p->Set(static_cast<double>(chosenIdx));
                // The message number is derived: with firstEditorOnlyIdx 40, the third editor-only
                // submenu (i = 2) sends 42.
                SendEditorMessage(*this, mConfig.firstEditorOnlyIdx + static_cast<int>(i));
                return;
            }
        // A submenu pointer that matches nothing is ignored.
        return;
    }

    const auto is = [&](Item item) {
        // The size check makes every test fail unless FillMenu has sized mItemIndices to
        // kNumItems.
        return mItemIndices.size() == kNumItems && mItemIndices[item] == chosenIdx;
    };
    const std::string& folder = mConfig.dataFolder;
    if (is(kAbout)) {
        SendEditorMessage(*this, mConfig.msgAbout);
    } else if (is(kCheckUpdate)) {
        SendEditorMessage(*this, mConfig.msgCheckUpdate);
    } else if (is(kManual)) {
        // Without a data folder the item does nothing.
        if (!folder.empty()) OpenAddress(FileAddress(folder + "/" + std::string(kProduct) + " manual.pdf"));
    } else if (is(kChangelog)) {
        OpenAddress(mConfig.changelogAddress);
    } else if (is(kDataFolder)) {
        if (!folder.empty()) OpenAddress(FileAddress(folder));
    } else if (is(kTooltips)) {
        const iplug::IParam* p = mPlugin.GetParam(mConfig.paramTooltips);
        // This is a toggle: exactly 1.0 becomes 0.0, while anything else, including a missing
        // parameter, becomes 1.0, passed as a plain value.
        SetParamFromMenu(mConfig.paramTooltips, p && p->Value() == 1.0 ? 0.0 : 1.0, false);
    } else if (is(kAutoUpdate)) {
        const iplug::IParam* p = mPlugin.GetParam(mConfig.paramAutoUpdate);
        SetParamFromMenu(mConfig.paramAutoUpdate, p && p->Value() == 1.0 ? 0.0 : 1.0, false);
    } else if (is(kResetSize)) {
        SendEditorMessage(*this, mConfig.msgResetGuiSize);
    } else if (is(kResetScale)) {
        SendEditorMessage(*this, mConfig.msgResetGuiScale);
    } else if (is(kMinScale)) {
        SendEditorMessage(*this, mConfig.msgSetMinGuiScale);
    } else {
        // Any other position is checked against the extra items; if none matches, nothing is sent.
        for (size_t i = 0; i < mFurtherItemIndices.size(); ++i)
            if (mFurtherItemIndices[i] == chosenIdx) SendEditorMessage(*this, mConfig.furtherItems[i].second);
    }
}

// ---- analyser options menu ---------------------------------------------------------------------------

void IBOptionMenuQV::FillMenu(IPopupMenu& menu) {
    // mItemEntries maps each top-level item position, counted with NItems, to the index of the
    // entry in mEntries that made it.
    BuildPopupMenu(menu, "");
    mItemEntries.clear();
    for (size_t i = 0; i < mEntries.size(); ++i) {
        OptionMenuEntry& e = mEntries[i];
        e.submenu = nullptr;
        // Only kinds 0 and 1 name parameters; for kind 2 the id is a message number.
        const iplug::IParam* p = e.kind <= 1 ? mPlugin.GetParam(e.id) : nullptr;
        const int before = menu.NItems();
        if (e.kind == 0 && e.id == -1) {
            AppendMenuItem(menu, "", -1, MenuItem::kSeparator);
        } else if (e.kind == 0) {
            AppendMenuItem(menu, p ? p->GetName() : e.text, -1,
                           p && p->Value() == 1.0 ? MenuItem::kChecked : 0);
        } else if (e.kind == 1 && p) {
            e.submenu = AppendSubmenuItem(menu, p->GetName(), ParamValuesSubmenu(*p));
        } else if (e.kind >= 2 && e.kind <= 4 && e.id != -1) {
            AppendMenuItem(menu, e.text);
        }
        // An entry that appends nothing (a kind-1 entry whose parameter is missing, a message with
        // id -1, or an unknown kind) gets no mapping, so later items still map correctly: for
        // entries toggle, missing submenu, message, items 0 and 1 map to entries 0 and 2.
        if (menu.NItems() > before) mItemEntries.push_back(static_cast<int>(i));
    }
}

void IBOptionMenuQV::SetParamFromMenu(int paramIdx, double value, bool normalized) {
    SetParamIfDifferent(mPlugin, paramIdx, value, normalized);
}

void IBOptionMenuQV::HandleMenuChoice(IPopupMenu* menu, int chosenIdx) {
    SetValue(0.0);
    SetDirty(false);
    if (!menu || chosenIdx < 0) return;

    if (menu != &mMenu) {
        // FillMenu resets every submenu pointer to null on each fill, so only submenus from the
        // last fill can match a non-null menu.
        for (const OptionMenuEntry& e : mEntries)
            if (e.submenu == menu) {
                SetParamFromChoice(mPlugin, e.id, chosenIdx);
                return;
            }
        return;
    }
    // A position past the map is ignored; any other position is turned into the entry that made
    // the item.
    if (chosenIdx >= static_cast<int>(mItemEntries.size())) return;
    OptionMenuEntry& e = mEntries[static_cast<size_t>(mItemEntries[static_cast<size_t>(chosenIdx)])];
    switch (e.kind) {
    case 0:
        // The new value comes from the tick shown when the menu was filled, not from the parameter
        // now: ticked gives 0.0, unticked gives 1.0.
        if (e.id != -1) SetParamFromMenu(e.id, ItemTicked(menu[0], chosenIdx) ? 0.0 : 1.0, false);
        break;
    case 2:
        SendEditorMessage(*this, e.id);
        break;
    case 3:
    case 4:
        if (GetUI()) {
            // A copy is passed, so e.folder keeps its configured value whatever the prompt does to
            // the folder argument.
            std::string folder = e.folder;
            GetUI()->PromptForFile(e.file, folder,
                                   e.kind == 3 ? iplug::igraphics::EFileAction::Open
                                               : iplug::igraphics::EFileAction::Save,
                                   e.extension);
        }
        // The message is sent after the prompt, and also when there is no UI to prompt with.
        SendEditorMessage(*this, e.id);
        break;
    default:
        break;
    }
}

// ---- preset menu -----------------------------------------------------------------------------------

namespace {
// These values are the positions of the items FillMenu builds: title 0, separator 1, Load 2, Reset
// 3, separator 4, Save 5, Save as default 6. An item added above them shifts these positions.
enum PresetItem {
    kPresetTitle = 0,
    kPresetLoad = 2,
    kPresetReset = 3,
    kPresetSave = 5,
    kPresetSaveDefault = 6
};
}

// Order matters: restrict on, copy into slot 0, restore slot 0, report every parameter to the
// host, then restrict off, so the flag covers both the restore and the reports.
template <typename Copy> void IBPresetMenuQV::Recall(bool restrict, Copy&& copy) {
    if (restrict) mPlugin.SetPresetRestrict(true);
    copy();
    mPlugin.RestorePresetSlot(0);
    mPlugin.PushAllParamsToHost();
    if (restrict) mPlugin.SetPresetRestrict(false);
}

void IBPresetMenuQV::RecallFactoryPreset(int index) {
    // Unlike a choice from the Factory submenu, this leaves mCurrentIndex unchanged.
    Recall(true, [&] { mPlugin.CopyFactoryPresetToSlot(index); });
    if (mMsgs.afterRecall > -1) SendEditorMessage(*this, mMsgs.afterRecall);
}

void IBPresetMenuQV::FillMenu(IPopupMenu& menu) {
    BuildPopupMenu(menu, "", {">> Preset menu <<"});
    AppendMenuItem(menu, "", -1, MenuItem::kSeparator);
    AppendMenuItem(menu, "Load preset ...");
    AppendMenuItem(menu, "Reset to default");
    AppendMenuItem(menu, "", -1, MenuItem::kSeparator);
    AppendMenuItem(menu, "Save preset ...");
    AppendMenuItem(menu, "Save as default");
    // Cleared first, so a submenu pointer from an earlier fill cannot match in HandleMenuChoice
    // once its list is empty.
    mFactoryMenu = mUserMenu = nullptr;
    if (const int n = mPlugin.NumFactoryPresets(); n > 0) {
        AppendMenuItem(menu, "", -1, MenuItem::kSeparator);
        auto sub = std::make_unique<IPopupMenu>("");
        // Item i is preset i, which is how HandleMenuChoice turns chosenIdx back into a preset
        // index.
        for (int i = 0; i < n; ++i) AppendMenuItem(*sub, mPlugin.FactoryPresetName(i));
        mFactoryMenu = AppendSubmenuItem(menu, "Factory", std::move(sub));
    }
    if (const int n = mPlugin.NumUserPresets(); n > 0) {
        AppendMenuItem(menu, "", -1, MenuItem::kSeparator);
        auto sub = std::make_unique<IPopupMenu>("");
        for (int i = 0; i < n; ++i) AppendMenuItem(*sub, mPlugin.UserPresetName(i));
        mUserMenu = AppendSubmenuItem(menu, "User", std::move(sub));
    }
}

void IBPresetMenuQV::HandleMenuChoice(IPopupMenu* menu, int chosenIdx) {
    const auto send = [&](int msg) {
        if (msg > -1) SendEditorMessage(*this, msg);
    };
    // A fresh copy of mDataFolder is made for each choice, so every prompt starts in the data
    // folder.
    std::string folder = mDataFolder;
    if (menu == &mMenu) {
        switch (chosenIdx) {
        case kPresetLoad:
            // Cleared first; without a UI no prompt runs, and mFilePath is empty when the load
            // message is sent.
            mFilePath.clear();
            if (GetUI())
                GetUI()->PromptForFile(mFilePath, folder, iplug::igraphics::EFileAction::Open, mLoadExt);
            send(mMsgs.load);
            send(mMsgs.afterRecall);
            break;
        case kPresetReset:
            // Reset recalls the init preset with restrict left off, unlike factory and user
            // recalls.
            Recall(false, [&] { mPlugin.CopyInitPresetToSlot(); });
            send(mMsgs.resetDefault);
            send(mMsgs.afterRecall);
            break;
        case kPresetSave:
            // The prompt starts in the data folder with the current preset's name, so that confirming
            // it saves where the "User" submenu finds the preset.
            mFilePath = mPlugin.CurrentPresetName() + "." + mSaveExt;
            // With current preset "Warm" and save extension "x", the prompt starts with "Warm.x".
            if (GetUI())
                GetUI()->PromptForFile(mFilePath, folder, iplug::igraphics::EFileAction::Save, mSaveExt);
            send(mMsgs.save);
            break;
        case kPresetSaveDefault:
            send(mMsgs.saveDefault);
            break;
        default:
            break;
        }
    } else if (menu && menu == mFactoryMenu && chosenIdx >= 0 && chosenIdx < mPlugin.NumFactoryPresets()) {
        mCurrentIndex = chosenIdx;
        Recall(true, [&] { mPlugin.CopyFactoryPresetToSlot(chosenIdx); });
        send(mMsgs.afterRecall);
    } else if (menu && menu == mUserMenu && chosenIdx >= 0 && chosenIdx < mPlugin.NumUserPresets()) {
        // A user recall sets mCurrentIndex to 0, while a factory recall sets it to the chosen
        // index.
        mCurrentIndex = 0;
        if (mPathMode) {
            // In path mode the file is loaded by message instead: data folder "/d", preset "Soft"
            // and load extension "x" give "/d/Soft.x"; afterRecall is not sent on this path.
            mFilePath = mDataFolder + "/" + mPlugin.UserPresetName(chosenIdx) + "." + mLoadExt;
            send(mMsgs.load);
        } else {
            Recall(true, [&] { mPlugin.CopyUserPresetToSlot(chosenIdx); });
            send(mMsgs.afterRecall);
        }
    }
    // Marked dirty on every path, including a choice that matched nothing.
    SetDirty(true);
}

} // namespace velqar::editor
