/*
 * Loads the editor's three fonts and routes resource lookups to the embedded resource table.
 */
#include "editor/EditorStyles.h"

#include "platform/graphics/IGraphics.h"
#include "resources/Resources.h"

namespace velqar::editor {

bool LoadEditorFonts(iplug::igraphics::IGraphics& g) {
    bool ok = g.LoadFont(kFontRoboto, "Roboto-Regular.ttf");
    // The call comes before "&& ok" so that an earlier failure does not skip this load; ok ends
    // false if any load failed.
    ok = g.LoadFont(kFontVerdana, "verdana.ttf") && ok;
    ok = g.LoadFont(kFontVerdanaBold, "verdanab.ttf") && ok;
    return ok;
}

void UseEmbeddedResources(iplug::igraphics::IGraphics& g) {
    g.SetResourceProvider([](std::string_view name) { return velqar::resources::Find(name); });
}

} // namespace velqar::editor
