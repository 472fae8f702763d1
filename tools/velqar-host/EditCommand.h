#pragma once
// velqar-host's editor commands: "edit" opens a plug-in's editor in a window as
// a DAW does, "snapshot" writes a picture of it.

#include <iosfwd>
#include <string>
#include <vector>

namespace vhost {

struct EditOptions {
    std::string plugin;
    std::string preset;
    std::vector<std::string> sets; ///< "NAME=VALUE", applied in order after the preset
    std::string stateIn;
    std::string stateOut;
    std::string input; ///< played in a loop at real-time pace; silence when empty
    double contentScale = 0.0; ///< the host's content scale given to a VST3 or LV2 editor (0: none given)
    bool commands = false;     ///< edit only: the host's actions read from standard input while it runs
    // snapshot only
    std::string png;
    int width = 0, height = 0; ///< the editor's size (0: the plug-in's own)
    double scale = 0.0;        ///< the editor's scale (0: the plug-in's own)
};

/// Runs until the window is closed or SIGTERM arrives, logging the editor's parameter edits on out.
int RunEdit(const EditOptions& options, std::ostream& out, std::ostream& err);
/// Opens the editor, lets it show the processed input, and writes the window's pixels to options.png.
int RunSnapshot(const EditOptions& options, std::ostream& out, std::ostream& err);

/// The command lines after "edit" and "snapshot".
int RunEditCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunSnapshotCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char* const kEditDetails;
extern const char* const kSnapshotDetails;

} // namespace vhost
