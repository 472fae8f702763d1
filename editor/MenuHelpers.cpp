/*
 * Builds and edits popup menus: refilling a menu from a list of texts, adding plain and submenu
 * items, ticking items, and listing a parameter's display texts as a ticked value submenu.
 */
#include "editor/MenuHelpers.h"

namespace velqar::editor {

IPopupMenu& BuildPopupMenu(IPopupMenu& menu, std::string_view title, const std::vector<std::string>& texts) {
    menu.Clear();
    menu.SetTitle(std::string(title));
    for (const std::string& text : texts) menu.AddItem(text);
    return menu;
}

void AppendMenuItem(IPopupMenu& menu, std::string_view text, int position, int flags) {
    menu.AddItem(std::string(text), position, flags);
}

IPopupMenu* AppendSubmenuItem(IPopupMenu& menu, std::string_view text, std::unique_ptr<IPopupMenu> submenu,
                              int position) {
    if (!submenu) return nullptr;
    if (menu.GetFunction()) submenu->SetFunction(menu.GetFunction());
    // The raw pointer is taken before the move, so the caller can still reach the submenu that the
    // menu item owns afterwards.
    IPopupMenu* raw = submenu.get();
    menu.AddItem(std::string(text), std::move(submenu), position);
    return raw;
}

void SetMenuItemChecked(IPopupMenu& menu, int index, bool on) {
    menu.CheckItem(index, on);
}

std::unique_ptr<IPopupMenu> ParamValuesSubmenu(const iplug::IParam& param) {
    auto sub = std::make_unique<IPopupMenu>("");
    const double value = param.Value();
    for (int i = 0; i < param.NDisplayTexts(); ++i) {
        const auto& [v, text] = param.GetDisplayTextAt(i);
        AppendMenuItem(*sub, text);
        // Item i matches display text i because the submenu starts empty. The comparison is exact,
        // so the tick goes only to an entry whose value equals the current one.
        if (v == value) SetMenuItemChecked(*sub, i, true);
    }
    return sub;
}

} // namespace velqar::editor
