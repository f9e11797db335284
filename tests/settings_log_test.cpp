// Wobblemere.log's text: what a player reads after starting the game.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "config/settings_check.h"
#include "config/settings_log.h"
#include "config/shipped_settings.h"
#include "config/finding_text.h"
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

// The shipped file with one line replaced: the first line that reads `from` at or below the header
// `section`.
std::string ShippedWith(std::string_view section, std::string_view from, std::string_view to) {
    std::string text(ShippedSettingsText());
    const size_t header = text.find("[" + std::string(section) + "]");
    const size_t at = text.find("\n" + std::string(from), header);
    EXPECT_TRUE(header != std::string::npos && at != std::string::npos) << section << " " << from;
    if (header == std::string::npos || at == std::string::npos) return text;
    return text.replace(at + 1, from.size(), to);
}

// The order a player reads in: the version, the host, the check's findings at once, then where the
// file is and what it changes from the shipped file.
TEST_F(SettingsLogTest, TheShippedFileReadsInOrderWithNothingChanged) {
    const std::string shipped(ShippedSettingsText());
    const std::vector<std::string> expected = {
        "Wobblemere 9.8.7",
        "",
        "Script host: ScriptHookRDR2.dll found with every function Wobblemere needs; the script is active.",
        "",
        "Check of the settings file: no problems found.",
        "",
        "Settings file: C:\\Games\\RDR2\\Wobblemere.ini",
        "  Found and read.",
        "",
        "Settings changed from the shipped file: none; every setting the game reads from this file is as the shipped "
        "Wobblemere.ini has it.",
    };
    EXPECT_EQ(Lines(LogFor(shipped.c_str())), expected);
}

TEST_F(SettingsLogTest, AFileWithChangesAndMistakesReadsInFull) {
    // Vomiting off (a note, with the bystander switches it silences under it), another singing key,
    // and a misspelt [ON_HORSE], which leaves both its pairs at 0.
    std::string ini = ShippedWith("GENERAL", "SING_KEY=84", "SING_KEY=71");
    ini.replace(ini.find("ENABLE_VOMITING=1"), 17, "ENABLE_VOMITING=0");
    ini.replace(ini.find("[ON_HORSE]"), 10, "[ON_HORS]");
    const std::vector<Finding> findings = CheckSettingsText(ini);
    const FindingCounts counts = CountFindings(findings);
    ASSERT_GT(counts.errors, 0);
    ASSERT_GT(counts.notes, 0);
    std::vector<std::string> expected = {
        "Wobblemere 9.8.7",
        "",
        "Script host: ScriptHookRDR2.dll found with every function Wobblemere needs; the script is active.",
        "",
        "Check of the settings file: " + std::to_string(counts.errors) + " errors, " + std::to_string(counts.warnings) +
            (counts.warnings == 1 ? " warning, " : " warnings, ") + std::to_string(counts.notes) +
            (counts.notes == 1 ? " note" : " notes"),
    };
    // The findings are the checker's, word for word as --check prints them, two spaces in; what a
    // finding leads to two more, under it.
    bool misspelt = false;
    for (const Finding& f : findings) {
        misspelt = misspelt || f.message.starts_with("unknown section [ON_HORS]");
        expected.push_back(std::string(f.cause ? "    " : "  ") + "Wobblemere.ini" +
                           (f.line > 0 ? ":" + std::to_string(f.line) : std::string()) + ": " + SeverityName(f.severity) +
                           ": " + f.message);
    }
    EXPECT_TRUE(misspelt);
    const std::vector<std::string> tail = {
        "",
        "Settings file: C:\\Games\\RDR2\\Wobblemere.ini",
        "  Found and read.",
        "",
        "Settings changed from the shipped file (6):",
        "  [GENERAL] ENABLE_VOMITING = 0 (shipped 1)",
        "  [GENERAL] SING_KEY = 71 (shipped 84)",
        "  [ON_HORSE] MIN_TIME = 0 (shipped 109)",
        "  [ON_HORSE] MAX_TIME = 0 (shipped 290)",
        "  [ON_HORSE] STAY_DOWN_MIN = 0 s (shipped 4 s)",
        "  [ON_HORSE] STAY_DOWN_MAX = 0 s (shipped 8 s)",
    };
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Lines(LogFor(ini.c_str())), expected);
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
    // The built-in defaults are what the game then plays, held against the shipped file.
    EXPECT_TRUE(Has(log, "Settings in use: every one at its built-in default.\r\nThe built-in defaults differ from the "
                         "shipped file in these keys (")) << log;
    EXPECT_TRUE(Has(log, "\r\n  [VERY_DRUNK] MIN_TIME = 0 (shipped 90)\r\n")) << log;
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
        const char* section;
        const char* from;  // a line of the shipped file
        const char* to;    // the line in its place
        const char* says;  // "" when the value stored is the shipped one and is not listed
    };
    const Case cases[] = {
        {"GENERAL", "ENABLE_FALLING=1", "ENABLE_FALLING=0", "  [GENERAL] ENABLE_FALLING = 0 (shipped 1)"},
        {"GENERAL", "WRITE_LOG=1", "WRITE_LOG=0", "  [GENERAL] WRITE_LOG = 0 (shipped 1)"},
        {"GENERAL", "AIR_RAGDOLL=0", "AIR_RAGDOLL=7", "  [GENERAL] AIR_RAGDOLL = 1 (shipped 0)"},  // a switch stores on
        {"GENERAL", "DRUNK_SOUNDS=1", "DRUNK_SOUNDS=5", ""},                                      // on, as shipped
        {"GENERAL", "ROLL_FORCE_AIR=0", "ROLL_FORCE_AIR=-40", "  [GENERAL] ROLL_FORCE_AIR = -40 (shipped 0)"},
        {"ON_HORSE", "STAY_DOWN_MAX=8", "STAY_DOWN_MAX=-2", "  [ON_HORSE] STAY_DOWN_MAX = -2 s (shipped 8 s)"},
        // Seconds beyond the 32-bit milliseconds stay at the end of the range.
        {"ON_HORSE", "STAY_DOWN_MAX=8", "STAY_DOWN_MAX=3000000", "  [ON_HORSE] STAY_DOWN_MAX = 2147483.647 s (shipped 8 s)"},
        {"ON_HORSE", "STAY_DOWN_MIN=4", "STAY_DOWN_MIN=-3000000", "  [ON_HORSE] STAY_DOWN_MIN = -2147483.648 s (shipped 4 s)"},
        {"AI_VERY_DRUNK", "MAX_TIME_VOMITING=12", "MAX_TIME_VOMITING=0012", ""},
    };
    for (const Case& c : cases) {
        const std::string ini = ShippedWith(c.section, c.from, c.to);
        const std::string log = LogFor(ini.c_str());
        if (*c.says) {
            EXPECT_TRUE(Has(log, "shipped file (1):\r\n" + std::string(c.says) + "\r\n")) << c.to << "\n" << log;
        } else {
            EXPECT_TRUE(Has(log, "Settings changed from the shipped file: none;")) << c.to << "\n" << log;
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
        // A finding's line, at either depth.
        const size_t text = l.find_first_not_of(' ');
        listed += text != std::string::npos && l.compare(text, 15, "Wobblemere.ini:") == 0;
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
    // Windows' own paths are wide, and a folder named in any script gets its log there.
    const std::pair<const wchar_t*, const wchar_t*> wide[] = {
        {L"C:\\Spiele\\\u00c9t\u00e9\\\u6e38\u620f\\Wobblemere.ini", L"C:\\Spiele\\\u00c9t\u00e9\\\u6e38\u620f\\Wobblemere.log"},
        {L"Z:\\tmp/x\\Wobblemere.ini", L"Z:\\tmp/x\\Wobblemere.log"},
        {L"Wobblemere.ini", L"Wobblemere.log"},
    };
    for (const auto& [settings, log] : wide) EXPECT_TRUE(LogPathBeside(std::wstring_view(settings)) == log);
}

}  // namespace
}  // namespace wm::test
