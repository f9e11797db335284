#include "simulator/sim_cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <limits>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "simulator/check_report.h"
#include "simulator/find_settings.h"
#include "simulator/child_runs.h"
#include "simulator/cli_io.h"
#include "simulator/format.h"
#include "simulator/plot.h"
#include "simulator/preview.h"
#include "simulator/report.h"
#include "simulator/report_html.h"
#include "simulator/scenario.h"
#include "simulator/spread.h"
#include "wobblemere_version.h"

// The command line in four steps: the options, the mode they ask for, the work, and the printing
// of what it found. The work itself is preview.h's, which a program without a command line calls
// the same way.

namespace wm::sim {

namespace {

// ---------------------------------------------------------------------------------------------
// What a command line's words and files look like, to name a likely mix-up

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

// ---------------------------------------------------------------------------------------------
// The options

// What the command line asked for.
struct Options {
    std::string scenarioPath;
    std::string iniPath = "./Wobblemere.ini";
    std::string plotPath = "wobblemere-sim.svg";
    std::string checkPath;
    std::string reportPath;
    std::string timeline = "compact";
    std::string findPath, outPath;
    bool json = false, noPlot = false, printScenario = false, version = false;
    std::optional<uint32_t> seed;
    std::optional<int> passRate;
    std::optional<int> runs;
    std::vector<std::string> compare;     // two settings files
    std::vector<std::string> oneEvening;  // a child's job: seed, answer file
    std::vector<std::string> figureEvening;  // a child's job: situation, minutes, seed, answer file
    // Given on the command line, not left at their defaults.
    bool iniGiven = false;
};

// Evenings --compare runs of each file when --runs does not say.
constexpr int DefaultCompareRuns = 20;

using Mode = SimMode;

// A set of modes.
constexpr unsigned In(std::initializer_list<Mode> modes) {
    unsigned set = 0;
    for (Mode m : modes) set |= 1u << static_cast<unsigned>(m);
    return set;
}

// The options that pick a mode, the first given winning; with none of them, one evening. The
// description completes "does not go with ..." for an option the mode has no use for.
struct ModeOption {
    const char* option;
    Mode mode;
    const char* does;
};
constexpr ModeOption ModeOptions[] = {
    {"--version", Mode::Version, "--version, which prints the version and nothing else"},
    {"--print-scenario", Mode::PrintScenario, "--print-scenario, which prints the built-in scenario and nothing else"},
    {"--check", Mode::Check, "--check, which checks a settings file and runs no evening"},
    {"--one-evening", Mode::OneEvening, "--one-evening, which runs one evening for --runs"},
    {"--figure-evening", Mode::FigureEvening, "--figure-evening, which runs one evening for --find"},
    {"--compare", Mode::Compare, "--compare, which runs two settings files over many evenings"},
    {"--find", Mode::Find, "--find, which proposes settings for targets on the figures' own evenings"},
    {"--runs", Mode::Spread, "--runs, which shows the spread over many evenings, not one"},
};

// Which option goes with which mode: one row per option (the scenario is the argument that is not
// an option). An option given in a mode outside its row is refused, in every mode the same way.
struct OptionModes {
    const char* option;
    unsigned modes;
};
constexpr unsigned Previews = In({Mode::Evening, Mode::Spread, Mode::Compare});
constexpr OptionModes OptionTable[] = {
    {"scenario", Previews | In({Mode::OneEvening})},
    {"--ini", In({Mode::Evening, Mode::Spread, Mode::OneEvening, Mode::Find, Mode::FigureEvening})},  // --compare names its two files
    {"--figure-evening", In({Mode::FigureEvening})},
    {"--find", In({Mode::Find})},
    {"--out", In({Mode::Find})},
    {"--check", In({Mode::Check})},
    {"--json", Previews | In({Mode::Check, Mode::Find})},
    {"--plot", In({Mode::Evening})},  // a plot, a timeline and --no-plot show one evening
    {"--no-plot", In({Mode::Evening})},
    {"--timeline", In({Mode::Evening})},
    {"--report", In({Mode::Evening, Mode::Spread})},  // the page shows one settings file
    {"--seed", Previews},                             // a child's seed comes with --one-evening
    {"--pass-rate", Previews | In({Mode::OneEvening})},
    {"--runs", In({Mode::Spread, Mode::Compare})},
    {"--compare", In({Mode::Compare})},
    {"--print-scenario", In({Mode::PrintScenario})},
    {"--version", In({Mode::Version})},
    {"--one-evening", In({Mode::OneEvening})},
};

// A check of a whole number from `low` to `high`, saying so when the value is not one.
CLI::Validator WholeNumber(long long low, long long high) {
    const std::string expected = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [=](std::string& value) -> std::string {
            long long n = 0;
            const char* end = value.data() + value.size();
            const auto [stop, ec] = std::from_chars(value.data(), end, n);
            if (ec == std::errc{} && stop == end && n >= low && n <= high) return "";
            return "expects " + expected + ", not " + (value.empty() ? "nothing" : value);
        },
        "", "");
}

// A check of one of `names`, saying which when the value is another.
CLI::Validator OneOf(std::vector<std::string> names) {
    std::string expected;
    for (size_t i = 0; i < names.size(); ++i)
        expected += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return CLI::Validator(
        [=](std::string& value) -> std::string {
            if (std::find(names.begin(), names.end(), value) != names.end()) return "";
            return "expects " + expected + ", not " + (value.empty() ? "nothing" : value);
        },
        "", "");
}

// The options, as CLI11 takes them. One block per option: adding one is adding its line here, its
// row in OptionTable and its use below.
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
        ->check(OneOf({"compact", "full", "player", "none"}));
    app.add_option("--seed", o.seed, "seed of the world's and the game's randomness (default: the scenario's)")
        ->type_name("N")
        ->check(WholeNumber(0, std::numeric_limits<uint32_t>::max()));
    app.add_option("--pass-rate", o.passRate, "script passes per game second (default: the scenario's, 60)")
        ->type_name("N")
        ->check(WholeNumber(1, 1000));
    app.add_option("--runs", o.runs,
                   "run N evenings on the seeds from --seed on, on every core, and show each figure's median and "
                   "10th to 90th percentile")
        ->type_name("N")
        ->check(WholeNumber(1, 100000));
    app.add_option("--compare", o.compare,
                   "run two settings files on the same seeds (--runs N, default 20) and show them side by side")
        ->type_name("A.ini B.ini")
        ->expected(2);
    app.add_option("--find", o.findPath,
                   "propose settings that meet the targets in this file ([targets] lines such as "
                   "fall_walking_very_drunk = every 3:00), changing only the keys that set those figures")
        ->type_name("TARGETS");
    app.add_option("--out", o.outPath, "with --find: write the proposed settings file here (only the changed keys differ)")
        ->type_name("FILE");
    app.add_flag("--print-scenario", o.printScenario, "print the built-in scenario as JSON and exit");
    app.add_flag("--version", o.version, "print the version and exit");
    // How --runs hands one evening to a child process: run the evening of this seed and write its
    // figures to this file. Not for players, so not in --help.
    app.add_option("--one-evening", o.oneEvening)->expected(2)->group("");
    // How --find hands one evening of a figure's situation to a child process.
    app.add_option("--figure-evening", o.figureEvening)->expected(4)->group("");
}

const CLI::Option* FindOption(const CLI::App& app, const std::string& name) {
    for (const CLI::Option* o : app.get_options()) {
        if (!o->nonpositional()) {
            if (o->get_name() == name) return o;
            continue;
        }
        for (const std::string& l : o->get_lnames())
            if ("--" + l == name) return o;
        for (const std::string& s : o->get_snames())
            if ("-" + s == name) return o;
    }
    return nullptr;
}

// Options in any order. An option that takes no value, written between an option and its values
// ("--check --json FILE"), is moved in front of it, so that it reads as "--json --check FILE"; and
// the scenario, the one argument that is not an option's, goes to the end behind "--", so that no
// option takes it for one more value of its own ("--compare A.ini B.ini evening.json"). An option
// that takes values of its own between an option and its values ("--plot --report page.html") is a
// mistake, never a file name: the message for it, or for values that are missing, or "" when every
// option has its values.
std::string GatherValues(const CLI::App& app, std::vector<std::string>& args) {
    std::vector<std::string> options, loose;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (!LooksLikeOption(arg)) {
            loose.push_back(arg);
            continue;
        }
        const CLI::Option* option = FindOption(app, arg);
        if (!option || option->get_items_expected_min() == 0) {
            options.push_back(arg);  // a flag, or an unknown option CLI11 names
            continue;
        }
        const size_t wanted = static_cast<size_t>(option->get_items_expected_min());
        std::vector<std::string> values;
        size_t next = i + 1;
        for (; next < args.size() && values.size() < wanted; ++next) {
            const std::string& word = args[next];
            if (word == "--") break;
            if (!LooksLikeOption(word)) {
                values.push_back(word);
                continue;
            }
            const CLI::Option* other = FindOption(app, word);
            if (!other || other->get_items_expected_min() > 0)
                return arg + " needs " + option->get_type_name() + " after it, not the option " + word;
            options.push_back(word);
        }
        if (values.size() < wanted) return arg + " needs " + option->get_type_name() + " after it";
        options.push_back(arg);
        options.insert(options.end(), values.begin(), values.end());
        i = next - 1;
    }
    loose.insert(loose.end(), args.begin() + static_cast<long>(i), args.end());
    args = std::move(options);
    if (!loose.empty()) {
        args.push_back("--");
        args.insert(args.end(), loose.begin(), loose.end());
    }
    return "";
}

int Bad(std::ostream& err, const std::string& message) {
    err << "wobblemere-sim: " << message << "\n";
    return 2;
}

// An option as the command line wrote it ("-i" or "--ini"), or the scenario's own path.
std::string AsWritten(const CLI::App& app, const std::vector<std::string>& args, const OptionModes& row,
                      const Options& o) {
    if (std::string_view(row.option) == "scenario") return o.scenarioPath + " (a scenario file)";
    const CLI::Option* option = FindOption(app, row.option);
    for (const std::string& a : args) {
        if (a == "--") break;
        const std::string name = a.substr(0, a.find('='));
        if (LooksLikeOption(name) && FindOption(app, name) == option) return name;
    }
    return row.option;
}

// The mode the given options ask for, or none with the one-line complaint in `problem`: the first
// option, in the table's order, that does not go with it.
std::optional<Mode> ModeOf(const CLI::App& app, const std::vector<std::string>& args, const Options& o,
                           std::string& problem) {
    auto given = [&](const char* name) {
        return std::string_view(name) == "scenario" ? !o.scenarioPath.empty() : FindOption(app, name)->count() > 0;
    };
    Mode mode = Mode::Evening;
    const char* does = "";
    for (const ModeOption& m : ModeOptions) {
        if (given(m.option)) {
            mode = m.mode;
            does = m.does;
            break;
        }
    }
    for (const OptionModes& row : OptionTable) {
        if (!given(row.option) || (row.modes & In({mode})) != 0) continue;
        const std::string shown = AsWritten(app, args, row, o);
        problem = shown + " does not go with " + does + ": leave out " + shown.substr(0, shown.find(" (a scenario"));
        return std::nullopt;
    }
    return mode;
}

// Reads the command line into `o` and the mode it asks for (Help: the help is printed on `out`);
// none when the command line is wrong, said on `err`.
std::optional<Mode> ReadOptions(std::vector<std::string> args, Options& o, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "wobblemere-sim: runs the Wobblemere script through a simulated evening with your settings and shows "
        "what would happen (a timeline, a summary, an SVG plot); or the spread over many evenings (--runs), two "
        "settings files side by side (--compare); or checks a settings file with --check.",
        "wobblemere-sim"};
    DeclareOptions(app, o);
    // An option without a row would go with every mode unchecked.
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        if (name == "--help") continue;
        if (std::none_of(std::begin(OptionTable), std::end(OptionTable), [&](const OptionModes& row) {
                return FindOption(app, row.option) == option;
            }))
            throw std::logic_error("the option " + name + " has no row in OptionTable");
    }
    // Before CLI11, which would take an option as the value or fail to convert it.
    if (const std::string problem = GatherValues(app, args); !problem.empty()) {
        Bad(err, problem + " (see --help)");
        return std::nullopt;
    }
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes a vector
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return Mode::Help;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        for (char& c : what)
            if (c == '\n') c = ' ';
        Bad(err, what + " (see --help)");
        return std::nullopt;
    }
    o.iniGiven = app.count("--ini") > 0;
    std::string problem;
    const std::optional<Mode> mode = ModeOf(app, args, o, problem);
    if (!mode) Bad(err, problem);
    return mode;
}

bool ManyEvenings(Mode m) { return m == Mode::Spread || m == Mode::Compare; }

// ---------------------------------------------------------------------------------------------
// The inputs: everything the work needs is read, and every output tried, before the first pass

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

void NoteSettings(std::ostream& err, const SettingsFile& s) {
    const int errors = CountFindings(s.findings).errors;
    if (!s.Found())
        err << "note: " << s.path << " not found; running with the built-in default settings\n";
    else if (errors > 0)
        err << "note: " << s.path << " has " << Counted(errors, "problem", "problems") << "; see wobblemere-sim --check "
            << s.path << "\n";
}

struct Inputs {
    EveningPlan plan;
    std::vector<SettingsFile> files;  // one, or the two of --compare
};

// The plan and the settings files the options name; none when one cannot be had, said on `err`.
std::optional<Inputs> LoadInputs(Options& o, std::ostream& err) {
    if (o.oneEvening.size() == 2) {
        try {
            o.seed = static_cast<uint32_t>(std::stoul(o.oneEvening[0]));
        } catch (const std::exception&) {
            Bad(err, "--one-evening " + o.oneEvening[0] + ": not a seed");
            return std::nullopt;
        }
    }
    std::string problem;
    std::optional<EveningPlan> plan = LoadPlan(o, problem);
    if (!plan) {
        err << problem << "\n";
        return std::nullopt;
    }
    Inputs in{std::move(*plan), {}};
    const bool comparing = !o.compare.empty();
    for (const std::string& path : comparing ? o.compare : std::vector<std::string>{o.iniPath}) {
        std::optional<SettingsFile> settings = LoadSettingsFile(path, comparing || o.iniGiven, problem);
        if (!settings) {
            err << problem << "\n";
            return std::nullopt;
        }
        in.files.push_back(std::move(*settings));
    }
    return in;
}

// Whether every file the mode writes can be written; says on `err` which cannot.
bool OutputsWritable(const Options& o, Mode mode, std::ostream& err) {
    struct Output {
        const char* option;
        const char* what;
        std::string path;
    };
    std::vector<Output> outputs;
    if (!o.noPlot && mode == Mode::Evening) outputs.push_back({"--plot", "plot", o.plotPath});
    if (!o.reportPath.empty()) outputs.push_back({"--report", "report page", o.reportPath});
    for (const Output& output : outputs) {
        std::string why;
        if (!CanWrite(output.path, why)) {
            err << output.path << ": cannot write the " << output.what << " (" << output.option << "): " << why << "\n";
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The work

// A child of --find: one evening of a figure's situation with the settings file of -i, its sums to
// the answer file.
int FigureEveningMode(const Options& o, std::ostream& err) {
    try {
        const int situation = std::stoi(o.figureEvening[0]);
        if (situation < 0 || situation >= FigureSituationCount) throw std::out_of_range("situation");
        const SituationEvening e{static_cast<FigureSituation>(situation), std::stoi(o.figureEvening[1]),
                                 static_cast<uint32_t>(std::stoul(o.figureEvening[2]))};
        std::string why;
        const std::optional<std::string> text = ReadFile(o.iniPath, why);
        if (!text) return Bad(err, o.iniPath + ": cannot read the settings file: " + why);
        const TuningSums sums = RunSituationEvening(ProfileFile::FromText(*text), e);
        if (!WriteWhole(o.figureEvening[3], TuningSumsJson(sums).dump(), why))
            return Bad(err, o.figureEvening[3] + ": cannot write the evening's sums: " + why);
        return 0;
    } catch (const std::exception&) {
        return Bad(err, "--figure-evening: not a situation, minutes and seed");
    }
}

// The order to hand evenings out in: the longest first (an evening's cost goes with its minutes;
// the situations differ little), ties in the order asked.
std::vector<size_t> LongestFirst(const std::vector<SituationEvening>& evenings) {
    std::vector<size_t> order(evenings.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return evenings[a].minutes > evenings[b].minutes; });
    return order;
}

// The evenings of a measurement in child processes of this program, one a core: the settings'
// bytes go to a file in a temporary folder of this process's own, which each child reads. None when
// the program cannot run itself. When the children cannot run, `err` hears why before the evenings
// run in this process instead.
EveningRunner ChildRunner(const SimEnvironment& env, std::ostream& err) {
    if (env.selfPath.empty() || env.cores < 2) return {};
    return [&env, &err](const std::string& text, const std::vector<SituationEvening>& evenings,
                        const std::function<void(int)>& done) -> std::optional<std::vector<TuningSums>> {
        const auto fail = [&err](const std::string& why) -> std::optional<std::vector<TuningSums>> {
            err << "note: the evenings run in this process, one after another: " << why << "\n";
            return std::nullopt;
        };
        std::string why;
        const std::optional<std::filesystem::path> folder = MakeTempFolder(why);
        if (!folder) return fail("no temporary folder for the settings: " + why);
        const std::filesystem::path file = *folder / "settings.ini";
        std::error_code ec;
        if (!WriteWhole(Utf8Path(file), text, why)) {
            std::filesystem::remove_all(*folder, ec);
            return fail(Utf8Path(file) + ": " + why);
        }
        // The longest evenings first, so that the cores finish a measurement together rather than
        // one waiting on the other's last long evening; the sums go back in the order asked.
        const std::vector<size_t> order = LongestFirst(evenings);
        std::vector<std::vector<std::string>> args;
        for (const size_t i : order) {
            const SituationEvening& e = evenings[i];
            args.push_back({"-i", Utf8Path(file), "--figure-evening", std::to_string(static_cast<int>(e.situation)),
                            std::to_string(e.minutes), std::to_string(e.seed)});
        }
        std::string problem;
        const std::optional<std::vector<std::string>> answers =
            RunChildren(env.selfPath, args, env.cores, [&](size_t n) { done(static_cast<int>(n)); }, problem);
        std::filesystem::remove_all(*folder, ec);
        if (!answers) return fail(problem);
        std::vector<TuningSums> sums(evenings.size());
        for (size_t k = 0; k < order.size(); ++k) {
            const nlohmann::json j = nlohmann::json::parse((*answers)[k], nullptr, false);
            std::optional<TuningSums> s = ReadTuningSums(j);
            if (!s) return fail("a child's answer does not read as an evening's sums");
            sums[order[k]] = *s;
        }
        return sums;
    };
}

// The search: the targets file and the settings file in, the proposal out (and written with --out).
int FindMode(const Options& o, std::ostream& out, std::ostream& err, const SimEnvironment& env) {
    std::string why;
    const std::optional<std::string> targetsText = ReadFile(o.findPath, why);
    if (!targetsText) return Bad(err, o.findPath + ": cannot read the targets: " + why);
    const TargetsFile targets = ParseTargetsFile(*targetsText);
    if (!targets.problems.empty()) {
        for (const std::string& p : targets.problems) err << o.findPath << ": " << p << "\n";
        return 2;
    }
    if (targets.targets.empty()) return Bad(err, o.findPath + ": no targets (write [targets] and lines such as fall_walking_very_drunk = every 3:00)");
    std::optional<std::string> settingsText = ReadFile(o.iniPath, why);
    if (!settingsText) {
        if (o.iniGiven) return Bad(err, o.iniPath + ": cannot read the settings file: " + why);
        settingsText = std::string();
        err << "note: " << o.iniPath << " not found; starting from no settings file (every timing 0)\n";
    }
    if (!o.outPath.empty() && !CanWrite(o.outPath, why)) return Bad(err, o.outPath + ": cannot write the proposal (--out): " + why);
    FindRequest request;
    request.settingsText = std::move(*settingsText);
    request.targets = targets.targets;
    request.runner = ChildRunner(env, err);
    ProgressBar bar(env.errIsTerminal ? &err : nullptr, err, false);
    const Proposal p = FindSettings(request, [&](double s) { bar.Show(s); });
    bar.Clear();
    if (!p.problem.empty()) return Bad(err, p.problem);
    if (!o.outPath.empty() && !WriteWhole(o.outPath, p.proposedText, why))
        return Bad(err, o.outPath + ": cannot write the proposal: " + why);
    if (o.json) {
        out << ProposalJson(p, request.effort) << "\n";
    } else {
        out << "Search from " << o.iniPath << " for the targets in " << o.findPath << "\n\n";
        WriteProposalText(out, p);
        if (!o.outPath.empty()) out << "Proposed settings: " << o.outPath << "\n";
    }
    for (const TargetAnswer& a : p.answers)
        if (!a.met) return 1;
    return 0;
}

int CheckMode(const Options& o, std::ostream& out) {
    // A file the game cannot read is a finding like any other: it leaves every setting at its default.
    const std::vector<Finding> findings = CheckSettingsFile(o.checkPath);
    if (o.json) {
        PrintFindingsJson(out, o.checkPath, findings);
        return CheckStatus(findings);
    }
    return PrintFindings(out, o.checkPath, findings);
}

// The evening of one seed in this process, for a child of --runs: its figures go to `file`.
int OneEvening(const EveningPlan& plan, const SettingsFile& settings, const std::string& file, std::ostream& err) {
    const RunResult run = RunEvening(plan, settings.profile, true);
    std::string why;
    if (!WriteWhole(file, FiguresJson(FiguresOf(run, plan.world.seed, plan.durationMs)).dump(), why)) {
        err << file << ": cannot write the evening's figures (--one-evening): " << why << "\n";
        return 2;
    }
    return 0;
}

// Work past this many script passes on one core (a simulated day at 60 a second, half a minute of
// CPU time or so) is long: the player hears so before it starts and how far it has come meanwhile.
constexpr int64_t LongWorkPasses = 24LL * 3600 * 60;

// The bar that shows how far the work has come, after a note on `err` when the work is long.
ProgressBar StartProgress(const Options& o, Mode mode, const Inputs& in, int runs, const SimEnvironment& env,
                          std::ostream& out, std::ostream& err) {
    const bool many = ManyEvenings(mode);
    const EveningPlan& plan = in.plan;
    // Each evening of one file runs twice (with and without the regulation); many evenings once.
    const int64_t passes = plan.durationMs * std::max(1, plan.world.passRate) / 1000 *
                           (many ? static_cast<int64_t>(runs) * static_cast<int64_t>(in.files.size()) : 2);
    const bool longWork = passes / (many ? std::max(1u, env.cores) : 1u) > LongWorkPasses;
    std::ostream* terminal = env.outIsTerminal && !o.json ? &out : env.errIsTerminal ? &err : nullptr;
    if (longWork)
        err << "note: simulating " << Clock(plan.durationMs) << " of game time "
            << (many ? std::to_string(runs * static_cast<int>(in.files.size())) + " times"
                     : "twice (with and without the regulation)")
            << ": " << passes << " script passes, which takes a while\n" << std::flush;
    return ProgressBar(terminal, err, longWork);
}

// The evenings of each settings file over `runs` seeds from the plan's: in child processes of
// this program when it knows where it is, else here one after another. Figures per file, in seed
// order; none (with `problem`) when an evening failed.
std::optional<std::vector<std::vector<EveningFigures>>> RunSpread(const Options& o, const Inputs& in, int runs,
                                                                  const SimEnvironment& env, ProgressBar& bar,
                                                                  std::string& problem) {
    const size_t total = in.files.size() * static_cast<size_t>(runs);
    std::vector<std::vector<EveningFigures>> result;
    if (env.selfPath.empty()) {
        for (size_t f = 0; f < in.files.size(); ++f)
            result.push_back(RunEvenings(in.plan, in.files[f], runs, [&](double share) {
                bar.Show((static_cast<double>(f) + share) * static_cast<double>(runs) / static_cast<double>(total));
            }));
        return result;
    }
    std::vector<std::vector<std::string>> argLists;
    for (const SettingsFile& f : in.files) {
        for (int k = 0; k < runs; ++k) {
            std::vector<std::string> args;
            if (!o.scenarioPath.empty()) args.push_back(o.scenarioPath);
            if (f.Found()) args.insert(args.end(), {"-i", f.path});
            if (o.passRate) args.insert(args.end(), {"--pass-rate", std::to_string(*o.passRate)});
            args.insert(args.end(), {"--one-evening", std::to_string(SeedOf(in.plan, k))});
            argLists.push_back(std::move(args));
        }
    }
    const std::optional<std::vector<std::string>> answers = RunChildren(
        env.selfPath, argLists, std::max(1u, env.cores),
        [&](size_t done) { bar.Show(static_cast<double>(done) / static_cast<double>(total)); }, problem);
    if (!answers) return std::nullopt;
    result.resize(in.files.size());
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

// ---------------------------------------------------------------------------------------------
// The printing

bool WriteReportPage(const Options& o, const ReportPage& page, std::ostream& err) {
    std::string why;
    if (WriteWhole(o.reportPath, RenderReportPage(page), why)) return true;
    err << o.reportPath << ": cannot write the report page: " << why << "\n";
    return false;
}

TimelineMode TimelineModeOf(const std::string& name) {
    return name == "full" ? TimelineMode::Full
           : name == "compact" ? TimelineMode::Compact
           : name == "player"  ? TimelineMode::Player
                               : TimelineMode::None;
}

// One evening: the plot and the report page written, then the preview as text or JSON.
int PrintEvening(const Options& o, Report& report, const SettingsFile& settings, std::ostream& out, std::ostream& err) {
    if (!o.noPlot) {
        std::string why;
        if (!WriteWhole(o.plotPath, PlotSvg(report), why)) {
            err << o.plotPath << ": cannot write the plot: " << why << "\n";
            return 2;
        }
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(NativePath(o.plotPath), ec);
        report.plotPath = ec ? o.plotPath : Utf8Path(absolute.lexically_normal());
    }
    if (!o.reportPath.empty() && !WriteReportPage(o, PageOfRun(report, settings, Version), err)) return 2;
    if (o.json) {
        WriteJson(out, report);
        return 0;
    }
    WritePreviewText(out, report, TimelineModeOf(o.timeline));
    if (!report.plotPath.empty()) out << "Plot: " << report.plotPath << "\n";
    if (!o.reportPath.empty()) out << "Report page: " << o.reportPath << "\n";
    return 0;
}

// Many evenings: their spread (or the two files' side by side), then the report page of the first
// seed's evening, `first`, with the spread in its table.
int PrintSpread(const Options& o, Mode mode, const Inputs& in, int runs,
                const std::vector<std::vector<EveningFigures>>& evenings, const std::optional<Report>& first,
                std::ostream& out, std::ostream& err) {
    std::vector<PreviewHeader> headers;
    for (const SettingsFile& f : in.files) headers.push_back(HeaderOf(in.plan, o.scenarioPath, f.path, f.Found(), runs));
    if (mode == Mode::Compare) {
        if (o.json) WriteCompareJson(out, headers[0], evenings[0], headers[1], evenings[1]);
        else WriteCompare(out, headers[0], evenings[0], headers[1], evenings[1]);
    } else {
        if (o.json) WriteSpreadJson(out, headers[0], evenings[0]);
        else WriteSpread(out, headers[0], evenings[0]);
    }
    if (first) {
        if (!WriteReportPage(o, PageOfRuns(*first, in.files.front(), Version, evenings[0]), err)) return 2;
        if (!o.json) out << "Report page: " << o.reportPath << "\n";
    }
    return 0;
}

}  // namespace

int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool outIsTerminal) {
    SimEnvironment env;
    env.outIsTerminal = outIsTerminal;
    return SimMain(argc, argv, out, err, env);
}

std::optional<SimMode> ModeOfCommandLine(const std::vector<std::string>& args, std::string& problem) {
    Options o;
    std::ostringstream out, err;
    const std::optional<Mode> mode = ReadOptions(args, o, out, err);
    problem = err.str();
    if (!problem.empty() && problem.back() == '\n') problem.pop_back();
    return mode;
}

int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const SimEnvironment& env) {
    Options o;
    const std::optional<Mode> mode = ReadOptions(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), o, out, err);
    if (!mode) return 2;
    switch (*mode) {
        case Mode::Help: return 0;
        case Mode::Version: out << "wobblemere-sim " << Version << "\n"; return 0;
        case Mode::PrintScenario: out << DefaultScenarioText(); return 0;
        case Mode::Check: return CheckMode(o, out);
        case Mode::Find: return FindMode(o, out, err, env);
        case Mode::FigureEvening: return FigureEveningMode(o, err);
        default: break;
    }

    const std::optional<Inputs> in = LoadInputs(o, err);
    if (!in) return 2;
    if (*mode == Mode::OneEvening) return OneEvening(in->plan, in->files.front(), o.oneEvening[1], err);
    if (!OutputsWritable(o, *mode, err)) return 2;
    for (const SettingsFile& f : in->files) NoteSettings(err, f);

    const int runs = o.runs.value_or(*mode == Mode::Compare ? DefaultCompareRuns : 1);
    ProgressBar bar = StartProgress(o, *mode, *in, runs, env, out, err);
    const auto done = [&](int status) {
        const bool withoutFile = std::any_of(in->files.begin(), in->files.end(), [](const SettingsFile& f) { return !f.Found(); });
        return status == 0 && withoutFile ? NoSettingsFileStatus : status;
    };
    if (*mode == Mode::Evening) {
        Report report =
            PreviewEvening(in->plan, o.scenarioPath, in->files.front(), [&](double s) { bar.Show(s); }, true, ChildRunner(env, err));
        bar.Clear();
        return done(PrintEvening(o, report, in->files.front(), out, err));
    }
    std::string problem;
    const std::optional<std::vector<std::vector<EveningFigures>>> evenings = RunSpread(o, *in, runs, env, bar, problem);
    bar.Clear();
    if (!evenings) return Bad(err, problem);
    // The page's plot and timeline show the first seed's evening; its table, the spread.
    std::optional<Report> first;
    if (!o.reportPath.empty()) first = PreviewEvening(in->plan, o.scenarioPath, in->files.front(), {}, true, ChildRunner(env, err));
    return done(PrintSpread(o, *mode, *in, runs, *evenings, first, out, err));
}

}  // namespace wm::sim
