#include "config/settings_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

#include "config/profile_reader.h"
#include "config/settings.h"

namespace wm {

namespace {

using Severity = Finding::Severity;

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The edit distance between a and b, or, once it is sure to be at least `limit`, some value not
// below it: the suggestion needs only the nearest name, and a key line may run to thousands of
// characters. A row's smallest entry never falls from one row to the next, so a row that reaches
// the limit ends the work.
size_t Distance(std::string_view a, std::string_view b, size_t limit, std::vector<size_t>& row) {
    const size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (gap >= limit) return gap;
    row.resize(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        size_t smallest = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            size_t v = diag + (a[i - 1] == b[j - 1] ? 0 : 1);
            if (up + 1 < v) v = up + 1;
            if (row[j - 1] + 1 < v) v = row[j - 1] + 1;
            row[j] = v;
            diag = up;
            if (v < smallest) smallest = v;
        }
        if (smallest >= limit) return smallest;
    }
    return row[b.size()];
}

// The same distance a machine word at a time (Myers' bit-parallel method, in Hyyrö's form for whole
// strings): one step per character of a, with b, at most 64 characters, held as a bit mask per
// letter. Names in the table are short and key lines in a file may be long, so this is what the
// suggestions use. `letters` is all zero on entry and on return.
size_t BitDistance(std::string_view a, std::string_view b, std::array<uint64_t, 256>& letters) {
    const size_t m = b.size();
    for (size_t i = 0; i < m; ++i) letters[static_cast<unsigned char>(b[i])] |= uint64_t{1} << i;
    const uint64_t last = uint64_t{1} << (m - 1);
    uint64_t plusV = ~uint64_t{0}, minusV = 0;  // vertical steps of +1 and -1 in the current column
    size_t score = m;
    for (const char ch : a) {
        const uint64_t eq = letters[static_cast<unsigned char>(ch)];
        const uint64_t xv = eq | minusV;
        const uint64_t xh = (((eq & plusV) + plusV) ^ plusV) | eq;
        uint64_t plusH = minusV | ~(xh | plusV);
        uint64_t minusH = plusV & xh;
        if (plusH & last) ++score;
        else if (minusH & last) --score;
        plusH = (plusH << 1) | 1;  // the top row grows by one per character of a
        minusH <<= 1;
        plusV = minusH | ~(xv | plusH);
        minusV = plusH & xv;
    }
    for (size_t i = 0; i < m; ++i) letters[static_cast<unsigned char>(b[i])] = 0;
    return score;
}

// How a value text looks to a person reading the file: the number it seems to spell (wide, so a
// value beyond 32 bits shows), and whether anything but a comment follows it. One pair of quotes
// around it, a sign and a lower-case 0x / 0o / 0b prefix are understood, as the game understands
// them. What the game actually reads comes from the profile reader; this is what the checker holds
// it against.
struct ValueText {
    bool number = false;     // an optional sign, an optional prefix and at least one digit
    bool trailing = false;   // more than a ';' comment after the digits
    bool beyond32 = false;   // the digits spell a number outside the 32-bit range
    int64_t wide = 0;
};

ValueText ReadValueText(std::string_view v) {
    ValueText r;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = Trim(v.substr(1, v.size() - 2));
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
        negative = v[i] == '-';
        ++i;
    }
    int base = 10;
    if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'o' || v[i + 1] == 'b')) {
        base = v[i + 1] == 'x' ? 16 : v[i + 1] == 'o' ? 8 : 2;
        i += 2;
    }
    const size_t digits = i;
    int64_t value = 0;
    for (; i < v.size(); ++i) {
        const char c = v[i];
        int d = 99;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
        if (d >= base) break;
        if (value <= std::numeric_limits<int64_t>::max() / 64) value = value * base + d;
        else r.beyond32 = true;
    }
    if (i == digits) return r;
    r.number = true;
    r.wide = negative ? -value : value;
    // Up to 2^32 - 1 the game keeps the bits (so 4294967295 reads as -1); beyond, it wraps.
    if (r.wide > std::numeric_limits<uint32_t>::max() || r.wide < std::numeric_limits<int32_t>::min()) r.beyond32 = true;
    const std::string_view rest = Trim(v.substr(i));
    r.trailing = !rest.empty() && rest.front() != ';';
    return r;
}

bool IsTimeKey(const std::string& key) { return key.find("TIME") != std::string::npos; }

constexpr std::pair<const char*, const char*> MinMaxPairs[] = {
    {"MIN_TIME", "MAX_TIME"},
    {"STAY_DOWN_MIN", "STAY_DOWN_MAX"},
    {"MIN_TIME_RUNNING", "MAX_TIME_RUNNING"},
    {"STAY_DOWN_MIN_RUN", "STAY_DOWN_MAX_RUN"},
    {"MIN_TIME_BAR", "MAX_TIME_BAR"},
    {"DRUNK_SOUNDS_MIN", "DRUNK_SOUNDS_MAX"},
    {"MIN_TIME_START_VOMITING", "MAX_TIME_START_VOMITING"},
    {"MIN_TIME_VOMITING", "MAX_TIME_VOMITING"},
};

constexpr int64_t MaxSecondsInMs = std::numeric_limits<int32_t>::max() / 1000;

// The table's entries by key name (upper-case, as the table has them; a name may sit in more than
// one section), so a file of thousands of key lines does not walk the table for each.
const std::unordered_map<std::string_view, std::vector<size_t>>& KeysByName() {
    static const auto index = [] {
        std::unordered_map<std::string_view, std::vector<size_t>> byName;
        const auto keys = AllSettingKeys();
        for (size_t i = 0; i < keys.size(); ++i) byName[keys[i].key].push_back(i);
        return byName;
    }();
    return index;
}

}  // namespace

std::string NearestName(std::string_view name, const std::vector<std::string>& candidates) {
    const std::string n = Upper(name);
    std::string best;
    size_t bestDistance = std::numeric_limits<size_t>::max();
    std::vector<size_t> row;
    std::array<uint64_t, 256> letters{};
    for (const std::string& c : candidates) {
        const std::string u = Upper(c);
        const size_t d = !u.empty() && u.size() <= 64 ? BitDistance(n, u, letters) : Distance(n, u, bestDistance, row);
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

std::vector<Finding> CheckSettingsText(std::string_view text) {
    std::vector<Finding> out;
    auto add = [&](int line, Severity sev, std::string message) { out.push_back({line, sev, std::move(message)}); };

    const auto keys = AllSettingKeys();
    std::vector<std::string> sections;
    for (const SettingKey& k : keys)
        if (std::find(sections.begin(), sections.end(), k.section) == sections.end()) sections.emplace_back(k.section);
    auto knownSection = [&](const std::string& upper) {
        return std::find(sections.begin(), sections.end(), upper) != sections.end();
    };
    // The table's names as views, measured once: a file may have thousands of key lines.
    struct Named {
        std::string_view section, key;
    };
    std::vector<Named> names;
    names.reserve(keys.size());
    for (const SettingKey& k : keys) names.push_back({k.section, k.key});
    // Both names already upper-case: the table's are, and callers fold a file's name once.
    auto findKey = [&](std::string_view section, std::string_view upperKey) -> const SettingKey* {
        const auto& byName = KeysByName();
        const auto found = byName.find(upperKey);
        if (found == byName.end()) return nullptr;
        for (const size_t i : found->second)
            if (names[i].section == section) return &keys[i];
        return nullptr;
    };

    // Every line as the game's reader takes it, whatever the file's encoding.
    const ProfileFile file = ProfileFile::FromText(text);

    // Sections. Only the first section of a name is ever read.
    for (const ProfileFile::SectionLine& s : file.SectionLines()) {
        if (!knownSection(Upper(s.Name()))) {
            add(s.number, Severity::Error,
                "unknown section [" + s.name + "]: the game ignores its keys; did you mean [" + NearestName(s.name, sections) + "]?");
            continue;
        }
        if (s.earlier != 0)
            add(s.number, Severity::Error,
                "section [" + s.name + "] again (first at line " + std::to_string(s.earlier) +
                    "): the game reads only the first, so every key below this header is ignored");
    }

    // Keys.
    for (const ProfileFile::Line& l : file.KeyLines()) {
        const bool comment = !l.key.empty() && (l.key.front() == ';' || l.key.front() == '#');
        if (comment) continue;
        const std::string section = Upper(l.SectionName());
        // Keys under an unknown or a repeated header are reported with their header.
        const bool read = l.header != 0 && l.sectionSearched && knownSection(section);
        const std::string upperKey = Upper(l.Name());
        const SettingKey* key = read ? findKey(section, upperKey) : nullptr;
        // A known key without '=' is still the line the game finds: it gives the default, below.
        if (!l.hasEquals && !key) {
            if (!l.key.empty() && l.key.front() == '[')
                add(l.number, Severity::Warning, "section header without a closing ']': the game ignores this line");
            else
                add(l.number, Severity::Warning, "not a setting (no '='), a section or a comment: the game ignores this line");
            continue;
        }
        if (l.header == 0) {
            add(l.number, Severity::Warning, "a setting before the first [section]: the game ignores it");
            continue;
        }
        if (!read) continue;
        if (!key) {
            std::vector<std::string> here, elsewhere;
            for (const Named& k : names) {
                if (k.section == section) here.emplace_back(k.key);
                else if (k.key == upperKey) elsewhere.emplace_back(k.section);
            }
            std::string message = "unknown key " + l.key + " in [" + l.section + "]: the game ignores it; ";
            if (!elsewhere.empty()) {
                message += "that key belongs in [" + elsewhere.front() + "]";
                for (size_t i = 1; i < elsewhere.size(); ++i) message += " or [" + elsewhere[i] + "]";
            } else {
                message += "did you mean " + NearestName(l.key, here) + "?";
            }
            add(l.number, Severity::Error, message);
            continue;
        }
        const std::string name = key->key;
        if (l.earlier != 0) {
            // The reader's first line of this name: the one the game reads.
            const ProfileFile::Line* first = file.Find(key->section, key->key);
            const std::string firstValue = first ? first->value : std::string();
            const bool same = firstValue == l.value;
            add(l.number, same ? Severity::Warning : Severity::Error,
                name + " is set again in [" + l.section + "] (first at line " + std::to_string(l.earlier) +
                    (same ? ", with the same value" : firstValue.empty() ? ", without a value" : ", to " + firstValue) +
                    "): the game reads only the first");
            continue;
        }

        // What the game makes of the value, and what the file seems to say.
        if (!l.integer) {
            add(l.number, Severity::Error,
                name + " has no value" + (l.hasEquals ? "" : " (no '=')") + ": the game uses its default, " +
                    std::to_string(key->defaultValue));
            continue;
        }
        const int32_t reads = static_cast<int32_t>(*l.integer);
        const ValueText v = ReadValueText(l.value);
        if (!v.number) {
            add(l.number, Severity::Error, name + " = " + l.value + " is not a number: the game reads " + std::to_string(reads));
            continue;
        }
        if (v.beyond32) {
            add(l.number, Severity::Error,
                name + " = " + l.value + " is beyond the 32-bit range: the game reads " + std::to_string(reads));
            continue;
        }
        if (v.trailing) {
            add(l.number, Severity::Warning,
                name + " = " + l.value + ": the game reads " + std::to_string(reads) + " and ignores the rest");
        } else if (static_cast<int32_t>(static_cast<uint32_t>(v.wide)) != reads) {
            add(l.number, Severity::Warning, name + " = " + l.value + ": the game reads " + std::to_string(reads));
        }

        switch (key->kind) {
            case SettingKind::Switch:
                if (reads != 0 && reads != 1)
                    add(l.number, Severity::Warning, name + " is a switch: " + std::to_string(reads) + " counts as on (1)");
                break;
            case SettingKind::Duration:
                if (reads < 0) {
                    add(l.number, Severity::Error, name + " = " + std::to_string(reads) + ": a time cannot be negative");
                } else if (reads > MaxSecondsInMs) {
                    add(l.number, Severity::Error,
                        name + " = " + std::to_string(reads) + " seconds overflows when turned into milliseconds (at most " +
                            std::to_string(MaxSecondsInMs) + " s)");
                }
                break;
            case SettingKind::Integer:
                if (name == "SING_KEY") {
                    if (reads < 0 || reads >= 255)
                        add(l.number, Severity::Error,
                            "SING_KEY = " + std::to_string(reads) + " is not a key code from 0 to 254: singing can never start");
                } else if (name == "RELOAD_KEY") {
                    if (reads < 0 || reads >= 255)
                        add(l.number, Severity::Warning,
                            "RELOAD_KEY = " + std::to_string(reads) +
                                " is not a key code from 1 to 254: there is no reload key (0 says so plainly)");
                } else if (IsTimeKey(name) && reads < 0) {
                    add(l.number, Severity::Error, name + " = " + std::to_string(reads) + ": a time cannot be negative");
                }
                break;
        }
    }

    // A MIN above its MAX, with the values the game would use (the default where a key is missing).
    for (const std::string& section : sections) {
        for (const auto& [minKey, maxKey] : MinMaxPairs) {
            const SettingKey* mn = findKey(section, minKey);
            const SettingKey* mx = findKey(section, maxKey);
            if (!mn || !mx) continue;
            const ProfileFile::Line* a = file.Find(section, minKey);
            const ProfileFile::Line* b = file.Find(section, maxKey);
            if (!a && !b) continue;
            const int32_t lo = static_cast<int32_t>(file.GetInt(section, minKey, mn->defaultValue));
            const int32_t hi = static_cast<int32_t>(file.GetInt(section, maxKey, mx->defaultValue));
            if (lo <= hi) continue;
            const int line = a ? a->number : b->number;
            add(line, Severity::Error,
                std::string(minKey) + " = " + std::to_string(lo) + " is above " + maxKey + " = " + std::to_string(hi) +
                    " in [" + section + "]" + (!b || !b->integer ? " (its default)" : !a || !a->integer ? " (MIN at its default)" : ""));
        }
    }

    // One key for two things: every press of it would sing and reload the settings too.
    const ProfileFile::Line* reloadLine = file.Find("GENERAL", "RELOAD_KEY");
    if (const SettingKey* singKey = findKey("GENERAL", "SING_KEY"); reloadLine && reloadLine->integer && singKey) {
        const int32_t reload = static_cast<int32_t>(*reloadLine->integer);
        const int32_t sing = static_cast<int32_t>(file.GetInt("GENERAL", "SING_KEY", singKey->defaultValue));
        if (reload > 0 && reload < 255 && reload == sing)
            add(reloadLine->number, Severity::Error,
                "RELOAD_KEY = " + std::to_string(reload) + " is also the singing key (SING_KEY" +
                    (file.Find("GENERAL", "SING_KEY") ? "" : ", by default") +
                    "): every song would reload the settings; pick another key");
    }

    if (file.SectionLines().empty())
        add(1, Severity::Warning, "no sections in the file: every setting takes its default");

    std::stable_sort(out.begin(), out.end(), [](const Finding& x, const Finding& y) { return x.line < y.line; });
    return out;
}

}  // namespace wm
