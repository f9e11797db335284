#include "config/settings_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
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

// The table's names as views, measured once (a file may have thousands of key lines), and its keys
// by name (upper-case, as the table has them; a name may sit in more than one section).
struct TableNames {
    std::vector<std::string> sections;  // in read order
    std::vector<std::string_view> sectionOf, keyOf;  // one per key, in read order
    std::unordered_map<std::string_view, std::vector<size_t>> byKey;
};

const TableNames& Names() {
    static const TableNames names = [] {
        TableNames n;
        for (const SettingSection& s : AllSettingSections()) n.sections.emplace_back(s.name);
        for (size_t i = 0; i < SettingKeyCount; ++i) {
            n.sectionOf.push_back(SettingKeyTable[i].section);
            n.keyOf.push_back(SettingKeyTable[i].key);
            n.byKey[n.keyOf.back()].push_back(i);
        }
        return n;
    }();
    return names;
}

Severity SeverityOf(SettingCaveat::Level level) {
    switch (level) {
        case SettingCaveat::Level::Note: return Severity::Note;
        case SettingCaveat::Level::Warning: return Severity::Warning;
        case SettingCaveat::Level::Error: return Severity::Error;
    }
    return Severity::Error;
}

// One check of one file. Each step adds its findings in the order they come on a line; the lines are
// put in order at the end.
class Checker {
public:
    explicit Checker(std::string_view text);
    std::vector<Finding> Run() &&;

private:
    using Line = ProfileFile::Line;

    bool KnownSection(std::string_view upper) const;
    const SettingKey* Find(std::string_view upperSection, std::string_view upperKey) const;
    // What the game reads for a key: the file's value, or the key's default.
    int32_t Reads(SettingId id) const;
    bool IsOn(SettingId id) const { return Reads(id) != 0; }
    // The first switch of `needs` that is off, or null when all are on.
    const char* SwitchedOffBy(const SettingNeeds& needs) const;
    // Whether the script draws values from a range: the file is read and its feature is on.
    bool Runs(const SettingRange& range) const;

    bool CheckFile();
    void CheckSections();
    void CheckKeyLine(const Line& l);
    void CheckUnknownKey(const Line& l, const std::string& section, const std::string& upperKey);
    void CheckRepeatedKey(const Line& l, const SettingKey& key);
    bool CheckValueText(const Line& l, const SettingKey& key, int32_t value);
    void CheckKind(const Line& l, const SettingKey& key, int32_t value);
    void CheckKeyCode(const Line& l, const SettingKey& key, int32_t value);
    void CheckNeeds(const Line& l, const SettingKey& key, int32_t value);
    void CheckLostFooting(const Line& l, const SettingKey& key, int32_t value);
    void CheckRange(const SettingRange& range);
    void CheckRangeWithAbsentKey(const SettingRange& range, const Line* a, const Line* b);
    void CheckSingingAndReloadKey();

    void Add(int line, Severity severity, std::string message, std::string section = {}, std::string key = {});
    void Add(const Line& l, const SettingKey& key, Severity severity, std::string message);

    std::string_view text_;
    ProfileFile file_;
    bool readsASection_ = false;  // the file has a section the game reads
    std::vector<Finding> out_;
};

Checker::Checker(std::string_view text) : text_(text), file_(ProfileFile::FromText(text)) {
    for (const ProfileFile::SectionLine& s : file_.SectionLines())
        readsASection_ = readsASection_ || (s.earlier == 0 && KnownSection(Upper(s.Name())));
}

std::vector<Finding> Checker::Run() && {
    if (!CheckFile()) return std::move(out_);
    CheckSections();
    for (const Line& l : file_.KeyLines()) CheckKeyLine(l);
    for (const SettingRange& r : AllSettingRanges()) CheckRange(r);
    CheckSingingAndReloadKey();
    std::stable_sort(out_.begin(), out_.end(), [](const Finding& x, const Finding& y) { return x.line < y.line; });
    return std::move(out_);
}

void Checker::Add(int line, Severity severity, std::string message, std::string section, std::string key) {
    out_.push_back({line, severity, std::move(message), std::move(section), std::move(key)});
}

void Checker::Add(const Line& l, const SettingKey& key, Severity severity, std::string message) {
    Add(l.number, severity, std::move(message), key.section, key.key);
}

bool Checker::KnownSection(std::string_view upper) const {
    const auto& sections = Names().sections;
    return std::find(sections.begin(), sections.end(), upper) != sections.end();
}

// Both names already upper-case: the table's are, and callers fold a file's name once.
const SettingKey* Checker::Find(std::string_view upperSection, std::string_view upperKey) const {
    const TableNames& names = Names();
    const auto found = names.byKey.find(upperKey);
    if (found == names.byKey.end()) return nullptr;
    for (const size_t i : found->second)
        if (names.sectionOf[i] == upperSection) return &SettingKeyTable[i];
    return nullptr;
}

int32_t Checker::Reads(SettingId id) const {
    const SettingKey& k = KeyOf(id);
    return static_cast<int32_t>(file_.GetInt(k.section, k.key, k.defaultValue));
}

const char* Checker::SwitchedOffBy(const SettingNeeds& needs) const {
    for (const SettingId n : needs)
        if (!IsOn(n)) return KeyOf(n).key;
    return nullptr;
}

bool Checker::Runs(const SettingRange& range) const {
    return readsASection_ && SwitchedOffBy(KeyOf(range.min).needs) == nullptr;
}

// The file as a whole: one the game can take nothing from says so, and nothing more when it is not
// text at all. False when there is nothing more to say.
bool Checker::CheckFile() {
    if (file_.KeyLines().empty() && file_.SectionLines().empty()) {
        Add(0, Severity::Error, std::string("the file is empty: ") + EverythingAtDefaults);
        return false;
    }
    if (!readsASection_) {
        const std::string why = NotASettingsFile(text_, file_.Encoding());
        Add(0, Severity::Error,
            (why.empty() ? std::string("no section the game reads ([GENERAL], [VERY_DRUNK], ...)") : why) + ", so " +
                EverythingAtDefaults);
        if (!why.empty()) return false;
    }
    const bool utf16 = file_.Encoding() == ProfileEncoding::Utf16Le || file_.Encoding() == ProfileEncoding::Utf16Be;
    if (utf16 && text_.size() % 2 == 1) {
        // The platform reads the odd last byte together with whatever lies after the file in memory.
        int last = 0;
        if (!file_.KeyLines().empty()) last = file_.KeyLines().back().number;
        if (!file_.SectionLines().empty()) last = std::max(last, file_.SectionLines().back().number);
        Add(last, Severity::Warning,
            "the file is UTF-16 with an odd number of bytes after its byte-order mark: the last byte is half a character, "
            "which the game drops or misreads, so the end of this line may not read as shown; save the file again");
    }
    return true;
}

// Only the first section of a name is ever read.
void Checker::CheckSections() {
    for (const ProfileFile::SectionLine& s : file_.SectionLines()) {
        if (!KnownSection(Upper(s.Name()))) {
            Add(s.number, Severity::Error,
                "unknown section [" + s.name + "]: the game ignores its keys; did you mean [" +
                    NearestName(s.name, Names().sections) + "]?",
                s.name);
        } else if (s.earlier != 0) {
            Add(s.number, Severity::Error,
                "section [" + s.name + "] again (first at line " + std::to_string(s.earlier) +
                    "): the game reads only the first, so every key below this header is ignored",
                Upper(s.Name()));
        }
    }
}

// A line below a section header: a comment, a line the reader skips, a key the game does not know
// or never reaches, or a setting, whose value is then checked for what the game makes of it.
void Checker::CheckKeyLine(const Line& l) {
    if (!l.key.empty() && (l.key.front() == ';' || l.key.front() == '#')) return;
    const std::string section = Upper(l.SectionName());
    // Keys under an unknown or a repeated header are reported with their header.
    const bool read = l.header != 0 && l.sectionSearched && KnownSection(section);
    const std::string upperKey = Upper(l.Name());
    const SettingKey* key = read ? Find(section, upperKey) : nullptr;
    // A known key without '=' is still the line the game finds: it gives the default, below.
    if (!l.hasEquals && !key) {
        if (!l.key.empty() && l.key.front() == '[')
            Add(l.number, Severity::Warning, "section header without a closing ']': the game ignores this line");
        else
            Add(l.number, Severity::Warning, "not a setting (no '='), a section or a comment: the game ignores this line");
        return;
    }
    if (l.header == 0) return Add(l.number, Severity::Warning, "a setting before the first [section]: the game ignores it", "", l.key);
    if (!read) return;
    if (!key) return CheckUnknownKey(l, section, upperKey);
    if (l.earlier != 0) return CheckRepeatedKey(l, *key);
    if (!l.integer) {
        // An empty value is a missing key: the game uses the default. Where that default is a timing
        // of 0 for a feature that runs, the range's finding says what follows.
        const SettingRange* range = RangeOf(IdOf(*key));
        if (!(range && Runs(*range)))
            Add(l, *key, Severity::Warning,
                std::string(key->key) + " has no value" + (l.hasEquals ? "" : " (no '=')") + ": the game uses its default, " +
                    std::to_string(key->defaultValue) + ", as if the line were not there");
        return;
    }
    const int32_t value = static_cast<int32_t>(*l.integer);
    if (!CheckValueText(l, *key, value)) return;
    CheckKind(l, *key, value);
    CheckNeeds(l, *key, value);
    CheckLostFooting(l, *key, value);
}

void Checker::CheckUnknownKey(const Line& l, const std::string& section, const std::string& upperKey) {
    const TableNames& names = Names();
    std::vector<std::string> here, elsewhere;
    for (size_t i = 0; i < SettingKeyCount; ++i) {
        if (names.sectionOf[i] == section) here.emplace_back(names.keyOf[i]);
        else if (names.keyOf[i] == upperKey) elsewhere.emplace_back(names.sectionOf[i]);
    }
    std::string message = "unknown key " + l.key + " in [" + l.section + "]: the game ignores it; ";
    if (!elsewhere.empty()) {
        message += "that key belongs in [" + elsewhere.front() + "]";
        for (size_t i = 1; i < elsewhere.size(); ++i) message += " or [" + elsewhere[i] + "]";
    } else {
        message += "did you mean " + NearestName(l.key, here) + "?";
    }
    Add(l.number, Severity::Error, message, section, l.key);
}

void Checker::CheckRepeatedKey(const Line& l, const SettingKey& key) {
    // The reader's first line of this name: the one the game reads.
    const Line* first = file_.Find(key.section, key.key);
    const std::string firstValue = first ? first->value : std::string();
    const bool same = firstValue == l.value;
    Add(l, key, same ? Severity::Warning : Severity::Error,
        std::string(key.key) + " is set again in [" + l.section + "] (first at line " + std::to_string(l.earlier) +
            (same ? ", with the same value" : firstValue.empty() ? ", without a value" : ", to " + firstValue) +
            "): the game reads only the first");
}

// What the game makes of the value against what the file seems to say. False when the two differ
// (the finding then says what the game reads, and nothing more is said of the line).
bool Checker::CheckValueText(const Line& l, const SettingKey& key, int32_t value) {
    const std::string name = key.key;
    const ValueText v = ReadValueText(l.value);
    if (!v.number) {
        Add(l, key, Severity::Error, name + " = " + l.value + " is not a number: the game reads " + std::to_string(value));
        return false;
    }
    if (!v.exact || v.wide != value) {
        std::string why = "the game reads " + std::to_string(value);
        if (v.digitsEnd > ProfileIntegerText(l.value).size())
            why = "the game reads only the first 29 characters of a value";
        else if (!v.exact || v.wide < std::numeric_limits<int32_t>::min() || v.wide > std::numeric_limits<int32_t>::max())
            why = "the number is beyond the 32-bit range (-2147483648 to 2147483647) and wraps around";
        Add(l, key, Severity::Error, name + " = " + l.value + " is read by the game as " + std::to_string(value) + ": " + why);
        return false;
    }
    if (v.continues) {
        Add(l, key, Severity::Error,
            name + " = " + l.value + " is read by the game as " + std::to_string(value) + ": it stops reading at " + Quoted(v.stop));
        return false;
    }
    if (v.trailing)
        Add(l, key, Severity::Warning, name + " = " + l.value + ": the game reads " + std::to_string(value) + " and ignores the rest");
    return true;
}

// A value the key's kind does not expect, and what the script makes of it.
void Checker::CheckKind(const Line& l, const SettingKey& key, int32_t value) {
    const std::string shown = std::string(key.key) + " = " + l.value;
    const SettingCaveat& caveat = key.caveat;
    switch (key.kind) {
        case SettingKind::Switch:
        case SettingKind::NumberSwitch:
            if (value != 0 && value != 1)
                Add(l, key, Severity::Warning, std::string(key.key) + " is a switch: " + std::to_string(value) + " counts as on (1)");
            break;
        case SettingKind::Seconds:
            if (value < 0)
                Add(l, key, Severity::Error, shown + ": a time cannot be negative; the game is asked for a negative length");
            else if (value > MaxSecondsInMs)
                Add(l, key, Severity::Error, shown + " seconds overflows when turned into milliseconds (at most " +
                                                 std::to_string(MaxSecondsInMs) + " s): the script keeps 2147483.647 s");
            break;
        case SettingKind::Ticks:
            // A wait is a count the script's counter must reach, so one below 1 is reached at once.
            if (value < 0)
                Add(l, key, caveat.empty() ? Severity::Error : SeverityOf(caveat.level),
                    shown + ": a time cannot be negative; " +
                        (caveat.empty() ? std::string("a wait below 1 tick ends on the next tick") : caveat.text));
            break;
        case SettingKind::Integer:
            if (value < 0 && !caveat.empty()) Add(l, key, SeverityOf(caveat.level), shown + " is negative: " + caveat.text);
            break;
        case SettingKind::KeyCode:
            CheckKeyCode(l, key, value);
            break;
    }
}

// A key code is unsigned to the keyboard table, and no key sends 0 or a code of 255 or more. For a
// key that is unset by default, 0 is the plain way to say "no key"; other codes no key sends say the
// same.
void Checker::CheckKeyCode(const Line& l, const SettingKey& key, int32_t value) {
    const std::string shown = std::string(key.key) + " = " + l.value;
    const std::string so = std::string(", so ") + key.caveat.text;
    const Severity severity = SeverityOf(key.caveat.level);
    if (key.defaultValue == 0) {
        if (value < 0 || value >= 255) Add(l, key, severity, shown + ": no key has that code" + so + " (0 says so plainly)");
    } else if (value < 0) {
        Add(l, key, severity, shown + ": a negative key code counts as 255 or more, which no key has" + so);
    } else if (value >= 255) {
        Add(l, key, severity, shown + ": no key has a code of 255 or more" + so);
    } else if (value == 0) {
        Add(l, key, severity, shown + ": no key has the code 0" + so);
    }
}

// A switch set on whose effect hangs on another switch that is off.
void Checker::CheckNeeds(const Line& l, const SettingKey& key, int32_t value) {
    if (key.kind != SettingKind::Switch || value == 0 || key.caveat.empty()) return;
    if (const char* off = SwitchedOffBy(key.needs))
        Add(l, key, SeverityOf(key.caveat.level),
            std::string(key.key) + " = " + l.value + " has no effect while " + off + " is off: " + key.caveat.text);
}

// The player's short falls when the game's own stumble takes hold run with the vomiting, as does the
// noticing of drunk bystanders: ENABLE_VOMITING reaches further than its name says, and
// ENABLE_FALLING less far.
void Checker::CheckLostFooting(const Line& l, const SettingKey& key, int32_t value) {
    if (value != 0) return;
    const std::string shown = std::string(key.key) + " = " + l.value;
    const SettingId id = IdOf(key);
    if (id == SettingId::GENERAL_ENABLE_VOMITING)
        Add(l, key, Severity::Note, shown + " also stops drunk bystanders falling and vomiting (Wobblemere no longer notices them) "
                                            "and the player's short falls when the game's own stumble takes hold");
    if (id == SettingId::GENERAL_ENABLE_FALLING && IsOn(SettingId::GENERAL_ENABLE_VOMITING))
        Add(l, key, Severity::Note, shown + " stops the timed falls only: while " + KeyOf(SettingId::GENERAL_ENABLE_VOMITING).key +
                                            " is on, the drunk player still goes down for a moment when the game's own "
                                            "stumble takes hold");
}

// A MIN/MAX pair with the values the game uses (0 where a key is missing or empty): the range the
// wrong way round, or both 0.
void Checker::CheckRange(const SettingRange& range) {
    const SettingKey &minKey = KeyOf(range.min), &maxKey = KeyOf(range.max);
    const std::string section = minKey.section;
    const Line* a = file_.Find(section, minKey.key);
    const Line* b = file_.Find(section, maxKey.key);
    const bool minAbsent = !a || !a->integer, maxAbsent = !b || !b->integer;
    if (Runs(range) && (minAbsent || maxAbsent)) return CheckRangeWithAbsentKey(range, a, b);
    if (!a && !b) return;
    const int32_t lo = Reads(range.min), hi = Reads(range.max);
    if (lo > hi) {
        const char* off = SwitchedOffBy(minKey.needs);
        Add(a ? a->number : b->number, off ? Severity::Warning : Severity::Error,
            std::string(minKey.key) + " = " + AsWritten(a, lo) + " is above " + maxKey.key + " = " + AsWritten(b, hi) +
                " in [" + section + "]" + (maxAbsent ? " (its default)" : minAbsent ? " (MIN at its default)" : "") +
                (off ? std::string("; unused while ") + off + " is off" : std::string()),
            section, minKey.key);
    } else if (lo == 0 && hi == 0 && !minAbsent && !maxAbsent && Runs(range)) {
        Add(a->number, Severity::Warning,
            "[" + section + "] " + minKey.key + " and " + maxKey.key + " are both 0: " + range.atZero, section, minKey.key);
    }
}

// A range in use with a key missing or empty, which the game reads as 0 (no key has another
// default): what the script then draws from.
void Checker::CheckRangeWithAbsentKey(const SettingRange& range, const Line* a, const Line* b) {
    const SettingKey &minKey = KeyOf(range.min), &maxKey = KeyOf(range.max);
    const std::string section = minKey.section, min = minKey.key, max = maxKey.key;
    const int32_t lo = Reads(range.min), hi = Reads(range.max);
    const bool minAbsent = !a || !a->integer, maxAbsent = !b || !b->integer;
    auto absence = [](const Line* l) { return l ? "has no value" : "is missing"; };
    std::string message = "[" + section + "] ";
    if (minAbsent && maxAbsent && (a == nullptr) == (b == nullptr))
        message += min + " and " + max + (a ? " have no value" : " are missing") + ": the game reads 0 for both";
    else if (minAbsent && maxAbsent)
        message += min + " " + absence(a) + " and " + max + " " + absence(b) + ": the game reads 0 for both";
    else
        message += (minAbsent ? min : max) + " " + absence(minAbsent ? a : b) + ": the game reads 0";
    if (lo == 0 && hi == 0)
        message += (minAbsent && maxAbsent ? ", so " : ", as for " + (minAbsent ? max : min) + ", so ") + range.atZero;
    else if (lo > hi)
        message += ", so " + min + " = " + AsWritten(a, lo) + " is above " + max + " = " + AsWritten(b, hi) +
                   ": the range is the wrong way round";
    else
        message += ", so " + std::string(range.what) + " runs from " + std::to_string(lo) + " to " + std::to_string(hi) +
                   (minKey.kind == SettingKind::Seconds ? " s" : " ticks");
    // On the line of an empty key, or else the section's header; on none when the section is missing too.
    const Line* at = minAbsent && a ? a : maxAbsent && b ? b : nullptr;
    int line = at ? at->number : 0;
    if (!at)
        for (const ProfileFile::SectionLine& s : file_.SectionLines())
            if (s.earlier == 0 && Upper(s.Name()) == section) line = s.number;
    Add(line, Severity::Error, message, section, minAbsent ? min : max);
}

// One key for two things: every press of it would sing and reload the settings too.
void Checker::CheckSingingAndReloadKey() {
    const SettingKey &reloadKey = KeyOf(SettingId::GENERAL_RELOAD_KEY), &singKey = KeyOf(SettingId::GENERAL_SING_KEY);
    const Line* reloadLine = file_.Find(reloadKey.section, reloadKey.key);
    if (!reloadLine || !reloadLine->integer) return;
    const int32_t reload = static_cast<int32_t>(*reloadLine->integer);
    if (reload > 0 && reload < 255 && reload == Reads(SettingId::GENERAL_SING_KEY))
        Add(reloadLine->number, Severity::Error,
            std::string(reloadKey.key) + " = " + std::to_string(reload) + " is also the singing key (" + singKey.key +
                (file_.Find(singKey.section, singKey.key) ? "" : ", by default") +
                "): every song would reload the settings; pick another key",
            reloadKey.section, reloadKey.key);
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


std::vector<Finding> CheckSettingsText(std::string_view text) { return Checker(text).Run(); }

}  // namespace wm
