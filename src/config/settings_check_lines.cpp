#include "config/settings_check_checker.h"

#include "config/settings_check_names.h"
#include "config/settings_check_text.h"

namespace wm::check {

// A NUL in a key's name: the game looks the key up by the name up to the NUL. False when the name
// it reads is a key of the section, and the line is checked as that key.
bool Checker::CheckNulInKeyName(const Line& l, const std::string& section) {
    const std::string read = Upper(l.Name());
    // A blank before the NUL is part of the name the game compares: quoted, so that it shows.
    const std::string_view name = l.Name();
    std::string readShown(name);
    if (name.empty()) readShown = "an empty name";
    else if (Trim(name).size() != name.size()) readShown = std::string(1, '"').append(name).append(1, '"');
    if (Find(section, read)) {
        Add(l.number, Severity::Warning,
            "the key name " + l.key + " has a NUL byte in it: the game reads the name only up to the NUL byte, as " +
                readShown + "; delete the NUL byte",
            section, Shown(l.key));
        return false;
    }
    const std::string whole = Upper(Trim(WithoutNuls(l.key)));
    const bool nulOnly = Find(section, whole) != nullptr;
    const std::string meant = nulOnly ? whole : NearestName(WithoutNuls(l.key), KeysOf(section));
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

}  // namespace wm::check
