// A settings file with some values changed and nothing else: comments, order, blank lines, line
// ends and encoding stay as they were. What the search's proposal is saved with, on the command
// line and (through the WebAssembly entry) on the tuner page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace wm::sim {

struct ValueChange {
    SettingId key;
    int value;
};

// The bytes of `text` with each key's value replaced on the line the game reads it from; a key the
// file lacks goes on a new line at the end of its section (a new section at the end of the file
// when there is none). None, with the reason in `problem`, for a file in UTF-16, which this does
// not rewrite.
std::optional<std::string> WithValues(std::string_view text, const std::vector<ValueChange>& changes, std::string& problem);

}  // namespace wm::sim
