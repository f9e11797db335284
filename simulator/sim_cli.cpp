#include "simulator/sim_cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "config/profile_reader.h"
#include "simulator/check_report.h"
#include "simulator/evening.h"
#include "simulator/report.h"
#include "simulator/scenario.h"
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


// A value that is really the next option: "--check --json" must not check a file named "--json".
// A lone "-" and negative numbers are values.
bool LooksLikeOption(const std::string& s) {
    return s.size() > 1 && s[0] == '-' && !std::isdigit(static_cast<unsigned char>(s[1])) && s[1] != '.';
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
    return true;
}

// Text that reads as a settings file: a "[SECTION]" line or a "KEY=value" line before anything else.
bool LooksLikeIni(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t b = line.find_first_not_of(" \t\r\xEF\xBB\xBF");
        if (b == std::string::npos || line[b] == ';' || line[b] == '#') continue;
        const size_t e = line.find_last_not_of(" \t\r");
        const std::string t = line.substr(b, e - b + 1);
        auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' '; };
        if (t.size() > 2 && t.front() == '[' && t.back() == ']')
            return std::all_of(t.begin() + 1, t.end() - 1, word);
        const size_t eq = t.find('=');
        return eq != std::string::npos && eq > 0 && std::all_of(t.begin(), t.begin() + static_cast<long>(eq), word);
    }
    return false;
}

// Text that reads as a scenario: JSON whose first character opens an object.
bool LooksLikeScenario(const std::string& text) {
    const size_t b = text.find_first_not_of(" \t\r\n");
    return b != std::string::npos && text[b] == '{';
}

// Whether a file can be written at `path`, found out before any work is done: the file is written
// as `path`.part first (see WriteWhole), so that is what is tried; a .part that was not there
// before is removed again.
bool CanWrite(const std::string& path, std::string& why) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        why = "is a directory, not a file";
        return false;
    }
    const std::string temp = path + ".part";
    const bool existed = std::filesystem::exists(temp, ec);
    {
        std::ofstream probe(temp, std::ios::binary | std::ios::app);
        if (!probe) {
            why = std::strerror(errno);
            return false;
        }
    }
    if (!existed) std::remove(temp.c_str());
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


// What the command line asked for.
struct Options {
    std::string scenarioPath;
    std::string iniPath = "./Wobblemere.ini";
    std::string plotPath = "wobblemere-sim.svg";
    std::string checkPath;
    std::string timeline = "full";
    bool json = false, noPlot = false, printScenario = false, version = false;
    std::optional<uint32_t> seed;
    std::optional<int> passRate;
};

// The options, as CLI11 takes them. One block per option: adding one is adding its line here and
// its use below.
void DeclareOptions(CLI::App& app, Options& o) {
    app.add_option("scenario", o.scenarioPath, "scenario file (JSON); default: the built-in evening at the saloon")
        ->type_name("SCENARIO");
    app.add_option("-i,--ini", o.iniPath, "settings file (default ./Wobblemere.ini)")->type_name("FILE");
    app.add_option("--check", o.checkPath, "check this settings file and exit (0 clean, 1 errors)")->type_name("FILE");
    app.add_flag("--json", o.json, "print machine-readable JSON instead of text");
    app.add_option("--plot", o.plotPath, "where to write the SVG plot (default wobblemere-sim.svg)")->type_name("FILE");
    app.add_flag("--no-plot", o.noPlot, "write no plot");
    app.add_option("--timeline", o.timeline, "which events to list: full, player or none (default full)")
        ->type_name("MODE")
        ->check(CLI::IsMember({"full", "player", "none"}));
    app.add_option("--seed", o.seed, "seed of the world's and the game's randomness (default: the scenario's)")
        ->type_name("N");
    app.add_option("--pass-rate", o.passRate, "script passes per game second (default: the scenario's, 60)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));
    app.add_flag("--print-scenario", o.printScenario, "print the built-in scenario as JSON and exit");
    app.add_flag("--version", o.version, "print the version and exit");
}

// An option written where another option's value belongs ("--check --json", "--plot --no-plot"):
// the message for it, or "" when every value-taking option has values that are not options.
std::string OptionTakenAsValue(const CLI::App& app, int argc, const char* const* argv) {
    std::vector<std::pair<std::string, const CLI::Option*>> named;
    for (const CLI::Option* o : app.get_options()) {
        if (!o->nonpositional() || o->get_items_expected_min() == 0) continue;  // positionals and flags
        for (const std::string& l : o->get_lnames()) named.emplace_back("--" + l, o);
        for (const std::string& s : o->get_snames()) named.emplace_back("-" + s, o);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        const auto it = std::find_if(named.begin(), named.end(), [&](const auto& n) { return n.first == arg; });
        if (it == named.end()) continue;
        const int values = it->second->get_items_expected_min();
        for (int k = 1; k <= values && i + k < argc; ++k) {
            const std::string next = argv[i + k];
            if (LooksLikeOption(next))
                return arg + " needs " + it->second->get_type_name() + " after it, not the option " + next;
        }
        i += values;
    }
    return "";
}

// The evening plan the arguments name, or the one-line reason it cannot be had.
std::optional<EveningPlan> LoadPlan(const Options& o, std::string& problem) {
    EveningPlan plan;
    if (o.scenarioPath.empty()) {
        plan = DefaultEveningPlan();
    } else {
        const std::string& path = o.scenarioPath;
        if (EndsWithNoCase(path, ".ini")) {
            problem = path + ": a settings file, not a scenario (did you mean -i " + path + "?)";
            return std::nullopt;
        }
        std::string why;
        const std::optional<std::string> text = ReadFile(path, why);
        if (!text) {
            problem = path + ": cannot read the scenario: " + why;
            return std::nullopt;
        }
        try {
            plan = ParseScenario(*text);
        } catch (const ScenarioError& e) {
            problem = path + ":" + std::to_string(e.line()) + ": " + e.what();
            if (LooksLikeIni(*text)) problem += " (this looks like a settings file: did you mean -i " + path + "?)";
            return std::nullopt;
        }
    }
    if (o.seed) plan.world.seed = *o.seed;
    if (o.passRate) plan.world.passRate = *o.passRate;
    return plan;
}

// The settings a run uses.
struct LoadedSettings {
    std::string path;
    bool found = true;
    ProfileFile profile;
    int errors = 0;  // the checker's, for the note
};

// The settings file at `path`; a missing file is bad input only when it was named (`named`),
// otherwise the built-in defaults stand in for it.
std::optional<LoadedSettings> LoadSettings(const std::string& path, bool named, std::string& problem) {
    LoadedSettings s;
    s.path = path;
    std::string why;
    const std::optional<std::string> text = ReadFile(path, why);
    if (!text) {
        if (named) {
            problem = path + ": cannot read the settings file: " + why;
            return std::nullopt;
        }
        s.found = false;
        return s;
    }
    if (LooksLikeScenario(*text)) {
        problem = path + ": a scenario (JSON), not a settings file (did you mean wobblemere-sim " + path + "?)";
        return std::nullopt;
    }
    s.profile = ProfileFile::FromText(*text);
    for (const Finding& f : CheckSettingsText(*text)) s.errors += f.severity == Finding::Severity::Error;
    return s;
}

void NoteSettings(std::ostream& err, const LoadedSettings& s) {
    if (!s.found)
        err << "note: " << s.path << " not found; running with the built-in default settings\n";
    else if (s.errors > 0)
        err << "note: " << s.path << " has " << s.errors << (s.errors == 1 ? " problem" : " problems")
            << "; see wobblemere-sim --check " << s.path << "\n";
}

int CheckMode(const Options& o, std::ostream& out, std::ostream& err) {
    std::string why;
    const std::optional<std::string> text = ReadFile(o.checkPath, why);
    if (!text) {
        err << o.checkPath << ": cannot read the settings file: " << why << "\n";
        return 2;
    }
    const std::vector<Finding> findings = CheckSettingsText(*text);
    if (o.json) {
        PrintFindingsJson(out, o.checkPath, findings);
        for (const Finding& f : findings)
            if (f.severity == Finding::Severity::Error) return 1;
        return 0;
    }
    return PrintFindings(out, o.checkPath, findings);
}

}  // namespace

int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool outIsTerminal) {
    SimEnvironment env;
    env.outIsTerminal = outIsTerminal;
    return SimMain(argc, argv, out, err, env);
}

int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const SimEnvironment& env) {
    CLI::App app{
        "wobblemere-sim: runs the Wobblemere script through a simulated evening with your settings and shows "
        "what would happen (a timeline, a summary, an SVG plot); or checks a settings file with --check.",
        "wobblemere-sim"};
    Options o;
    DeclareOptions(app, o);
    auto bad = [&](const std::string& message) {
        err << "wobblemere-sim: " << message << "\n";
        return 2;
    };
    // Before CLI11, which would take the option as the value or fail to convert it.
    if (const std::string taken = OptionTakenAsValue(app, argc, argv); !taken.empty()) return bad(taken + " (see --help)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        for (char& c : what)
            if (c == '\n') c = ' ';
        return bad(what + " (see --help)");
    }

    if (o.version) {
        out << "wobblemere-sim " << Version << "\n";
        return 0;
    }
    if (o.printScenario) {
        out << DefaultScenarioText();
        return 0;
    }
    if (!o.checkPath.empty()) return CheckMode(o, out, err);

    // Everything the run needs is read and every output tried before the first pass.
    std::string problem;
    const std::optional<EveningPlan> loaded = LoadPlan(o, problem);
    if (!loaded) {
        err << problem << "\n";
        return 2;
    }
    const EveningPlan& plan = *loaded;
    const std::optional<LoadedSettings> settings = LoadSettings(o.iniPath, app.count("--ini") > 0, problem);
    if (!settings) {
        err << problem << "\n";
        return 2;
    }
    std::vector<std::pair<std::string, std::string>> outputs;  // option, path
    if (!o.noPlot) outputs.emplace_back("--plot", o.plotPath);
    for (const auto& [option, path] : outputs) {
        std::string why;
        if (!CanWrite(path, why)) {
            err << path << ": cannot write the " << (option == "--plot" ? "plot" : option.substr(2)) << " (" << option
                << "): " << why << "\n";
            return 2;
        }
    }
    NoteSettings(err, *settings);

    ProgressBar bar(out, env.outIsTerminal && !o.json);
    const RunResult with = RunEvening(plan, settings->profile, true, [&](double s) { bar.Show(s / 2); });
    const RunResult without = RunEvening(plan, settings->profile, false, [&](double s) { bar.Show(0.5 + s / 2); });
    bar.Clear();

    Report report;
    report.plan = &plan;
    report.settingsPath = settings->path;
    report.settingsFound = settings->found;
    report.with = &with;
    report.without = &without;
    if (!o.noPlot) {
        std::string why;
        if (!WriteWhole(o.plotPath, PlotSvg(report), why)) {
            err << o.plotPath << ": cannot write the plot: " << why << "\n";
            return 2;
        }
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(o.plotPath, ec);
        report.plotPath = ec ? o.plotPath : absolute.lexically_normal().string();
    }

    if (o.json) {
        WriteJson(out, report);
        return 0;
    }
    out << "Wobblemere preview: " << (plan.name.empty() ? o.scenarioPath : plan.name) << " (" << Clock(plan.durationMs)
        << " of game time, " << plan.world.passRate << " passes a second, seed " << plan.world.seed << ")\n";
    out << "Settings: " << settings->path << (settings->found ? "" : " (not found: built-in defaults)") << "\n\n";
    const TimelineMode mode =
        o.timeline == "full" ? TimelineMode::Full : o.timeline == "player" ? TimelineMode::Player : TimelineMode::None;
    WriteTimeline(out, report, mode);
    WriteSummary(out, report);
    if (!report.plotPath.empty()) out << "Plot: " << report.plotPath << "\n";
    return 0;
}

}  // namespace wm::sim
