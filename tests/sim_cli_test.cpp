// wobblemere-sim from the outside: exit statuses, one-line complaints about bad input, no
// half-written files, the machine-readable output, and the shipped scenario files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/scenario.h"
#include "simulator/sim_cli.h"

namespace wm::sim {
namespace {

namespace fs = std::filesystem;

class SimCli : public ::testing::Test {
protected:
    SimCli() {
        dir_ = fs::temp_directory_path() / ("wobblemere-sim-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~SimCli() override { fs::remove_all(dir_); }

    std::string File(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "wobblemere-sim");
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        out_.str("");
        err_.str("");
        return SimMain(static_cast<int>(argv.size()), argv.data(), out_, err_, false);
    }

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

TEST_F(SimCli, BadInputGivesOneLineNamingFileAndLineAndStatus2) {
    const std::string ini = File("ok.ini", "[GENERAL]\nSING_KEY=84\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string says;
    };
    const std::string badJson = File("bad.json", "{\n  \"timeline\": [\n    { \"activity\": \"walking\" \"for\": 10 }\n  ]\n}\n");
    const std::string badActivity =
        File("activity.json", "{\n  \"timeline\": [\n    { \"activity\": \"walking\", \"for\": 10 },\n"
                              "    { \"activity\": \"flying\", \"for\": 10 }\n  ]\n}\n");
    const std::string badTime = File("time.json", "{\n \"timeline\": [ { \"activity\": \"bar\",\n \"for\": \"1:x0\" } ]\n}\n");
    const std::string badField = File("field.json", "{\n \"timeline\": [ { \"activity\": \"bar\", \"for\": 5 } ],\n \"crowdd\": []\n}\n");
    const std::string noTimeline = File("empty.json", "{}\n");
    const Case cases[] = {
        {"missing scenario", {PathOf("nowhere.json"), "-i", ini, "--no-plot"}, PathOf("nowhere.json") + ": cannot read the scenario"},
        {"malformed JSON", {badJson, "-i", ini, "--no-plot"}, badJson + ":3: not valid JSON"},
        {"unknown activity", {badActivity, "-i", ini, "--no-plot"}, badActivity + ":4: unknown activity \"flying\""},
        {"bad time", {badTime, "-i", ini, "--no-plot"}, badTime + ":3: "},
        {"unknown field", {badField, "-i", ini, "--no-plot"}, badField + ":3: unknown field \"crowdd\""},
        {"no timeline", {noTimeline, "-i", ini, "--no-plot"}, noTimeline + ":1: "},
        {"missing settings file", {"-i", PathOf("nowhere.ini"), "--no-plot"}, PathOf("nowhere.ini") + ": cannot read the settings file"},
        {"unknown option", {"--frobnicate"}, "wobblemere-sim: "},
        {"bad timeline mode", {"--timeline", "some"}, "wobblemere-sim: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), 2) << c.what;
        const std::vector<std::string> lines = ErrLines();
        ASSERT_EQ(lines.size(), 1u) << c.what << ": " << err_.str();
        EXPECT_EQ(lines[0].rfind(c.says, 0), 0u) << c.what << ": " << lines[0];
        EXPECT_TRUE(out_.str().empty()) << c.what << ": " << out_.str();
    }
}

TEST_F(SimCli, NoPlotIsLeftBehindWhenTheRunFailsAndAGoodRunWritesAWholeOne) {
    const std::string plot = PathOf("plot.svg");
    const std::string bad = File("bad.json", "{ \"timeline\": [] }");
    EXPECT_EQ(Run({bad, "--plot", plot}), 2);
    EXPECT_FALSE(fs::exists(plot));
    EXPECT_FALSE(fs::exists(plot + ".part"));

    EXPECT_EQ(Run({File("short.json", Short), "-i", PathOf("absent.ini"), "--plot", plot}), 2);  // explicit -i missing
    EXPECT_FALSE(fs::exists(plot));

    // A plot that cannot be written: the run fails with one line and prints nothing else.
    EXPECT_EQ(Run({File("short2.json", Short), "--plot", PathOf("no/such/dir/plot.svg")}), 2);
    EXPECT_TRUE(out_.str().empty());

    ASSERT_EQ(Run({File("short3.json", Short), "--plot", plot, "--timeline", "none"}), 0) << err_.str();
    std::ifstream in(plot);
    std::stringstream svg;
    svg << in.rdbuf();
    EXPECT_EQ(svg.str().rfind("<svg", 0), 0u);
    EXPECT_NE(svg.str().find("</svg>"), std::string::npos);
    EXPECT_FALSE(fs::exists(plot + ".part"));
    EXPECT_NE(out_.str().find("Plot: "), std::string::npos);
}

TEST_F(SimCli, AMissingDefaultSettingsFileFallsBackToDefaultsWithANote) {
    const fs::path cwd = fs::current_path();
    fs::current_path(dir_);
    const int status = Run({File("short.json", Short), "--no-plot", "--timeline", "none"});
    fs::current_path(cwd);
    EXPECT_EQ(status, 0);
    EXPECT_NE(err_.str().find("./Wobblemere.ini not found; running with the built-in default settings"), std::string::npos)
        << err_.str();
    EXPECT_NE(out_.str().find("(not found: built-in defaults)"), std::string::npos);
}

TEST_F(SimCli, CheckExitsZeroWhenCleanOrOnlyWarnedAndOneOnErrors) {
    EXPECT_EQ(Run({"--check", WOBBLEMERE_SOURCE_DIR "/Wobblemere.ini"}), 0);
    EXPECT_NE(out_.str().find("no problems found"), std::string::npos) << out_.str();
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

TEST_F(SimCli, JsonIsParseableAndTheSameForTheSameSeed) {
    const std::string scenario = File("short.json", Short);
    const std::string ini = File("t.ini", "[VERY_DRUNK]\nMIN_TIME=5\nMAX_TIME=20\nSTAY_DOWN_MIN=2\nSTAY_DOWN_MAX=4\n");
    ASSERT_EQ(Run({scenario, "-i", ini, "--json", "--no-plot", "--seed", "5"}), 0) << err_.str();
    const std::string first = out_.str();
    ASSERT_EQ(Run({scenario, "-i", ini, "--json", "--no-plot", "--seed", "5"}), 0);
    EXPECT_EQ(out_.str(), first);
    const nlohmann::json j = nlohmann::json::parse(first);
    EXPECT_EQ(j["scenario"], "short");
    EXPECT_EQ(j["duration_ms"], 90000);
    EXPECT_EQ(j["bands"].size(), 6u);
    bool fell = false;
    for (const auto& e : j["events"]) fell = fell || e["kind"] == "fall";
    EXPECT_TRUE(fell);
    EXPECT_TRUE(j["plot"].is_null());
}

TEST_F(SimCli, TheShippedScenariosParseAndTheDefaultMatchesItsFile) {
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
    EXPECT_EQ(nlohmann::json::parse(text.str()), nlohmann::json::parse(DefaultScenarioText()));
}

TEST_F(SimCli, TheProgramItselfExitsWith2AndOneLineOnBadInput) {
    const std::string err = PathOf("stderr.txt");
    const std::string cmd = std::string("'") + WOBBLEMERE_SIM_EXE + "' --no-plot '" + PathOf("missing.json") + "' >'" +
                            PathOf("stdout.txt") + "' 2>'" + err + "'";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    std::ifstream in(err);
    std::string line, rest;
    std::getline(in, line);
    std::getline(in, rest);
    EXPECT_EQ(line, PathOf("missing.json") + ": cannot read the scenario: No such file or directory");
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(fs::file_size(PathOf("stdout.txt")), 0u);
}

}  // namespace
}  // namespace wm::sim
