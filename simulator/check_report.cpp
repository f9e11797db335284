#include "simulator/check_report.h"

#include <nlohmann/json.hpp>

#include "simulator/format.h"

namespace wm::sim {

using Severity = Finding::Severity;

FindingCounts CountFindings(const std::vector<Finding>& findings) {
    FindingCounts c;
    for (const Finding& f : findings) {
        switch (f.severity) {
            case Severity::Error: ++c.errors; break;
            case Severity::Warning: ++c.warnings; break;
            case Severity::Note: ++c.notes; break;
        }
    }
    return c;
}

int PrintFindings(std::ostream& out, const std::string& file, const std::vector<Finding>& findings) {
    for (const Finding& f : findings) {
        // What a finding leads to stands indented under it.
        if (f.cause) out << "  ";
        out << file;
        if (f.line > 0) out << ":" << f.line;
        out << ": " << SeverityName(f.severity) << ": " << f.message << "\n";
    }
    const FindingCounts c = CountFindings(findings);
    if (findings.empty()) {
        out << file << ": no problems found\n";
    } else {
        out << file << ": " << Counted(c.errors, "error", "errors") << ", " << Counted(c.warnings, "warning", "warnings");
        if (c.notes > 0) out << ", " << Counted(c.notes, "note", "notes");
        out << "\n";
    }
    return CheckStatus(findings);
}

int CheckStatus(const std::vector<Finding>& findings) { return CountFindings(findings).errors > 0 ? 1 : 0; }

void PrintFindingsJson(std::ostream& out, const std::string& file, const std::vector<Finding>& findings) {
    nlohmann::ordered_json doc;
    doc["file"] = file;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Finding& f : findings) {
        nlohmann::ordered_json item = {{"line", f.line}, {"severity", SeverityName(f.severity)}, {"message", f.message}};
        item["section"] = f.section.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(f.section);
        item["key"] = f.key.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(f.key);
        item["caused_by"] = f.cause ? nlohmann::ordered_json(*f.cause) : nlohmann::ordered_json();
        list.push_back(std::move(item));
    }
    const FindingCounts c = CountFindings(findings);
    doc["findings"] = std::move(list);
    doc["errors"] = c.errors;
    doc["warnings"] = c.warnings;
    doc["notes"] = c.notes;
    // Settings files are often saved in a Windows code page, and the messages quote names and
    // values from them: bytes that are not UTF-8 are written as U+FFFD rather than refused.
    out << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

}  // namespace wm::sim
