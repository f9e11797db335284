#include "simulator/check_report.h"

#include <nlohmann/json.hpp>

namespace wm::sim {

using Severity = Finding::Severity;

int PrintFindings(std::ostream& out, const std::string& file, const std::vector<Finding>& findings) {
    int errors = 0, warnings = 0;
    for (const Finding& f : findings) {
        const bool error = f.severity == Severity::Error;
        (error ? errors : warnings) += 1;
        out << file << ":" << f.line << ": " << (error ? "error" : "warning") << ": " << f.message << "\n";
    }
    if (findings.empty()) out << file << ": no problems found\n";
    else out << file << ": " << errors << (errors == 1 ? " error, " : " errors, ") << warnings << (warnings == 1 ? " warning\n" : " warnings\n");
    return errors > 0 ? 1 : 0;
}

void PrintFindingsJson(std::ostream& out, const std::string& file, const std::vector<Finding>& findings) {
    nlohmann::ordered_json doc;
    doc["file"] = file;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    int errors = 0, warnings = 0;
    for (const Finding& f : findings) {
        const bool error = f.severity == Severity::Error;
        (error ? errors : warnings) += 1;
        list.push_back({{"line", f.line}, {"severity", error ? "error" : "warning"}, {"message", f.message}});
    }
    doc["findings"] = std::move(list);
    doc["errors"] = errors;
    doc["warnings"] = warnings;
    // Settings files are often saved in a Windows code page, and the messages quote names and
    // values from them: bytes that are not UTF-8 are written as U+FFFD rather than refused.
    out << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

}  // namespace wm::sim
