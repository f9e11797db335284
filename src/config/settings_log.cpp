#include "config/settings_log.h"

#include <charconv>
#include <cstdlib>
#include <vector>

#include "config/finding_text.h"
#include "config/settings.h"
#include "config/settings_check.h"
#include "config/settings_check_text.h"
#include "config/shipped_settings.h"

namespace wm {

namespace {

constexpr std::string_view Eol = "\r\n";

// A line of the log never carries control characters from outside (they would garble the log in an
// editor) nor runs on for pages: a path or a time from the platform is written this way, cut at the
// length the checker cuts its messages to. The checker's messages come cleaned and cut to length
// already (settings_check.h).
void AppendClean(std::string& out, std::string_view text) {
    const bool cut = text.size() > check::MaxMessageBytes;
    if (cut) text = text.substr(0, check::MaxMessageBytes);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 && c != '\t') || u == 0x7F ? '?' : c;
    }
    if (cut) out += " ...";
}

void AppendInt(std::string& out, int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// A stored value as the file writes it: durations are kept in milliseconds but written in seconds.
void AppendValue(std::string& out, SettingKind kind, int32_t stored) {
    if (kind != SettingKind::Seconds) {
        AppendInt(out, stored);
        return;
    }
    const int64_t ms = stored;
    if (ms < 0) out += '-';
    const int64_t whole = std::llabs(ms) / 1000, part = std::llabs(ms) % 1000;
    AppendInt(out, whole);
    if (part != 0) {
        // A time clamped at the end of the 32-bit range has a fraction of a second.
        char digits[4] = {static_cast<char>('0' + part / 100), static_cast<char>('0' + part / 10 % 10),
                          static_cast<char>('0' + part % 10), 0};
        std::string_view frac(digits, 3);
        while (frac.back() == '0') frac.remove_suffix(1);
        out += '.';
        out += frac;
    }
    out += " s";
}

void AppendHost(std::string& out, const LoadFacts& f) {
    out += "Script host: ";
    out += f.hostModule;
    if (!f.hostLoaded) {
        out += " is not loaded, so Wobblemere stays inactive.";
        out += Eol;
        out += "  Install the script host in the game folder (the folder of the game's .exe) and start the game again.";
        out += Eol;
        return;
    }
    if (f.missingHostFunctions.empty()) {
        out += " found with every function Wobblemere needs; the script is active.";
        out += Eol;
        return;
    }
    out += " is loaded but lacks ";
    for (size_t i = 0; i < f.missingHostFunctions.size(); ++i) {
        if (i > 0) out += i + 1 == f.missingHostFunctions.size() ? " and " : ", ";
        out += f.missingHostFunctions[i];
    }
    out += ", so Wobblemere stays inactive.";
    out += Eol;
    out += "  It may be an older or a different script host: install its current version again.";
    out += Eol;
}

void AppendChange(std::string& out, const SettingDifference& d) {
    out += "  [";
    out += d.key->section;
    out += "] ";
    out += d.key->key;
    out += " = ";
    AppendValue(out, d.key->kind, d.value);
    out += " (shipped ";
    AppendValue(out, d.key->kind, d.shipped);
    out += ')';
    out += Eol;
}

// What a player tunes from is the shipped file, so the settings are held against it, named as the
// report page names them. Without a file the game plays the built-in defaults, and those are what
// is then held against it.
void AppendChanges(std::string& out, const LoadFacts& f) {
    const std::vector<SettingDifference> changes = SettingsChangedFromShipped(f.values);
    if (!f.settingsText) {
        out += "Settings in use: every one at its built-in default.";
        out += Eol;
        if (changes.empty()) return;
        out += "The built-in defaults differ from the shipped file in these keys (";
    } else if (changes.empty()) {
        out += "Settings changed from the shipped file: none; every setting the game reads from this file is as the "
               "shipped Wobblemere.ini has it.";
        out += Eol;
        return;
    } else {
        out += "Settings changed from the shipped file (";
    }
    AppendInt(out, static_cast<int64_t>(changes.size()));
    out += "):";
    out += Eol;
    for (const SettingDifference& d : changes) AppendChange(out, d);
}

// The findings as wobblemere-sim --check words them (FindingLine), two spaces in, under one line
// with their count; a long list is cut short.
void AppendFindings(std::string& out, std::string_view text) {
    const std::vector<Finding> findings = CheckSettingsText(text);
    out += "Check of the settings file: ";
    out += FindingsSummary(findings);
    if (findings.empty()) out += '.';
    out += Eol;
    for (size_t i = 0; i < findings.size() && i < MaxLoggedFindings; ++i) {
        out += "  ";
        out += FindingLine("Wobblemere.ini", findings[i]);
        out += Eol;
    }
    if (findings.size() > MaxLoggedFindings) {
        out += "  ... and ";
        AppendInt(out, static_cast<int64_t>(findings.size() - MaxLoggedFindings));
        out += " more: wobblemere-sim --check Wobblemere.ini lists them all.";
        out += Eol;
    }
}

}  // namespace

// What a player needs first comes first: a missing file, whether the script runs at all, and the
// check's findings; then where the file was and what it changes from the shipped one.
std::string ComposeLoadLog(const LoadFacts& f) {
    std::string out;
    out += "Wobblemere ";
    out += f.version;
    out += Eol;
    out += Eol;
    // Without the file the game plays with the built-in defaults, which nobody means to: first of all.
    if (!f.settingsText) {
        out += NoSettingsFileLine(f.settingsPath);  // the path shows control characters as pictures
        out += Eol;
        out += Eol;
    }
    AppendHost(out, f);
    out += Eol;
    if (f.settingsText) {
        AppendFindings(out, *f.settingsText);
        out += Eol;
    }

    out += "Settings file: ";
    AppendClean(out, f.settingsPath);
    out += Eol;
    if (!f.settingsText) {
        out += "  Not found there: every setting takes its built-in default. Put Wobblemere.ini in this folder.";
        out += Eol;
    } else {
        out += "  Found and read.";
        out += Eol;
    }
    out += Eol;
    AppendChanges(out, f);
    return out;
}

std::vector<SettingDifference> SettingsChangedFromShipped(std::span<const int32_t> values) {
    const std::vector<int32_t> shipped = ShippedSettingValues();
    const auto keys = AllSettingKeys();
    std::vector<SettingDifference> changes;
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
        if (values[i] != shipped[i]) changes.push_back({&keys[i], values[i], shipped[i]});
    return changes;
}

std::string SettingValueText(SettingKind kind, int32_t stored) {
    std::string text;
    AppendValue(text, kind, stored);
    return text;
}

std::string ComposeReloadLog(const ReloadFacts& f) {
    std::string out;
    out += Eol;
    out += "Reload ";
    AppendInt(out, f.number);
    out += " of the settings (RELOAD_KEY)";
    if (!f.localTime.empty()) {
        out += " at ";
        AppendClean(out, f.localTime);
    }
    out += Eol;
    out += "  Key pressed at tick count ";
    AppendInt(out, f.pressTick);
    out += " ms; reloaded on pass ";
    AppendInt(out, static_cast<int64_t>(f.pass));
    out += " of the script.";
    out += Eol;
    out += "Settings file: ";
    AppendClean(out, f.settingsPath);
    out += Eol;
    if (!f.fileRead) {
        out += "  Not read: it is missing, cannot be read or holds no setting. The settings in use are kept unchanged.";
        out += Eol;
        return out;
    }
    out += "  Read again: every setting, and everything the script counts or has drawn, is back to its load value.";
    out += Eol;

    const auto keys = AllSettingKeys();
    std::string lines;
    size_t count = 0;
    for (size_t i = 0; i < keys.size() && i < f.before.size() && i < f.after.size(); ++i) {
        if (f.before[i] == f.after[i]) continue;
        ++count;
        lines += "  [";
        lines += keys[i].section;
        lines += "] ";
        lines += keys[i].key;
        lines += " = ";
        AppendValue(lines, keys[i].kind, f.after[i]);
        lines += " (was ";
        AppendValue(lines, keys[i].kind, f.before[i]);
        lines += ')';
        lines += Eol;
    }
    out += Eol;
    if (count == 0) {
        out += "Settings changed by this reload: none.";
        out += Eol;
    } else {
        out += "Settings changed by this reload (";
        AppendInt(out, static_cast<int64_t>(count));
        out += "):";
        out += Eol;
        out += lines;
    }
    if (f.settingsText) {
        out += Eol;
        AppendFindings(out, *f.settingsText);
    }
    return out;
}

}  // namespace wm
