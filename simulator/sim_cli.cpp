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
#include "simulator/child_runs.h"
#include "simulator/evening.h"
#include "simulator/format.h"
#include "simulator/report.h"
#include "simulator/report_html.h"
#include "simulator/scenario.h"
#include "simulator/spread.h"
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

// How far the work has come. On a terminal: a bar, redrawn in place. Elsewhere (a log, a pipe)
// nothing for ordinary work, but a line every tenth of the way for long work, so that an evening
// of many simulated days does not run for an hour without a word.
class ProgressBar {
public:
    // `terminal`: where a bar may go (none: no terminal); `log`: where the lines of long work go.
    ProgressBar(std::ostream* terminal, std::ostream& log, bool longWork)
        : terminal_(terminal), log_(log), longWork_(longWork) {}
    void Show(double share) {
        share = std::clamp(share, 0.0, 1.0);
        if (terminal_) {
            const int width = 40;
            const int filled = static_cast<int>(share * width);
            if (filled == last_) return;
            last_ = filled;
            *terminal_ << "\r  simulating [" << std::string(static_cast<size_t>(filled), '#')
                       << std::string(static_cast<size_t>(width - filled), '.') << "] " << static_cast<int>(share * 100)
                       << "%" << std::flush;
        } else if (longWork_) {
            const int tenth = static_cast<int>(share * 10);
            if (tenth <= last_) return;
            last_ = tenth;
            if (tenth > 0 && tenth < 10) log_ << "wobblemere-sim: " << tenth * 10 << "% done\n" << std::flush;
        }
    }
    void Clear() {
        if (terminal_ && last_ >= 0) *terminal_ << "\r\033[K" << std::flush;
    }

private:
    std::ostream* terminal_;
    std::ostream& log_;
    bool longWork_;
    int last_ = -1;
};

// Work past this many script passes on one core (a simulated day at 60 a second, half a minute of
// CPU time or so) is long: the player hears so before it starts and how far it has come meanwhile.
constexpr int64_t LongWorkPasses = 24LL * 3600 * 60;

// What the command line asked for.
struct Options {
    std::string scenarioPath;
    std::string iniPath = "./Wobblemere.ini";
    std::string plotPath = "wobblemere-sim.svg";
    std::string checkPath;
    std::string reportPath;
    std::string timeline = "compact";
    bool json = false, noPlot = false, printScenario = false, version = false;
    std::optional<uint32_t> seed;
    std::optional<int> passRate;
    std::optional<int> runs;
    std::vector<std::string> compare;     // two settings files
    std::vector<std::string> oneEvening;  // a child's job: seed, answer file
};

// Evenings --compare runs of each file when --runs does not say.
constexpr int DefaultCompareRuns = 20;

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
    app.add_option("--report", o.reportPath, "also write the whole preview as one web page (HTML) to this file")
        ->type_name("FILE");
    app.add_option("--timeline", o.timeline,
                   "which events to list: compact (the player's, the crowd's summed up every 5 minutes; the default), "
                   "full, player or none")
        ->type_name("MODE")
        ->check(CLI::IsMember({"compact", "full", "player", "none"}));
    app.add_option("--seed", o.seed, "seed of the world's and the game's randomness (default: the scenario's)")
        ->type_name("N");
    app.add_option("--pass-rate", o.passRate, "script passes per game second (default: the scenario's, 60)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));
    app.add_option("--runs", o.runs,
                   "run N evenings on the seeds from --seed on, on every core, and show each figure's median and "
                   "10th to 90th percentile")
        ->type_name("N")
        ->check(CLI::Range(1, 100000));
    app.add_option("--compare", o.compare,
                   "run two settings files on the same seeds (--runs N, default 20) and show them side by side")
        ->type_name("A.ini B.ini")
        ->expected(2);
    app.add_flag("--print-scenario", o.printScenario, "print the built-in scenario as JSON and exit");
    app.add_flag("--version", o.version, "print the version and exit");
    // How --runs hands one evening to a child process: run the evening of this seed and write its
    // figures to this file. Not for players, so not in --help.
    app.add_option("--one-evening", o.oneEvening)->expected(2)->group("");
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
    std::optional<std::string> text;  // the file's bytes, when it was found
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
    s.text = text;
    s.errors = CountFindings(CheckSettingsText(*text)).errors;
    return s;
}

void NoteSettings(std::ostream& err, const LoadedSettings& s) {
    if (!s.found)
        err << "note: " << s.path << " not found; running with the built-in default settings\n";
    else if (s.errors > 0)
        err << "note: " << s.path << " has " << Counted(s.errors, "problem", "problems") << "; see wobblemere-sim --check "
            << s.path << "\n";
}

int CheckMode(const Options& o, std::ostream& out) {
    // A file the game cannot read is a finding like any other: it leaves every setting at its default.
    std::string why;
    const std::optional<std::string> text = ReadFile(o.checkPath, why);
    const std::vector<Finding> findings = text ? CheckSettingsText(*text) : CheckUnreadableSettingsFile(why);
    if (o.json) {
        PrintFindingsJson(out, o.checkPath, findings);
        return CheckStatus(findings);
    }
    return PrintFindings(out, o.checkPath, findings);
}

// The evening of one seed in this process, for a child of --runs: its figures go to `file`.
int OneEvening(const EveningPlan& plan, const LoadedSettings& settings, const std::string& file,
               std::ostream& err) {
    const RunResult run = RunEvening(plan, settings.profile, true);
    std::string why;
    if (!WriteWhole(file, FiguresJson(FiguresOf(run, plan.world.seed, plan.durationMs)).dump(), why)) {
        err << file << ": cannot write the evening's figures (--one-evening): " << why << "\n";
        return 2;
    }
    return 0;
}

// The evenings of each settings file over `runs` seeds from the plan's: in child processes of
// this program when it knows where it is, else here one after another. Figures per file, in seed
// order; none (with `problem`) when an evening failed.
std::optional<std::vector<std::vector<EveningFigures>>> RunSpread(const Options& o, const EveningPlan& plan,
                                                                  const std::vector<LoadedSettings>& files, int runs,
                                                                  const SimEnvironment& env, ProgressBar& bar,
                                                                  std::string& problem) {
    const size_t total = files.size() * static_cast<size_t>(runs);
    auto seedOf = [&](int k) { return static_cast<uint32_t>(plan.world.seed + static_cast<uint32_t>(k)); };
    std::vector<std::vector<EveningFigures>> result(files.size());
    if (env.selfPath.empty()) {
        size_t done = 0;
        for (size_t f = 0; f < files.size(); ++f) {
            for (int k = 0; k < runs; ++k) {
                EveningPlan p = plan;
                p.world.seed = seedOf(k);
                const RunResult run = RunEvening(p, files[f].profile, true, [&](double s) {
                    bar.Show((static_cast<double>(done) + s) / static_cast<double>(total));
                });
                result[f].push_back(FiguresOf(run, p.world.seed, p.durationMs));
                bar.Show(static_cast<double>(++done) / static_cast<double>(total));
            }
        }
        return result;
    }
    std::vector<std::vector<std::string>> argLists;
    for (const LoadedSettings& f : files) {
        for (int k = 0; k < runs; ++k) {
            std::vector<std::string> args;
            if (!o.scenarioPath.empty()) args.push_back(o.scenarioPath);
            if (f.found) args.insert(args.end(), {"-i", f.path});
            if (o.passRate) args.insert(args.end(), {"--pass-rate", std::to_string(*o.passRate)});
            args.insert(args.end(), {"--one-evening", std::to_string(seedOf(k))});
            argLists.push_back(std::move(args));
        }
    }
    const std::optional<std::vector<std::string>> answers = RunChildren(
        env.selfPath, argLists, std::max(1u, env.cores),
        [&](size_t done) { bar.Show(static_cast<double>(done) / static_cast<double>(total)); }, problem);
    if (!answers) return std::nullopt;
    for (size_t i = 0; i < answers->size(); ++i) {
        try {
            result[i / static_cast<size_t>(runs)].push_back(FiguresFromJson(nlohmann::json::parse((*answers)[i])));
        } catch (const nlohmann::json::exception& e) {
            problem = "the figures of child run " + std::to_string(i + 1) + " cannot be read: " + e.what();
            return std::nullopt;
        }
    }
    return result;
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
        "what would happen (a timeline, a summary, an SVG plot); or the spread over many evenings (--runs), two "
        "settings files side by side (--compare); or checks a settings file with --check.",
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
    const bool comparing = !o.compare.empty();
    const bool spread = o.runs.has_value() || comparing;
    if (!o.checkPath.empty()) {
        if (spread) return bad(std::string("--check checks a file and runs no evening: leave out ") + (comparing ? "--compare" : "--runs"));
        return CheckMode(o, out);
    }
    // What shows one evening does not go with many.
    if (comparing && app.count("--ini") > 0) return bad("--compare names both settings files: leave out -i");
    if (comparing && !o.reportPath.empty()) return bad("--report shows one settings file: leave out --report or --compare");
    if (spread)
        for (const char* single : {"--plot", "--timeline"})
            if (app.count(single) > 0)
                return bad(std::string(single) + " shows one evening: leave out " + single + " or " +
                           (comparing ? "--compare" : "--runs"));

    // Everything the run needs is read and every output tried before the first pass.
    std::string problem;
    if (o.oneEvening.size() == 2) {
        try {
            o.seed = static_cast<uint32_t>(std::stoul(o.oneEvening[0]));
        } catch (const std::exception&) {
            return bad("--one-evening " + o.oneEvening[0] + ": not a seed");
        }
    }
    const std::optional<EveningPlan> loaded = LoadPlan(o, problem);
    if (!loaded) {
        err << problem << "\n";
        return 2;
    }
    const EveningPlan& plan = *loaded;
    std::vector<LoadedSettings> files;
    for (const std::string& path : comparing ? o.compare : std::vector<std::string>{o.iniPath}) {
        const std::optional<LoadedSettings> settings = LoadSettings(path, comparing || app.count("--ini") > 0, problem);
        if (!settings) {
            err << problem << "\n";
            return 2;
        }
        files.push_back(*settings);
    }
    if (o.oneEvening.size() == 2) return OneEvening(plan, files.front(), o.oneEvening[1], err);

    std::vector<std::pair<std::string, std::string>> outputs;  // option, path
    if (!o.noPlot && !spread) outputs.emplace_back("--plot", o.plotPath);
    if (!o.reportPath.empty()) outputs.emplace_back("--report", o.reportPath);
    for (const auto& [option, path] : outputs) {
        std::string why;
        if (!CanWrite(path, why)) {
            err << path << ": cannot write the " << (option == "--plot" ? "plot" : option == "--report" ? "report page" : option.substr(2)) << " (" << option
                << "): " << why << "\n";
            return 2;
        }
    }
    for (const LoadedSettings& f : files) NoteSettings(err, f);

    const int runs = o.runs.value_or(comparing ? DefaultCompareRuns : 1);
    // Each evening of one file runs twice (with and without the regulation); many evenings once.
    const int64_t passes = plan.durationMs * std::max(1, plan.world.passRate) / 1000 *
                           (spread ? static_cast<int64_t>(runs) * static_cast<int64_t>(files.size()) : 2);
    const bool longWork = passes / (spread ? std::max(1u, env.cores) : 1u) > LongWorkPasses;
    std::ostream* terminal = env.outIsTerminal && !o.json ? &out : env.errIsTerminal ? &err : nullptr;
    if (longWork)
        err << "note: simulating " << Clock(plan.durationMs) << " of game time "
            << (spread ? std::to_string(runs * static_cast<int>(files.size())) + " times" : "twice (with and without the regulation)")
            << ": " << passes << " script passes, which takes a while\n" << std::flush;
    ProgressBar bar(terminal, err, longWork);

    if (spread) {
        const std::optional<std::vector<std::vector<EveningFigures>>> evenings =
            RunSpread(o, plan, files, runs, env, bar, problem);
        bar.Clear();
        if (!evenings) return bad(problem);
        std::vector<PreviewHeader> headers;
        for (const LoadedSettings& f : files) headers.push_back(HeaderOf(plan, o.scenarioPath, f.path, f.found, runs));
        if (comparing) {
            if (o.json) WriteCompareJson(out, headers[0], (*evenings)[0], headers[1], (*evenings)[1]);
            else WriteCompare(out, headers[0], (*evenings)[0], headers[1], (*evenings)[1]);
        } else {
            if (o.json) WriteSpreadJson(out, headers[0], (*evenings)[0]);
            else WriteSpread(out, headers[0], (*evenings)[0]);
        }
        if (!o.reportPath.empty()) {
            // The page's plot and timeline show the first seed's evening; its table, the spread.
            const RunResult with = RunEvening(plan, files.front().profile, true);
            const RunResult without = RunEvening(plan, files.front().profile, false);
            Report first;
            first.header = HeaderOf(plan, o.scenarioPath, files.front().path, files.front().found);
            first.plan = &plan;
            first.with = &with;
            first.without = &without;
            std::string why;
            if (!WriteWhole(o.reportPath, RenderReportPage(PageOfRuns(first, files.front().text, Version, (*evenings)[0])), why)) {
                err << o.reportPath << ": cannot write the report page: " << why << "\n";
                return 2;
            }
            if (!o.json) out << "Report page: " << o.reportPath << "\n";
        }
        return 0;
    }

    const LoadedSettings& settings = files.front();
    const RunResult with = RunEvening(plan, settings.profile, true, [&](double s) { bar.Show(s / 2); });
    const RunResult without = RunEvening(plan, settings.profile, false, [&](double s) { bar.Show(0.5 + s / 2); });
    bar.Clear();

    Report report;
    report.header = HeaderOf(plan, o.scenarioPath, settings.path, settings.found);
    report.plan = &plan;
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

    if (!o.reportPath.empty()) {
        std::string why;
        if (!WriteWhole(o.reportPath, RenderReportPage(PageOfRun(report, settings.text, Version)), why)) {
            err << o.reportPath << ": cannot write the report page: " << why << "\n";
            return 2;
        }
    }

    if (o.json) {
        WriteJson(out, report);
        return 0;
    }
    WriteHeaderText(out, report.header);
    const TimelineMode mode = o.timeline == "full"      ? TimelineMode::Full
                              : o.timeline == "compact" ? TimelineMode::Compact
                              : o.timeline == "player"  ? TimelineMode::Player
                                                        : TimelineMode::None;
    WriteTimeline(out, report, mode);
    WriteSummary(out, report);
    if (!report.plotPath.empty()) out << "Plot: " << report.plotPath << "\n";
    if (!o.reportPath.empty()) out << "Report page: " << o.reportPath << "\n";
    return 0;
}

}  // namespace wm::sim
