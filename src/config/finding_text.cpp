/*
 * Words the checker's findings: counts them by severity, sums them up in one phrase, and formats
 * each as a single line under its file.
 */
#include "config/finding_text.h"

namespace wm {

namespace {

// Picks the singular only for exactly one, so zero reads "0 errors".
std::string Counted(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

FindingCounts CountFindings(std::span<const Finding> findings) {
    FindingCounts c;
    for (const Finding& f : findings) {
        switch (f.severity) {
            case Finding::Severity::Error: ++c.errors; break;
            case Finding::Severity::Warning: ++c.warnings; break;
            case Finding::Severity::Note: ++c.notes; break;
        }
    }
    return c;
}

std::string FindingsSummary(std::span<const Finding> findings) {
    if (findings.empty()) return "no problems found";
    const FindingCounts c = CountFindings(findings);
    // Errors and warnings are always named, even at zero, so a lone note gives "0 errors, 0
    // warnings, 1 note".
    std::string text = Counted(c.errors, "error", "errors") + ", " + Counted(c.warnings, "warning", "warnings");
    if (c.notes > 0) text += ", " + Counted(c.notes, "note", "notes");
    return text;
}

std::string FindingLine(std::string_view file, const Finding& finding) {
    // A finding with a cause is indented two spaces; a line number of zero or less is left out.
    std::string line = finding.cause ? "  " : "";
    line += file;
    if (finding.line > 0) line += ":" + std::to_string(finding.line);
    line += ": ";
    line += SeverityName(finding.severity);
    line += ": ";
    line += finding.message;
    return line;
}

}  // namespace wm
