// The settings checker's inner workings, shared by the files that hold its steps: one check of one
// file, one step per kind of mistake. Only the checker's own files include this; everything else
// asks through settings_check.h.
//
//   settings_check.cpp           the check as a whole: the steps in order, the lookups they share
//   settings_check_sections.cpp  the file as a whole and its section headers
//   settings_check_lines.cpp     each key line: names the game does not know, repeats, NUL bytes
//   settings_check_values.cpp    each value: what the game reads against what the file says
//   settings_check_ranges.cpp    the MIN/MAX pairs, the sections the file lacks, the two keys
//   settings_check_causes.cpp    which finding leads to which, and the order they are listed in
//   settings_check_names.*       the table's names and the nearest to a misspelt one
//   settings_check_text.*        text from the file as a message shows it
//   settings_check_sniff.*       telling a file that is no text at all
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/profile_reader.h"
#include "config/settings.h"
#include "config/settings_check.h"

namespace wm::check {

using Severity = Finding::Severity;

// What a file that gives the game nothing means in play.
inline constexpr const char* EverythingAtDefaults =
    "every setting takes its built-in default, with every timing 0: the drunk player falls on every drunk tick and "
    "tries to vomit on every vomit tick, as do drunk bystanders";

Severity SeverityOf(SettingCaveat::Level level);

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
    void CheckMissingSections();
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
    // The pairs left at 0 by a section the file lacks altogether, by section, in read order: they go
    // under one finding about the section, which says what the first of them does at 0.
    struct MissingSection {
        std::string section;
        const char* atZero;         // the first pair's
        std::vector<size_t> pairs;  // their findings
    };
    std::vector<MissingSection> missingSections_;
};

}  // namespace wm::check
