// wobblemere-sim from the outside: exit statuses, one-line complaints about bad input, no
// half-written files, the machine-readable output, and the shipped scenario files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings_check.h"
#include "simulator/header.h"
#include "simulator/scenario.h"
#include "simulator/sim_cli.h"

namespace wm::sim {
namespace {

namespace fs = std::filesystem;

// Fixture for the tests that drive the simulator's command line in-process. Each test gets a fresh
// scratch directory of its own. Run hands SimMain an argument list and two string streams, so a
// test can check the exit status, stdout and stderr separately.
class SimCli : public ::testing::Test {
protected:
    // The directory name joins the process id and the test name, so concurrent test processes and
    // successive tests never share files. Removing it first clears anything left by an earlier
    // crashed run with the same pid and test name.
    SimCli() {
        dir_ = fs::temp_directory_path() / ("wobblemere-sim-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Removes every file a test wrote, plots and report pages included, so nothing carries over to
    // the next test.
    ~SimCli() override { fs::remove_all(dir_); }

    // Writes in binary mode so the newlines are exactly as given; the line numbers that the error
    // messages report depend on them. The stream is a temporary, closed at the end of the
    // statement, so the file is complete before its path is returned.
    std::string File(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Names a file in the scratch directory without creating it, for outputs a test reads back and
    // for paths that must not exist.
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    // Prepends the program name as argv[0], as a real command line has. argv points into args,
    // which outlives the SimMain call.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "wobblemere-sim");
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        // Both captures are emptied so that each Run sees only its own output; a test that needs
        // an earlier stderr must copy it first.
        out_.str("");
        err_.str("");
        return SimMain(static_cast<int>(argv.size()), argv.data(), out_, err_, false);
    }

    // Splits the captured stderr into lines. A final newline does not add an empty line, so a
    // single message ending in a newline counts as one line.
    std::vector<std::string> ErrLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err_.str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    fs::path dir_;
    std::ostringstream out_, err_;
};

// A short evening that still has something in it.
constexpr const char* Short = R"({
  "name": "short",
  "world": { "start_drunkenness": 0.9 },
  "timeline": [ { "activity": "walking", "for": "1:30" } ],
  "crowd": [ { "count": 3 } ]
})";

// Every case must exit with 2, put exactly one line on stderr starting with says and containing
// also, and print nothing on stdout. Because also defaults to "", the containment check passes for
// any case that leaves it out.
TEST_F(SimCli, BadInputGivesOneLineNamingFileAndLineAndStatus2) {
    const std::string ini = File("ok.ini", "[GENERAL]\nSING_KEY=84\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string says;      // how the line starts
        std::string also = "";  // and what else it says
    };
    // The missing comma is on the third line of the text, which is the line number the message
    // must name.
    const std::string badJson = File("bad.json", "{\n  \"timeline\": [\n    { \"activity\": \"walking\" \"for\": 10 }\n  ]\n}\n");
    const std::string badActivity =
        File("activity.json", "{\n  \"timeline\": [\n    { \"activity\": \"walking\", \"for\": 10 },\n"
                              "    { \"activity\": \"flying\", \"for\": 10 }\n  ]\n}\n");
    // The bad time "1:x0" sits on the third line, after the line break inside the timeline entry.
    const std::string badTime = File("time.json", "{\n \"timeline\": [ { \"activity\": \"bar\",\n \"for\": \"1:x0\" } ]\n}\n");
    const std::string badField = File("field.json", "{\n \"timeline\": [ { \"activity\": \"bar\", \"for\": 5 } ],\n \"crowdd\": []\n}\n");
    const std::string noTimeline = File("empty.json", "{}\n");
    // A duration above the upper bound of 10000000 named in the message; the value is echoed
    // exactly as written, 20000000.5.
    const std::string tooLong = File("long.json", "{ \"timeline\": [ { \"activity\": \"walking\", \"for\": 20000000.5 } ] }");
    const std::string iniText = File("settings.txt", "; my settings\n[GENERAL]\nSING_KEY=84\n");
    const Case cases[] = {
        {"missing scenario", {PathOf("nowhere.json"), "-i", ini, "--no-plot"}, PathOf("nowhere.json") + ": cannot read the scenario"},
        {"malformed JSON", {badJson, "-i", ini, "--no-plot"}, badJson + ":3: not valid JSON"},
        {"unknown activity", {badActivity, "-i", ini, "--no-plot"}, badActivity + ":4: unknown activity \"flying\""},
        {"bad time", {badTime, "-i", ini, "--no-plot"}, badTime + ":3: "},
        {"unknown field", {badField, "-i", ini, "--no-plot"}, badField + ":3: unknown field \"crowdd\""},
        {"no timeline", {noTimeline, "-i", ini, "--no-plot"}, noTimeline + ":1: "},
        {"too long", {tooLong, "-i", ini, "--no-plot"}, tooLong + ":1: \"timeline/0/for\" must be between 0 and 10000000, not 20000000.5"},
        {"missing settings file", {"-i", PathOf("nowhere.ini"), "--no-plot"}, PathOf("nowhere.ini") + ": cannot read the settings file"},
        {"unknown option", {"--frobnicate"}, "wobblemere-sim: "},
        {"bad timeline mode", {"--timeline", "some"}, "wobblemere-sim: "},
        // An option is never taken as the value of the one before it: one that takes no value
        // waits its turn, one that takes its own is a mistake.
        {"option with a value after --check", {"--check", "--plot", "p.svg", ini}, "wobblemere-sim: --check needs FILE after it, not the option --plot"},
        {"no value after --plot", {"--plot", "--no-plot"}, "wobblemere-sim: --plot needs FILE after it (see --help)"},
        {"no value after -i", {"-i", "--json", "--no-plot"}, "wobblemere-sim: -i needs FILE after it (see --help)"},
        {"no value after --seed", {"--seed", "--json"}, "wobblemere-sim: --seed needs N after it (see --help)"},
        {"settings file as scenario", {ini, "--no-plot"}, ini + ": a settings file, not a scenario (did you mean -i " + ini + "?)"},
        {"settings text as scenario", {iniText, "--no-plot"}, iniText + ":1: not valid JSON", "did you mean -i " + iniText + "?"},
        {"scenario as settings file", {"-i", noTimeline, "--no-plot"}, noTimeline + ": a scenario (JSON), not a settings file"},
        {"plot into a missing folder", {"-i", ini, "--plot", PathOf("no/such/dir/plot.svg")},
         PathOf("no/such/dir/plot.svg") + ": cannot write the plot (--plot): "},
        {"plot onto a folder", {"-i", ini, "--plot", dir_.string()}, dir_.string() + ": cannot write the plot (--plot): is a directory"},
        // An option the mode has no use for (the whole table is OptionsGoWithTheModesThatUseThem).
        {"plot of many evenings", {"--runs", "3", "--plot", "p.svg"}, "wobblemere-sim: --plot does not go with --runs, which shows the spread over many evenings, not one: leave out --plot"},
        {"compare with -i", {"--compare", ini, ini, "-i", ini}, "wobblemere-sim: -i does not go with --compare"},
        {"compare with one file", {"--compare", ini}, "wobblemere-sim: --compare needs A.ini B.ini after it"},
        {"option in compare's second place", {"--compare", ini, "--json"}, "wobblemere-sim: --compare needs A.ini B.ini after it"},
        {"compare a missing file", {"--compare", ini, PathOf("nowhere.ini")}, PathOf("nowhere.ini") + ": cannot read the settings file"},
        {"check with runs", {"--check", ini, "--runs", "2"}, "wobblemere-sim: --runs does not go with --check, which checks a settings file and runs no evening: leave out --runs"},
        {"no runs", {"--runs", "0"}, "wobblemere-sim: --runs: expects a whole number from 1 to 100000, not 0"},
    };
    // The working directory moves into the scratch folder, so an argument wrongly taken as an
    // output file name would be created there and caught by the checks after the loop.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir_);  // where a value taken for a file name would be written
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), 2) << c.what;
        const std::vector<std::string> lines = ErrLines();
        ASSERT_EQ(lines.size(), 1u) << c.what << ": " << err_.str();
        // rfind with a start position of 0 can only match at the very beginning, so this is a
        // starts-with test.
        EXPECT_EQ(lines[0].rfind(c.says, 0), 0u) << c.what << ": " << lines[0];
        EXPECT_NE(lines[0].find(c.also), std::string::npos) << c.what << ": " << lines[0];
        // A refused command line must not have printed any partial report before it failed.
        EXPECT_TRUE(out_.str().empty()) << c.what << ": " << out_.str();
    }
    // Restored before the file checks, which use absolute paths under dir_.
    fs::current_path(cwd);
    // A file called "--no-plot" would mean that option was swallowed as a file name. A file called
    // wobblemere-sim.svg would mean a plot was written even though the run failed.
    EXPECT_FALSE(fs::exists(dir_ / "--no-plot"));
    EXPECT_FALSE(fs::exists(dir_ / "wobblemere-sim.svg"));
}

// A failing run must leave neither the plot nor a ".part" file beside it. A successful run must
// leave a plot that starts and ends as SVG.
TEST_F(SimCli, NoPlotIsLeftBehindWhenTheRunFailsAndAGoodRunWritesAWholeOne) {
    const std::string plot = PathOf("plot.svg");
    // An empty timeline is refused, so the run stops before any plot is written.
    const std::string bad = File("bad.json", "{ \"timeline\": [] }");
    EXPECT_EQ(Run({bad, "--plot", plot}), 2);
    EXPECT_FALSE(fs::exists(plot));
    EXPECT_FALSE(fs::exists(plot + ".part"));

    // A settings file named with -i that does not exist is a status-2 error. This differs from a
    // missing default settings file, which a later test shows still runs.
    EXPECT_EQ(Run({File("short.json", Short), "-i", PathOf("absent.ini"), "--plot", plot}), 2);  // explicit -i missing
    EXPECT_FALSE(fs::exists(plot));

    // A plot that cannot be written: the run fails with one line and prints nothing else.
    EXPECT_EQ(Run({File("short2.json", Short), "--plot", PathOf("no/such/dir/plot.svg")}), 2);
    EXPECT_TRUE(out_.str().empty());

    // WOBBLEMERE_SOURCE_DIR is supplied at build time and points at the shipped settings file.
    // ASSERT stops the test here, so the plot file is never read after a failed run.
    ASSERT_EQ(Run({File("short3.json", Short), "-i", WOBBLEMERE_SOURCE_DIR "/Wobblemere.ini", "--plot", plot, "--timeline", "none"}), 0)
        << err_.str();
    std::ifstream in(plot);
    std::stringstream svg;
    svg << in.rdbuf();
    // Checking both the opening of the file and the closing tag shows the SVG was written to the
    // end, not cut off.
    EXPECT_EQ(svg.str().rfind("<svg", 0), 0u);
    EXPECT_NE(svg.str().find("</svg>"), std::string::npos);
    EXPECT_FALSE(fs::exists(plot + ".part"));
    // On success, stdout reports where the plot went.
    EXPECT_NE(out_.str().find("Plot: "), std::string::npos);
}

// The report page follows the same rule as the plot: an unwritable path fails with status 2 and no
// output, and a good run leaves a whole HTML page with no ".part" file.
TEST_F(SimCli, TheReportPageIsWrittenWholeOrNotAtAll) {
    const std::string page = PathOf("preview.html");
    // The report goes into a folder that does not exist, so the run must fail before it prints
    // anything.
    EXPECT_EQ(Run({File("short.json", Short), "--no-plot", "--report", PathOf("no/such/dir/preview.html")}), 2);
    EXPECT_NE(err_.str().find("no/such/dir/preview.html: cannot write the report page"), std::string::npos) << err_.str();
    EXPECT_TRUE(out_.str().empty());

    // A settings file with a checker finding still runs with status 0. The finding about the
    // SINGKEY line must then show on the report page.
    const std::string ini = File("broken.ini", "[GENERAL]\nSING_KEY=84\nSINGKEY=71\n");
    ASSERT_EQ(Run({File("short2.json", Short), "-i", ini, "--no-plot", "--timeline", "none", "--report", page}), 0)
        << err_.str();
    std::ifstream in(page, std::ios::binary);
    std::stringstream html;
    html << in.rdbuf();
    EXPECT_EQ(html.str().rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.str().find("SINGKEY"), std::string::npos) << "the checker's finding is not on the page";
    EXPECT_NE(html.str().find("</html>"), std::string::npos);
    EXPECT_FALSE(fs::exists(page + ".part"));
    EXPECT_NE(out_.str().find("Report page: " + page), std::string::npos);

    // The note before the run counts what --check calls errors.
    const std::string note = err_.str();
    // --check exits with 1 when the file has errors, unlike the run above, which only added a
    // note.
    ASSERT_EQ(Run({"--check", ini}), 1);
    // Takes what follows the last "<ini>: " in the --check output; errors is its first word. For
    // instance, if that text were "2 errors", errors would be "2", and the note before the run
    // must say "has 2 problems".
    const std::string closing = out_.str().substr(out_.str().rfind(ini + ": ") + ini.size() + 2);
    const std::string errors = closing.substr(0, closing.find(' '));
    EXPECT_NE(note.find("note: " + ini + " has " + errors + " problems; see wobblemere-sim --check " + ini), std::string::npos)
        << note << closing;
}

// With no -i and no Wobblemere.ini in the working directory, the run still completes on built-in
// defaults. It ends with a status of its own rather than 0 or 2.
TEST_F(SimCli, AMissingDefaultSettingsFileFallsBackToDefaultsWithANote) {
    const fs::path cwd = fs::current_path();
    // The scratch directory holds no Wobblemere.ini, so the default lookup of "./Wobblemere.ini"
    // fails.
    fs::current_path(dir_);
    const int status = Run({File("short.json", Short), "--no-plot", "--timeline", "none"});
    fs::current_path(cwd);
    // The preview is all there, but not of the player's settings: a status of its own says so, and
    // the first line of the output says what the game would do.
    EXPECT_EQ(status, NoSettingsFileStatus);
    // The note on stderr and the first stdout line, from wm::NoSettingsFileLine, both name the
    // path that was looked for.
    EXPECT_NE(err_.str().find("./Wobblemere.ini not found; running with the built-in default settings"), std::string::npos)
        << err_.str();
    EXPECT_TRUE(out_.str().starts_with(wm::NoSettingsFileLine("./Wobblemere.ini") + "\n")) << out_.str();
    EXPECT_NE(out_.str().find("(not found: built-in defaults)"), std::string::npos);
}

// --check returns 0 for a clean file or one with only warnings, and 1 as soon as there is an
// error, including when the file cannot be read.
TEST_F(SimCli, CheckExitsZeroWhenCleanOrOnlyWarnedAndOneOnErrors) {
    // The shipped settings file must check clean.
    EXPECT_EQ(Run({"--check", WOBBLEMERE_SOURCE_DIR "/Wobblemere.ini"}), 0);
    EXPECT_NE(out_.str().find("no problems found"), std::string::npos) << out_.str();
    // Turning off falling and vomiting while setting AIR_RAGDOLL gives findings, but none of them
    // are errors, so the status stays 0.
    EXPECT_EQ(Run({"--check", File("warned.ini", "[GENERAL]\nENABLE_FALLING=0\nENABLE_VOMITING=0\nAIR_RAGDOLL=2\n")}), 0);
    // Every timing the file leaves out reads 0: a fall on every drunk tick.
    EXPECT_EQ(Run({"--check", File("broken.ini", "[GENERAL]\nENABLE_FALLING=1\n")}), 1);
    EXPECT_NE(out_.str().find("broken.ini: error: [MODERATELY_DRUNK] MIN_TIME and MAX_TIME are missing"), std::string::npos)
        << out_.str();
    EXPECT_EQ(Run({"--check", File("broken2.ini", "[GENERAL]\nENABLE_FALLING=0\nENABLE_VOMITING=0\nSING_KEY=1,000\n"), "--json"}), 1);
    const nlohmann::json j = nlohmann::json::parse(out_.str());
    EXPECT_EQ(j["errors"], 1);
    EXPECT_EQ(j["notes"], 1);
    EXPECT_EQ(j["findings"][1]["line"], 4);
    EXPECT_EQ(j["findings"][1]["key"], "SING_KEY");
    // A file that cannot be read leaves every setting at its default: an error like the others,
    // not a complaint about the command line.
    EXPECT_EQ(Run({"--check", PathOf("nowhere.ini")}), 1);
    EXPECT_EQ(out_.str().rfind(PathOf("nowhere.ini") + ": error: the file cannot be read (No such file or directory)", 0), 0u)
        << out_.str();
    EXPECT_TRUE(err_.str().empty()) << err_.str();
}

// With the same seed, two runs must give byte-identical JSON output.
TEST_F(SimCli, JsonIsParseableAndTheSameForTheSameSeed) {
    const std::string scenario = File("short.json", Short);
    // A very-drunk fall timer of 5 to 20 s, with a start drunkenness of 0.9 and 90 s of walking,
    // is why at least one "fall" event is expected below.
    const std::string ini = File("t.ini", "[VERY_DRUNK]\nMIN_TIME=5\nMAX_TIME=20\nSTAY_DOWN_MIN=2\nSTAY_DOWN_MAX=4\n");
    ASSERT_EQ(Run({scenario, "-i", ini, "--json", "--no-plot", "--seed", "5"}), 0) << err_.str();
    const std::string first = out_.str();
    ASSERT_EQ(Run({scenario, "-i", ini, "--json", "--no-plot", "--seed", "5"}), 0);
    EXPECT_EQ(out_.str(), first);
    const nlohmann::json j = nlohmann::json::parse(first);
    EXPECT_EQ(j["scenario"], "short");
    // "1:30" is one minute thirty seconds: 90 s, or 90000 ms.
    EXPECT_EQ(j["duration_ms"], 90000);
    EXPECT_EQ(j["bands"].size(), 6u);
    bool fell = false;
    for (const auto& e : j["events"]) fell = fell || e["kind"] == "fall";
    EXPECT_TRUE(fell);
    // With --no-plot, the plot field is JSON null rather than a path.
    EXPECT_TRUE(j["plot"].is_null());
}

// --runs 3 --seed 5 runs on seeds 5, 6 and 7. The middle evening must match a single run on seed
// 6, and the program's own child processes must print the same JSON as this in-process run.
TEST_F(SimCli, RunsGiveEachSeedsOwnEveningAndChildProcessesAgreeWithThisProcess) {
    const std::string scenario = File("short.json", Short);
    const std::string ini = File("t.ini", "[VERY_DRUNK]\nMIN_TIME=5\nMAX_TIME=20\nSTAY_DOWN_MIN=2\nSTAY_DOWN_MAX=4\n");
    ASSERT_EQ(Run({scenario, "-i", ini, "--runs", "3", "--seed", "5", "--json"}), 0) << err_.str();
    const std::string here = out_.str();
    const nlohmann::json runs = nlohmann::json::parse(here);
    ASSERT_EQ(runs["evenings"].size(), 3u);
    EXPECT_EQ(runs["first_seed"], 5);
    ASSERT_EQ(Run({scenario, "-i", ini, "--seed", "6", "--json", "--no-plot"}), 0) << err_.str();
    const nlohmann::json single = nlohmann::json::parse(out_.str());
    // Index 1 is the second evening, which is seed 6.
    const nlohmann::json& sixth = runs["evenings"][1];
    EXPECT_EQ(sixth["seed"], 6);
    ASSERT_EQ(sixth["summary"].size(), single["summary"].size());
    int events = 0;
    // Each summary row must agree by name, label and count. The counts are added up so an evening
    // with no events cannot pass trivially.
    for (size_t i = 0; i < single["summary"].size(); ++i) {
        EXPECT_EQ(sixth["summary"][i]["name"], single["summary"][i]["name"]);
        EXPECT_EQ(sixth["summary"][i]["label"], single["summary"][i]["label"]);
        EXPECT_EQ(sixth["summary"][i]["count"], single["summary"][i]["count"]) << single["summary"][i]["label"];
        events += single["summary"][i]["count"].get<int>();
    }
    EXPECT_GT(events, 0);
    // The per-evening bands_ms of the spread view must equal the single evening's
    // with_regulation_ms, band by band.
    for (size_t b = 0; b < single["bands"].size(); ++b)
        EXPECT_EQ(sixth["bands_ms"][b], single["bands"][b]["with_regulation_ms"]);
    // The three evenings differ: they are three seeds, not one three times.
    EXPECT_NE(runs["evenings"][0]["summary"], runs["evenings"][2]["summary"]);

    // The program runs each evening in a child process of its own; the figures are the same.
    const std::string cmd = std::string("'") + WOBBLEMERE_SIM_EXE + "' '" + scenario + "' -i '" + ini +
                            "' --runs 3 --seed 5 --json >'" + PathOf("runs.json") + "' 2>'" + PathOf("runs.err") + "'";
    // The shell runs the built program, WOBBLEMERE_SIM_EXE, with each path in single quotes so
    // spaces survive. WIFEXITED is checked first, because WEXITSTATUS only means something after a
    // normal exit.
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_EQ(WEXITSTATUS(raw), 0);
    std::ifstream in(PathOf("runs.json"));
    std::stringstream children;
    children << in.rdbuf();
    // The file the program wrote must match the in-process output byte for byte.
    EXPECT_EQ(children.str(), here);
}

// With --compare, both settings files run on the same seeds. The JSON reports each side's
// evenings, its settings path and the changes from a to b.
TEST_F(SimCli, CompareRunsBothFilesOnTheSameSeeds) {
    const std::string scenario = File("short.json", Short);
    const std::string a = File("a.ini", "[VERY_DRUNK]\nMIN_TIME=5\nMAX_TIME=20\nSTAY_DOWN_MIN=2\nSTAY_DOWN_MAX=4\n");
    const std::string b = File("b.ini", "[VERY_DRUNK]\nMIN_TIME=500\nMAX_TIME=600\nSTAY_DOWN_MIN=2\nSTAY_DOWN_MAX=4\n");
    ASSERT_EQ(Run({scenario, "--compare", a, b, "--runs", "4", "--seed", "9", "--json"}), 0) << err_.str();
    const nlohmann::json j = nlohmann::json::parse(out_.str());
    for (const char* side : {"a", "b"}) {
        ASSERT_EQ(j[side]["evenings"].size(), 4u);
        // --seed 9 with --runs 4 gives seeds 9, 10, 11 and 12 on each side.
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(j[side]["evenings"][k]["seed"], 9 + k);
    }
    EXPECT_EQ(j["a"]["settings"], a);
    EXPECT_EQ(j["b"]["settings"], b);
    // A very-drunk walking fall every 5 to 20 s against none in the 90 s: beyond any spread.
    for (size_t i = 0; i < j["changes"].size(); ++i) {
        if (j["changes"][i]["label"] != "very drunk, walking") continue;
        EXPECT_LT(j["changes"][i]["count_change"].get<double>(), 0);
        EXPECT_TRUE(j["changes"][i]["beyond_spread"]);
    }
    // Without --json, the text view names each side's settings file after "A: " and "B: ".
    ASSERT_EQ(Run({scenario, "--compare", a, b, "--runs", "2"}), 0) << err_.str();
    EXPECT_NE(out_.str().find("A: " + a), std::string::npos) << out_.str();
}

// A scenario with no name is called by its path in the text header, the summary, the SVG title and
// the HTML title alike.
TEST_F(SimCli, EveryViewCallsTheEveningAndTheSettingsTheSame) {
    // A scenario without a name goes by its file, whichever view shows it.
    const std::string scenario = File("unnamed.json", R"({ "timeline": [ { "activity": "walking", "for": 20 } ] })");
    const std::string ini = File("a.ini", "[GENERAL]\nSING_KEY=84\n");
    const std::string other = File("b.ini", "[GENERAL]\nSING_KEY=71\n");
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    ASSERT_EQ(Run({scenario, "-i", ini, "--timeline", "none", "--plot", PathOf("p.svg"), "--report", PathOf("p.html")}), 0)
        << err_.str();
    const std::string text = out_.str();
    // A 20 s timeline prints as "0:20". With no --seed, the header shows seed 1.
    EXPECT_EQ(text.rfind("Wobblemere preview: " + scenario + " (0:20 of game time, 60 passes a second, seed 1)\nSettings: " +
                             ini + "\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("Summary: " + scenario + ", 0:20 of game time\n"), std::string::npos) << text;
    EXPECT_NE(read(PathOf("p.svg")).find(">" + scenario + "</text>"), std::string::npos);
    EXPECT_NE(read(PathOf("p.html")).find("<title>Wobblemere preview: " + scenario + "</title>"), std::string::npos);

    ASSERT_EQ(Run({scenario, "-i", ini, "--runs", "2"}), 0) << err_.str();
    // Two runs from the default seed cover seeds 1 and 2.
    EXPECT_EQ(out_.str().rfind("Wobblemere preview: " + scenario + " (0:20 of game time, 60 passes a second), 2 evenings on "
                               "seeds 1 to 2\nSettings: " + ini + "\n\n", 0), 0u) << out_.str();
    // 4294967295 is the largest 32-bit unsigned value, so the second seed wraps to 0, and the
    // header must say "4294967295 to 0".
    ASSERT_EQ(Run({scenario, "--compare", ini, other, "--runs", "2", "--seed", "4294967295"}), 0) << err_.str();
    EXPECT_EQ(out_.str().rfind("Wobblemere comparison: " + scenario + " (0:20 of game time, 60 passes a second), 2 evenings "
                               "each on seeds 4294967295 to 0\n  A: " + ini + "\n  B: " + other + "\n\n", 0), 0u)
        << out_.str();

    // With neither a name nor a file (an evening handed over as text), it is "your evening".
    PreviewHeader h;
    // Title prefers the scenario's name, then its path, and falls back to "your evening" when both
    // are empty.
    EXPECT_EQ(h.Title(), "your evening");
    h.scenarioPath = "night.json";
    EXPECT_EQ(h.Title(), "night.json");
    h.scenario = "A night out";
    EXPECT_EQ(h.Title(), "A night out");
}

TEST_F(SimCli, TheShippedScenariosParseAndTheDefaultMatchesItsFile) {
    // Every .json file in the shipped scenarios folder must parse, and saloon_evening.json must
    // exist.
    const fs::path dir = fs::path(WOBBLEMERE_SOURCE_DIR) / "scenarios";
    ASSERT_TRUE(fs::exists(dir / "saloon_evening.json"));
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NO_THROW(ParseScenario(text.str())) << entry.path();
    }
    std::ifstream in(dir / "saloon_evening.json");
    std::stringstream text;
    text << in.rdbuf();
    // The two are compared as parsed JSON, so differences in whitespace or key order do not
    // matter; only the content must match.
    EXPECT_EQ(nlohmann::json::parse(text.str()), nlohmann::json::parse(DefaultScenarioText()));
}

// Which option goes with which mode, written out here as a player would expect it, against what
// the command line does: every option in every mode either leaves the mode as it was or is
// refused, naming the option as it was written and the mode's option.
TEST_F(SimCli, OptionsGoWithTheModesThatUseThem) {
    // Each mode below is paired with each option, in both orders, and ModeOfCommandLine alone is
    // called, so no evening runs and no file is read or written.
    const std::string ini = File("a.ini", "[GENERAL]\nSING_KEY=84\n");
    const std::string scenario = File("short.json", Short);
    // named is empty only for Evening, which no option selects.
    struct ModeCase {
        SimMode mode;
        std::vector<std::string> args;
        std::string named;  // the option that chose it, as a refusal names it
    };
    const ModeCase modes[] = {
        {SimMode::Evening, {}, ""},
        {SimMode::Spread, {"--runs", "2"}, "--runs"},
        {SimMode::Compare, {"--compare", ini, ini}, "--compare"},
        {SimMode::Check, {"--check", ini}, "--check"},
        {SimMode::Version, {"--version"}, "--version"},
        {SimMode::PrintScenario, {"--print-scenario"}, "--print-scenario"},
        {SimMode::OneEvening, {"--one-evening", "7", PathOf("answer.json")}, "--one-evening"},
    };
    using M = SimMode;
    // goesWith lists the modes that accept the option. Every entry includes Evening, so the
    // refusal branch never needs Evening's empty named.
    struct OptionCase {
        std::vector<std::string> args;
        std::string shown;  // how a refusal names it
        std::vector<SimMode> goesWith;
    };
    const OptionCase options[] = {
        {{scenario}, scenario + " (a scenario file)", {M::Evening, M::Spread, M::Compare, M::OneEvening}},
        {{"-i", ini}, "-i", {M::Evening, M::Spread, M::OneEvening}},
        {{"--ini", ini}, "--ini", {M::Evening, M::Spread, M::OneEvening}},
        {{"--json"}, "--json", {M::Evening, M::Spread, M::Compare, M::Check}},
        {{"--plot", "p.svg"}, "--plot", {M::Evening}},
        {{"--no-plot"}, "--no-plot", {M::Evening}},
        {{"--timeline", "none"}, "--timeline", {M::Evening}},
        {{"--report", "r.html"}, "--report", {M::Evening, M::Spread}},
        {{"--seed", "3"}, "--seed", {M::Evening, M::Spread, M::Compare}},
        {{"--pass-rate", "30"}, "--pass-rate", {M::Evening, M::Spread, M::Compare, M::OneEvening}},
    };
    // Seven modes times ten options times two orders gives 140 command lines.
    for (const ModeCase& m : modes) {
        for (const OptionCase& o : options) {
            // The option before the mode's and after it: the order does not matter.
            for (const bool first : {true, false}) {
                // When first is true, the option's words come before the mode's; otherwise after.
                std::vector<std::string> args = first ? o.args : m.args;
                const std::vector<std::string>& rest = first ? m.args : o.args;
                args.insert(args.end(), rest.begin(), rest.end());
                std::string problem;
                const std::optional<SimMode> got = ModeOfCommandLine(args, problem);
                // Decides from the table alone whether this pairing must be accepted or refused.
                const bool goes = std::find(o.goesWith.begin(), o.goesWith.end(), m.mode) != o.goesWith.end();
                const std::string what = o.shown + " with " + (m.named.empty() ? "one evening" : m.named);
                if (goes) {
                    EXPECT_EQ(got, m.mode) << what << ": " << problem;
                    EXPECT_EQ(problem, "") << what;
                } else {
                    EXPECT_EQ(got, std::nullopt) << what;
                    // For the scenario entry this strips " (a scenario file)", so the refusal ends
                    // with "leave out <path>". For the others find returns npos, and substr keeps
                    // the whole string.
                    const std::string plain = o.shown.substr(0, o.shown.find(" (a scenario"));
                    // A refusal names the option as shown and then the mode's own option, followed
                    // by a reason after "which ".
                    EXPECT_EQ(problem.rfind("wobblemere-sim: " + o.shown + " does not go with " + m.named + ", which ", 0), 0u)
                        << what << ": " << problem;
                    EXPECT_TRUE(problem.ends_with(": leave out " + plain)) << what << ": " << problem;
                }
            }
        }
    }
}

// Conflicting mode options are refused whatever their order. --runs alongside --compare is
// accepted in either order and gives Compare.
TEST_F(SimCli, OneModeAtATimeTheFirstOfTheModeOptionsWinning) {
    const std::string ini = File("a.ini", "[GENERAL]\nSING_KEY=84\n");
    struct Case {
        std::vector<std::string> args;
        std::optional<SimMode> mode;
        std::string says = "";  // the start of the refusal
    };
    const Case cases[] = {
        {{"--compare", ini, ini, "--runs", "3"}, SimMode::Compare},
        {{"--runs", "3", "--compare", ini, ini}, SimMode::Compare},
        {{"--version", "--check", ini}, std::nullopt, "wobblemere-sim: --check does not go with --version"},
        {{"--check", ini, "--version"}, std::nullopt, "wobblemere-sim: --check does not go with --version"},
        {{"--version", "extra"}, std::nullopt,
         "wobblemere-sim: extra (a scenario file) does not go with --version, which prints the version and nothing else: "
         "leave out extra"},
        {{"--print-scenario", "--version"}, std::nullopt, "wobblemere-sim: --print-scenario does not go with --version"},
        {{"--check", ini, "--compare", ini, ini}, std::nullopt, "wobblemere-sim: --compare does not go with --check"},
        {{"--check", ini, "--runs", "2"}, std::nullopt, "wobblemere-sim: --runs does not go with --check"},
        {{"--help"}, SimMode::Help},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(ModeOfCommandLine(c.args, problem), c.mode) << c.args.front() << " ...";
        // says defaults to "", which every problem starts with, so accepted cases are checked only
        // by the empty-problem test below.
        EXPECT_EQ(problem.rfind(c.says, 0), 0u) << problem;
        if (c.mode) {
            EXPECT_EQ(problem, "");
        }
    }
}

// Each bad value gives exactly this message, with the accepted range or choices and the value as
// typed.
TEST_F(SimCli, ARefusedValueSaysWhatWasExpected) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // The ranges are runs 1 to 100000, pass-rate 1 to 1000 and seed 0 to 4294967295. 4294967296 is
    // one past the top of the seed range.
    const Case cases[] = {
        {{"--runs", "abc"}, "wobblemere-sim: --runs: expects a whole number from 1 to 100000, not abc (see --help)"},
        {{"--runs", "2.5"}, "wobblemere-sim: --runs: expects a whole number from 1 to 100000, not 2.5 (see --help)"},
        {{"--runs", "100001"}, "wobblemere-sim: --runs: expects a whole number from 1 to 100000, not 100001 (see --help)"},
        {{"--pass-rate", "0"}, "wobblemere-sim: --pass-rate: expects a whole number from 1 to 1000, not 0 (see --help)"},
        {{"--seed", "-1"}, "wobblemere-sim: --seed: expects a whole number from 0 to 4294967295, not -1 (see --help)"},
        {{"--seed", "4294967296"}, "wobblemere-sim: --seed: expects a whole number from 0 to 4294967295, not 4294967296 (see --help)"},
        {{"--timeline", "some"}, "wobblemere-sim: --timeline: expects compact, full, player or none, not some (see --help)"},
        {{"--check"}, "wobblemere-sim: --check needs FILE after it (see --help)"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(ModeOfCommandLine(c.args, problem), std::nullopt) << c.says;
        EXPECT_EQ(problem, c.says);
    }
    std::string problem;
    // The top of the seed range itself is accepted.
    EXPECT_EQ(ModeOfCommandLine({"--seed", "4294967295"}, problem), SimMode::Evening) << problem;
}

// A flag that takes no value may sit between an option and its file names without changing the
// result.
TEST_F(SimCli, AnOptionWithoutAValueMayComeBetweenAnOptionAndItsValues) {
    const std::string a = File("a.ini", "[GENERAL]\nSING_KEY=84\n");
    const std::string b = File("b.ini", "[GENERAL]\nSING_KEY=71\n");
    // Only agreement matters here, so the status of the first call is kept rather than fixed.
    const int status = Run({"--json", "--check", b});
    const std::string expected = out_.str();
    ASSERT_NE(expected.find("\"file\""), std::string::npos) << expected;
    EXPECT_EQ(Run({"--check", "--json", b}), status) << err_.str();
    EXPECT_EQ(out_.str(), expected);

    std::string problem;
    // --json sits between the two files that --compare takes.
    EXPECT_EQ(ModeOfCommandLine({"--compare", a, "--json", b}, problem), SimMode::Compare) << problem;
    // --report's value comes after --no-plot, and -i's value after --json; both are still taken as
    // values.
    EXPECT_EQ(ModeOfCommandLine({"--report", "--no-plot", "r.html", "-i", "--json", a}, problem), SimMode::Evening) << problem;
    // After "--" everything is a value: a scenario that happens to be named like an option.
    EXPECT_EQ(ModeOfCommandLine({"--no-plot", "--", "--json"}, problem), SimMode::Evening) << problem;
}

// The built program is run through the shell. Its stderr must hold exactly one line, which
// includes the system's reason, and its stdout must be empty.
TEST_F(SimCli, TheProgramItselfExitsWith2AndOneLineOnBadInput) {
    const std::string err = PathOf("stderr.txt");
    const std::string cmd = std::string("'") + WOBBLEMERE_SIM_EXE + "' --no-plot '" + PathOf("missing.json") + "' >'" +
                            PathOf("stdout.txt") + "' 2>'" + err + "'";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    std::ifstream in(err);
    std::string line, rest;
    // If there is no second line, the second getline fails and leaves rest empty.
    std::getline(in, line);
    std::getline(in, rest);
    EXPECT_EQ(line, PathOf("missing.json") + ": cannot read the scenario: No such file or directory");
    EXPECT_TRUE(rest.empty());
    // A zero-size stdout file shows nothing at all was printed before the failure.
    EXPECT_EQ(fs::file_size(PathOf("stdout.txt")), 0u);
}

}  // namespace
}  // namespace wm::sim
