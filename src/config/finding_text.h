// The one text of the checker's findings, which every view of them shows: the load log
// (Wobblemere.log), wobblemere-sim --check, the report page and the tuner page. A view lays the
// findings out its own way (a list, a table, indented lines) but words each of them, and their
// count, only through these.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "config/settings_check.h"

namespace wm {

// How many findings there are of each severity: what every view counts by.
struct FindingCounts {
    int errors = 0, warnings = 0, notes = 0;
};
FindingCounts CountFindings(std::span<const Finding> findings);

// "1 error, 2 warnings", with ", 1 note" when there are notes; "no problems found" for none.
std::string FindingsSummary(std::span<const Finding> findings);

// A finding as one line of text: "file:12: error: message", or "file: error: message" for one about
// the file as a whole. A finding that another leads to stands two spaces in, under its cause.
std::string FindingLine(std::string_view file, const Finding& finding);

}  // namespace wm
