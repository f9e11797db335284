// The .ini files players download (Wobblemere.ini and the presets) against the settings table:
// complete, free of unknown keys, every key explained in its unit the same way in each file, and
// every range of the shipped file the right way round.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "config/profile_reader.h"
#include "config/settings.h"

namespace wm::test {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return s;
}

std::string Name(const SettingKey& k) { return std::string(k.section) + "/" + k.key; }

class ShippedIniTest : public ::testing::Test {
protected:
    const ProfileFile file = ProfileFile::FromPath(WOBBLEMERE_SOURCE_DIR "/Wobblemere.ini");

    // The value the game reads for a key, or nothing when the file leaves it to its default: asked
    // with two different defaults, a value from the file gives the same answer both times.
    std::optional<int32_t> Read(const SettingKey& k) const {
        const uint32_t a = file.GetInt(k.section, k.key, 1234567);
        const uint32_t b = file.GetInt(k.section, k.key, -7654321);
        if (a != b) return std::nullopt;
        return StoredValue(k.kind, a);
    }
};

TEST_F(ShippedIniTest, EveryKeyIsSetInTheFile) {
    ASSERT_FALSE(file.KeyLines().empty()) << "Wobblemere.ini not found or empty";
    for (const SettingKey& k : AllSettingKeys()) EXPECT_TRUE(Read(k).has_value()) << Name(k) << " is missing";
}

TEST_F(ShippedIniTest, EveryLineIsAKnownKeyOnceWithItsOwnComment) {
    std::set<std::string> known;
    std::set<std::string> sections;
    for (const SettingKey& k : AllSettingKeys()) {
        known.insert(Upper(k.section) + "/" + Upper(k.key));
        sections.insert(Upper(k.section));
    }
    std::set<std::string> seenSections;
    for (const ProfileFile::SectionLine& s : file.SectionLines()) {
        EXPECT_TRUE(sections.count(Upper(s.name))) << "line " << s.number << ": unknown section [" << s.name << "]";
        // A repeated section would be ignored by the game.
        EXPECT_TRUE(seenSections.insert(Upper(s.name)).second) << "line " << s.number << ": [" << s.name << "] again";
    }
    std::set<int> commentLines;
    for (const ProfileFile::Line& l : file.KeyLines()) {
        if (!l.key.empty() && l.key.front() == ';') commentLines.insert(l.number);
    }
    std::set<std::string> seenKeys;
    for (const ProfileFile::Line& l : file.KeyLines()) {
        if (!l.key.empty() && l.key.front() == ';') continue;
        const std::string name = Upper(l.section) + "/" + Upper(l.key);
        EXPECT_TRUE(known.count(name)) << "line " << l.number << ": unknown key " << name;
        EXPECT_TRUE(seenKeys.insert(name).second) << "line " << l.number << ": " << name << " again";
        EXPECT_TRUE(commentLines.count(l.number - 1)) << "line " << l.number << ": " << name
                                                      << " has no comment line above it";
    }
}

TEST_F(ShippedIniTest, NoMinimumExceedsItsMaximum) {
    std::map<std::string, const SettingKey*> byName;
    for (const SettingKey& k : AllSettingKeys()) byName[Name(k)] = &k;
    int pairs = 0;
    for (const SettingKey& k : AllSettingKeys()) {
        const std::string key = k.key;
        const size_t at = key.find("MIN");
        if (at == std::string::npos) continue;
        const std::string partner = std::string(k.section) + "/" + key.substr(0, at) + "MAX" + key.substr(at + 3);
        ASSERT_TRUE(byName.count(partner)) << Name(k) << " has no maximum";
        const std::optional<int32_t> min = Read(k);
        const std::optional<int32_t> max = Read(*byName[partner]);
        ASSERT_TRUE(min && max) << Name(k);
        EXPECT_LE(*min, *max) << Name(k) << " exceeds " << partner;
        // The built-in zeros would make every tick act; the shipped file sets real timings.
        EXPECT_GT(*min, 0) << Name(k);
        ++pairs;
    }
    EXPECT_EQ(pairs, 25);  // every timing of the five drunkenness sections comes as a pair
}

// ---- The key comments of every .ini file shipped (the settings and the two presets) ----

// One key line of a shipped file and the comment lines right above it, joined by spaces.
struct CommentedKey {
    int line = 0;
    std::string section;
    std::string key;
    std::string comment;
};

std::vector<CommentedKey> CommentedKeys(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path << " not found";
    std::vector<CommentedKey> keys;
    std::string section, comment;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(";", 0) == 0) {
            const std::string text = line.substr(line.rfind("; ", 0) == 0 ? 2 : 1);
            comment += (comment.empty() ? "" : " ") + text;
        } else if (line.rfind("[", 0) == 0) {
            section = line.substr(1, line.find(']') - 1);
            comment.clear();
        } else if (const size_t eq = line.find('='); eq != std::string::npos) {
            keys.push_back({number, section, line.substr(0, eq), comment});
            comment.clear();
        } else {
            comment.clear();
        }
    }
    return keys;
}

// The words a key's comment must hold for players to read its value right, by the key's kind. An
// integer key's unit is its own (a force, a pain setting), so nothing is asked of it.
const char* UnitWords(SettingKind kind) {
    switch (kind) {
        case SettingKind::Switch:
        case SettingKind::NumberSwitch: return "(switch";
        case SettingKind::Ticks: return "(ticks";
        case SettingKind::Seconds: return "(seconds";
        case SettingKind::KeyCode: return "virtual-key code";
        case SettingKind::Integer: break;
    }
    return "";
}

const char* const ShippedIniFiles[] = {"Wobblemere.ini", "presets/mild.ini", "presets/wild.ini"};

class IniKeyComments : public ::testing::TestWithParam<const char*> {};

// Every key of the table, in the table's order and in its own section, each once, with a comment
// right above it that says the unit its kind is read in; and the comment is the shipped file's
// word for word, so a key is explained one way whichever file a player starts from.
TEST_P(IniKeyComments, EveryKeyInTableOrderExplainedInItsUnitAsInTheShippedFile) {
    const std::string name = GetParam();
    const std::vector<CommentedKey> keys = CommentedKeys(WOBBLEMERE_SOURCE_DIR "/" + name);
    std::map<std::string, std::string> shipped;
    for (const CommentedKey& k : CommentedKeys(WOBBLEMERE_SOURCE_DIR "/Wobblemere.ini"))
        shipped[k.section + "/" + k.key] = k.comment;

    const std::span<const SettingKey> table = AllSettingKeys();
    ASSERT_EQ(keys.size(), table.size()) << name << ": every key once";
    for (size_t i = 0; i < table.size(); ++i) {
        const SettingKey& want = table[i];
        const CommentedKey& got = keys[i];
        const std::string where = name + ":" + std::to_string(got.line) + ": ";
        ASSERT_EQ(got.section + "/" + got.key, Name(want)) << where << "not the table's key in the table's order";
        EXPECT_FALSE(got.comment.empty()) << where << got.key << " has no comment above it";
        EXPECT_NE(got.comment.find(UnitWords(want.kind)), std::string::npos)
            << where << got.key << "'s comment does not say \"" << UnitWords(want.kind) << "\": " << got.comment;
        EXPECT_EQ(got.comment, shipped[Name(want)]) << where << got.key << "'s comment differs from Wobblemere.ini's";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, IniKeyComments, ::testing::ValuesIn(ShippedIniFiles),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string n = info.param;
                             return n == "Wobblemere.ini" ? std::string("Settings")
                                                          : n.substr(n.find('/') + 1, n.find('.') - n.find('/') - 1);
                         });

}  // namespace
}  // namespace wm::test
