// The README's lists of settings against the table the script reads and the checker checks: every
// key documented in its sections with its default and its unit, and nothing documented that the
// game does not read.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"

namespace wm::test {
namespace {

struct Documented {
    std::optional<int32_t> defaultValue;
    std::string unit;  // the words between the default and the colon: "ticks", "seconds", "force", ...
};

bool IsKeyName(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// "[GENERAL]" and "[MODERATELY_DRUNK] and [VERY_DRUNK]": the sections a heading names.
std::vector<std::string> SectionsOf(const std::string& heading) {
    std::vector<std::string> sections;
    for (size_t at = heading.find('['); at != std::string::npos; at = heading.find('[', at + 1)) {
        const size_t end = heading.find(']', at);
        if (end == std::string::npos) break;
        sections.push_back(heading.substr(at + 1, end - at - 1));
    }
    return sections;
}

// The keys of one list item, in the README's forms: "`A` [1]: ...", "`A`, `B` [0], ticks: ...",
// "`A_1` to `A_5` [0], ticks: ...", "`A` [0] and `B` [0], force: ...", "`A` [84, the T key]: ...",
// and "`A`, `B` [0], ticks, `[SECTION]` only: ...".
void ReadItem(const std::string& item, const std::vector<std::string>& headingSections,
              std::map<std::string, Documented>& documented) {
    std::vector<std::string> names, pending;
    std::vector<std::string> sections = headingSections;
    std::string sinceName;     // the text since the last key name: "to" makes a range
    std::string afterDefault;  // the text since the last default: the unit
    std::optional<int32_t> lastDefault;
    size_t i = 0;
    while (i < item.size() && item[i] != ':') {
        if (item[i] == '`') {
            const size_t end = item.find('`', i + 1);
            if (end == std::string::npos) break;
            const std::string token = item.substr(i + 1, end - i - 1);
            if (token.size() > 2 && token.front() == '[' && token.back() == ']') {
                sections = {token.substr(1, token.size() - 2)};
            } else if (IsKeyName(token)) {
                // "`X_1` to `X_5`": the keys numbered in between as well.
                std::istringstream words(sinceName);
                std::string word, last;
                while (words >> word) last = word;
                if (last == "to" && !pending.empty()) {
                    const std::string from = pending.back();
                    const size_t cut = from.find_last_not_of("0123456789") + 1;
                    for (int n = std::stoi(from.substr(cut)) + 1; n <= std::stoi(token.substr(cut)); ++n)
                        pending.push_back(from.substr(0, cut) + std::to_string(n));
                } else {
                    pending.push_back(token);
                }
                sinceName.clear();
                afterDefault.clear();
            }
            i = end + 1;
        } else if (item[i] == '[') {
            const size_t end = item.find(']', i);
            if (end == std::string::npos) break;
            lastDefault = std::stoi(item.substr(i + 1, end - i - 1));
            // A default stated once for several keys ("`A`, `B` [0]") covers them all.
            for (const std::string& n : pending) names.push_back(n);
            pending.clear();
            afterDefault.clear();
            i = end + 1;
        } else {
            sinceName += item[i];
            afterDefault += item[i];
            ++i;
        }
    }
    std::string unit;
    std::istringstream words(afterDefault);
    for (std::string word; words >> word;) {
        if (word.back() == ',') word.pop_back();
        if (!word.empty() && word != "only") unit += (unit.empty() ? "" : " ") + word;
    }
    for (const std::string& section : sections)
        for (const std::string& n : names) documented[section + "/" + n] = {lastDefault, unit};
}

std::map<std::string, Documented> ReadmeKeys() {
    std::ifstream in(WOBBLEMERE_SOURCE_DIR "/README.md");
    EXPECT_TRUE(in) << "README.md not found";
    std::map<std::string, Documented> documented;
    std::vector<std::string> sections;
    std::string item;
    auto finishItem = [&] {
        if (!item.empty() && !sections.empty()) ReadItem(item, sections, documented);
        item.clear();
    };
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#", 0) == 0) {
            finishItem();
            // The key lists live under "### [SECTION]" headings; any other heading ends them.
            sections = line.rfind("### [", 0) == 0 ? SectionsOf(line) : std::vector<std::string>{};
            continue;
        }
        if (line.rfind("- `", 0) == 0) {
            finishItem();
            item = line.substr(2);
        } else if (!item.empty() && line.rfind("  ", 0) == 0) {
            item += " " + line.substr(2);
        } else {
            finishItem();
        }
    }
    finishItem();
    return documented;
}

TEST(ReadmeKeys, EveryKeyTheGameReadsIsDocumentedWithItsDefaultAndUnit) {
    const std::map<std::string, Documented> documented = ReadmeKeys();
    std::map<std::string, const SettingKey*> table;
    for (const SettingKey& k : AllSettingKeys()) table[std::string(k.section) + "/" + k.key] = &k;

    for (const auto& [name, key] : table) {
        SCOPED_TRACE(name);
        const auto found = documented.find(name);
        ASSERT_NE(found, documented.end()) << "not in the README's lists";
        ASSERT_TRUE(found->second.defaultValue.has_value());
        EXPECT_EQ(*found->second.defaultValue, key->defaultValue);
        // The unit the README gives is the one the table's kind stores.
        if (key->kind == SettingKind::Seconds) EXPECT_EQ(found->second.unit, "seconds");
        else if (key->kind == SettingKind::Ticks) EXPECT_EQ(found->second.unit, "ticks");
        else EXPECT_TRUE(found->second.unit != "ticks" && found->second.unit != "seconds") << found->second.unit;
    }
    for (const auto& [name, doc] : documented) EXPECT_TRUE(table.count(name)) << name << " is documented but not read";
    EXPECT_EQ(documented.size(), table.size());
}

}  // namespace
}  // namespace wm::test
