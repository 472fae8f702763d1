// Small popup-menu operations shared by the editor's menus and the spectrum display's band menu.
#pragma once

#include "platform/graphics/IPopupMenu.h"
#include "platform/plug/IParam.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velqar::editor {

using iplug::igraphics::IPopupMenu;

// One entry of the analyser options menu.
struct OptionMenuEntry {
    std::string text;
    int id = -1;  // parameter index or message id, -1 none
    int kind = 0; // 0 toggle, 1 submenu of values, 2 message, 3 open-file prompt, 4 save-file prompt
    IPopupMenu* submenu = nullptr;       // the submenu built for the entry (owned by its menu item)
    std::string folder, extension, file; // kinds 3 and 4: start folder, extension filter, chosen file
};

// Empties the menu, gives it the title and no chosen item, then adds one plain item per text.
IPopupMenu& BuildPopupMenu(IPopupMenu& menu, std::string_view title,
                           const std::vector<std::string>& texts = {});

// Adds an item without submenu at the position (-1: at the end) with the flags (IPopupMenu::Item).
void AppendMenuItem(IPopupMenu& menu, std::string_view text, int position = -1, int flags = 0);

// Adds an item holding the submenu at the position (-1: at the end); the submenu first gets a copy of
// the menu's result callback, so that its choices come back the same way. Returns the submenu.
IPopupMenu* AppendSubmenuItem(IPopupMenu& menu, std::string_view text, std::unique_ptr<IPopupMenu> submenu,
                              int position = -1);

// Sets or clears the item's tick; nothing when the index is out of range.
void SetMenuItemChecked(IPopupMenu& menu, int index, bool on);

// A submenu with an empty title listing the parameter's display texts in order, the one of its
// current value ticked.
std::unique_ptr<IPopupMenu> ParamValuesSubmenu(const iplug::IParam& param);

} // namespace velqar::editor
