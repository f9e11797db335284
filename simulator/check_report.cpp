#include "simulator/check_report.h"

#include <nlohmann/json.hpp>


namespace wm::sim {

using Severity = Finding::Severity;

int PrintFindings(std::ostream& out, const std::string& file, const std::vector<Finding>& findings) {
    for (const Finding& f : findings) out << FindingLine(file, f) << "\n";
    out << file << ": " << FindingsSummary(findings) << "\n";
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
