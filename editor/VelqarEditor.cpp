// The editor's home: the graphics factory, the layout callback and the editor link, installed into
// the plug-in by each deliverable.

#include "core/Velqar.h"
#include "editor/EditorControlIndices.h"
#include "editor/EditorStyles.h"
#include "editor/VelqarEditorLink.h"
#include "editor/VelqarEditorMessages.h"
#include "platform/graphics/IGraphicsCairo.h"

#include <memory>

void Velqar::InstallEditorCallbacks() {
    auto link = std::make_shared<velqar::editor::VelqarEditorLink>(*this);
    SetEditorFactory([this, link] {
        link->EditorCreated();
        return CreateGraphicsCallback();
    });
    SetEditorLayout([this](iplug::IEditorView& editor) { LayoutCallback(editor); });
    SetEditorLink(std::move(link));
}

std::unique_ptr<iplug::IEditorView> Velqar::CreateGraphicsCallback() {
    // The editor opens at the size and scale of the "GUI Width", "GUI Height" and "GUI Scale" settings.
    auto graphics = std::make_unique<iplug::igraphics::IGraphicsCairo>(
        *this, mSettings.guiWidth.Get(), mSettings.guiHeight.Get(), static_cast<float>(mSettings.guiScale.Get()),
        static_cast<int>(mEditorFrameRate));
    velqar::editor::UseEmbeddedResources(*graphics);
    return graphics;
}

void Velqar::LayoutCallback(iplug::IEditorView& editor) {
    if (auto* graphics = dynamic_cast<iplug::igraphics::IGraphics*>(&editor)) LayoutEditor(*graphics);
}

iplug::igraphics::IGraphics* Velqar::GetUI() const {
    return dynamic_cast<iplug::igraphics::IGraphics*>(GetEditor());
}

EditorControlIndices& Velqar::ControlIndices() {
    if (!mControlIndices) mControlIndices = std::make_shared<EditorControlIndices>();
    return *mControlIndices;
}

void Velqar::RunEditorMessage(int msgId, ParamChangeWork& work) {
    const EditorControlIndices& indices = ControlIndices();
    velqar::editor::EditorMessageContext context;
    context.graphics = GetUI();
    if (mControlsBuilt) {
        context.undoButtonIdx = indices.undoButton;
        context.redoButtonIdx = indices.redoButton;
    }
    velqar::editor::HandleEditorMessage(*this, context, msgId, work);
}
