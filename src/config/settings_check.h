// Checks a settings file before the game reads it: what the script would silently ignore, refuse
// or misread, with the line it is on. The file is read line by line through the portable profile
// reader, so the checker judges what the game's reader sees, in any encoding it tells apart.
// Standard library only and no streams, so the script itself can run it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wm {

struct Finding {
    enum class Severity { Warning, Error };
    int line = 0;
    Severity severity = Severity::Error;
    std::string message;
};

// Every finding, in line order, for the bytes of a settings file.
std::vector<Finding> CheckSettingsText(std::string_view text);

// The known name nearest to `name` among `candidates` (case does not count), or "".
std::string NearestName(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace wm
