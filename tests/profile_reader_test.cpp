// NUL characters in a settings file, as the platform's reader takes them. Every expected answer
// here was read from GetPrivateProfileIntA under Wine; the corpus files about NULs hold the same
// cases for the Wine check itself.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/profile_reader.h"
#include "profile_text.h"

namespace {

using namespace std::string_view_literals;
using wm::ProfileEncoding;
using wm::ProfileFile;
using Cut = ProfileFile::NulCut;

// Three keys in two sections: [GENERAL] SING_KEY and ROLL_FORCE_AIR, [VERY_DRUNK] MIN_TIME. -7 is
// "not found" (the default the lookups are given).
struct NulCase {
    const char* name;
    std::string_view text;
    int singKey, rollForceAir, minTime;
};

class NulReadingTest : public ::testing::TestWithParam<NulCase> {};

TEST_P(NulReadingTest, ReadsLikeThePlatform) {
    const NulCase& c = GetParam();
    const ProfileFile file = ProfileFile::FromText(c.text);
    EXPECT_EQ(static_cast<int>(file.GetInt("GENERAL", "SING_KEY", -7)), c.singKey);
    EXPECT_EQ(static_cast<int>(file.GetInt("GENERAL", "ROLL_FORCE_AIR", -7)), c.rollForceAir);
    EXPECT_EQ(static_cast<int>(file.GetInt("VERY_DRUNK", "MIN_TIME", -7)), c.minTime);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NulReadingTest,
    ::testing::Values(
        // A short file with a NUL on its value line is read line by line like any other, whether its
        // length is odd or even: the NUL only ends the value. (The platform's "is this UTF-16?"
        // statistics call the even one UTF-16; its reader does not ask them.)
        NulCase{"short_odd_length", "[GENERAL]\nSING_KEY=7\0" "0\n"sv, 7, -7, -7},
        NulCase{"short_even_length", "[GENERAL]\nSING_KEY=7\0" "0\nX"sv, 7, -7, -7},
        NulCase{"value_ends_at_nul_keys_after_read", "[GENERAL]\nSING_KEY=70\0" "9\nROLL_FORCE_AIR=5\n"sv, 70, 5, -7},
        NulCase{"nul_as_last_byte", "[GENERAL]\nSING_KEY=70\n\0"sv, 70, -7, -7},
        NulCase{"nul_at_end_of_last_line", "[GENERAL]\nSING_KEY=70\0"sv, 70, -7, -7},
        NulCase{"value_starting_with_nul_is_empty", "[GENERAL]\nSING_KEY=\0" "70\n"sv, -7, -7, -7},
        NulCase{"blank_then_nul_is_empty", "[GENERAL]\nSING_KEY= \0 70\n"sv, -7, -7, -7},
        NulCase{"quote_cut_off_by_nul", "[GENERAL]\nSING_KEY=\"7\0\"\n"sv, 0, -7, -7},
        NulCase{"nul_ends_value_before_another_equals", "[GENERAL]\nSING_KEY=7\0=8\n"sv, 7, -7, -7},
        NulCase{"nul_before_lone_cr", "[GENERAL]\rSING_KEY=70\0\rROLL_FORCE_AIR=5\r"sv, 70, 5, -7},
        // Names
        NulCase{"key_name_ends_at_nul", "[GENERAL]\nSING_KEY\0junk=70\n"sv, 70, -7, -7},
        NulCase{"nul_inside_key_name", "[GENERAL]\nSI\0NG_KEY=70\n"sv, -7, -7, -7},
        NulCase{"nul_then_blank_before_equals", "[GENERAL]\nSING_KEY \0 =70\n"sv, -7, -7, -7},
        NulCase{"nul_starting_a_key_line", "[GENERAL]\n\0SING_KEY=70\nROLL_FORCE_AIR=5\n"sv, -7, 5, -7},
        NulCase{"line_of_nuls", "[GENERAL]\n\0\0\0\nSING_KEY=70\n"sv, 70, -7, -7},
        NulCase{"section_name_ends_at_nul", "[GENERAL\0junk]\nSING_KEY=70\n"sv, 70, -7, -7},
        NulCase{"nul_inside_section_name", "[GEN\0ERAL]\nSING_KEY=70\n"sv, -7, -7, -7},
        NulCase{"section_name_runs_to_the_last_bracket", "[GENERAL]\0]\nSING_KEY=70\n"sv, -7, -7, -7},
        NulCase{"nul_after_the_header_is_ignored", "[GENERAL] ;\0x\nSING_KEY=70\n"sv, 70, -7, -7},
        NulCase{"first_section_named_up_to_nul_hides_a_later_one",
                "[GENERAL\0x]\nSING_KEY=70\n[GENERAL]\nROLL_FORCE_AIR=5\n"sv, 70, -7, -7},
        NulCase{"header_named_only_nul_is_never_searched", "[\0]\nSING_KEY=70\n[GENERAL]\nROLL_FORCE_AIR=5\n"sv, -7, 5,
                -7},
        // A NUL before a header's '[': no header, so its keys stay in the section above.
        NulCase{"nul_as_first_byte_hides_the_first_header", "\0[GENERAL]\nSING_KEY=70\n"sv, -7, -7, -7},
        NulCase{"blank_then_nul_before_header", " \0[GENERAL]\nSING_KEY=70\n"sv, -7, -7, -7},
        NulCase{"nul_then_ctrl_z_before_header", "\0\x1a[GENERAL]\nSING_KEY=70\n"sv, -7, -7, -7},
        NulCase{"nul_hides_a_later_header",
                "[GENERAL]\nSING_KEY=70\n\0[VERY_DRUNK]\nMIN_TIME=3\nROLL_FORCE_AIR=5\n"sv, 70, 5, -7},
        // UTF-16: a zero unit is a NUL character; a single zero byte pairs every later byte with the
        // one after it, until another stray byte pairs them back. Line ends in between are lost too,
        // so the text up to there is one line.
        NulCase{"utf16_nul_unit_ends_value",
                "\xFF\xFE[\0G\0E\0N\0E\0R\0A\0L\0]\0\n\0S\0I\0N\0G\0_\0K\0E\0Y\0=\0" "7\0\0\0" "0\0\n\0"sv, 7, -7, -7},
        NulCase{"utf16_stray_zero_byte_shifts_the_rest",
                "\xFF\xFE[\0G\0E\0N\0E\0R\0A\0L\0]\0\n\0S\0I\0N\0G\0_\0K\0E\0Y\0=\0" "7\0\0" "0\0\n\0"
                "R\0O\0L\0L\0_\0F\0O\0R\0C\0E\0_\0A\0I\0R\0=\0" "5\0\n\0\n"sv,
                7, -7, -7},
        NulCase{"utf16_second_stray_byte_realigns",
                "\xFF\xFE[\0G\0E\0N\0E\0R\0A\0L\0]\0\n\0S\0I\0N\0G\0_\0K\0E\0Y\0=\0" "7\0\0" "0\0\n\0\0"
                "\n\0[\0V\0E\0R\0Y\0_\0D\0R\0U\0N\0K\0]\0\n\0M\0I\0N\0_\0T\0I\0M\0E\0=\0" "3\0\n\0"sv,
                7, -7, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// What the checker is told: each name or value a NUL cuts short, and each header it hides, on its
// line; in every encoding, since a NUL character is the same in each.
TEST(ProfileFileTest, ListsWhereANulCutsANameOrAValueOrHidesAHeader) {
    const std::string_view text =
        "\0[GENERAL]\n"           // 1: a header no more
        "SING_KEY=7\0" "0\n"      // 2
        "[VERY\0_DRUNK] x\0\n"    // 3: the name cut; the NUL after ']' changes nothing
        "MIN\0_TIME=\"3\0\"\n"    // 4: both
        "; a\0 comment\n"         // 5: a comment is a key like any other
        "MAX_TIME=4\n"            // 6: none
        "\0\0\n"                  // 7: a line of NULs: a key without a name
        "\0=5\n"                  // 8
        "[\0\n"                   // 9: no ']', so a key
        "[\0]\n"sv;               // 10: a header named by nothing
    const std::vector<std::pair<int, Cut>> expected = {
        {1, Cut::Header},  {2, Cut::Value},   {3, Cut::SectionName}, {4, Cut::KeyName},    {4, Cut::Value},
        {5, Cut::KeyName}, {7, Cut::KeyName}, {8, Cut::KeyName},     {9, Cut::KeyName},    {10, Cut::SectionName},
    };
    for (const ProfileEncoding encoding : wm::test::AllProfileEncodings) {
        SCOPED_TRACE(wm::test::EncodingName(encoding));
        const ProfileFile file = ProfileFile::FromText(wm::test::Encoded(text, encoding));
        std::vector<std::pair<int, Cut>> got;
        for (const ProfileFile::NulSite& n : file.NulSites()) got.emplace_back(n.number, n.cut);
        EXPECT_EQ(got, expected);
    }
    EXPECT_TRUE(ProfileFile::FromText("[GENERAL]\nSING_KEY=70\n").NulSites().empty());
}

}  // namespace
