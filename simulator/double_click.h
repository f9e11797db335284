// wobblemere-sim.exe started from Explorer: double-clicked, or with a settings file dropped on it.
// It checks the file, writes the preview page named after it and hands the page to the browser,
// with no batch file between Explorer and the program, so no path is ever parsed by a shell.
//
// The steps are here, without the platform; main.cpp gives them the browser and the window.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wm::sim {

// The settings file a double-click previews, or none when the arguments are a command line.
// `args` are the arguments without the program's name; `programFolder` the folder the program is
// in (UTF-8). No arguments: the Wobblemere.ini one folder up, where the release zip puts it (the
// program in Preview\, the settings at the top beside Wobblemere.asi). One argument naming an
// existing file that is not a scenario (.json): that file, dropped on the program.
std::optional<std::string> DoubleClickSettings(const std::vector<std::string>& args, const std::string& programFolder);

// The page a preview of `settingsPath` writes: "wild preview.html" for wild.ini, so that previews of
// two files keep both pages; beside the settings file, or in `spareFolder` (the temporary folder)
// when that folder cannot be written.
std::string PreviewPagePath(const std::string& settingsPath, const std::string& spareFolder);

enum class DoubleClickOutcome {
    Opened,     // the page is written and handed to the browser
    OpenedWithoutSettings,  // the same, of the built-in defaults: there was no settings file
    NotOpened,  // the page is written, but no browser took it: the player must open it
    Failed,     // no page: the window says why
};

// Checks `settingsPath`, writes its preview page and opens it with `open` (false: no browser took
// it), saying each step on `out` for the window.
DoubleClickOutcome DoubleClickPreview(const std::string& settingsPath, const std::string& spareFolder,
                                      const std::function<bool(const std::string& page)>& open, std::ostream& out);

}  // namespace wm::sim
