// The settings-file check: each kind of mistake is found on its line, with its severity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "profile_text.h"
#include "simulator/check_report.h"

namespace wm::sim {
namespace {

using Severity = Finding::Severity;
using sim::PrintFindings;
using test::AllProfileEncodings;
using test::Encoded;
using test::EncodingName;
using namespace std::string_view_literals;

std::string Printed(const std::vector<Finding>& findings) {
    std::ostringstream s;
    PrintFindings(s, "f", findings);
    return s.str();
}

struct Case {
    const char* what;
    std::string_view ini;
    int line;
    Severity severity;
    const char* says;  // a piece of the message
};

const Case Cases[] = {
    {"unknown section, with the nearest name", "[GENERAL]\nSING_KEY=84\n[VERY_DRUNKK]\nMIN_TIME=3\n", 3, Severity::Error,
     "did you mean [VERY_DRUNK]"},
    {"unknown key, with the nearest name", "[MODERATELY_DRUNK]\nMIN_TIM=3\n", 2, Severity::Error, "did you mean MIN_TIME?"},
    {"a key that belongs in another section", "[MODERATELY_DRUNK]\nMIN_TIME_BAR=3\n", 2, Severity::Error,
     "belongs in [VERY_DRUNK]"},
    {"duplicate key with another value", "[GENERAL]\nSING_KEY=84\n\nsing_key=85\n", 4, Severity::Error, "first at line 2"},
    {"duplicate key with the same value", "[GENERAL]\nSING_KEY=84\nSING_KEY=84\n", 3, Severity::Warning, "same value"},
    {"MIN above MAX", "[VERY_DRUNK]\nMAX_TIME=10\nMIN_TIME=30\n", 3, Severity::Error, "MIN_TIME = 30 is above MAX_TIME = 10"},
    {"MIN above a MAX left at its default", "[ON_HORSE]\nSTAY_DOWN_MIN=4\n", 2, Severity::Error, "(its default)"},
    {"singing key of 255", "[GENERAL]\nSING_KEY=255\n", 2, Severity::Error, "singing can never start"},
    {"singing key of 300", "[GENERAL]\nSING_KEY=300\n", 2, Severity::Error,
     "SING_KEY = 300 is not a key code from 0 to 254"},
    {"negative singing key", "[GENERAL]\nSING_KEY=-1\n", 2, Severity::Error, "singing can never start"},
    {"negative tick time", "[AI_VERY_DRUNK]\nMIN_TIME=-5\nMAX_TIME=5\n", 2, Severity::Error, "cannot be negative"},
    {"negative duration", "[MODERATELY_DRUNK]\nSTAY_DOWN_MIN=-2\n", 2, Severity::Error, "cannot be negative"},
    {"negative drunk time", "[GENERAL]\nADD_DRUNK_TIME_LEVEL_3=-1\n", 2, Severity::Error, "cannot be negative"},
    {"seconds that overflow as milliseconds", "[VERY_DRUNK]\nMIN_TIME_VOMITING=1\nMAX_TIME_VOMITING=2147484\n", 3,
     Severity::Error, "overflows when turned into milliseconds"},
    {"a number beyond 32 bits", "[VERY_DRUNK]\nMAX_TIME=99999999999\n", 2, Severity::Error, "beyond the 32-bit range"},
    {"not a number", "[GENERAL]\nDRUNK_SOUNDS=yes\n", 2, Severity::Error, "is not a number: the game reads 0"},
    {"empty value", "[GENERAL]\nAIR_RAGDOLL=\n", 2, Severity::Error, "has no value: the game uses its default, 0"},
    {"a known key without '=' is the line the game finds", "[GENERAL]\nSING_KEY\n", 2, Severity::Error,
     "SING_KEY has no value (no '='): the game uses its default, 84"},
    {"a value starting with NUL gives the default", "[GENERAL]\nSING_KEY=\0" "5\n"sv, 2, Severity::Error,
     "has no value: the game uses its default, 84"},
    {"quoted blanks read as 0, not as the default", "[GENERAL]\nFALL_PAIN_SCREAM=\" \"\n", 2, Severity::Error,
     "is not a number: the game reads 0"},
    {"names end at NUL", "[GENERAL\0old]\nSING_KEY\0old=300\n"sv, 2, Severity::Error, "singing can never start"},
    {"a value cut by the game's buffer", "[VERY_DRUNK]\nMIN_TIME=000000000000000000000000000000005\nMAX_TIME=9\n", 2,
     Severity::Warning, "the game reads 0"},
    {"trailing text after the number", "[ON_HORSE]\nMIN_TIME=30s\nMAX_TIME=60\n", 2, Severity::Warning, "reads 30 and ignores"},
    {"a switch of 2", "[GENERAL]\nENABLE_FALLING=2\n", 2, Severity::Warning, "counts as on"},
    {"a line the reader skips", "[GENERAL]\nSING_KEY 84\n", 2, Severity::Warning, "ignores this line"},
    {"a key before any section", "SING_KEY=84\n[GENERAL]\n", 1, Severity::Warning, "before the first [section]"},
    {"a quoted or hexadecimal value reads as written", "[GENERAL]\nSING_KEY=\"0x54\"\nDRUNK_SOUNDS=2\n", 3,
     Severity::Warning, "counts as on"},
    {"a section twice", "[GENERAL]\nSING_KEY=84\n[GENERAL]\nDRUNK_SOUNDS=1\n", 3, Severity::Error,
     "every key below this header is ignored"},
    {"a header without its bracket", "[GENERAL]\nSING_KEY=84\n[VERY_DRUNK\n", 3, Severity::Warning, "without a closing ']'"},
};

// Every mistake, in every encoding a settings file can be saved in: the checker judges what the
// game's reader sees, not the bytes.
TEST(SimCheck, EachMistakeIsFoundOnItsLineInEveryEncoding) {
    for (const Case& c : Cases) {
        for (const ProfileEncoding encoding : AllProfileEncodings) {
            SCOPED_TRACE(std::string(c.what) + ", " + EncodingName(encoding));
            const std::vector<Finding> findings = CheckSettingsText(Encoded(c.ini, encoding));
            ASSERT_EQ(findings.size(), 1u) << Printed(findings);
            EXPECT_EQ(findings[0].line, c.line);
            EXPECT_EQ(findings[0].severity, c.severity);
            EXPECT_NE(findings[0].message.find(c.says), std::string::npos) << findings[0].message;
        }
    }
}

// A file with several mistakes, names and values beyond ASCII and Windows line ends: word for word
// the same findings whatever the encoding.
TEST(SimCheck, AFileGivesTheSameFindingsInEveryEncoding) {
    const std::string_view ini =
        "; réglages de Wobblemere\r\n"  // 1
        "[GENERAL]\r\n"                 // 2
        "SING_KEY=300\r\n"              // 3
        "AIR_RAGDOLL=\r\n"              // 4
        "AIR_RAGDOLL=1\r\n"             // 5
        "DRUNK_SOUNDS=oui ✓\r\n"        // 6
        "\r\n"                          // 7
        "[VERY_DRÜNK]\r\n"              // 8
        "MIN_TIME=3\r\n"                // 9: under an unknown section, reported with it
        "[ON_HORSE]\r\n"                // 10
        "MIN_TIME=9\r\n"                // 11
        "MAX_TIME\r\n";                 // 12
    struct Expected {
        int line;
        Severity severity;
        std::string_view message;
    };
    const Expected expected[] = {
        {3, Severity::Error, "SING_KEY = 300 is not a key code from 0 to 254: singing can never start"},
        {4, Severity::Error, "AIR_RAGDOLL has no value: the game uses its default, 0"},
        {5, Severity::Error, "AIR_RAGDOLL is set again in [GENERAL] (first at line 4, without a value): the game reads only the first"},
        {6, Severity::Error, "DRUNK_SOUNDS = oui ✓ is not a number: the game reads 0"},
        {8, Severity::Error, "unknown section [VERY_DRÜNK]: the game ignores its keys; did you mean [VERY_DRUNK]?"},
        {11, Severity::Error, "MIN_TIME = 9 is above MAX_TIME = 0 in [ON_HORSE] (its default)"},
        {12, Severity::Error, "MAX_TIME has no value (no '='): the game uses its default, 0"},
    };
    for (const ProfileEncoding encoding : AllProfileEncodings) {
        SCOPED_TRACE(EncodingName(encoding));
        const std::vector<Finding> findings = CheckSettingsText(Encoded(ini, encoding));
        ASSERT_EQ(findings.size(), std::size(expected)) << Printed(findings);
        for (size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(findings[i].line, expected[i].line);
            EXPECT_EQ(findings[i].severity, expected[i].severity);
            EXPECT_EQ(findings[i].message, expected[i].message);
        }
    }
}

TEST(SimCheck, ACleanFileWithCommentsCrlfAndAnyCaseHasNoFindings) {
    const char* ini =
        "\xEF\xBB\xBF; Wobblemere settings\r\n"
        "[general]\r\n"
        "sing_key = 84 ; the T key\r\n"
        "ADD_DRUNK_TIME_LEVEL_1=120\r\n"
        "\r\n"
        "[VERY_DRUNK]\r\n"
        "MIN_TIME=30\r\n"
        "MAX_TIME=30\r\n"
        "STAY_DOWN_MIN=0\r\n"
        "ROLL_FORCE_AIR=-500\r\n";
    // ROLL_FORCE_AIR is a [GENERAL] key: the only finding.
    const std::vector<Finding> findings = CheckSettingsText(ini);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].line, 10);
    EXPECT_NE(findings[0].message.find("belongs in [GENERAL]"), std::string::npos);
}

TEST(SimCheck, FindingsComeInLineOrderAndErrorsDecideTheStatus) {
    const std::vector<Finding> findings =
        CheckSettingsText("[GENERAL]\nENABLE_FALLING=2\n[VERY_DRUNK]\nMIN_TIME=9\nMAX_TIME=1\nFOO=1\n");
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0].line, 2);
    EXPECT_EQ(findings[1].line, 4);
    EXPECT_EQ(findings[2].line, 6);
    std::ostringstream out;
    EXPECT_EQ(PrintFindings(out, "Wobblemere.ini", findings), 1);
    EXPECT_NE(out.str().find("Wobblemere.ini:4: error: MIN_TIME = 9 is above MAX_TIME = 1"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("2 errors, 1 warning"), std::string::npos) << out.str();

    std::ostringstream warningsOnly;
    EXPECT_EQ(PrintFindings(warningsOnly, "f", CheckSettingsText("[GENERAL]\nENABLE_FALLING=2\n")), 0);
    std::ostringstream clean;
    EXPECT_EQ(PrintFindings(clean, "f", CheckSettingsText("[GENERAL]\nENABLE_FALLING=1\n")), 0);
    EXPECT_NE(clean.str().find("no problems found"), std::string::npos);
}

TEST(SimCheck, NearestNameIgnoresCase) {
    EXPECT_EQ(NearestName("stay_down_mim", {"STAY_DOWN_MIN", "STAY_DOWN_MAX", "MIN_TIME"}), "STAY_DOWN_MIN");
    EXPECT_EQ(NearestName("AI_GENRAL", {"GENERAL", "AI_GENERAL"}), "AI_GENERAL");
}

// The suggestion measures names a machine word at a time, and stops measuring a longer candidate
// once it cannot beat the best so far. Against the whole edit-distance table (first of the nearest wins), over names short and long, close to the
// keys and far from them, with an alphabet small enough for ties.
TEST(SimCheck, NearestNameMatchesTheFullTable) {
    auto distance = [](const std::string& a, const std::string& b) {
        std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
        for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
        for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
        for (size_t i = 1; i <= a.size(); ++i)
            for (size_t j = 1; j <= b.size(); ++j)
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        return d[a.size()][b.size()];
    };
    const std::vector<std::string> keys = {"MIN_TIME", "MAX_TIME", "STAY_DOWN_MIN", "STAY_DOWN_MAX", "MIN_TIME_RUNNING",
                                           "MAX_TIME_RUNNING", "STAY_DOWN_MIN_RUN", "STAY_DOWN_MAX_RUN", "MIN_TIME_BAR",
                                           "MAX_TIME_BAR", "ENABLE_FALLING", "SING_KEY", "AI",
                                           // a machine word of letters, and longer
                                           "STAY_DOWN_MIN_RUN_STAY_DOWN_MAX_RUN_MIN_TIME_RUNNING_MAX_TIME_RU",
                                           "STAY_DOWN_MIN_RUN_STAY_DOWN_MAX_RUN_MIN_TIME_RUNNING_MAX_TIME_RUNNING_AI"};
    std::mt19937 random(20261212);
    for (int round = 0; round < 400; ++round) {
        std::string name;
        const int shape = round % 4;
        if (shape == 0) {  // a key with a few characters changed
            name = keys[random() % keys.size()];
            for (int k = 0; k < 3; ++k) name[random() % name.size()] = "_AEIMNST"[random() % 8];
        } else {  // random text from a small alphabet, up to a long line
            const size_t length = shape == 1 ? random() % 12 : shape == 2 ? 10 + random() % 40 : 200 + random() % 2000;
            for (size_t k = 0; k < length; ++k) name += "_AEIMNSTmin"[random() % 11];
        }
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string expected;
        size_t best = SIZE_MAX;
        for (const std::string& k : keys) {
            const size_t d = distance(upper, k);
            if (d < best) best = d, expected = k;
        }
        EXPECT_EQ(NearestName(name, keys), expected) << name;
    }
}

}  // namespace
}  // namespace wm::sim
