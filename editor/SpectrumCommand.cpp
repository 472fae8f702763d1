// The spectrum display's gesture message. The display's interaction code fills this in; until then a
// gesture changes nothing.
#include "editor/VelqarEditorMessages.h"

namespace velqar::editor {

void HandleSpectrumCommand(Velqar&, const EditorMessageContext&, ParamChangeWork&) {}

} // namespace velqar::editor
