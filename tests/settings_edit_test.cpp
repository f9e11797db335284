// Setting one value in a settings file's text, as the tuner page's form does: the exact text for
// the awkward places a value can live, and over the reader's corpus of awkward files, that the game
// then reads the new value and every other key as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "config/profile_reader.h"
#include "config/settings.h"
#include "simulator/settings_edit.h"

namespace {

using wm::sim::WithSettingValue;

struct EditCase {
    const char* name;
    std::string_view text;
    const char* section;
    const char* key;
    std::string_view expected;
};

class SettingEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(SettingEditTest, ChangesOnlyTheValue) {
    const EditCase& c = GetParam();
    const std::optional<std::string> edited = WithSettingValue(c.text, c.section, c.key, "45");
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(*edited, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingEditTest,
    ::testing::Values(
        EditCase{"blanks_and_line_ends_kept", "[A]\r\nK =  7 \t\r\nL=1\r\n", "A", "K", "[A]\r\nK =  45 \t\r\nL=1\r\n"},
        EditCase{"case_of_names_ignored", "[a]\nk=7\n", "A", "K", "[a]\nk=45\n"},
        EditCase{"the_first_of_two_keys", "[A]\nK=1\nK=2\n", "A", "K", "[A]\nK=45\nK=2\n"},
        EditCase{"the_first_of_two_sections", "[A]\nX=1\n[A]\nK=2\n", "A", "K", "[A]\nX=1\nK=45\n[A]\nK=2\n"},
        EditCase{"a_key_without_equals", "[A]\nK  \nL=1\n", "A", "K", "[A]\nK=45\nL=1\n"},
        EditCase{"an_empty_value", "[A]\nK=\n", "A", "K", "[A]\nK=45\n"},
        EditCase{"a_name_cut_by_a_nul", std::string_view("[A]\nK\0x=1\n", 10), "A", "K",
                 std::string_view("[A]\nK\0x=45\n", 11)},
        EditCase{"missing_key_after_the_last_line_of_its_section", "[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n", "A", "K",
                 "[A]\r\nX=1\r\nK=45\r\n\r\n[B]\r\nY=2\r\n"},
        EditCase{"missing_key_in_an_empty_section", "[A]\n\n[B]\n", "A", "K", "[A]\nK=45\n\n[B]\n"},
        EditCase{"missing_key_at_the_end_without_a_line_end", "[A]\nX=1", "A", "K", "[A]\nX=1\nK=45\n"},
        EditCase{"missing_section_with_the_usual_line_end", "[A]\rX=1\r", "B", "K", "[A]\rX=1\r[B]\rK=45\r"},
        EditCase{"missing_section_in_an_empty_file", "", "B", "K", "[B]\r\nK=45\r\n"},
        EditCase{"comment_with_the_name_is_no_key", "[A]\n;K=1\n", "A", "K", "[A]\n;K=1\nK=45\n"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(SettingEdit, RefusesAValueThatIsNoOneLine) {
    EXPECT_FALSE(WithSettingValue("[A]\nK=1\n", "A", "K", "4\n5"));
    EXPECT_FALSE(WithSettingValue("[A]\nK=1\n", "A", "K", std::string_view("4\0", 2)));
    EXPECT_FALSE(WithSettingValue("[A]\nK=1\n", "", "K", "4"));
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of the reader's corpus (but the UTF-16 ones, which the page hands over as UTF-8), each
// key of the table in turn set: the reader finds the new value, and every other key as it was.
TEST(SettingEdit, OverTheCorpusTheGameReadsTheNewValueAndNothingElseMoves) {
    const std::filesystem::path corpus = std::filesystem::path(WOBBLEMERE_SOURCE_DIR) / "tests" / "ini-corpus";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string text = ReadFile(entry.path());
        if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0) continue;
        ++files;
        const wm::ProfileFile before = wm::ProfileFile::FromText(text);
        for (const wm::SettingKey& set : wm::AllSettingKeys()) {
            const std::optional<std::string> edited = WithSettingValue(text, set.section, set.key, "123457");
            ASSERT_TRUE(edited) << entry.path().filename();
            const wm::ProfileFile after = wm::ProfileFile::FromText(*edited);
            for (const wm::SettingKey& k : wm::AllSettingKeys()) {
                const bool isSet = &k == &set;
                EXPECT_EQ(after.GetInt(k.section, k.key, -7), isSet ? 123457u : before.GetInt(k.section, k.key, -7))
                    << entry.path().filename() << ": set [" << set.section << "] " << set.key << ", read [" << k.section
                    << "] " << k.key;
            }
        }
    }
    EXPECT_GT(files, 40);
}

// Several keys at once, as the search's proposal is saved: only their values change, a key the
// file lacks goes into its section (or a new one), and UTF-16 bytes are refused, not rewritten.
TEST(SettingEdit, SeveralKeysChangeOnlyTheirValuesKeepingCommentsAndLineEnds) {
    using wm::SettingId;
    const std::string text = "; my file\r\n[VERY_DRUNK]\r\nMIN_TIME = 90 ; walking\r\nMAX_TIME=160\r\n\r\n[ON_HORSE]\r\nMIN_TIME=90\r\n";
    std::string problem;
    const std::optional<std::string> out = wm::sim::WithValues(
        text, {{SettingId::VERY_DRUNK_MIN_TIME, 120}, {SettingId::VERY_DRUNK_MAX_TIME_RUNNING, 70}, {SettingId::AI_VERY_DRUNK_MIN_TIME, 5}},
        problem);
    ASSERT_TRUE(out) << problem;
    EXPECT_EQ(*out,
              "; my file\r\n[VERY_DRUNK]\r\nMIN_TIME = 120\r\nMAX_TIME=160\r\nMAX_TIME_RUNNING=70\r\n\r\n[ON_HORSE]\r\nMIN_TIME=90\r\n"
              "[AI_VERY_DRUNK]\r\nMIN_TIME=5\r\n");
    EXPECT_FALSE(wm::sim::WithValues(std::string("\xFF\xFE[", 3), {{SettingId::VERY_DRUNK_MIN_TIME, 1}}, problem));
}

}  // namespace
