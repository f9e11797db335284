// The settings checker's findings as the player reads them: text lines or JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "config/settings_check.h"

namespace wm::sim {

// Prints the findings as "file:line: error: message" lines and a closing count; returns the exit
// status: 0 clean or warnings only, 1 with errors.
int PrintFindings(std::ostream& out, const std::string& file, const std::vector<Finding>& findings);
void PrintFindingsJson(std::ostream& out, const std::string& file, const std::vector<Finding>& findings);

}  // namespace wm::sim
