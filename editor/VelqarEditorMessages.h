// The actions of the editor messages (the ids of EditorMessage): requests, preset files, meter resets,
// editor size and scale, the tools that change every active band, loudness-match freeze, undo and redo.
#pragma once

#include "core/VelqarEditorLink.h"

#include <string>
#include <string_view>

class Velqar;

namespace iplug::igraphics {
class IGraphics;
}

namespace velqar::editor {

// What a message needs of the open editor.
struct EditorMessageContext {
    iplug::igraphics::IGraphics* graphics = nullptr; // null while there is no editor
    int undoButtonIdx = -1;                          // control indices the layout recorded
    int redoButtonIdx = -1;
};

// Runs the action of an editor message (user-interface thread); may set the handler's work values.
// Ids without an action do nothing.
void HandleEditorMessage(Velqar& plug, const EditorMessageContext& context, int msgId, ParamChangeWork& work);

// The spectrum display's gesture message (kMsg_SpectrumCommand): the band commands the display's
// recorded gesture leads to. Defined with the display's interaction code.
void HandleSpectrumCommand(Velqar& plug, const EditorMessageContext& context, ParamChangeWork& work);

// The editor scale of a "Fixed GUI Scale" choice: 0 the smallest, 1..9 0.75 to 2.75 in steps of 0.25,
// 10 the largest "GUI Scale", anything else its default.
double ScaleChoiceToFactor(int choice);

// The preset name of a file path: the file name (after the last "/" or "\") without the part from
// its last ".", unless that dot starts the name; at most 259 bytes, never splitting a character.
std::string PresetNameFromPath(std::string_view path);

// Lists the data folder's preset files (".zrs" in the name) in the locale's collation order and makes
// a user preset of each one that passes the preset check; the old list goes first.
void ScanUserPresets(Velqar& plug);

} // namespace velqar::editor
