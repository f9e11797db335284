#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "config/profile_reader.h"
#include "config/settings.h"
#include "fixture.h"
#include "profile_text.h"

namespace wm::test {
namespace {

class SettingsTest : public ScriptTest {};

TEST_F(SettingsTest, NoFileGivesEveryDefault) {
    Load();
    EXPECT_TRUE(GENERAL.ENABLE_FALLING);
    EXPECT_TRUE(GENERAL.ENABLE_FALLING_BEHIND_BAR);
    EXPECT_TRUE(GENERAL.ENABLE_VOMITING);
    EXPECT_FALSE(GENERAL.DRUNK_SOUNDS);
    EXPECT_FALSE(GENERAL.COMBINE_DRUNK_TIME_LEVELS);
    EXPECT_FALSE(GENERAL.AIR_RAGDOLL);
    EXPECT_FALSE(GENERAL.ENABLE_DURING_MISSIONS);
    EXPECT_EQ(GENERAL.DISABLE_DRUNK_SCREEN_EFFECT, 1);
    EXPECT_EQ(GENERAL.SING_KEY, 84);
    EXPECT_EQ(GENERAL.FALL_PAIN_SCREAM, 1);
    EXPECT_EQ(GENERAL.ROLL_FORCE_AIR, 0);
    EXPECT_EQ(GENERAL.ROLL_FORCE_GROUND, 0);
    EXPECT_TRUE(GENERAL.WRITE_LOG);
    EXPECT_EQ(GENERAL.RELOAD_KEY, 0);
    EXPECT_TRUE(AI_GENERAL.ENABLE_AI_FALL);
    EXPECT_TRUE(AI_GENERAL.FALL_WHEN_MOVING_ONLY);
    EXPECT_TRUE(AI_GENERAL.ENABLE_AI_VOMITING);
    EXPECT_TRUE(AI_GENERAL.VOMIT_WHEN_MOVING_ONLY);
    // Every time value, tick count or duration, is 0.
    const auto keys = AllSettingKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (std::string(keys[i].section) != "GENERAL" && std::string(keys[i].section) != "AI_GENERAL") {
            EXPECT_EQ(CurrentSettingValue(i), 0) << keys[i].section << "/" << keys[i].key;
        }
    }
}

TEST_F(SettingsTest, KeyTableHasSeventyThreeUniqueKeysPerSection) {
    const auto keys = AllSettingKeys();
    ASSERT_EQ(keys.size(), 73u);
    std::map<std::string, int> perSection;
    std::set<std::string> seen;
    for (const SettingKey& k : keys) {
        ++perSection[k.section];
        EXPECT_TRUE(seen.insert(std::string(k.section) + "/" + k.key).second) << k.key;
    }
    const std::map<std::string, int> expected = {
        {"GENERAL", 19},        {"AI_GENERAL", 4},           {"MODERATELY_DRUNK", 14}, {"VERY_DRUNK", 16},
        {"ON_HORSE", 4},        {"AI_MODERATELY_DRUNK", 8},  {"AI_VERY_DRUNK", 8}};
    EXPECT_EQ(perSection, expected);
}

TEST_F(SettingsTest, KindsDecideHowAValueIsStored) {
    Load(
        "[GENERAL]\n"
        "ENABLE_FALLING=0\n"
        "DRUNK_SOUNDS=2\n"
        "SING_KEY=300\n"
        "ROLL_FORCE_AIR=-500\n"
        "[MODERATELY_DRUNK]\n"
        "MIN_TIME=3\n"
        "STAY_DOWN_MIN=3\n"
        "STAY_DOWN_MAX=-2\n"
        "[VERY_DRUNK]\n"
        "STAY_DOWN_MAX=3000000\n"
        "MAX_TIME_VOMITING=-3000000\n");
    EXPECT_FALSE(GENERAL.ENABLE_FALLING);
    EXPECT_TRUE(GENERAL.DRUNK_SOUNDS);  // 2 is on, just like 1
    EXPECT_EQ(GENERAL.SING_KEY, 300);   // stored as read, no range check
    EXPECT_EQ(GENERAL.ROLL_FORCE_AIR, -500);
    EXPECT_EQ(MODERATELY_DRUNK.MIN_TIME, 3);         // ticks: as read
    EXPECT_EQ(MODERATELY_DRUNK.STAY_DOWN_MIN, 3000);  // seconds to ms
    EXPECT_EQ(MODERATELY_DRUNK.STAY_DOWN_MAX, -2000);
    // Seconds whose milliseconds overflow 32 bits stay at the end of the range.
    EXPECT_EQ(VERY_DRUNK.STAY_DOWN_MAX, INT32_MAX);
    EXPECT_EQ(VERY_DRUNK.MAX_TIME_VOMITING, INT32_MIN);
}

TEST_F(SettingsTest, FileWithEveryKeyIsReadIntoTheRightPlaces) {
    // Every key gets its own value: index + 2, so a key read into the wrong slot shows.
    std::string ini;
    std::string section;
    const auto keys = AllSettingKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (section != keys[i].section) {
            section = keys[i].section;
            ini += "[" + section + "]\n";
        }
        ini += std::string(keys[i].key) + "=" + std::to_string(i + 2) + "\n";
    }
    Load(ini);
    for (size_t i = 0; i < keys.size(); ++i) {
        const int32_t file = static_cast<int32_t>(i + 2);
        const int32_t expected = keys[i].kind == SettingKind::Switch     ? 1
                                 : keys[i].kind == SettingKind::Seconds  ? file * 1000
                                                                         : file;
        EXPECT_EQ(CurrentSettingValue(i), expected) << keys[i].section << "/" << keys[i].key;
    }
}

TEST_F(SettingsTest, StoringOneKeyChangesThatKeyAlone) {
    // A tool that changes one setting after the read (the simulator's evening without the
    // stretching) must reach the key's own member and no neighbour: a shared section's keys sit
    // in one struct.
    Load("");
    const SettingValues before = CurrentSettingValues();
    for (size_t i = 0; i < SettingKeyCount; ++i) {
        const SettingId id = static_cast<SettingId>(i);
        const int32_t value = AllSettingKeys()[i].kind == SettingKind::Switch ? 1 - before[i] : before[i] + 7;
        StoreSetting(id, value);
        SettingValues expected = before;
        expected[i] = value;
        EXPECT_EQ(CurrentSettingValues(), expected) << AllSettingKeys()[i].section << "/" << AllSettingKeys()[i].key;
        EXPECT_EQ(CurrentSettingValue(id), value);
        StoreSetting(id, before[i]);
    }
    // A key named by its member is found by it: each section's own object, shared struct or not.
#define WM_KEY(SECTION, NAME, ...) EXPECT_EQ(SettingStoredAt(&SECTION.NAME), SettingId::SECTION##_##NAME) << #SECTION "/" #NAME;
#include "config/settings_table.inc"
    EXPECT_EQ(SettingStoredAt(&before), std::nullopt);
}

// What GetPrivateProfileIntA answers for [GENERAL] SING_KEY (default 84), as observed on the
// platform; the Wine check compares the whole corpus in tests/ini-corpus key by key.
struct ReaderCase {
    const char* name;
    std::string_view text;  // file bytes; may hold NULs
    uint32_t expected;
};

class ProfileReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ProfileReaderTest, ReadsLikeThePlatform) {
    const ReaderCase& c = GetParam();
    EXPECT_EQ(ProfileFile::FromText(c.text).GetInt("GENERAL", "SING_KEY", 84), c.expected) << c.text;
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReaderTest,
    ::testing::Values(
        ReaderCase{"plain", "[GENERAL]\nSING_KEY=70\n", 70},
        ReaderCase{"missing_key", "[GENERAL]\nOTHER=70\n", 84},
        ReaderCase{"missing_section", "[VERY_DRUNK]\nSING_KEY=70\n", 84},
        ReaderCase{"empty_file", "", 84},
        ReaderCase{"names_ignore_case", "[general]\nsing_key=70\n", 70},
        ReaderCase{"blanks_around", "  [ GENERAL ]  \n  SING_KEY  =   70  \n", 70},
        ReaderCase{"ctrl_z_is_blank", "\x1a[GENERAL\x1a]\nSING_KEY=\x1a" "70\x1a\n", 70},
        ReaderCase{"comment_line", "[GENERAL]\n;SING_KEY=70\n", 84},
        // Names and numbers
        ReaderCase{"first_occurrence_wins", "[GENERAL]\nSING_KEY=70\nSING_KEY=71\n", 70},
        ReaderCase{"key_without_equals_hides_later_key", "[GENERAL]\nSING_KEY\nSING_KEY=70\n", 84},
        ReaderCase{"only_first_section_of_a_name", "[GENERAL]\nOTHER=1\n[general]\nSING_KEY=70\n", 84},
        ReaderCase{"keys_before_any_section", "SING_KEY=70\n[GENERAL]\nOTHER=1\n", 84},
        ReaderCase{"section_name_up_to_last_bracket", "[GENERAL] ; x ]\nSING_KEY=70\n", 84},
        ReaderCase{"text_after_section_ignored", "[GENERAL] ; the first section\nSING_KEY=70\n", 70},
        ReaderCase{"bracket_without_close_is_a_key", "[GENERAL]\n[VERY_DRUNK\nSING_KEY=70\n", 70},
        ReaderCase{"names_end_at_nul", "[GENERAL\0x]\nSING_KEY\0x=70\n"sv, 70},
        ReaderCase{"value_ends_at_nul", "[GENERAL]\nSING_KEY=70\0" "99\n"sv, 70},
        ReaderCase{"signs", "[GENERAL]\nSING_KEY=+70\n", 70},
        ReaderCase{"negative", "[GENERAL]\nSING_KEY=-1\n", 0xFFFFFFFFu},
        ReaderCase{"control_characters_before_digits", "[GENERAL]\nSING_KEY=\x01\x1f" "70\n", 70},
        ReaderCase{"trailing_text", "[GENERAL]\nSING_KEY=70 ; the T key\n", 70},
        ReaderCase{"no_digits", "[GENERAL]\nSING_KEY=abc\n", 0},
        ReaderCase{"sign_only", "[GENERAL]\nSING_KEY=-\n", 0},
        ReaderCase{"empty_value_gives_default", "[GENERAL]\nSING_KEY=\n", 84},
        ReaderCase{"blank_value_gives_default", "[GENERAL]\nSING_KEY= \t \n", 84},
        ReaderCase{"hexadecimal", "[GENERAL]\nSING_KEY=0x54\n", 84},
        ReaderCase{"negative_hexadecimal", "[GENERAL]\nSING_KEY=-0x10\n", 0xFFFFFFF0u},
        ReaderCase{"upper_case_prefix_is_not_one", "[GENERAL]\nSING_KEY=0X54\n", 0},
        ReaderCase{"octal_and_binary_prefixes", "[GENERAL]\nSING_KEY=0o17\n", 15},
        ReaderCase{"leading_zero_is_decimal", "[GENERAL]\nSING_KEY=010\n", 10},
        ReaderCase{"digit_beyond_base_ends_number", "[GENERAL]\nSING_KEY=0b1021\n", 2},
        ReaderCase{"beyond_32_bits_wraps", "[GENERAL]\nSING_KEY=4294967366\n", 70},
        // Quotes and the 30-character buffer
        ReaderCase{"quoted", "[GENERAL]\nSING_KEY=\"70\"\n", 70},
        ReaderCase{"single_quoted", "[GENERAL]\nSING_KEY='70'\n", 70},
        ReaderCase{"empty_quotes_give_default", "[GENERAL]\nSING_KEY=\"\"\n", 84},
        ReaderCase{"unmatched_quote_stays", "[GENERAL]\nSING_KEY=\"70\n", 0},
        ReaderCase{"only_29_characters_count", "[GENERAL]\nSING_KEY=000000000000000000000000000007\n", 0},
        ReaderCase{"29_characters_fit", "[GENERAL]\nSING_KEY=00000000000000000000000000007\n", 7},
        ReaderCase{"quoted_30_characters_lose_the_last",
                   "[GENERAL]\nSING_KEY=\"00000000000000000000000000007\"\n", 0},
        ReaderCase{"quoted_29_characters_fit", "[GENERAL]\nSING_KEY=\"0000000000000000000000000007\"\n", 7},
        // Line ends and encodings
        ReaderCase{"crlf", "[GENERAL]\r\nSING_KEY=70\r\n", 70},
        ReaderCase{"lone_cr", "[GENERAL]\rSING_KEY=70\r", 70},
        ReaderCase{"no_final_newline", "[GENERAL]\nSING_KEY=70", 70},
        ReaderCase{"byte_order_mark", "\xEF\xBB\xBF[GENERAL]\nSING_KEY=70\n", 70},
        ReaderCase{"utf16_little_endian", "\xFF\xFE[\0G\0E\0N\0E\0R\0A\0L\0]\0\n\0S\0I\0N\0G\0_\0K\0E\0Y\0=\0" "7\0" "0\0"sv,
                   70},
        ReaderCase{"utf16_big_endian", "\xFE\xFF\0[\0G\0E\0N\0E\0R\0A\0L\0]\0\n\0S\0I\0N\0G\0_\0K\0E\0Y\0=\0" "7\0" "0"sv,
                   70},
        ReaderCase{"utf16_without_mark_is_bytes", "[\0G\0E\0N\0E\0R\0A\0L\0]\0\n\0S\0I\0N\0G\0_\0K\0E\0Y\0=\0" "7\0" "0\0"sv,
                   84},
        ReaderCase{"non_ascii_space_is_text", "[GENERAL]\nSING_KEY=\xC2\xA0" "70\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileFileTest, UnreadableFileGivesDefaults) {
    const ProfileFile f = ProfileFile::FromPath("/nonexistent/Wobblemere.ini");
    EXPECT_EQ(f.GetInt("GENERAL", "SING_KEY", 84), 84u);
}

// Every line as the platform takes it, the same in every encoding: what the settings checker reads.
TEST(ProfileFileTest, ListsEveryLineAsThePlatformReadsItInEveryEncoding) {
    const std::string_view text =
        "; réglages\r\n"          // 1: a comment is a key no lookup asks for
        "SING_KEY=1\r\n"          // 2: before any section
        "[ General ] ; x\r\n"     // 3
        "SING_KEY = \"70\"\r\n"   // 4
        "sing_key=71\r\n"         // 5: the same name again
        "DRUNK_SOUNDS\r\n"        // 6: no '=', and still the line found
        "DRUNK_SOUNDS=1\r\n"      // 7
        "AIR_RAGDOLL=\r\n"        // 8
        "\r\n"                    // 9
        "[GENERAL]\r\n"           // 10: the same section again, never searched
        "SING_KEY=72\r\n"         // 11
        "[VERY_DRUNK\r\n"         // 12: no ']', so a key
        "MIN_TIME=\0 5\r\n"       // 13: a value starting with NUL
        "[]\r\n"                  // 14: a section without a name, never searched
        "X=é ✓\r\n"sv;            // 15
    struct Expected {
        int number;
        const char* section;
        int header;
        bool searched;
        std::string_view key;
        bool hasEquals;
        std::string_view value;
        std::optional<uint32_t> integer;
        int earlier;
    };
    const Expected lines[] = {
        {1, "", 0, true, "; réglages", false, "", std::nullopt, 0},
        {2, "", 0, true, "SING_KEY", true, "1", 1, 0},
        {4, "General", 3, true, "SING_KEY", true, "\"70\"", 70, 0},
        {5, "General", 3, true, "sing_key", true, "71", 71, 4},
        {6, "General", 3, true, "DRUNK_SOUNDS", false, "", std::nullopt, 0},
        {7, "General", 3, true, "DRUNK_SOUNDS", true, "1", 1, 6},
        {8, "General", 3, true, "AIR_RAGDOLL", true, "", std::nullopt, 0},
        {11, "GENERAL", 10, false, "SING_KEY", true, "72", 72, 0},
        {12, "GENERAL", 10, false, "[VERY_DRUNK", false, "", std::nullopt, 0},
        {13, "GENERAL", 10, false, "MIN_TIME", true, "\0 5"sv, std::nullopt, 0},
        {15, "", 14, false, "X", true, "é ✓", 0, 0},
    };
    for (const ProfileEncoding encoding : AllProfileEncodings) {
        SCOPED_TRACE(EncodingName(encoding));
        const ProfileFile file = ProfileFile::FromText(Encoded(text, encoding));
        EXPECT_EQ(file.Encoding(), encoding);

        const auto& sections = file.SectionLines();
        ASSERT_EQ(sections.size(), 3u);
        EXPECT_EQ(sections[0].number, 3);
        EXPECT_EQ(sections[0].name, "General");
        EXPECT_EQ(sections[0].earlier, 0);
        EXPECT_EQ(sections[1].number, 10);
        EXPECT_EQ(sections[1].earlier, 3);
        EXPECT_EQ(sections[2].number, 14);
        EXPECT_EQ(sections[2].name, "");

        const auto& keys = file.KeyLines();
        ASSERT_EQ(keys.size(), std::size(lines));
        for (size_t i = 0; i < keys.size(); ++i) {
            const ProfileFile::Line& got = keys[i];
            const Expected& want = lines[i];
            SCOPED_TRACE(want.number);
            EXPECT_EQ(got.number, want.number);
            EXPECT_EQ(got.section, want.section);
            EXPECT_EQ(got.header, want.header);
            EXPECT_EQ(got.sectionSearched, want.searched);
            EXPECT_EQ(got.key, want.key);
            EXPECT_EQ(got.hasEquals, want.hasEquals);
            EXPECT_EQ(got.value, want.value);
            EXPECT_EQ(got.integer, want.integer);
            EXPECT_EQ(got.earlier, want.earlier);
        }

        // Lookups land on the first line of a name in the first section of a name.
        const ProfileFile::Line* found = file.Find("general", "drunk_sounds");
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->number, 6);
        EXPECT_EQ(file.GetInt("GENERAL", "DRUNK_SOUNDS", 5), 5u);
        EXPECT_EQ(file.GetInt("GENERAL", "SING_KEY", 84), 70u);
        EXPECT_EQ(file.GetInt("", "SING_KEY", 84), 1u);
        EXPECT_EQ(file.Find("GENERAL", "MIN_TIME"), nullptr);
        EXPECT_EQ(file.Find("", "X"), nullptr);
    }
}

// Over the corpus of awkward files: whatever line the reader says a key line repeats is the line a
// lookup of that name finds, and a first line is found itself. (Names with blanks before a NUL are
// left out: a lookup trims its names, so no lookup can ask for them.)
TEST(ProfileFileTest, EveryLineALookupCanReachIsTheOneItFinds) {
    auto askable = [](std::string_view name) {
        return !name.empty() && name.front() > ' ' && name.back() > ' ';
    };
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(WOBBLEMERE_SOURCE_DIR "/tests/ini-corpus")) {
        const ProfileFile file = ProfileFile::FromPath(entry.path().string());
        for (const ProfileFile::Line& l : file.KeyLines()) {
            if (!l.sectionSearched || !askable(l.Name()) || (l.header != 0 && !askable(l.SectionName()))) continue;
            SCOPED_TRACE(entry.path().filename().string() + ":" + std::to_string(l.number));
            const ProfileFile::Line* found = file.Find(l.SectionName(), l.Name());
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->number, l.earlier != 0 ? l.earlier : l.number);
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);  // the corpus was found and read
}

}  // namespace
}  // namespace wm::test
