// Wobblemere.log's text: what a player reads after starting the game.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "config/settings_check.h"
#include "config/settings_log.h"
#include "fixture.h"

namespace wm::test {
namespace {

constexpr std::string_view Path = "C:\\Games\\RDR2\\Wobblemere.ini";

class SettingsLogTest : public ScriptTest {
protected:
    // The module loaded with this file (nullptr: no file), as the DLL's entry would see it.
    std::string LogFor(const char* ini, std::span<const std::string_view> missing = {}, bool hostLoaded = true) {
        Load(ini ? ini : "");
        values.clear();
        for (size_t i = 0; i < AllSettingKeys().size(); ++i) values.push_back(CurrentSettingValue(i));
        LoadFacts f;
        f.version = "9.8.7";
        f.hostModule = "ScriptHookRDR2.dll";
        f.hostLoaded = hostLoaded;
        f.missingHostFunctions = missing;
        f.settingsPath = Path;
        if (ini) f.settingsText = std::string_view(ini);
        f.values = values;
        return ComposeLoadLog(f);
    }

    static std::vector<std::string> Lines(const std::string& log) {
        std::vector<std::string> lines;
        size_t at = 0;
        for (size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) lines.push_back(log.substr(at, end - at));
        EXPECT_EQ(at, log.size()) << "the log does not end with CRLF";
        return lines;
    }

    static bool Has(const std::string& log, std::string_view text) { return log.find(text) != std::string::npos; }

    std::vector<int32_t> values;
};

TEST_F(SettingsLogTest, AFileWithChangesAndMistakesReadsInFull) {
    const char* ini =
        "[GENERAL]\r\n"
        "ENABLE_FALLING=0\r\n"
        "ENABLE_VOMITING=0\r\n"
        "DRUNK_SOUNDS=2\r\n"
        "SING_KEY=71\r\n"
        "WRITE_LOG=1\r\n"
        "[VERY_DRUNK]\r\n"
        "STAY_DOWN_MIN=5\r\n"
        "STAY_DOWN_MAX=4\r\n"
        "MAX_TIME=3000000\r\n"
        "STAYDOWN=2\r\n";
    std::vector<std::string> expected = {
        "Wobblemere 9.8.7",
        "",
        "Script host: ScriptHookRDR2.dll found with every function Wobblemere needs; the script is active.",
        "",
        "Settings file: C:\\Games\\RDR2\\Wobblemere.ini",
        "  Found and read.",
        "",
        "Settings in use that differ from the built-in defaults (7):",
        "  [GENERAL] ENABLE_FALLING = 0 (built-in 1)",
        "  [GENERAL] DRUNK_SOUNDS = 1 (built-in 0)",
        "  [GENERAL] ENABLE_VOMITING = 0 (built-in 1)",
        "  [GENERAL] SING_KEY = 71 (built-in 84)",
        "  [VERY_DRUNK] MAX_TIME = 3000000 (built-in 0)",
        "  [VERY_DRUNK] STAY_DOWN_MIN = 5 s (built-in 0 s)",
        "  [VERY_DRUNK] STAY_DOWN_MAX = 4 s (built-in 0 s)",
        "",
        "Check of the settings file: 3 errors, 2 warnings, 1 note",
    };
    // The findings are the checker's, word for word as --check prints them: the pauses between
    // drunk sounds missing from both levels (one section is not in the file at all, so that finding
    // has no line), vomiting switched off, a switch that is not 0 or 1, a range the wrong way round
    // that nothing uses with falls off, and a misspelt key.
    const std::vector<Finding> findings = CheckSettingsText(ini);
    const int lines[] = {0, 3, 4, 7, 8, 11};
    const Finding::Severity severities[] = {Finding::Severity::Error, Finding::Severity::Note,    Finding::Severity::Warning,
                                            Finding::Severity::Error, Finding::Severity::Warning, Finding::Severity::Error};
    ASSERT_EQ(findings.size(), std::size(lines));
    for (size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].line, lines[i]) << findings[i].message;
        EXPECT_EQ(findings[i].severity, severities[i]) << findings[i].message;
        expected.push_back("  Wobblemere.ini" + (lines[i] > 0 ? ":" + std::to_string(lines[i]) : std::string()) + ": " +
                           SeverityName(severities[i]) + ": " + findings[i].message);
    }
    EXPECT_EQ(Lines(LogFor(ini)), expected);
}

TEST_F(SettingsLogTest, SaysWhetherTheHostWasFoundAndWhatItLacks) {
    const std::array<std::string_view, 1> one = {"worldGetAllPeds"};
    const std::array<std::string_view, 3> three = {"scriptWait", "nativeCall", "worldGetAllPeds"};
    struct Case {
        const char* what;
        std::span<const std::string_view> missing;
        bool loaded;
        const char* says;
    };
    const Case cases[] = {
        {"complete", {}, true, "ScriptHookRDR2.dll found with every function Wobblemere needs; the script is active."},
        {"absent", {}, false, "ScriptHookRDR2.dll is not loaded, so Wobblemere stays inactive."},
        {"one missing", one, true, "ScriptHookRDR2.dll is loaded but lacks worldGetAllPeds, so Wobblemere stays inactive."},
        {"three missing", three, true,
         "ScriptHookRDR2.dll is loaded but lacks scriptWait, nativeCall and worldGetAllPeds, so Wobblemere stays inactive."},
    };
    for (const Case& c : cases) {
        const std::string log = LogFor("[GENERAL]\nSING_KEY=84\n", c.missing, c.loaded);
        EXPECT_TRUE(Has(log, std::string("Script host: ") + c.says)) << c.what << "\n" << log;
        EXPECT_EQ(Has(log, "inactive"), !c.missing.empty() || !c.loaded) << c.what;
    }
}

TEST_F(SettingsLogTest, NoFileMeansDefaultsAndNoCheck) {
    const std::string log = LogFor(nullptr);
    // The loudest line comes first, below the version: what the game does without the file.
    EXPECT_EQ(Lines(log).at(2), NoSettingsFileLine("C:\\Games\\RDR2\\Wobblemere.ini")) << log;
    EXPECT_TRUE(Has(log, "NO SETTINGS FILE at C:\\Games\\RDR2\\Wobblemere.ini: the game reads none, so every setting takes "
                         "its built-in default, with every timing 0: the drunk player falls on every drunk tick"))
        << log;
    EXPECT_TRUE(Has(log, "Settings file: C:\\Games\\RDR2\\Wobblemere.ini\r\n  Not found there: every setting takes its built-in default."))
        << log;
    EXPECT_TRUE(Has(log, "Settings in use: every one at its built-in default.")) << log;
    EXPECT_FALSE(Has(log, "Check of the settings file")) << log;
}

TEST_F(SettingsLogTest, AnEmptyFileIsFoundAndChecked) {
    const std::string log = LogFor("");
    EXPECT_TRUE(Has(log, "  Found and read.")) << log;
    // The checker's own word on an empty file, as --check gives it.
    const std::vector<Finding> findings = CheckSettingsText("");
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_TRUE(Has(log, "Check of the settings file: 1 error, 0 warnings\r\n  Wobblemere.ini: error: " + findings[0].message + "\r\n"))
        << log;
}

TEST_F(SettingsLogTest, ValuesAreWrittenInTheFilesUnits) {
    struct Case {
        const char* ini;
        const char* line;  // "" when the value equals the built-in one and is not listed
    };
    const Case cases[] = {
        {"[GENERAL]\nENABLE_FALLING=0\n", "  [GENERAL] ENABLE_FALLING = 0 (built-in 1)"},
        {"[GENERAL]\nWRITE_LOG=0\n", "  [GENERAL] WRITE_LOG = 0 (built-in 1)"},
        {"[GENERAL]\nDRUNK_SOUNDS=7\n", "  [GENERAL] DRUNK_SOUNDS = 1 (built-in 0)"},  // a switch stores on
        {"[GENERAL]\nENABLE_FALLING=5\n", ""},                                        // on, as built in
        {"[GENERAL]\nROLL_FORCE_AIR=-40\n", "  [GENERAL] ROLL_FORCE_AIR = -40 (built-in 0)"},
        {"[ON_HORSE]\nSTAY_DOWN_MAX=-2\n", "  [ON_HORSE] STAY_DOWN_MAX = -2 s (built-in 0 s)"},
        // Seconds beyond the 32-bit milliseconds stay at the end of the range.
        {"[ON_HORSE]\nSTAY_DOWN_MAX=3000000\n", "  [ON_HORSE] STAY_DOWN_MAX = 2147483.647 s (built-in 0 s)"},
        {"[ON_HORSE]\nSTAY_DOWN_MAX=-3000000\n", "  [ON_HORSE] STAY_DOWN_MAX = -2147483.648 s (built-in 0 s)"},
        {"[AI_VERY_DRUNK]\nMAX_TIME_VOMITING=0\n", ""},
    };
    for (const Case& c : cases) {
        const std::string log = LogFor(c.ini);
        if (*c.line) {
            EXPECT_TRUE(Has(log, "defaults (1):\r\n" + std::string(c.line) + "\r\n")) << c.ini << "\n" << log;
        } else {
            EXPECT_TRUE(Has(log, "Settings in use: every one at its built-in default.")) << c.ini << "\n" << log;
        }
    }
}

TEST_F(SettingsLogTest, ALongListOfFindingsIsCutAndQuotedTextCleaned) {
    std::string ini = "[GENERAL]\nSING_KEY=84\x01\x1b[2J" + std::string(1000, '9') + "\n";
    for (int i = 0; i < 150; ++i) ini += "NOT_A_KEY_" + std::to_string(i) + "=1\n";
    const std::vector<Finding> findings = CheckSettingsText(ini);
    ASSERT_GT(findings.size(), MaxLoggedFindings);
    const std::string log = LogFor(ini.c_str());
    const std::vector<std::string> lines = Lines(log);
    size_t listed = 0;
    for (const std::string& l : lines) {
        listed += l.rfind("  Wobblemere.ini:", 0) == 0;
        for (const char c : l) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t') << l;
        EXPECT_LE(l.size(), 700u);
    }
    EXPECT_EQ(listed, MaxLoggedFindings);
    EXPECT_TRUE(Has(log, "  ... and " + std::to_string(findings.size() - MaxLoggedFindings) +
                             " more: wobblemere-sim --check Wobblemere.ini lists them all.\r\n"))
        << log;
}

TEST(LogPath, SitsBesideTheSettingsFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Games\\RDR2\\Wobblemere.ini", "C:\\Games\\RDR2\\Wobblemere.log"},
        {"Z:\\tmp/x\\Wobblemere.ini", "Z:\\tmp/x\\Wobblemere.log"},
        {"/tmp/game/Wobblemere.ini", "/tmp/game/Wobblemere.log"},
        {"Wobblemere.ini", "Wobblemere.log"},
    };
    for (const auto& [settings, log] : cases) EXPECT_EQ(LogPathBeside(settings), log) << settings;
}

}  // namespace
}  // namespace wm::test
