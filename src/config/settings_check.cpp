#include "config/settings_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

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

// Text from the file as a message shows it: a control character (a NUL above all, which cuts the
// text short in a terminal and in many editors) shows as its picture, U+2400 to U+241F and U+2421,
// so that what the player reads is what the file holds. A tab stays a tab.
std::string Shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) {
            const unsigned picture = u == 0x7F ? 0x2421 : 0x2400 + u;  // three UTF-8 bytes: E2 90 xx
            out += '\xE2';
            out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (picture & 0x3F));
        } else {
            out += c;
        }
    }
    return out;
}

std::string WithoutNuls(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != '\0') out += c;
    return out;
}

// A value in the player's hands: the first bout of the player's vomiting waits this many vomit ticks
// (about a second each), some 32 years of drunk play, well inside the 32-bit range the game reads.
constexpr const char* NeverVomit = "1000000000";

constexpr int64_t MaxSecondsInMs = std::numeric_limits<int32_t>::max() / 1000;

// What a file that gives the game nothing means in play.
constexpr const char* EverythingAtDefaults =
    "every setting takes its built-in default, with every timing 0: the drunk player falls on every drunk tick and "
    "tries to vomit on every vomit tick, as do drunk bystanders";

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
    bool CheckHiddenHeader(const Line& l);
    bool CheckNulInKeyName(const Line& l, const std::string& section);
    bool CheckNulInValue(const Line& l, const SettingKey& key);

    size_t Add(int line, Severity severity, std::string message, std::string section = {}, std::string key = {});
    size_t Add(const Line& l, const SettingKey& key, Severity severity, std::string message);

    // A finding that explains others: a misspelt section or key, a section header the game does not
    // read, leaves the keys it holds (or was meant to hold) missing from `section`; findings on the
    // lines from `from` up to `to` (exclusive) are under it too.
    struct Cause {
        size_t finding = 0;
        std::string section;            // upper-case, as the table names it
        std::vector<std::string> keys;  // upper-case: the keys it would have given that section
        bool wholeSection = false;      // the game reads no header of `section`: every key missing there
        int from = 0, to = 0;
    };
    void AddCause(size_t finding, std::string section, std::vector<std::string> keys, bool wholeSection,
                  int from = 0, int to = 0);
    // The keys of the lines after line `from` and before line `to`, upper-case, up to a NUL.
    std::vector<std::string> KeysBetween(int from, int to) const;
    int NextHeaderAfter(int line) const;  // the line of the next section header, or the largest int
    bool SectionRead(std::string_view upper) const;  // a header of that name that lookups search
    std::optional<size_t> CauseOf(const std::string& section, const std::string& key, bool hasLine) const;
    // Every finding after the one that leads to it, and the indices in the list that gives.
    void OrderByCause();

    std::string_view text_;
    ProfileFile file_;
    bool readsASection_ = false;  // the file has a section the game reads
    std::unordered_set<int> hiddenHeaders_, cutKeyNames_, cutValues_;  // lines, by what a NUL does there
    std::vector<int> hiddenLines_;                  // the same hidden headers, in line order
    std::unordered_set<std::string> readSections_;  // upper-case names of the headers lookups search
    std::vector<Finding> out_;
    std::vector<Cause> causes_;
    std::optional<size_t> vomitingOff_;               // the note on ENABLE_VOMITING = 0
    std::vector<size_t> unnoticedBystanders_;         // findings that follow from it
};

Checker::Checker(std::string_view text) : text_(text), file_(ProfileFile::FromText(text)) {
    for (const ProfileFile::SectionLine& s : file_.SectionLines()) {
        readsASection_ = readsASection_ || (s.earlier == 0 && KnownSection(Upper(s.Name())));
        if (s.earlier == 0 && !s.Name().empty()) readSections_.insert(Upper(s.Name()));
    }
    for (const ProfileFile::NulSite& n : file_.NulSites()) {
        if (n.cut == ProfileFile::NulCut::Header) {
            hiddenHeaders_.insert(n.number);
            hiddenLines_.push_back(n.number);  // NulSites() is in line order
        }
        if (n.cut == ProfileFile::NulCut::KeyName) cutKeyNames_.insert(n.number);
        if (n.cut == ProfileFile::NulCut::Value) cutValues_.insert(n.number);
    }
}

std::vector<Finding> Checker::Run() && {
    if (!CheckFile()) return std::move(out_);
    CheckSections();
    for (const Line& l : file_.KeyLines()) CheckKeyLine(l);
    for (const SettingRange& r : AllSettingRanges()) CheckRange(r);
    CheckSingingAndReloadKey();
    if (vomitingOff_)
        for (const size_t i : unnoticedBystanders_) out_[i].cause = *vomitingOff_;
    OrderByCause();
    return std::move(out_);
}

size_t Checker::Add(int line, Severity severity, std::string message, std::string section, std::string key) {
    out_.push_back({line, severity, Shown(message), std::move(section), std::move(key), std::nullopt});
    return out_.size() - 1;
}

size_t Checker::Add(const Line& l, const SettingKey& key, Severity severity, std::string message) {
    return Add(l.number, severity, std::move(message), key.section, key.key);
}

void Checker::AddCause(size_t finding, std::string section, std::vector<std::string> keys, bool wholeSection, int from,
                       int to) {
    causes_.push_back({finding, std::move(section), std::move(keys), wholeSection, from, to});
}

std::vector<std::string> Checker::KeysBetween(int from, int to) const {
    const std::vector<Line>& lines = file_.KeyLines();
    std::vector<std::string> keys;
    auto l = std::upper_bound(lines.begin(), lines.end(), from, [](int n, const Line& x) { return n < x.number; });
    for (; l != lines.end() && l->number < to; ++l)
        if (l->hasEquals) keys.push_back(Upper(l->Name()));
    return keys;
}

int Checker::NextHeaderAfter(int line) const {
    const std::vector<ProfileFile::SectionLine>& sections = file_.SectionLines();
    const auto s = std::upper_bound(sections.begin(), sections.end(), line,
                                    [](int n, const ProfileFile::SectionLine& x) { return n < x.number; });
    return s == sections.end() ? std::numeric_limits<int>::max() : s->number;
}

bool Checker::SectionRead(std::string_view upper) const { return readSections_.count(std::string(upper)) != 0; }

std::optional<size_t> Checker::CauseOf(const std::string& section, const std::string& key, bool hasLine) const {
    for (const Cause& c : causes_) {
        if (c.section != section) continue;
        if ((c.wholeSection && !hasLine) || std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end()) return c.finding;
    }
    return std::nullopt;
}

void Checker::OrderByCause() {
    const size_t n = out_.size();
    std::vector<size_t> byLine(n);
    for (size_t i = 0; i < n; ++i) byLine[i] = i;
    std::stable_sort(byLine.begin(), byLine.end(), [&](size_t x, size_t y) { return out_[x].line < out_[y].line; });
    // Findings on the lines a cause governs go under it, unless something nearer explains them.
    for (const Cause& c : causes_) {
        if (c.to <= c.from + 1) continue;
        auto i = std::upper_bound(byLine.begin(), byLine.end(), c.from, [&](int line, size_t x) { return line < out_[x].line; });
        for (; i != byLine.end() && out_[*i].line < c.to; ++i)
            if (*i != c.finding && !out_[*i].cause) out_[*i].cause = c.finding;
    }
    // One level: a consequence of a consequence goes under the first cause. Causes come before what
    // they lead to, in the order they were found, so a chain never loops; the bound makes sure.
    std::vector<size_t> root(n);
    for (size_t i = 0; i < n; ++i) {
        size_t r = i;
        for (size_t steps = 0; out_[r].cause && steps < n; ++steps) r = *out_[r].cause;
        root[i] = r;
    }
    // In line order, each standing finding followed by what it leads to, also in line order.
    std::vector<std::vector<size_t>> under(n);
    for (const size_t i : byLine)
        if (root[i] != i) under[root[i]].push_back(i);
    std::vector<size_t> order;
    order.reserve(n);
    for (const size_t i : byLine) {
        if (root[i] != i) continue;
        order.push_back(i);
        order.insert(order.end(), under[i].begin(), under[i].end());
    }
    std::vector<size_t> placeOf(n);
    for (size_t k = 0; k < n; ++k) placeOf[order[k]] = k;
    std::vector<Finding> sorted;
    sorted.reserve(n);
    for (const size_t i : order) {
        sorted.push_back(std::move(out_[i]));
        sorted.back().cause = root[i] == i ? std::nullopt : std::optional<size_t>(placeOf[root[i]]);
    }
    out_ = std::move(sorted);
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

// Only the first section of a name is ever read. A header the game does not read leaves the keys
// under it missing from the section they were meant for: those findings go under this one.
void Checker::CheckSections() {
    for (const ProfileFile::SectionLine& s : file_.SectionLines()) {
        const std::string upper = Upper(s.Name());
        const bool cut = s.name.find('\0') != std::string::npos;
        if (!KnownSection(upper)) {
            // What the header was meant to say: the name without its NUL bytes when that is a
            // section, else the nearest one.
            const std::string whole = Upper(WithoutNuls(s.name));
            const bool nulOnly = cut && KnownSection(whole);
            const std::string meant = nulOnly ? whole : NearestName(s.name, Names().sections);
            std::string message;
            if (cut) {
                message = "section [" + s.name + "] has a NUL byte in its name: the game reads the name only up to the NUL byte, as [" +
                          std::string(s.Name()) + "], " +
                          (s.Name().empty() ? "which no setting is in" : "a section it does not know") +
                          ", so it ignores the keys below; " +
                          (nulOnly ? "delete the NUL byte to make it [" + meant + "]" : "did you mean [" + meant + "]?");
            } else {
                message = "unknown section [" + s.name + "]: the game ignores its keys; did you mean [" + meant + "]?";
            }
            const size_t f = Add(s.number, Severity::Error, message, Shown(s.name));
            AddCause(f, meant, KeysBetween(s.number, NextHeaderAfter(s.number)), !SectionRead(meant));
        } else if (s.earlier != 0) {
            const size_t f = Add(s.number, Severity::Error,
                                 "section [" + s.name + "] again (first at line " + std::to_string(s.earlier) +
                                     "): the game reads only the first, so every key below this header is ignored",
                                 upper);
            AddCause(f, upper, KeysBetween(s.number, NextHeaderAfter(s.number)), false);
        } else if (cut) {
            Add(s.number, Severity::Warning,
                "section [" + s.name + "] has a NUL byte in its name: the game reads the name only up to the NUL byte, as [" +
                    std::string(s.Name()) + "], so the keys below count in [" + upper + "]; delete the NUL byte",
                Shown(s.name));
        }
    }
}

// A NUL before a header's '[': the line is no header, so the lines below it stay in the section
// above. False when the line is no such header.
bool Checker::CheckHiddenHeader(const Line& l) {
    if (hiddenHeaders_.count(l.number) == 0) return false;
    const std::string text = l.hasEquals ? l.key + "=" + l.value : l.key;
    const size_t open = text.find('['), close = text.rfind(']');
    std::string name = open != std::string::npos && close != std::string::npos && close > open
                           ? std::string(Trim(std::string_view(text).substr(open + 1, close - open - 1)))
                           : std::string();
    name = name.substr(0, name.find('\0'));
    const std::string upper = Upper(name);
    // The lines it governs end at the next header, or at the next line a NUL hides a header on,
    // which speaks for the lines below itself.
    int next = NextHeaderAfter(l.number);
    const auto hidden = std::upper_bound(hiddenLines_.begin(), hiddenLines_.end(), l.number);
    if (hidden != hiddenLines_.end()) next = std::min(next, *hidden);
    std::string message = "a NUL byte before [" + name + "]: the game does not take this line as a section header, so ";
    message += l.header == 0 ? "the lines below it, up to the next section, come before any section and are ignored"
                             : "the lines below it, up to the next section, belong to [" + l.section + "] above";
    if (KnownSection(upper) && !SectionRead(upper)) message += ", and [" + upper + "] is missing";
    message += "; delete the NUL byte";
    const size_t f = Add(l.number, Severity::Error, message, KnownSection(upper) ? upper : name);
    AddCause(f, upper, KeysBetween(l.number, next), !SectionRead(upper), l.number, next);
    return true;
}

// A NUL in a key's name: the game looks the key up by the name up to the NUL. False when the name
// it reads is a key of the section, and the line is checked as that key.
bool Checker::CheckNulInKeyName(const Line& l, const std::string& section) {
    const std::string read = Upper(l.Name());
    // A blank before the NUL is part of the name the game compares: quoted, so that it shows.
    const std::string_view name = l.Name();
    const std::string readShown = name.empty()                              ? std::string("an empty name")
                                  : Trim(name).size() != name.size() ? "\"" + std::string(name) + "\""
                                                                     : std::string(name);
    if (Find(section, read)) {
        Add(l.number, Severity::Warning,
            "the key name " + l.key + " has a NUL byte in it: the game reads the name only up to the NUL byte, as " +
                readShown + "; delete the NUL byte",
            section, Shown(l.key));
        return false;
    }
    const std::string whole = Upper(Trim(WithoutNuls(l.key)));
    const bool nulOnly = Find(section, whole) != nullptr;
    std::vector<std::string> here;
    for (size_t i = 0; i < SettingKeyCount; ++i)
        if (Names().sectionOf[i] == section) here.emplace_back(Names().keyOf[i]);
    const std::string meant = nulOnly ? whole : NearestName(WithoutNuls(l.key), here);
    const size_t f = Add(l.number, Severity::Error,
                         "the key name " + l.key + " has a NUL byte in it: the game reads the name only up to the NUL byte, as " +
                             readShown + ", a key it does not know in [" + std::string(l.SectionName()) +
                             "], so it ignores this line; " +
                             (nulOnly ? "delete the NUL byte to make it " + meant : "did you mean " + meant + "?"),
                         section, std::string(l.Name()));
    AddCause(f, section, {meant}, false);
    return true;
}

// A NUL in the value the game reads: the value ends there. False when nothing more is to be said of
// the line.
bool Checker::CheckNulInValue(const Line& l, const SettingKey& key) {
    const size_t nul = l.value.find('\0');
    const std::string before(Trim(std::string_view(l.value).substr(0, nul)));
    const std::string after(Trim(std::string_view(l.value).substr(nul + 1)));
    const std::string name = key.key;
    // The text after the NUL in quotes, single ones when it holds a double quote.
    const char quote = after.find('"') == std::string::npos ? '"' : '\'';
    const std::string shown = name + " = " + (before.empty() ? std::string("a NUL byte") : before + ", then a NUL byte") +
                              (WithoutNuls(after).empty() ? std::string() : ", then " + (quote + after) + quote);
    if (!l.integer) {
        const size_t f = Add(l, key, Severity::Error,
                             shown + ": the game reads the value only up to the NUL byte, which leaves it empty, so " + name +
                                 " takes its default, " + std::to_string(key.defaultValue) + "; delete the NUL byte");
        AddCause(f, key.section, {name}, false);
        return false;
    }
    // Text lost after the NUL is the mistake to mend first: the finding says what the game reads
    // instead, and nothing more is said of the line. A NUL that loses nothing leaves the value to
    // the other checks.
    const bool lost = !WithoutNuls(after).empty();
    Add(l, key, lost ? Severity::Error : Severity::Warning,
        shown + ": the game reads the value only up to the NUL byte, so " + name + " is " +
            std::to_string(static_cast<int32_t>(*l.integer)) + "; delete the NUL byte");
    return !lost;
}

// A line below a section header: a comment, a line the reader skips, a key the game does not know
// or never reaches, or a setting, whose value is then checked for what the game makes of it.
void Checker::CheckKeyLine(const Line& l) {
    if (!l.key.empty() && (l.key.front() == ';' || l.key.front() == '#')) return;
    if (CheckHiddenHeader(l)) return;
    const std::string section = Upper(l.SectionName());
    // Keys under an unknown or a repeated header are reported with their header.
    const bool read = l.header != 0 && l.sectionSearched && KnownSection(section);
    const std::string upperKey = Upper(l.Name());
    const SettingKey* key = read ? Find(section, upperKey) : nullptr;
    if (key && cutKeyNames_.count(l.number) != 0 && l.hasEquals) CheckNulInKeyName(l, section);
    // A known key without '=' is still the line the game finds: it gives the default, below.
    if (!l.hasEquals && !key) {
        if (!l.key.empty() && l.key.front() == '[')
            Add(l.number, Severity::Warning, "section header without a closing ']': the game ignores this line");
        else
            Add(l.number, Severity::Warning, "not a setting (no '='), a section or a comment: the game ignores this line");
        return;
    }
    if (l.header == 0) {
        Add(l.number, Severity::Warning, "a setting before the first [section]: the game ignores it", "", l.key);
        return;
    }
    if (!read) return;
    if (!key && cutKeyNames_.count(l.number) != 0 && l.hasEquals && CheckNulInKeyName(l, section)) return;
    if (!key) return CheckUnknownKey(l, section, upperKey);
    if (l.earlier != 0) return CheckRepeatedKey(l, *key);
    if (cutValues_.count(l.number) != 0 && !CheckNulInValue(l, *key)) return;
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
        const size_t f = Add(l.number, Severity::Error, message, section, l.key);
        // A key of one section only says where it was meant to go; one of several does not.
        if (elsewhere.size() == 1) AddCause(f, elsewhere.front(), {upperKey}, false);
    } else {
        const std::string meant = NearestName(l.key, here);
        message += "did you mean " + meant + "?";
        AddCause(Add(l.number, Severity::Error, message, section, l.key), section, {meant}, false);
    }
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
    if (const char* off = SwitchedOffBy(key.needs)) {
        const size_t f = Add(l, key, SeverityOf(key.caveat.level),
                             std::string(key.key) + " = " + l.value + " has no effect while " + off + " is off: " + key.caveat.text);
        if (std::string_view(off) == KeyOf(SettingId::GENERAL_ENABLE_VOMITING).key) unnoticedBystanders_.push_back(f);
    }
}

// The player's short falls when the game's own stumble takes hold run with the vomiting, as does the
// noticing of drunk bystanders: ENABLE_VOMITING reaches further than its name says, and
// ENABLE_FALLING less far.
void Checker::CheckLostFooting(const Line& l, const SettingKey& key, int32_t value) {
    if (value != 0) return;
    const std::string shown = std::string(key.key) + " = " + l.value;
    const SettingId id = IdOf(key);
    if (id == SettingId::GENERAL_ENABLE_VOMITING) {
        // Most who switch it off mean the player's vomiting only: say how to have just that.
        const std::string moderately = KeyOf(SettingId::MODERATELY_DRUNK_MIN_TIME_START_VOMITING).section;
        const std::string very = KeyOf(SettingId::VERY_DRUNK_MIN_TIME_START_VOMITING).section;
        vomitingOff_ = Add(
            l, key, Severity::Note,
            shown + " also stops drunk bystanders falling and vomiting (Wobblemere no longer notices them) and the player's "
                    "short falls when the game's own stumble takes hold. To stop only the player's vomiting, keep " +
                key.key + "=1 and set " + KeyOf(SettingId::VERY_DRUNK_MIN_TIME_START_VOMITING).key + " and " +
                KeyOf(SettingId::VERY_DRUNK_MAX_TIME_START_VOMITING).key + " in [" + moderately + "] and [" + very +
                "] to " + NeverVomit + ": the player's first bout then waits " + NeverVomit +
                " vomit ticks, some 32 years of drunk play");
    }
    if (id == SettingId::GENERAL_ENABLE_FALLING && IsOn(SettingId::GENERAL_ENABLE_VOMITING))
        Add(l, key, Severity::Note, shown + " stops the timed falls only: while " + KeyOf(SettingId::GENERAL_ENABLE_VOMITING).key +
                                            " is on, the drunk player still goes down for a moment when the game's own "
                                            "stumble takes hold");
}

// What the script makes of a range whose MIN is above its MAX: it hands the bounds to the game's
// random draw as they are, and what the game answers then is not known; the simulated world gives
// the MIN, so the preview shows that.
std::string WrongWayRound(const SettingRange& range, int32_t lo) {
    const SettingKey &minKey = KeyOf(range.min), &maxKey = KeyOf(range.max);
    return std::string("the range is the wrong way round, which the game's random draw is not made for (the preview takes ") +
           std::to_string(lo) + (minKey.kind == SettingKind::Seconds ? " s" : " ticks") + " every time); set " + maxKey.key +
           " at or above " + minKey.key;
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
                (off ? std::string("; unused while ") + off + " is off" : ": " + WrongWayRound(range, lo)),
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
        message += ", so " + min + " = " + AsWritten(a, lo) + " is above " + max + " = " + AsWritten(b, hi) + ": " +
                   WrongWayRound(range, lo);
    else
        message += ", so " + std::string(range.what) + " runs from " + std::to_string(lo) + " to " + std::to_string(hi) +
                   (minKey.kind == SettingKind::Seconds ? " s" : " ticks");
    // On the line of an empty key, or else the section's header; on none when the section is missing too.
    const Line* at = minAbsent && a ? a : maxAbsent && b ? b : nullptr;
    int line = at ? at->number : 0;
    if (!at)
        for (const ProfileFile::SectionLine& s : file_.SectionLines())
            if (s.earlier == 0 && Upper(s.Name()) == section) line = s.number;
    const size_t f = Add(line, Severity::Error, message, section, minAbsent ? min : max);
    // A misspelt name or a header the game skips is what left the key out: the finding goes under it.
    std::optional<size_t> cause;
    if (minAbsent) cause = CauseOf(section, min, a != nullptr);
    if (!cause && maxAbsent) cause = CauseOf(section, max, b != nullptr);
    out_[f].cause = cause;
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

std::string NoSettingsFileLine(std::string_view path) {
    return "NO SETTINGS FILE at " + Shown(path) + ": the game reads none, so " + EverythingAtDefaults + ".";
}

std::vector<Finding> CheckUnreadableSettingsFile(std::string_view why) {
    return {{0, Severity::Error,
             Shown("the file cannot be read (" + std::string(why) + "): the game finds no settings there, so " +
                   EverythingAtDefaults),
             "", "", std::nullopt}};
}


std::vector<Finding> CheckSettingsText(std::string_view text) { return Checker(text).Run(); }

}  // namespace wm
