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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// How a value text looks to a person reading the file: the number it seems to spell (wide, so a
// value beyond 32 bits shows), and what follows it. One pair of quotes around it, leading blanks, a
// sign and a lower-case 0x / 0o / 0b prefix are taken as the game takes them. What the game actually
// reads comes from the profile reader; this is what the checker holds it against.
struct ValueText {
    bool number = false;     // an optional sign, an optional prefix and at least one digit
    bool exact = true;       // false when the digits spell more than 64 bits hold
    int64_t wide = 0;
    size_t digitsEnd = 0;    // where the digits end, in the text inside the quotes
    bool continues = false;  // what follows reads as more of the same number: "1,000", "2.5", "1 000", "1e3", "0X54"
    bool trailing = false;   // more than a ';' comment follows the digits
    char stop = 0;           // the character the digits stop at
};

ValueText ReadValueText(std::string_view v) {
    ValueText r;
    v = v.substr(0, v.find('\0'));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    size_t i = 0;
    while (i < v.size() && static_cast<unsigned char>(v[i]) <= ' ') ++i;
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
        if (r.exact && value <= (std::numeric_limits<int64_t>::max() - d) / base) value = value * base + d;
        else r.exact = false;
    }
    if (i == digits) return r;
    r.number = true;
    r.wide = negative ? -value : value;
    r.digitsEnd = i;
    const std::string_view rest = v.substr(i);
    if (rest.empty()) return r;
    r.stop = rest.front();
    auto digitAt = [&](size_t k) { return k < rest.size() && IsDigit(rest[k]); };
    const char c = rest.front();
    if ((c == ',' || c == '.' || c == '_' || c == '\'') && digitAt(1)) {
        r.continues = true;  // a thousands separator or a decimal point
    } else if ((c == 'e' || c == 'E') && (digitAt(1) || ((rest.size() > 1 && (rest[1] == '+' || rest[1] == '-')) && digitAt(2)))) {
        r.continues = true;  // an exponent
    } else if (c == ' ' || c == '\t') {
        size_t k = 0;
        while (k < rest.size() && (rest[k] == ' ' || rest[k] == '\t')) ++k;
        r.continues = digitAt(k);  // digits in groups
    } else if (base == 10 && i - digits == 1 && v[digits] == '0' && (c == 'X' || c == 'O' || c == 'B') && rest.size() > 1 &&
               std::isalnum(static_cast<unsigned char>(rest[1]))) {
        r.continues = true;  // a base prefix in capitals, which the game does not know
    }
    const std::string_view after = Trim(rest);
    r.trailing = !after.empty() && after.front() != ';';
    return r;
}

// A value for a message: as the file writes it, and the number the game reads where that differs
// ("1,000 (read as 1)"); the number alone for a key the file leaves out.
std::string AsWritten(const ProfileFile::Line* line, int32_t reads) {
    if (line && line->integer) {
        const ValueText v = ReadValueText(line->value);
        if (!(v.number && v.exact && v.wide == reads && !v.continues))
            return line->value + " (read as " + std::to_string(reads) + ")";
    }
    return std::to_string(reads);
}

std::string Quoted(char c) {
    if (c == ' ') return "the space";
    if (c == '\t') return "the tab";
    return std::string("'") + c + "'";
}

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

// The switches a timed feature needs: it runs only while all of them are on. Wobblemere notices
// drunk bystanders only while ENABLE_VOMITING is on, so the bystanders' timings need it too.
enum class Feature { Falling, BarFalling, Sounds, Vomiting, BystanderFalling, BystanderVomiting };

struct Switch {
    const char* section;
    const char* key;
};

std::vector<Switch> SwitchesOf(Feature f) {
    const Switch falling{"GENERAL", "ENABLE_FALLING"}, vomiting{"GENERAL", "ENABLE_VOMITING"};
    switch (f) {
        case Feature::Falling: return {falling};
        case Feature::BarFalling: return {falling, {"GENERAL", "ENABLE_FALLING_BEHIND_BAR"}};
        case Feature::Sounds: return {{"GENERAL", "DRUNK_SOUNDS"}};
        case Feature::Vomiting: return {vomiting};
        case Feature::BystanderFalling: return {vomiting, {"AI_GENERAL", "ENABLE_AI_FALL"}};
        case Feature::BystanderVomiting: return {vomiting, {"AI_GENERAL", "ENABLE_AI_VOMITING"}};
    }
    return {};
}

// A MIN/MAX pair of timings, what it times, and what the game does with it at 0.
struct TimedPair {
    std::string section;
    const char* minKey;
    const char* maxKey;
    bool seconds;  // a duration in seconds; otherwise a count of ticks
    Feature feature;
    std::string what;    // what a value is drawn for: "the wait between ..."
    std::string atZero;  // what happens when both read 0
};

// Every MIN/MAX pair of the file, each with the feature that uses it. The script draws each value
// from its pair; a count of 0 ticks passes on the next tick, and a duration of 0 is asked of the
// game as it is.
const std::vector<TimedPair>& TimedPairs() {
    static const std::vector<TimedPair> pairs = [] {
        std::vector<TimedPair> p;
        for (const bool very : {false, true}) {
            const std::string section = very ? "VERY_DRUNK" : "MODERATELY_DRUNK";
            const std::string level = very ? "very drunk" : "moderately drunk";
            const std::string player = "the " + level + " player";
            const std::string own = player + "'s";
            const std::string walkingFall = very ? "a fall while walking or at a bar counter" : "a fall while walking";
            p.push_back({section, "MIN_TIME", "MAX_TIME", false, Feature::Falling,
                         "the wait between " + own + " falls while walking or standing",
                         player + " falls on every drunk tick while walking or standing"});
            p.push_back({section, "STAY_DOWN_MIN", "STAY_DOWN_MAX", true, Feature::Falling,
                         "how long " + player + " stays down after " + walkingFall,
                         player + " is asked to stay down 0 s after " + walkingFall});
            p.push_back({section, "MIN_TIME_RUNNING", "MAX_TIME_RUNNING", false, Feature::Falling,
                         "the wait between " + own + " falls while running", player + " falls on every drunk tick while running"});
            p.push_back({section, "STAY_DOWN_MIN_RUN", "STAY_DOWN_MAX_RUN", true, Feature::Falling,
                         "how long " + player + " stays down after a fall while running",
                         player + " is asked to stay down 0 s after a fall while running"});
            if (very)
                p.push_back({section, "MIN_TIME_BAR", "MAX_TIME_BAR", false, Feature::BarFalling,
                             "the wait between " + own + " falls at a bar counter",
                             player + " falls on every drunk tick at a bar counter (drunkenness above 0.91)"});
            p.push_back({section, "DRUNK_SOUNDS_MIN", "DRUNK_SOUNDS_MAX", true, Feature::Sounds,
                         "the pause between " + own + " drunk sounds",
                         player + " makes a drunk sound on every drunk tick when not already speaking"});
            p.push_back({section, "MIN_TIME_START_VOMITING", "MAX_TIME_START_VOMITING", false, Feature::Vomiting,
                         "the wait between " + own + " bouts of vomiting",
                         player + " starts vomiting on every vomit tick (about once a second)"});
            p.push_back({section, "MIN_TIME_VOMITING", "MAX_TIME_VOMITING", true, Feature::Vomiting,
                         "how long " + own + " bouts of vomiting last", "every bout of " + own + " vomiting is asked to last 0 s"});
        }
        p.push_back({"ON_HORSE", "MIN_TIME", "MAX_TIME", false, Feature::Falling, "the wait between falls from the horse",
                     "the drunk player falls off the horse on every drunk tick of riding"});
        p.push_back({"ON_HORSE", "STAY_DOWN_MIN", "STAY_DOWN_MAX", true, Feature::Falling,
                     "how long the player stays down after falling off the horse",
                     "the player is asked to stay down 0 s after every fall from the horse"});
        for (const bool very : {false, true}) {
            const std::string section = very ? "AI_VERY_DRUNK" : "AI_MODERATELY_DRUNK";
            const std::string bystander = std::string(very ? "very" : "moderately") + " drunk bystander";
            p.push_back({section, "MIN_TIME", "MAX_TIME", false, Feature::BystanderFalling,
                         "the wait between a " + bystander + "'s falls",
                         "every " + bystander + " falls on every drunk tick it counts, from its second fall on"});
            p.push_back({section, "STAY_DOWN_MIN", "STAY_DOWN_MAX", true, Feature::BystanderFalling,
                         "how long a " + bystander + " stays down", bystander + "s are asked to stay down 0 s after every fall"});
            p.push_back({section, "MIN_TIME_START_VOMITING", "MAX_TIME_START_VOMITING", false, Feature::BystanderVomiting,
                         "the wait between a " + bystander + "'s bouts of vomiting",
                         "every " + bystander + " vomits on every drunk tick it counts, from its second bout on"});
            p.push_back({section, "MIN_TIME_VOMITING", "MAX_TIME_VOMITING", true, Feature::BystanderVomiting,
                         "how long a " + bystander + "'s bouts of vomiting last",
                         "every bout of a " + bystander + "'s vomiting is asked to last 0 s"});
        }
        return p;
    }();
    return pairs;
}

// What a file that gives the game nothing means in play.
constexpr const char* EverythingAtDefaults =
    "every setting takes its built-in default, with every timing 0: the drunk player falls on every drunk tick and "
    "vomits on every vomit tick, as do drunk bystanders";

// Bytes that no text file holds: control characters other than the blanks and ^Z.
bool IsBinaryByte(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1A) || c == 0x7F; }

// Why a file without a section the game reads is not a settings file at all, or "" when it is
// plain text that merely lacks one.
std::string NotASettingsFile(std::string_view bytes, ProfileEncoding encoding) {
    if (encoding == ProfileEncoding::Utf16Le || encoding == ProfileEncoding::Utf16Be) return "";
    // UTF-16 text without a byte-order mark: mostly ASCII, so every other byte is a zero.
    const size_t pairs = bytes.size() / 2;
    size_t zeroEven = 0, zeroOdd = 0, binary = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) ++(i % 2 == 0 ? zeroEven : zeroOdd);
        if (IsBinaryByte(c)) ++binary;
    }
    if (pairs >= 2 && (zeroOdd * 5 >= pairs * 4 || zeroEven * 5 >= pairs * 4) && std::min(zeroEven, zeroOdd) * 10 < pairs)
        return "UTF-16 text without a byte-order mark: the game reads it as single bytes and finds no section in it (save it "
               "as ANSI or UTF-8)";
    if (binary > 0 && (zeroEven + zeroOdd > 0 || binary * 20 >= bytes.size()))
        return "not a settings file: it holds binary bytes (" + std::to_string(binary) +
               " control characters) and no section the game reads";
    return "";
}

}  // namespace

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Error: return "error";
        case Severity::Warning: return "warning";
        case Severity::Note: return "note";
    }
    return "error";
}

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

std::vector<Finding> CheckUnreadableSettingsFile(std::string_view why) {
    return {{0, Severity::Error, "the file cannot be read (" + std::string(why) + "): the game finds no settings there, so " +
                                     EverythingAtDefaults,
             "", ""}};
}

std::vector<Finding> CheckSettingsText(std::string_view text) {
    std::vector<Finding> out;
    auto add = [&](int line, Severity sev, std::string message, std::string section = {}, std::string key = {}) {
        out.push_back({line, sev, std::move(message), std::move(section), std::move(key)});
    };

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
    const bool utf16 = file.Encoding() == ProfileEncoding::Utf16Le || file.Encoding() == ProfileEncoding::Utf16Be;

    // What the game reads for a key of the table: the file's value, or the key's default.
    auto reads = [&](std::string_view section, std::string_view key) {
        const SettingKey* k = findKey(section, key);
        return static_cast<int32_t>(file.GetInt(section, key, k ? k->defaultValue : 0));
    };
    auto isOn = [&](const Switch& s) { return reads(s.section, s.key) != 0; };
    // The first switch that keeps a feature from running, or null when it runs.
    auto switchedOffBy = [&](Feature f) -> const char* {
        for (const Switch& s : SwitchesOf(f))
            if (!isOn(s)) return s.key;
        return nullptr;
    };

    // The file as a whole: one the game can take nothing from says so, and nothing more when it is
    // not text at all.
    if (file.KeyLines().empty() && file.SectionLines().empty()) {
        add(0, Severity::Error, std::string("the file is empty: ") + EverythingAtDefaults);
        return out;
    }
    bool readsASection = false;
    for (const ProfileFile::SectionLine& s : file.SectionLines())
        readsASection = readsASection || (s.earlier == 0 && knownSection(Upper(s.Name())));
    if (!readsASection) {
        const std::string why = NotASettingsFile(text, file.Encoding());
        add(0, Severity::Error,
            (why.empty() ? std::string("no section the game reads ([GENERAL], [VERY_DRUNK], ...)") : why) + ", so " +
                EverythingAtDefaults);
        if (!why.empty()) return out;
    }
    if (utf16 && text.size() % 2 == 1) {
        // The platform reads the odd last byte together with whatever lies after the file in memory.
        int last = 0;
        if (!file.KeyLines().empty()) last = file.KeyLines().back().number;
        if (!file.SectionLines().empty()) last = std::max(last, file.SectionLines().back().number);
        add(last, Severity::Warning,
            "the file is UTF-16 with an odd number of bytes after its byte-order mark: the last byte is half a character, "
            "which the game drops or misreads, so the end of this line may not read as shown; save the file again");
    }

    // Sections. Only the first section of a name is ever read.
    for (const ProfileFile::SectionLine& s : file.SectionLines()) {
        if (!knownSection(Upper(s.Name()))) {
            add(s.number, Severity::Error,
                "unknown section [" + s.name + "]: the game ignores its keys; did you mean [" + NearestName(s.name, sections) + "]?",
                s.name);
            continue;
        }
        if (s.earlier != 0)
            add(s.number, Severity::Error,
                "section [" + s.name + "] again (first at line " + std::to_string(s.earlier) +
                    "): the game reads only the first, so every key below this header is ignored",
                Upper(s.Name()));
    }

    // The timed features that run, and so the pairs whose missing or empty keys the game reads as 0.
    auto pairRuns = [&](const TimedPair& p) { return readsASection && switchedOffBy(p.feature) == nullptr; };
    auto inRunningPair = [&](const SettingKey& k) {
        for (const TimedPair& p : TimedPairs())
            if (p.section == k.section && (p.minKey == std::string_view(k.key) || p.maxKey == std::string_view(k.key)))
                return pairRuns(p);
        return false;
    };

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
            add(l.number, Severity::Warning, "a setting before the first [section]: the game ignores it", "", l.key);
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
            add(l.number, Severity::Error, message, section, l.key);
            continue;
        }
        const std::string name = key->key;
        auto addHere = [&](Severity sev, std::string message) { add(l.number, sev, std::move(message), key->section, name); };
        if (l.earlier != 0) {
            // The reader's first line of this name: the one the game reads.
            const ProfileFile::Line* first = file.Find(key->section, key->key);
            const std::string firstValue = first ? first->value : std::string();
            const bool same = firstValue == l.value;
            addHere(same ? Severity::Warning : Severity::Error,
                    name + " is set again in [" + l.section + "] (first at line " + std::to_string(l.earlier) +
                        (same ? ", with the same value" : firstValue.empty() ? ", without a value" : ", to " + firstValue) +
                        "): the game reads only the first");
            continue;
        }

        // An empty value is a missing key: the game uses the default. Where that default is a
        // timing of 0 for a feature that runs, the pair's finding below says what follows.
        if (!l.integer) {
            if (!inRunningPair(*key))
                addHere(Severity::Warning, name + " has no value" + (l.hasEquals ? "" : " (no '=')") +
                                               ": the game uses its default, " + std::to_string(key->defaultValue) +
                                               ", as if the line were not there");
            continue;
        }

        // What the game makes of the value, and what the file seems to say.
        const int32_t value = static_cast<int32_t>(*l.integer);
        const ValueText v = ReadValueText(l.value);
        if (!v.number) {
            addHere(Severity::Error, name + " = " + l.value + " is not a number: the game reads " + std::to_string(value));
            continue;
        }
        if (!v.exact || v.wide != value) {
            std::string why = "the game reads " + std::to_string(value);
            if (v.digitsEnd > ProfileIntegerText(l.value).size())
                why = "the game reads only the first 29 characters of a value";
            else if (!v.exact || v.wide < std::numeric_limits<int32_t>::min() || v.wide > std::numeric_limits<int32_t>::max())
                why = "the number is beyond the 32-bit range (-2147483648 to 2147483647) and wraps around";
            addHere(Severity::Error, name + " = " + l.value + " is read by the game as " + std::to_string(value) + ": " + why);
            continue;
        }
        if (v.continues) {
            addHere(Severity::Error, name + " = " + l.value + " is read by the game as " + std::to_string(value) +
                                         ": it stops reading at " + Quoted(v.stop));
            continue;
        }
        if (v.trailing)
            addHere(Severity::Warning, name + " = " + l.value + ": the game reads " + std::to_string(value) + " and ignores the rest");

        const bool isSwitch = key->kind == SettingKind::Switch || name == "DISABLE_DRUNK_SCREEN_EFFECT";
        if (isSwitch && value != 0 && value != 1)
            addHere(Severity::Warning, name + " is a switch: " + std::to_string(value) + " counts as on (1)");
        const std::string shown = name + " = " + l.value;
        if (key->kind == SettingKind::Seconds) {
            if (value < 0) {
                addHere(Severity::Error, shown + ": a time cannot be negative; the game is asked for a negative length");
            } else if (value > MaxSecondsInMs) {
                addHere(Severity::Error, shown + " seconds overflows when turned into milliseconds (at most " +
                                             std::to_string(MaxSecondsInMs) + " s): the script keeps 2147483.647 s");
            }
        } else if (name == "SING_KEY") {
            // A key code is unsigned to the keyboard table, and no key sends 0 or a code of 255 or more.
            if (value < 0)
                addHere(Severity::Note, shown + ": a negative key code counts as 255 or more, which no key has, so singing is off");
            else if (value >= 255)
                addHere(Severity::Note, shown + ": no key has a code of 255 or more, so singing is off");
            else if (value == 0)
                addHere(Severity::Note, shown + ": no key has the code 0, so singing is off");
        } else if (name == "RELOAD_KEY") {
            // 0 is the plain way to say "no reload key"; other codes no key sends say the same.
            if (value < 0 || value >= 255)
                addHere(Severity::Note, shown + ": no key has that code, so there is no reload key (0 says so plainly)");
        } else if (name.rfind("ADD_DRUNK_TIME_LEVEL_", 0) == 0) {
            if (value < 0) addHere(Severity::Error, shown + ": a time cannot be negative; the game holds nothing, as for 0");
        } else if (name.rfind("ROLL_FORCE_", 0) == 0) {
            if (value < 0) addHere(Severity::Warning, shown + " is negative: the movement keys push the body the other way");
        } else if (!isSwitch && name.find("TIME") != std::string::npos && value < 0) {
            addHere(Severity::Error, shown + ": a time cannot be negative; a wait below 1 tick ends on the next tick");
        }

        // Switches whose effect hangs on another switch.
        if (name == "ENABLE_FALLING_BEHIND_BAR" && value != 0 && !isOn({"GENERAL", "ENABLE_FALLING"}))
            addHere(Severity::Note, shown + " has no effect while ENABLE_FALLING is off: the player never falls at a bar counter");
        if ((name == "ENABLE_AI_FALL" || name == "ENABLE_AI_VOMITING") && value != 0 && !isOn({"GENERAL", "ENABLE_VOMITING"}))
            addHere(Severity::Error, shown + " has no effect while ENABLE_VOMITING is off: Wobblemere notices no drunk bystanders then, "
                                             "so none " + (name == "ENABLE_AI_FALL" ? "falls" : "vomits"));
        if (name == "ENABLE_VOMITING" && value == 0)
            addHere(Severity::Note, shown + " also stops drunk bystanders falling and vomiting (Wobblemere no longer notices them) "
                                            "and the player's short falls when the game's own stumble takes hold");
        if (name == "ENABLE_FALLING" && value == 0 && isOn({"GENERAL", "ENABLE_VOMITING"}))
            addHere(Severity::Note, shown + " stops the timed falls only: while ENABLE_VOMITING is on, the drunk player still "
                                            "goes down for a moment when the game's own stumble takes hold");
    }

    // The MIN/MAX pairs, with the values the game uses (0 where a key is missing or empty).
    for (const TimedPair& p : TimedPairs()) {
        const ProfileFile::Line* a = file.Find(p.section, p.minKey);
        const ProfileFile::Line* b = file.Find(p.section, p.maxKey);
        const int32_t lo = reads(p.section, p.minKey);
        const int32_t hi = reads(p.section, p.maxKey);
        const bool minAbsent = !a || !a->integer, maxAbsent = !b || !b->integer;
        const char* const unit = p.seconds ? " s" : " ticks";
        if (pairRuns(p) && (minAbsent || maxAbsent)) {
            auto absence = [](const ProfileFile::Line* l) { return l ? "has no value" : "is missing"; };
            std::string message = "[" + p.section + "] ";
            if (minAbsent && maxAbsent && (a == nullptr) == (b == nullptr))
                message += std::string(p.minKey) + " and " + p.maxKey + (a ? " have no value" : " are missing") +
                           ": the game reads 0 for both";
            else if (minAbsent && maxAbsent)
                message += std::string(p.minKey) + " " + absence(a) + " and " + p.maxKey + " " + absence(b) +
                           ": the game reads 0 for both";
            else
                message += std::string(minAbsent ? p.minKey : p.maxKey) + " " + absence(minAbsent ? a : b) + ": the game reads 0";
            if (lo == 0 && hi == 0)
                message += (minAbsent && maxAbsent ? ", so " : ", as for " + std::string(minAbsent ? p.maxKey : p.minKey) + ", so ") +
                           p.atZero;
            else if (lo > hi)
                message += ", so " + std::string(p.minKey) + " = " + AsWritten(a, lo) + " is above " + p.maxKey + " = " +
                           AsWritten(b, hi) + ": the range is the wrong way round";
            else
                message += ", so " + p.what + " runs from " + std::to_string(lo) + " to " + std::to_string(hi) + unit;
            // On the line of an empty key, or else the section's header; on none when the section is missing too.
            const ProfileFile::Line* at = minAbsent && a ? a : maxAbsent && b ? b : nullptr;
            int line = at ? at->number : 0;
            if (!at)
                for (const ProfileFile::SectionLine& s : file.SectionLines())
                    if (s.earlier == 0 && Upper(s.Name()) == p.section) line = s.number;
            add(line, Severity::Error, message, p.section, minAbsent ? p.minKey : p.maxKey);
            continue;
        }
        if (!a && !b) continue;
        if (lo > hi) {
            const char* off = switchedOffBy(p.feature);
            add(a ? a->number : b->number, off ? Severity::Warning : Severity::Error,
                std::string(p.minKey) + " = " + AsWritten(a, lo) + " is above " + p.maxKey + " = " + AsWritten(b, hi) +
                    " in [" + p.section + "]" + (maxAbsent ? " (its default)" : minAbsent ? " (MIN at its default)" : "") +
                    (off ? std::string("; unused while ") + off + " is off" : std::string()),
                p.section, p.minKey);
        } else if (lo == 0 && hi == 0 && !minAbsent && !maxAbsent && pairRuns(p)) {
            add(a->number, Severity::Warning,
                "[" + p.section + "] " + p.minKey + " and " + p.maxKey + " are both 0: " + p.atZero, p.section, p.minKey);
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
                    "): every song would reload the settings; pick another key",
                "GENERAL", "RELOAD_KEY");
    }

    std::stable_sort(out.begin(), out.end(), [](const Finding& x, const Finding& y) { return x.line < y.line; });
    return out;
}

}  // namespace wm
