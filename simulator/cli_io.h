// What the command line reads and writes beside its output: whole files, and how far the work has
// come.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "simulator/preview.h"

namespace wm::sim {

// Paths are UTF-8 everywhere in the program, as it prints them, and become the platform's own only
// to open a file: on Windows a wide path, so that a folder named in any script opens, whatever the
// system's ANSI code page.
std::filesystem::path NativePath(const std::string& utf8);
std::string Utf8Path(const std::filesystem::path& path);

// A file's bytes, or nothing with the reason it could not be read in `why`.
std::optional<std::string> ReadFile(const std::string& path, std::string& why);

// The settings file at `path` as a preview takes it (preview.h); a missing file is bad input only
// when it was named (`named`), otherwise the built-in defaults stand in for it. None, with the one
// line that says why in `problem`, when the file cannot be read or is a scenario.
std::optional<SettingsFile> LoadSettingsFile(const std::string& path, bool named, std::string& problem);

// The checker's findings of the file at `path`, as --check and a double-click list them: a file
// that cannot be read is one of the findings (the game then leaves every setting at its default).
std::vector<Finding> CheckSettingsFile(const std::string& path);

// Writes a whole file or nothing: the text goes to a neighbour first and takes the name at the
// end, so a failure leaves no half-written plot behind.
bool WriteWhole(const std::string& path, const std::string& text, std::string& why);

// Whether a file can be written at `path`, found out before any work is done: the file is written
// as `path`.part first (see WriteWhole), so that is what is tried; a .part that was not there
// before is removed again.
bool CanWrite(const std::string& path, std::string& why);

// How far the work has come. On a terminal: a bar, redrawn in place. Elsewhere (a log, a pipe)
// nothing for ordinary work, but a line every tenth of the way for long work, so that an evening
// of many simulated days does not run for an hour without a word.
class ProgressBar {
public:
    // `terminal`: where a bar may go (none: no terminal); `log`: where the lines of long work go.
    ProgressBar(std::ostream* terminal, std::ostream& log, bool longWork)
        : terminal_(terminal), log_(log), longWork_(longWork) {}
    void Show(double share);
    void Clear();

private:
    std::ostream* terminal_;
    std::ostream& log_;
    bool longWork_;
    int last_ = -1;
};

}  // namespace wm::sim
