// The settings checker's findings as the player reads them: text lines or JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "config/finding_text.h"
#include "config/settings_check.h"

namespace wm::sim {

// Prints each finding as its one line of text (FindingLine) and a closing "file: " summary line, as
// the load log words them too; returns the exit status, as CheckStatus.
int PrintFindings(std::ostream& out, const std::string& file, const std::vector<Finding>& findings);
// The same as JSON: "file", "findings" (each with "line", 0 for the whole file, "severity" of
// "error", "warning" or "note", "message", "section" and "key", null when about no one setting,
// and "caused_by", the index in "findings" of the finding that leads to this one, or null), and the
// counts "errors", "warnings" and "notes".
void PrintFindingsJson(std::ostream& out, const std::string& file, const std::vector<Finding>& findings);
// 1 when there is an error, else 0: warnings and notes do not fail a check.
int CheckStatus(const std::vector<Finding>& findings);

}  // namespace wm::sim
