// The Wobblemere.ini that players download: complete, free of unknown keys, every key explained,
// and every range the right way round.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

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

}  // namespace
}  // namespace wm::test
