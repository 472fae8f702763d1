// Popup menus: a title, an ordered list of items (text, flags, tag, optional owned submenu), the
// chosen item after a choice, and an optional result callback.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IPopupMenu {
public:
    class Item {
    public:
        enum Flags {
            kNoFlags = 0,
            kDisabled = 1 << 0,
            kTitle = 1 << 1,
            kChecked = 1 << 2,
            kSeparator = 1 << 3
        };

        Item(std::string text, int flags = kNoFlags, int tag = -1)
            : mText(std::move(text)), mFlags(flags), mTag(tag) {}
        Item(std::string text, std::unique_ptr<IPopupMenu> submenu)
            : mText(std::move(text)), mSubmenu(std::move(submenu)) {}

        const std::string& GetText() const { return mText; }
        void SetText(std::string t) { mText = std::move(t); }
        int GetFlags() const { return mFlags; }
        void SetFlags(int f) { mFlags = f; }
        int GetTag() const { return mTag; }
        bool GetEnabled() const { return !(mFlags & kDisabled); }
        bool GetChecked() const { return mFlags & kChecked; }
        bool GetIsSeparator() const { return mFlags & kSeparator; }
        bool GetIsTitle() const { return mFlags & kTitle; }
        void SetEnabled(bool on) { SetFlag(kDisabled, !on); }
        void SetChecked(bool on) { SetFlag(kChecked, on); }
        IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }

    private:
        void SetFlag(int f, bool on) { mFlags = on ? (mFlags | f) : (mFlags & ~f); }
        std::string mText;
        int mFlags = kNoFlags;
        int mTag = -1;
        std::unique_ptr<IPopupMenu> mSubmenu;
    };

    using Callback = std::function<void(IPopupMenu* chosenMenu)>;

    explicit IPopupMenu(std::string title = "") : mTitle(std::move(title)) {}
    IPopupMenu(const IPopupMenu&) = delete;
    IPopupMenu& operator=(const IPopupMenu&) = delete;

    const std::string& GetTitle() const { return mTitle; }
    void SetTitle(std::string t) { mTitle = std::move(t); }
    int NItems() const { return static_cast<int>(mItems.size()); }
    Item* GetItem(int i) { return i >= 0 && i < NItems() ? mItems[static_cast<size_t>(i)].get() : nullptr; }
    const Item* GetItem(int i) const {
        return i >= 0 && i < NItems() ? mItems[static_cast<size_t>(i)].get() : nullptr;
    }

    // Adds an item at the position (-1 or past the end: at the end) and returns it.
    Item* AddItem(std::unique_ptr<Item> item, int index = -1);
    Item* AddItem(const std::string& text, int index = -1, int flags = Item::kNoFlags) {
        return AddItem(std::make_unique<Item>(text, flags), index);
    }
    Item* AddItem(const std::string& text, std::unique_ptr<IPopupMenu> submenu, int index = -1) {
        return AddItem(std::make_unique<Item>(text, std::move(submenu)), index);
    }
    Item* AddSeparator(int index = -1) {
        return AddItem(std::make_unique<Item>("", Item::kSeparator), index);
    }
    void Clear() {
        mItems.clear();
        mChosenItemIdx = -1;
    }

    // Sets or clears the check mark of the item; nothing when the index is out of range.
    void CheckItem(int index, bool on) {
        if (Item* it = GetItem(index)) it->SetChecked(on);
    }
    void CheckItemAlone(int index) {
        for (int i = 0; i < NItems(); ++i) GetItem(i)->SetChecked(i == index);
    }

    int GetChosenItemIdx() const { return mChosenItemIdx; }
    void SetChosenItemIdx(int i) { mChosenItemIdx = i; }
    Item* GetChosenItem() { return GetItem(mChosenItemIdx); }

    void SetFunction(Callback fn) { mCallback = std::move(fn); }
    const Callback& GetFunction() const { return mCallback; }
    void ExecFunction() {
        if (mCallback) mCallback(this);
    }

    // Finds the menu that holds the item reached by a path of item texts; returns that menu and the
    // item's index, or nullptr when the path does not lead to an enabled, ordinary item.
    IPopupMenu* FindByPath(const std::vector<std::string>& path, int& index);

private:
    std::string mTitle;
    std::vector<std::unique_ptr<Item>> mItems;
    int mChosenItemIdx = -1;
    Callback mCallback;
};

} // namespace iplug::igraphics
