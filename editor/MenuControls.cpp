/*
 * Implements the menu controls: a parameter popup selector, a button base that rebuilds its menu
 * on every press, the info and option menus built on that base, and the preset menu with a name
 * area and arrows. Each menu control clears and refills its member menu before each popup, then
 * passes the selection to HandleMenuChoice with the chosen index, or -1 when no menu comes back.
 * Hover flags set by the pointer decide which bitmap frame or text colour is drawn.
 */
#include "editor/MenuControls.h"

#include <algorithm>
#include <cstdio>

namespace velqar::editor {

// ---- IBPopupMenuQV --------------------------------------------------------------------------------

IBPopupMenuQV::IBPopupMenuQV(int x, int y, int paramIdx, const IBitmap& bitmap, bool wheel,
                             IActionFunction action, bool hidden, bool hoverFrames)
    : HoverControl(BitmapRect(static_cast<float>(x), static_cast<float>(y), bitmap), paramIdx,
                   std::move(action)),
      IBitmapBase(bitmap), mWheel(wheel), mHidden(hidden), mHoverFrames(hoverFrames) {
    // Prompting is enabled so that PromptUserInput in OnMouseDown can open the parameter's menu,
    // and quick double presses each act as a single press.
    DisablePrompt(false);
    SetMouseDblAsSingleClick(true);
}

void IBPopupMenuQV::OnMouseDown(float, float, const IMouseMod&) {
    PromptUserInput(0);
}

void IBPopupMenuQV::OnMouseWheel(float, float, const IMouseMod&, float d) {
    if (!mWheel) return;
    const iplug::IParam* p = GetParam();
    // Without a parameter or with a zero range there is nothing to step, and the division below is
    // never reached.
    if (!p || p->GetRange() <= 0) return;
    // The wheel delta is truncated to an int, so a turn smaller than 1 leaves the value unchanged.
    // For example, with a range of 0..4, a value of 2 and d = 1: n = 1, and the normalised value
    // is 1 / 4 = 0.25, clamped to 0..1.
    const int n = static_cast<int>(p->Value()) - static_cast<int>(d);
    SetValue(std::clamp(n / (p->GetMax() - p->GetMin()), 0.0, 1.0));
    SetDirty(true);
}

void IBPopupMenuQV::OnRescale() {
    if (GetUI()) RescaleBitmap(*GetUI());
}

void IBPopupMenuQV::Draw(IGraphics& g) {
    if (mHidden) return;
    // With hover frames, the frame depends only on the pointer (2 while hovered, 1 otherwise);
    // without them, it follows the parameter value.
    const int frame = mHoverFrames ? (mHover ? 2 : 1) : FrameForValue(mBitmap, GetValue());
    g.DrawBitmapFrame(mBitmap, FrameRect(mBitmap, mRECT), frame, &mBlend);
}

// ---- menu buttons ------------------------------------------------------------------------------------

IBMenuButtonBase::IBMenuButtonBase(int x, int y, const IBitmap& bitmap, IActionFunction action)
    : HoverControl(BitmapRect(static_cast<float>(x), static_cast<float>(y), bitmap), iplug::kNoParameter,
                   std::move(action)),
      IBitmapBase(bitmap) {}

void IBMenuButtonBase::OnMouseDown(float, float, const IMouseMod&) {
    // Redraws without sending a value through the action. The menu is built on the press, not on
    // the release.
    SetDirty(false);
    BuildMenu();
}

void IBMenuButtonBase::OnMouseUp(float, float, const IMouseMod&) {
    SetDirty(false);
}

void IBMenuButtonBase::OnPopupMenuSelection(IPopupMenu* menu, int) {
    // A null menu is passed on as choice -1, so HandleMenuChoice must accept it.
    HandleMenuChoice(menu, menu ? menu->GetChosenItemIdx() : -1);
}

void IBMenuButtonBase::BuildMenu() {
    // Clearing first keeps items from piling up across presses, since the same mMenu is refilled
    // each time.
    mMenu.Clear();
    FillMenu(mMenu);
    if (GetUI()) GetUI()->CreatePopupMenu(*this, mMenu, mRECT);
}

void IBMenuButtonBase::Draw(IGraphics& g) {
    g.DrawBitmapFrame(mBitmap, FrameRect(mBitmap, mRECT), mHover ? 2 : 1, &mBlend);
}

IBInfoMenuQV::IBInfoMenuQV(iplug::IEditorDelegate& plugin, int x, int y, const IBitmap& bitmap,
                           InfoMenuConfig config)
    : IBMenuButtonBase(x, y, bitmap), mPlugin(plugin), mConfig(std::move(config)) {}

IBOptionMenuQV::IBOptionMenuQV(iplug::IEditorDelegate& plugin, int x, int y, const IBitmap& bitmap,
                               IActionFunction action)
    : IBMenuButtonBase(x, y, bitmap, std::move(action)), mPlugin(plugin) {}

int IBOptionMenuQV::AddEntry(const std::string& text, int id, int kind) {
    OptionMenuEntry e;
    e.text = text;
    e.id = id;
    e.kind = kind;
    mEntries.push_back(std::move(e));
    // Returns the new entry's position in mEntries; the third entry added returns 2.
    return static_cast<int>(mEntries.size()) - 1;
}

// ---- IBPresetMenuQV -----------------------------------------------------------------------------------

IBPresetMenuQV::IBPresetMenuQV(IPresetSelectorLink& plugin, const IRECT& bounds, const IRECT& nameRect,
                               const IRECT& textRect, const IText& text, int prevX, int prevY,
                               const IBitmap& prevBitmap, int nextX, int nextY, const IBitmap& nextBitmap,
                               const PresetMenuMessages& messages, const std::string& dataFolder,
                               const std::string& loadExt, const std::string& saveExt, int nameLength,
                               bool arrows, bool pathMode)
    : IControl(bounds), mDataFolder(dataFolder), mLoadExt(loadExt), mSaveExt(saveExt), mMsgs(messages),
      mPlugin(plugin), mNameLength(nameLength), mNameRect(nameRect), mTextRect(textRect),
      mPrevRect(BitmapRect(static_cast<float>(prevX), static_cast<float>(prevY), prevBitmap)),
      mNextRect(BitmapRect(static_cast<float>(nextX), static_cast<float>(nextY), nextBitmap)),
      mPrevBitmap(prevBitmap), mNextBitmap(nextBitmap), mArrows(arrows), mPathMode(pathMode) {
    SetMouseDblAsSingleClick(true);
    mText = text;
}

void IBPresetMenuQV::OnMouseDown(float x, float y, const IMouseMod&) {
    // A press on the name sends the rescan message (only when it is non-negative) before the menu
    // is built. The arrows are checked only when the name area is missed.
    if (Hit(mNameRect, x, y)) {
        if (mMsgs.rescan >= 0) SendEditorMessage(*this, mMsgs.rescan);
        SetDirty(true);
        BuildMenu();
    } else if (mArrows) {
        const int count = mPlugin.NumFactoryPresets();
        if (Hit(mPrevRect, x, y)) {
            // Stepping past either end clamps the index and recalls nothing. For example, with 10
            // presets at index 9, Next gives 10, which is set back to 9.
            if (--mCurrentIndex < 0)
                mCurrentIndex = 0;
            else
                RecallFactoryPreset(mCurrentIndex);
        } else if (Hit(mNextRect, x, y)) {
            if (++mCurrentIndex >= count)
                mCurrentIndex = count - 1;
            else
                RecallFactoryPreset(mCurrentIndex);
        }
    }
    SetDirty(true);
}

void IBPresetMenuQV::OnMouseUp(float, float, const IMouseMod&) {
    SetDirty(true);
}

void IBPresetMenuQV::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    // Each hover flag tracks its own rectangle, and the arrow flags stay false when no arrows are
    // shown.
    mHoverName = Hit(mNameRect, x, y);
    mHoverPrev = mArrows && Hit(mPrevRect, x, y);
    mHoverNext = mArrows && Hit(mNextRect, x, y);
    SetDirty(false);
}

void IBPresetMenuQV::OnMouseOut() {
    IControl::OnMouseOut();
    mHoverName = mHoverPrev = mHoverNext = false;
    SetDirty(false);
}

void IBPresetMenuQV::OnResize() {
    SetDirty(false);
}

void IBPresetMenuQV::OnPopupMenuSelection(IPopupMenu* menu, int) {
    HandleMenuChoice(menu, menu ? menu->GetChosenItemIdx() : -1);
}

void IBPresetMenuQV::BuildMenu() {
    mMenu.Clear();
    FillMenu(mMenu);
    if (GetUI()) GetUI()->CreatePopupMenu(*this, mMenu, mRECT);
}

void IBPresetMenuQV::Draw(IGraphics& g) {
    if (mArrows) {
        g.DrawBitmapFrame(mPrevBitmap, mPrevRect, mHoverPrev ? 2 : 1, &mBlend);
        g.DrawBitmapFrame(mNextBitmap, mNextRect, mHoverNext ? 2 : 1, &mBlend);
    }
    char buf[256];
    // Copying through the 256-byte buffer caps the drawn and tooltip name at 255 characters.
    // mShownName keeps the full name for FollowPresetName's comparison.
    std::snprintf(buf, sizeof buf, "%s", mPlugin.CurrentPresetName().c_str());
    const std::string full = buf;
    mShownName = mPlugin.CurrentPresetName();
    IText t = mText;
    // While the name is hovered, its text is drawn white, keeping the style's alpha.
    if (mHoverName) t.mFGColor.R = t.mFGColor.G = t.mFGColor.B = 255;
    g.DrawText(t, ShortenPresetName(full, mNameLength), mTextRect, &mBlend);
    SetTooltip("Preset menu: " + full);
}

void IBPresetMenuQV::FollowPresetName() {
    // Meant to be polled: it redraws only when the preset name differs from the one recorded by
    // the last Draw.
    if (mPlugin.CurrentPresetName() != mShownName) SetDirty(false);
}

} // namespace velqar::editor
