#pragma once

#include "platform/plug/IEditorDelegate.h"

namespace velqar_test {

/// An editor that shows nothing: enough for the framework to report an open editor.
class SilentEditorView : public iplug::IEditorView {
public:
    void SetParameterValueFromDelegate(int, double) override {}
    void SendControlValueFromDelegate(int, double) override {}
    void SendControlMsgFromDelegate(int, int, int, const void*) override {}
};

} // namespace velqar_test
