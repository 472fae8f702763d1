/*
 * Inserts items at a position and looks up an item by walking nested submenus by their texts.
 */
#include "platform/graphics/IPopupMenu.h"

namespace iplug::igraphics {

IPopupMenu::Item* IPopupMenu::AddItem(std::unique_ptr<Item> item, int index) {
    // With 3 items, index 3 or -1 appends, and index 1 inserts before the old second item.
    if (index < 0 || index >= NItems()) {
        mItems.push_back(std::move(item));
        return mItems.back().get();
    }
    auto it = mItems.insert(mItems.begin() + index, std::move(item));
    return it->get();
}

IPopupMenu* IPopupMenu::FindByPath(const std::vector<std::string>& path, int& index) {
    IPopupMenu* menu = this;
    for (size_t level = 0; level < path.size(); ++level) {
        int found = -1;
        for (int i = 0; i < menu->NItems(); ++i) {
            const Item* item = menu->GetItem(i);
            // The first matching item wins; a later item with the same text is never reached.
            if (!item->GetIsSeparator() && item->GetText() == path[level]) {
                found = i;
                break;
            }
        }
        if (found < 0) return nullptr;
        Item* item = menu->GetItem(found);
        if (level + 1 == path.size()) {
            if (item->GetSubmenu() || !item->GetEnabled() || item->GetIsTitle()) return nullptr;
            index = found;
            return menu;
        }
        if (!item->GetSubmenu()) return nullptr;
        menu = item->GetSubmenu();
    }
    // Reached only with an empty path; index is left unchanged.
    return nullptr;
}

} // namespace iplug::igraphics
