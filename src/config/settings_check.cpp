/*
 * Checks a settings file's text and returns ordered findings. The constructor parses the text and
 * indexes which section names are read and which lines a NUL byte cuts as a header, a key name or
 * a value. Run works on a temporary checker and takes its steps in a fixed order: the whole file,
 * headers, each key line, each MIN/MAX range, missing sections, then the singing and reload keys.
 * It then links findings to the findings that cause them and sorts them. Each step shares the same
 * lookups into the settings table.
 */
#include "config/settings_check.h"

#include <algorithm>

#include "config/settings_check_checker.h"
#include "config/settings_check_names.h"
#include "config/settings_check_text.h"

namespace wm::check {

Severity SeverityOf(SettingCaveat::Level level) {
    switch (level) {
        case SettingCaveat::Level::Note: return Severity::Note;
        case SettingCaveat::Level::Warning: return Severity::Warning;
        case SettingCaveat::Level::Error: return Severity::Error;
    }
    // Reached only for a level outside the three cases, which is then treated as the strictest.
    return Severity::Error;
}

Checker::Checker(std::string_view text) : text_(text), file_(ProfileFile::FromText(text)) {
    for (const ProfileFile::SectionLine& s : file_.SectionLines()) {
        // Only a header's first appearance of its name (earlier == 0) counts, so a repeated header
        // neither marks the file as read nor adds a section.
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
    // When CheckFile returns false, no later step runs and only the file-level findings come back.
    if (!CheckFile()) return std::move(out_);
    CheckSections();
    for (const Line& l : file_.KeyLines()) CheckKeyLine(l);
    for (const SettingRange& r : AllSettingRanges()) CheckRange(r);
    CheckMissingSections();
    CheckSingingAndReloadKey();
    // This must run before OrderByCause, which turns every cause into a position in the sorted
    // list; here a cause is still an index into out_.
    if (vomitingOff_)
        for (const size_t i : unnoticedBystanders_) out_[i].cause = *vomitingOff_;
    OrderByCause();
    return std::move(out_);
}

size_t Checker::Add(int line, Severity severity, std::string message, std::string section, std::string key) {
    out_.push_back({line, severity, Shortened(Shown(message)), std::move(section), std::move(key), std::nullopt});
    // The returned index lets a step pass this finding to AddCause or store it, such as
    // vomitingOff_, as a cause before OrderByCause reorders the list.
    return out_.size() - 1;
}

size_t Checker::Add(const Line& l, const SettingKey& key, Severity severity, std::string message) {
    return Add(l.number, severity, std::move(message), key.section, key.key);
}

bool Checker::KnownSection(std::string_view upper) const {
    const auto& sections = Names().sections;
    return std::find(sections.begin(), sections.end(), upper) != sections.end();
}

// Both names already upper-case: the table's are, and callers fold a file's name once.
const SettingKey* Checker::Find(std::string_view upperSection, std::string_view upperKey) const {
    const TableNames& names = Names();
    // A key name may belong to several sections, so byKey holds every table index for it and the
    // section picks one.
    const auto found = names.byKey.find(upperKey);
    if (found == names.byKey.end()) return nullptr;
    for (const size_t i : found->second)
        if (names.sectionOf[i] == upperSection) return &SettingKeyTable[i];
    return nullptr;
}

int32_t Checker::Reads(SettingId id) const {
    const SettingKey& k = KeyOf(id);
    // A key absent from the file reads as its table default.
    return static_cast<int32_t>(file_.GetInt(k.section, k.key, k.defaultValue));
}

const char* Checker::SwitchedOffBy(const SettingNeeds& needs) const {
    for (const SettingId n : needs)
        if (!IsOn(n)) return KeyOf(n).key;
    return nullptr;
}

bool Checker::Runs(const SettingRange& range) const {
    // A range is judged by the switches its MIN key needs.
    return readsASection_ && SwitchedOffBy(KeyOf(range.min).needs) == nullptr;
}

}  // namespace wm::check

namespace wm {

using check::Severity;

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Error: return "error";
        case Severity::Warning: return "warning";
        case Severity::Note: return "note";
    }
    return "error";
}

std::string NoSettingsFileLine(std::string_view path) {
    return "NO SETTINGS FILE at " + check::Shown(path) + ": the game reads none, so " + check::EverythingAtDefaults + ".";
}

std::vector<Finding> CheckUnreadableSettingsFile(std::string_view why) {
    return {{0, Severity::Error,
             check::Shown("the file cannot be read (" + std::string(why) + "): the game finds no settings there, so " +
                   check::EverythingAtDefaults),
             "", "", std::nullopt}};
}

// Run takes an rvalue, so the checker is built and used once in this call.
std::vector<Finding> CheckSettingsText(std::string_view text) { return check::Checker(text).Run(); }

}  // namespace wm
