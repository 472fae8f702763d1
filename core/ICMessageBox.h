#pragma once

#include <string>

/// A deferred message box: text, caption and a pending flag.
class ICMessageBox {
protected:
    std::string mMessageBoxText;
    std::string mMessageBoxCaption;
    bool mMessageBoxPending = false;
};
