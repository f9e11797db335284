#include "simulator/double_click.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "config/settings_check.h"
#include "simulator/cli_io.h"
#include "simulator/preview.h"
#include "simulator/report_html.h"
#include "simulator/check_report.h"
#include "wobblemere_version.h"

namespace wm::sim {

namespace {

namespace fs = std::filesystem;

bool IsScenarioName(const std::string& path) {
    std::string extension = Utf8Path(NativePath(path).extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".json";
}

}  // namespace

std::optional<std::string> DoubleClickSettings(const std::vector<std::string>& args, const std::string& programFolder) {
    if (args.empty()) return Utf8Path((NativePath(programFolder) / ".." / "Wobblemere.ini").lexically_normal());
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-' || IsScenarioName(args[0])) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(NativePath(args[0]), ec)) return std::nullopt;
    return args[0];
}

std::string PreviewPagePath(const std::string& settingsPath, const std::string& spareFolder) {
    std::error_code ec;
    fs::path settings = fs::absolute(NativePath(settingsPath), ec);
    if (ec) settings = NativePath(settingsPath);
    const fs::path name = NativePath(Utf8Path(settings.stem()) + " preview.html");
    const std::string beside = Utf8Path((settings.parent_path() / name).lexically_normal());
    std::string why;
    if (CanWrite(beside, why)) return beside;
    return Utf8Path((NativePath(spareFolder) / name).lexically_normal());
}

namespace {

// The checker's findings of the file, listed as --check lists them; whether there is an error. A
// file that cannot be read is one of the findings.
bool CheckFile(const std::string& settingsPath, std::ostream& out) {
    return PrintFindings(out, settingsPath, CheckSettingsFile(settingsPath)) != 0;
}

// The preview of the built-in evening written to `page`: the page --report writes for the file.
// Without the file the game reads every key as its default, and the page says so at the top.
bool WritePreviewPage(const std::string& settingsPath, bool found, const std::string& page, std::ostream& err) {
    std::string problem;
    const std::optional<SettingsFile> settings = LoadSettingsFile(settingsPath, found, problem);
    if (!settings) {
        err << problem << "\n";
        return false;
    }
    const Report report = PreviewEvening(DefaultEveningPlan(), "", *settings, {}, true);
    std::string why;
    if (WriteWhole(page, RenderReportPage(PageOfRun(report, *settings, Version)), why)) return true;
    err << page << ": cannot write the preview page: " << why << "\n";
    return false;
}

}  // namespace

DoubleClickOutcome DoubleClickPreview(const std::string& settingsPath, const std::string& spareFolder,
                                      const std::function<bool(const std::string& page)>& open, std::ostream& out) {
    out << "Wobblemere preview\n\n";
    std::error_code ec;
    const bool found = fs::exists(NativePath(settingsPath), ec);
    if (!found) {
        // What the game does then is the loudest thing to say; the preview of it still follows.
        out << NoSettingsFileLine(settingsPath) << "\n"
            << "Put your Wobblemere.ini there, beside Wobblemere.asi one folder up from wobblemere-sim.exe,\n"
            << "or drag a settings file onto wobblemere-sim.exe.\n\n";
    } else {
        out << "Checking \"" << settingsPath << "\"\n";
        if (CheckFile(settingsPath, out)) out << "The preview shows what the game would make of the file as it is.\n";
        out << "\n";
    }

    const std::string page = PreviewPagePath(settingsPath, spareFolder);
    out << "Simulating an evening at the saloon with these settings...\n" << std::flush;
    // The check has listed any mistakes: the preview's own messages are shown only when it fails.
    std::ostringstream previewErr;
    const bool previewed = WritePreviewPage(settingsPath, found, page, previewErr);
    if (!previewed) {
        out << previewErr.str() << "No preview page was made: see the message above.\n";
        return DoubleClickOutcome::Failed;
    }
    out << "The preview page is \"" << page << "\"\n";
    if (open(page)) return found ? DoubleClickOutcome::Opened : DoubleClickOutcome::OpenedWithoutSettings;
    out << "No web browser opened the page. Open this file in your browser yourself:\n  \"" << page << "\"\n";
    return DoubleClickOutcome::NotOpened;
}

}  // namespace wm::sim
