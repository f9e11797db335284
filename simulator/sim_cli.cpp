#include "simulator/sim_cli.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "config/profile_reader.h"
#include "simulator/evening.h"
#include "simulator/report.h"
#include "simulator/scenario.h"
#include "simulator/check_report.h"
#include "wobblemere_version.h"

namespace wm::sim {

namespace {

// A file's text, or the reason it could not be read.
std::optional<std::string> ReadFile(const std::string& path, std::string& why) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        why = "is a directory, not a file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        why = "cannot be read";
        return std::nullopt;
    }
    return text.str();
}

// Writes a whole file or nothing: the text goes to a neighbour first and takes the name at the
// end, so a failure leaves no half-written plot behind.
bool WriteWhole(const std::string& path, const std::string& text, std::string& why) {
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            why = std::strerror(errno);
            return false;
        }
        out << text;
        out.flush();
        if (!out) {
            why = "write failed";
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        why = ec.message();
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

class ProgressBar {
public:
    ProgressBar(std::ostream& out, bool on) : out_(out), on_(on) {}
    void Show(double share) {
        if (!on_) return;
        const int width = 40;
        const int filled = static_cast<int>(share * width);
        if (filled == last_) return;
        last_ = filled;
        out_ << "\r  simulating [" << std::string(static_cast<size_t>(filled), '#')
             << std::string(static_cast<size_t>(width - filled), '.') << "] " << static_cast<int>(share * 100) << "%"
             << std::flush;
    }
    void Clear() {
        if (on_ && last_ >= 0) out_ << "\r\033[K" << std::flush;
    }

private:
    std::ostream& out_;
    bool on_;
    int last_ = -1;
};

}  // namespace

int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool outIsTerminal) {
    CLI::App app{
        "wobblemere-sim: runs the Wobblemere script through a simulated evening with your settings and shows "
        "what would happen (a timeline, a summary, an SVG plot); or checks a settings file with --check.",
        "wobblemere-sim"};
    std::string scenarioPath, iniPath = "./Wobblemere.ini", plotPath = "wobblemere-sim.svg", checkPath,
                timeline = "full";
    bool json = false, noPlot = false, printScenario = false, version = false;
    std::optional<uint32_t> seed;
    std::optional<int> passRate;
    app.add_option("scenario", scenarioPath, "scenario file (JSON); default: the built-in evening at the saloon");
    auto* ini = app.add_option("-i,--ini", iniPath, "settings file (default ./Wobblemere.ini)");
    app.add_option("--check", checkPath, "check this settings file and exit (0 clean, 1 errors)");
    app.add_flag("--json", json, "print machine-readable JSON instead of text");
    app.add_option("--plot", plotPath, "where to write the SVG plot (default wobblemere-sim.svg)");
    app.add_flag("--no-plot", noPlot, "write no plot");
    app.add_option("--timeline", timeline, "which events to list: full, player or none (default full)")
        ->check(CLI::IsMember({"full", "player", "none"}));
    app.add_option("--seed", seed, "seed of the world's and the game's randomness (default: the scenario's)");
    app.add_option("--pass-rate", passRate, "script passes per game second (default: the scenario's, 60)")
        ->check(CLI::Range(1, 1000));
    app.add_flag("--print-scenario", printScenario, "print the built-in scenario as JSON and exit");
    app.add_flag("--version", version, "print the version and exit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        for (char& c : what)
            if (c == '\n') c = ' ';
        err << "wobblemere-sim: " << what << " (see --help)\n";
        return 2;
    }

    if (version) {
        out << "wobblemere-sim " << Version << "\n";
        return 0;
    }
    if (printScenario) {
        out << DefaultScenarioText();
        return 0;
    }

    std::string why;
    if (!checkPath.empty()) {
        // A file the game cannot read is a finding like any other: it leaves every setting at its default.
        const std::optional<std::string> text = ReadFile(checkPath, why);
        const std::vector<Finding> findings = text ? CheckSettingsText(*text) : CheckUnreadableSettingsFile(why);
        if (json) {
            PrintFindingsJson(out, checkPath, findings);
            return CheckStatus(findings);
        }
        return PrintFindings(out, checkPath, findings);
    }

    EveningPlan plan;
    if (scenarioPath.empty()) {
        plan = DefaultEveningPlan();
    } else {
        const std::optional<std::string> text = ReadFile(scenarioPath, why);
        if (!text) {
            err << scenarioPath << ": cannot read the scenario: " << why << "\n";
            return 2;
        }
        try {
            plan = ParseScenario(*text);
        } catch (const ScenarioError& e) {
            err << scenarioPath << ":" << e.line() << ": " << e.what() << "\n";
            return 2;
        }
    }
    if (seed) plan.world.seed = *seed;
    if (passRate) plan.world.passRate = *passRate;

    ProfileFile settings;
    bool settingsFound = true;
    const std::optional<std::string> iniText = ReadFile(iniPath, why);
    if (iniText) {
        settings = ProfileFile::FromText(*iniText);
        int errors = 0;
        for (const Finding& f : CheckSettingsText(*iniText)) errors += f.severity == Finding::Severity::Error;
        if (errors > 0)
            err << "note: " << iniPath << " has " << errors << (errors == 1 ? " problem" : " problems")
                << "; see wobblemere-sim --check " << iniPath << "\n";
    } else if (ini->count() > 0) {
        err << iniPath << ": cannot read the settings file: " << why << "\n";
        return 2;
    } else {
        settingsFound = false;
        err << "note: " << iniPath << " not found; running with the built-in default settings\n";
    }

    ProgressBar bar(out, outIsTerminal && !json);
    const RunResult with = RunEvening(plan, settings, true, [&](double s) { bar.Show(s / 2); });
    const RunResult without = RunEvening(plan, settings, false, [&](double s) { bar.Show(0.5 + s / 2); });
    bar.Clear();

    Report report;
    report.plan = &plan;
    report.settingsPath = iniPath;
    report.settingsFound = settingsFound;
    report.with = &with;
    report.without = &without;
    if (!noPlot) {
        if (!WriteWhole(plotPath, PlotSvg(report), why)) {
            err << plotPath << ": cannot write the plot: " << why << "\n";
            return 2;
        }
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(plotPath, ec);
        report.plotPath = ec ? plotPath : absolute.lexically_normal().string();
    }

    if (json) {
        WriteJson(out, report);
        return 0;
    }
    out << "Wobblemere preview: " << (plan.name.empty() ? scenarioPath : plan.name) << " (" << Clock(plan.durationMs)
        << " of game time, " << plan.world.passRate << " passes a second, seed " << plan.world.seed << ")\n";
    out << "Settings: " << iniPath << (settingsFound ? "" : " (not found: built-in defaults)") << "\n\n";
    WriteTimeline(out, report, timeline == "full" ? TimelineMode::Full : timeline == "player" ? TimelineMode::Player : TimelineMode::None);
    WriteSummary(out, report);
    if (!report.plotPath.empty()) out << "Plot: " << report.plotPath << "\n";
    return 0;
}

}  // namespace wm::sim
