#include "config/settings_check_checker.h"

#include <algorithm>

#include "config/settings_check_names.h"
#include "config/settings_check_sniff.h"
#include "config/settings_check_text.h"

namespace wm::check {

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

}  // namespace wm::check
