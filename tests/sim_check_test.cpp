// The settings-file check: each kind of mistake is found on its line, with its severity, and says
// what the game will do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/shipped_settings.h"
#include "profile_text.h"
#include "simulator/check_report.h"
#include "simulator/preview.h"
#include "simulator/scenario.h"
#include "simulator/summary.h"

namespace wm::sim {
namespace {

using Severity = Finding::Severity;
using sim::PrintFindings;
using test::AllProfileEncodings;
using test::Encoded;
using test::EncodingName;
using namespace std::string_view_literals;

// Every finding's line, severity, setting and message, one per line, for a failing expectation.
std::string Listed(const std::vector<Finding>& findings) {
    // Each finding becomes "line severity [section] key: message" on its own line, and an empty
    // list gives the empty string, so a test can demand no findings at all by comparing against
    // "".
    std::string s;
    // The findings keep the order the checker returned them in. Comparing two Listed strings
    // therefore also compares their order, which the encoding test depends on.
    for (const Finding& f : findings)
        s += std::to_string(f.line) + " " + SeverityName(f.severity) + " [" + f.section + "] " + f.key + ": " + f.message + "\n";
    return s;
}

// One row of the table: a settings text, and the single finding it must produce about one setting
// on one line, or must not produce at all.
struct Case {
    // Shown through SCOPED_TRACE, together with the encoding name, when an expectation fails.
    const char* what;
    // A string_view built from a "..."sv literal keeps its full length, so the embedded NUL bytes
    // of the binary, UTF-16 and NUL rows reach the checker. Rows without sv end at their first
    // NUL.
    std::string_view ini;
    int line;                          // 0: about the whole file
    // When set, exactly one finding on that line about that setting may say the phrase, and it
    // must carry this severity.
    std::optional<Severity> severity;  // none: there must be no such finding
    // Compared for equality with Finding::section, so "" only matches findings that name no
    // section.
    const char* section;               // the setting it is about ("" for none)
    // Matched exactly, including the ␀ picture the checker puts in place of a NUL byte in a name.
    const char* key;
    // Looked for anywhere in the message with find. Rows without a severity never read it.
    const char* says;  // a piece of the message
    // False for rows whose raw bytes are the point (binary, UTF-16). These run once, as
    // ProfileEncoding::Bytes, and their text is passed unchanged instead of through Encoded.
    bool everyEncoding = true;  // the text is UTF-8 and means the same saved in every encoding
};

// Short names so that each row of the table fits its severity in a single word.
constexpr auto Error = Severity::Error;
constexpr auto Warning = Severity::Warning;
constexpr auto Note = Severity::Note;
// An empty optional: the row expects no finding on its line about its setting.
constexpr std::optional<Severity> None;

// Each row is checked on its own, so the order only groups rows for the reader. A row whose
// description starts with "..." reuses the text of the row above and checks a different line or
// setting of the same result.
const Case Cases[] = {
    // Timings the game reads as 0 while their feature runs: errors, saying what the game does.
    {"only a switch: every missing timing is 0", "[GENERAL]\nENABLE_FALLING=1\n", 0, Error, "VERY_DRUNK", "MIN_TIME",
     "[VERY_DRUNK] MIN_TIME and MAX_TIME are missing: the game reads 0 for both, so the very drunk player falls on every "
     "drunk tick while walking or standing"},
    {"a section without its timings", "[ON_HORSE]\n", 1, Error, "ON_HORSE", "MIN_TIME",
     "falls off the horse on every drunk tick of riding"},
    {"empty values are missing keys", "[ON_HORSE]\nMIN_TIME=\nMAX_TIME\n", 2, Error, "ON_HORSE", "MIN_TIME",
     "MIN_TIME and MAX_TIME have no value: the game reads 0 for both, so the drunk player falls off the horse"},
    {"one empty, one missing", "[VERY_DRUNK]\nMAX_TIME_BAR=\n", 2, Error, "VERY_DRUNK", "MIN_TIME_BAR",
     "MIN_TIME_BAR is missing and MAX_TIME_BAR has no value: the game reads 0 for both, so the very drunk player falls on "
     "every drunk tick at a bar counter"},
    {"a missing MIN under a MAX", "[VERY_DRUNK]\nMAX_TIME=75\n", 1, Error, "VERY_DRUNK", "MIN_TIME",
     "MIN_TIME is missing: the game reads 0, so the wait between the very drunk player's falls while walking or standing "
     "runs from 0 to 75 ticks"},
    {"a missing MAX is one finding, not a second about the range", "[ON_HORSE]\nSTAY_DOWN_MIN=4\n", 1, Error, "ON_HORSE",
     "STAY_DOWN_MAX", "STAY_DOWN_MAX is missing: the game reads 0, so STAY_DOWN_MIN = 4 is above STAY_DOWN_MAX = 0"},
    {"...so nothing about the MIN", "[ON_HORSE]\nSTAY_DOWN_MIN=4\n", 2, None, "ON_HORSE", "STAY_DOWN_MIN", ""},
    {"a missing MIN with a MAX of 0", "[AI_VERY_DRUNK]\nMAX_TIME_VOMITING=0\n", 1, Error, "AI_VERY_DRUNK",
     "MIN_TIME_VOMITING", "MIN_TIME_VOMITING is missing: the game reads 0, as for MAX_TIME_VOMITING, so every bout of a very "
     "drunk bystander's vomiting is asked to last 0 s"},
    {"drunk sounds switched on without pauses", "[GENERAL]\nDRUNK_SOUNDS=1\n", 0, Error, "MODERATELY_DRUNK",
     "DRUNK_SOUNDS_MIN", "makes a drunk sound on every drunk tick"},
    {"drunk sounds are off unless switched on", "[GENERAL]\nSING_KEY=84\n", 0, None, "MODERATELY_DRUNK", "DRUNK_SOUNDS_MIN", ""},
    {"vomiting is on unless switched off", "[GENERAL]\nSING_KEY=84\n", 0, Error, "MODERATELY_DRUNK",
     "MIN_TIME_START_VOMITING", "starts vomiting on every vomit tick"},
    {"no bar timings needed without bar falls", "[GENERAL]\nENABLE_FALLING_BEHIND_BAR=0\n", 0, None, "VERY_DRUNK",
     "MIN_TIME_BAR", ""},
    {"no fall timings needed without falls", "[GENERAL]\nENABLE_FALLING=0\n", 0, None, "ON_HORSE", "MIN_TIME", ""},
    {"bystanders need ENABLE_VOMITING to be noticed at all", "[GENERAL]\nENABLE_VOMITING=0\n", 0, None, "AI_VERY_DRUNK",
     "MIN_TIME", ""},
    {"bystander falls need their timings", "[AI_GENERAL]\nENABLE_AI_VOMITING=0\n", 0, Error, "AI_VERY_DRUNK", "MIN_TIME",
     "every very drunk bystander falls on every drunk tick it counts"},
    {"bystander vomiting off needs no timings", "[AI_GENERAL]\nENABLE_AI_VOMITING=0\n", 0, None, "AI_VERY_DRUNK",
     "MIN_TIME_START_VOMITING", ""},
    {"timings written as 0 are what the file says, but worth a word", "[GENERAL]\nDRUNK_SOUNDS=1\n[VERY_DRUNK]\n"
     "DRUNK_SOUNDS_MIN=0\nDRUNK_SOUNDS_MAX=0\n", 4, Warning, "VERY_DRUNK", "DRUNK_SOUNDS_MIN",
     "DRUNK_SOUNDS_MIN and DRUNK_SOUNDS_MAX are both 0: the very drunk player makes a drunk sound on every drunk tick"},
    {"a range the wrong way round", "[VERY_DRUNK]\nMAX_TIME=10\nMIN_TIME=30\n", 3, Error, "VERY_DRUNK", "MIN_TIME",
     "MIN_TIME = 30 is above MAX_TIME = 10 in [VERY_DRUNK]"},
    {"a range the wrong way round as the game reads it", "[MODERATELY_DRUNK]\nMIN_TIME_START_VOMITING=120\n"
     "MAX_TIME_START_VOMITING=1,000\n", 2, Error, "MODERATELY_DRUNK", "MIN_TIME_START_VOMITING",
     "MIN_TIME_START_VOMITING = 120 is above MAX_TIME_START_VOMITING = 1,000 (read as 1) in [MODERATELY_DRUNK]"},
    {"a range the wrong way round that nothing uses", "[GENERAL]\nENABLE_FALLING=0\n[ON_HORSE]\nMIN_TIME=9\nMAX_TIME=3\n", 4,
     Warning, "ON_HORSE", "MIN_TIME", "MIN_TIME = 9 is above MAX_TIME = 3 in [ON_HORSE]; unused while ENABLE_FALLING is off"},

    // The file as a whole.
    {"an empty file", "", 0, Error, "", "", "the file is empty: every setting takes its built-in default, with every timing 0: "
     "the drunk player falls on every drunk tick"},
    {"blanks only (and a byte-order mark, in the encodings that have one)", " \r\n\t\n", 0, Error, "", "", "the file is empty"},
    {"comments only", "; my settings\n# more\n", 0, Error, "", "", "no section the game reads ([GENERAL], [VERY_DRUNK], ...), so "
     "every setting takes its built-in default"},
    {"only sections the game does not read", "[GENERALL]\nSING_KEY=84\n", 0, Error, "", "", "no section the game reads"},
    {"...each with the name it was meant to be", "[GENERALL]\nSING_KEY=84\n", 1, Error, "GENERALL", "",
     "unknown section [GENERALL]: the game ignores its keys; did you mean [GENERAL]?"},
    {"binary bytes", "\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0 =\n[x]\n"sv, 0, Error, "", "",
     "not a settings file: it holds binary bytes", false},
    {"...and nothing about their lines", "\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0 =\n[x]\n"sv, 2, None, "x",
     "", "", false},
    {"UTF-16 without a byte-order mark", "[\0G\0E\0N\0E\0R\0A\0L\0]\0\r\0\n\0S\0I\0N\0G\0_\0K\0E\0Y\0=\0" "8\0" "4\0"sv, 0,
     Error, "", "", "UTF-16 text without a byte-order mark: the game reads it as single bytes", false},
    {"UTF-16 with an odd byte after the mark", "\xFF\xFE[\0G\0E\0N\0E\0R\0A\0L\0]\0\n\0S\0I\0N\0G\0_\0K\0E\0Y\0=\0" "8\0" "4"sv,
     2, Warning, "", "", "the file is UTF-16 with an odd number of bytes after its byte-order mark", false},
    {"UTF-16 of even length is fine", "\xFF\xFE[\0G\0E\0N\0E\0R\0A\0L\0]\0\n\0S\0I\0N\0G\0_\0K\0E\0Y\0=\0" "8\0" "4\0"sv, 2,
     None, "", "", "", false},

    // Values the game reads differently from how they are written: the text as written, the value read.
    {"a value past the 32-bit range", "[GENERAL]\nROLL_FORCE_GROUND=2147483648\n", 2, Error, "GENERAL", "ROLL_FORCE_GROUND",
     "ROLL_FORCE_GROUND = 2147483648 is read by the game as -2147483648: the number is beyond the 32-bit range"},
    {"a force far past it", "[GENERAL]\nROLL_FORCE_AIR=3000000000\n", 2, Error, "GENERAL", "ROLL_FORCE_AIR",
     "ROLL_FORCE_AIR = 3000000000 is read by the game as -1294967296"},
    {"a duration past it reads negative", "[AI_VERY_DRUNK]\nSTAY_DOWN_MIN=2147483648\nSTAY_DOWN_MAX=5\n", 2, Error,
     "AI_VERY_DRUNK", "STAY_DOWN_MIN", "STAY_DOWN_MIN = 2147483648 is read by the game as -2147483648"},
    {"the largest unsigned number reads as -1", "[MODERATELY_DRUNK]\nMIN_TIME=4294967295\nMAX_TIME=5\n", 2, Error,
     "MODERATELY_DRUNK", "MIN_TIME", "MIN_TIME = 4294967295 is read by the game as -1"},
    {"a number beyond 64 bits", "[VERY_DRUNK]\nMAX_TIME=99999999999999999999999\n", 2, Error, "VERY_DRUNK", "MAX_TIME",
     "MAX_TIME = 99999999999999999999999 is read by the game as -159383553: the number is beyond the 32-bit range"},
    {"a thousands separator", "[MODERATELY_DRUNK]\nMIN_TIME_START_VOMITING=1\nMAX_TIME_START_VOMITING=1,000\n", 3, Error,
     "MODERATELY_DRUNK", "MAX_TIME_START_VOMITING", "MAX_TIME_START_VOMITING = 1,000 is read by the game as 1: it stops "
     "reading at ','"},
    {"a decimal point", "[ON_HORSE]\nSTAY_DOWN_MIN=1\nSTAY_DOWN_MAX=2.5\n", 3, Error, "ON_HORSE", "STAY_DOWN_MAX",
     "STAY_DOWN_MAX = 2.5 is read by the game as 2: it stops reading at '.'"},
    {"digits in groups", "[GENERAL]\nADD_DRUNK_TIME_LEVEL_1=1 000\n", 2, Error, "GENERAL", "ADD_DRUNK_TIME_LEVEL_1",
     "is read by the game as 1: it stops reading at the space"},
    {"a base prefix in capitals", "[GENERAL]\nSING_KEY=0X54\n", 2, Error, "GENERAL", "SING_KEY",
     "SING_KEY = 0X54 is read by the game as 0"},
    {"digits cut off by the game's buffer", "[VERY_DRUNK]\nMIN_TIME=000000000000000000000000000000005\nMAX_TIME=9\n", 2,
     Error, "VERY_DRUNK", "MIN_TIME", "MIN_TIME = 000000000000000000000000000000005 is read by the game as 0: the game reads "
     "only the first 29 characters of a value"},
    {"a long value whose number fits", "[VERY_DRUNK]\nMIN_TIME=5                              ; long comment\nMAX_TIME=9\n",
     2, None, "VERY_DRUNK", "MIN_TIME", ""},
    {"trailing text after the number", "[ON_HORSE]\nMIN_TIME=30s\nMAX_TIME=60\n", 2, Warning, "ON_HORSE", "MIN_TIME",
     "MIN_TIME = 30s: the game reads 30 and ignores the rest"},
    {"a comment after the number", "[ON_HORSE]\nMIN_TIME=30 ; half a minute\nMAX_TIME=60\n", 2, None, "ON_HORSE", "MIN_TIME", ""},
    {"not a number", "[GENERAL]\nDRUNK_SOUNDS=yes\n", 2, Error, "GENERAL", "DRUNK_SOUNDS", "DRUNK_SOUNDS = yes is not a number: "
     "the game reads 0"},
    {"quoted blanks read as 0, not as the default", "[GENERAL]\nFALL_PAIN_SCREAM=\" \"\n", 2, Error, "GENERAL",
     "FALL_PAIN_SCREAM", "is not a number: the game reads 0"},
    {"a quoted or hexadecimal value reads as written", "[GENERAL]\nSING_KEY=\"0x54\"\n", 2, None, "GENERAL", "SING_KEY", ""},

    // Deliberate choices, and what the other keys mean.
    {"a singing key of 255 is singing off", "[GENERAL]\nSING_KEY=255\n", 2, Note, "GENERAL", "SING_KEY",
     "SING_KEY = 255: no key has a code of 255 or more, so singing is off"},
    {"a singing key of 300 too", "[GENERAL]\nSING_KEY=300\n", 2, Note, "GENERAL", "SING_KEY", "so singing is off"},
    {"a negative singing key too", "[GENERAL]\nSING_KEY=-1\n", 2, Note, "GENERAL", "SING_KEY",
     "a negative key code counts as 255 or more, which no key has, so singing is off"},
    {"a singing key of 0 too", "[GENERAL]\nSING_KEY=0\n", 2, Note, "GENERAL", "SING_KEY", "no key has the code 0, so singing is off"},
    {"an empty singing key is a missing one", "[GENERAL]\nSING_KEY=\n", 2, Warning, "GENERAL", "SING_KEY",
     "SING_KEY has no value: the game uses its default, 84, as if the line were not there"},
    {"a known key without '='", "[GENERAL]\nSING_KEY\n", 2, Warning, "GENERAL", "SING_KEY", "SING_KEY has no value (no '=')"},

    // A NUL byte ends the name or value it stands in, and hides a header it comes before: the finding
    // says what the game reads, showing the NUL as a picture.
    {"a value starting with NUL gives the default", "[GENERAL]\nSING_KEY=\0" "5\n"sv, 2, Error, "GENERAL", "SING_KEY",
     "SING_KEY = a NUL byte, then \"5\": the game reads the value only up to the NUL byte, which leaves it empty, so "
     "SING_KEY takes its default, 84; delete the NUL byte"},
    {"a value cut short by a NUL", "[GENERAL]\nSING_KEY=7\0" "0\n"sv, 2, Error, "GENERAL", "SING_KEY",
     "SING_KEY = 7, then a NUL byte, then \"0\": the game reads the value only up to the NUL byte, so SING_KEY is 7; "
     "delete the NUL byte"},
    {"a NUL after the whole value loses nothing", "[GENERAL]\nSING_KEY=71\0\n"sv, 2, Warning, "GENERAL", "SING_KEY",
     "SING_KEY = 71, then a NUL byte: the game reads the value only up to the NUL byte, so SING_KEY is 71"},
    {"names end at NUL", "[GENERAL\0old]\nSING_KEY\0old=300\n"sv, 2, Note, "GENERAL", "SING_KEY", "singing is off"},
    {"...a key name that still reads as a key", "[GENERAL]\nSING_KEY\0old=71\n"sv, 2, Warning, "GENERAL", "SING_KEY␀old",
     "the key name SING_KEY␀old has a NUL byte in it: the game reads the name only up to the NUL byte, as SING_KEY; delete "
     "the NUL byte"},
    {"...a key name cut to one the game does not know", "[GENERAL]\nSI\0NG_KEY=71\n"sv, 2, Error, "GENERAL", "SI",
     "the key name SI␀NG_KEY has a NUL byte in it: the game reads the name only up to the NUL byte, as SI, a key it does "
     "not know in [GENERAL], so it ignores this line; delete the NUL byte to make it SING_KEY"},
    {"...a blank before the NUL is part of the name", "[GENERAL]\nROLL_FORCE_AIR \0=5\n"sv, 2, Error, "GENERAL",
     "ROLL_FORCE_AIR ", "as \"ROLL_FORCE_AIR \", a key it does not know in [GENERAL], so it ignores this line; delete the "
     "NUL byte to make it ROLL_FORCE_AIR"},
    {"...the text after the NUL quoted so that a quote in it shows", "[ON_HORSE]\nMIN_TIME=\"4\0\"\nMAX_TIME=5\n"sv, 2,
     Error, "ON_HORSE", "MIN_TIME", "MIN_TIME = \"4, then a NUL byte, then '\"': the game reads the value only up to the NUL "
     "byte, so MIN_TIME is 0"},
    {"...a section name that still reads as the section", "[GENERAL\0x]\nSING_KEY=71\n"sv, 1, Warning, "GENERAL␀x", "",
     "as [GENERAL], so the keys below count in [GENERAL]; delete the NUL byte"},
    {"...a section name cut to one the game does not know", "[GEN\0ERAL]\nSING_KEY=71\n[VERY_DRUNK]\n"sv, 1, Error,
     "GEN␀ERAL", "", "section [GEN␀ERAL] has a NUL byte in its name: the game reads the name only up to the NUL byte, as "
     "[GEN], a section it does not know, so it ignores the keys below; delete the NUL byte to make it [GENERAL]"},
    {"a NUL before a header keeps the lines below in the section above",
     "[GENERAL]\nSING_KEY=71\n\0[VERY_DRUNK]\nMIN_TIME=3\n"sv, 3, Error, "VERY_DRUNK", "",
     "a NUL byte before [VERY_DRUNK]: the game does not take this line as a section header, so the lines below it, up to "
     "the next section, belong to [GENERAL] above, and [VERY_DRUNK] is missing; delete the NUL byte"},
    {"...or before any section", "\0[GENERAL]\nSING_KEY=71\n[ON_HORSE]\n"sv, 1, Error, "GENERAL", "",
     "the lines below it, up to the next section, come before any section and are ignored"},
    {"a control character shows as its picture", "[GENERAL]\nDRUNK_SOUNDS=\x1b[2J\n", 2, Error, "GENERAL", "DRUNK_SOUNDS",
     "DRUNK_SOUNDS = ␛[2J is not a number: the game reads 0"},
    {"a switch of 2", "[GENERAL]\nENABLE_FALLING=2\n", 2, Warning, "GENERAL", "ENABLE_FALLING", "counts as on"},
    {"the screen effect key is a switch too", "[GENERAL]\nDISABLE_DRUNK_SCREEN_EFFECT=2\n", 2, Warning, "GENERAL",
     "DISABLE_DRUNK_SCREEN_EFFECT", "counts as on"},
    {"negative tick time", "[AI_VERY_DRUNK]\nMIN_TIME=-5\nMAX_TIME=5\n", 2, Error, "AI_VERY_DRUNK", "MIN_TIME",
     "MIN_TIME = -5: a time cannot be negative"},
    {"a switch with TIME in its name is no time", "[GENERAL]\nCOMBINE_DRUNK_TIME_LEVELS=-1\n", 2, Warning, "GENERAL",
     "COMBINE_DRUNK_TIME_LEVELS", "is a switch: -1 counts as on"},
    {"negative duration", "[MODERATELY_DRUNK]\nSTAY_DOWN_MIN=-2\nSTAY_DOWN_MAX=3\n", 2, Error, "MODERATELY_DRUNK",
     "STAY_DOWN_MIN", "cannot be negative"},
    {"negative hold", "[GENERAL]\nADD_DRUNK_TIME_LEVEL_3=-1\n", 2, Error, "GENERAL", "ADD_DRUNK_TIME_LEVEL_3",
     "a time cannot be negative; the game holds nothing, as for 0"},
    {"seconds that overflow as milliseconds", "[VERY_DRUNK]\nMIN_TIME_VOMITING=1\nMAX_TIME_VOMITING=2147484\n", 3, Error,
     "VERY_DRUNK", "MAX_TIME_VOMITING", "overflows when turned into milliseconds (at most 2147483 s): the script keeps 2147483.647 s"},
    {"a negative force", "[GENERAL]\nROLL_FORCE_AIR=-500\n", 2, Warning, "GENERAL", "ROLL_FORCE_AIR",
     "is negative: the movement keys push the body the other way"},
    {"bystander falls switched on while nothing notices bystanders", "[GENERAL]\nENABLE_VOMITING=0\n[AI_GENERAL]\n"
     "ENABLE_AI_FALL=1\n", 4, Error, "AI_GENERAL", "ENABLE_AI_FALL",
     "ENABLE_AI_FALL = 1 has no effect while ENABLE_VOMITING is off: Wobblemere notices no drunk bystanders then, so none falls"},
    {"vomiting off says what else it stops", "[GENERAL]\nENABLE_VOMITING=0\n", 2, Note, "GENERAL", "ENABLE_VOMITING",
     "also stops drunk bystanders falling and vomiting"},
    {"falling off still leaves the game's own stumble", "[GENERAL]\nENABLE_FALLING=0\n", 2, Note, "GENERAL", "ENABLE_FALLING",
     "stops the timed falls only"},
    {"bar falls switched on under falls switched off", "[GENERAL]\nENABLE_FALLING=0\nENABLE_FALLING_BEHIND_BAR=1\n", 3, Note,
     "GENERAL", "ENABLE_FALLING_BEHIND_BAR", "has no effect while ENABLE_FALLING is off"},

    // Lines the game skips or never reaches.
    {"unknown section, with the nearest name", "[GENERAL]\nSING_KEY=84\n[VERY_DRUNKK]\nMIN_TIME=3\n", 3, Error, "VERY_DRUNKK", "",
     "did you mean [VERY_DRUNK]"},
    {"unknown key, with the nearest name", "[MODERATELY_DRUNK]\nMIN_TIM=3\n", 2, Error, "MODERATELY_DRUNK", "MIN_TIM",
     "did you mean MIN_TIME?"},
    {"a key that belongs in another section", "[MODERATELY_DRUNK]\nMIN_TIME_BAR=3\n", 2, Error, "MODERATELY_DRUNK",
     "MIN_TIME_BAR", "belongs in [VERY_DRUNK]"},
    {"duplicate key with another value", "[GENERAL]\nSING_KEY=84\n\nsing_key=85\n", 4, Error, "GENERAL", "SING_KEY",
     "first at line 2"},
    {"duplicate key with the same value", "[GENERAL]\nSING_KEY=84\nSING_KEY=84\n", 3, Warning, "GENERAL", "SING_KEY", "same value"},
    {"a section twice", "[GENERAL]\nSING_KEY=84\n[GENERAL]\nDRUNK_SOUNDS=1\n", 3, Error, "GENERAL", "",
     "every key below this header is ignored"},
    {"a line the reader skips", "[GENERAL]\nSING_KEY 84\n", 2, Warning, "", "", "ignores this line"},
    {"a key before any section", "SING_KEY=84\n[GENERAL]\n", 1, Warning, "", "SING_KEY", "before the first [section]"},
    {"a header without its bracket", "[GENERAL]\nSING_KEY=84\n[VERY_DRUNK\n", 3, Warning, "", "", "without a closing ']'"},
};

// Each case: exactly one finding on its line about its setting that says its phrase, with its
// severity, in every encoding a settings file can be saved in (the checker judges what the game's
// reader sees, not the bytes); or, for a case without a severity, no finding on that line about that
// setting at all.
TEST(SimCheck, EachFindingIsOnItsLineWithItsSeverityAndSaysWhatTheGameDoes) {
    // Every row is run in every encoding. This means the line, section, key and message must come
    // out the same whether the file is plain bytes or re-encoded.
    for (const Case& c : Cases) {
        for (const ProfileEncoding encoding : AllProfileEncodings) {
            // Rows that are already a particular byte layout are not re-encoded, since re-encoding
            // would change the very bytes under test.
            if (!c.everyEncoding && encoding != ProfileEncoding::Bytes) continue;
            SCOPED_TRACE(std::string(c.what) + ", " + EncodingName(encoding));
            // Encoded turns the UTF-8 text into the bytes of the given encoding, byte-order mark
            // included where that encoding has one, as the "blanks only" row notes.
            const std::vector<Finding> findings =
                CheckSettingsText(c.everyEncoding ? Encoded(c.ini, encoding) : std::string(c.ini));
            // Collects every finding about this exact line and setting, whatever its message. The
            // check that there is no second word on the same thing uses this collection.
            std::vector<const Finding*> about;
            for (const Finding& f : findings)
                if (f.line == c.line && f.section == c.section && f.key == c.key) about.push_back(&f);
            // A row without a severity passes only if nothing at all is said about that setting on
            // that line.
            if (!c.severity) {
                EXPECT_TRUE(about.empty()) << Listed(findings);
                continue;
            }
            // Keeps only the findings whose message contains the row's phrase.
            std::vector<const Finding*> saying;
            for (const Finding* f : about)
                if (f->message.find(c.says) != std::string::npos) saying.push_back(f);
            // ASSERT ends this row and encoding before saying[0] is read if the phrase matched
            // zero findings or several.
            ASSERT_EQ(saying.size(), 1u) << Listed(findings);
            EXPECT_EQ(saying[0]->severity, *c.severity) << saying[0]->message;
            // One finding per setting and line: no second word on the same thing.
            EXPECT_EQ(about.size(), 1u) << Listed(findings);
        }
    }
}

// A file with several mistakes, names and values beyond ASCII and Windows line ends: word for word
// the same findings whatever the encoding.
TEST(SimCheck, AFileGivesTheSameFindingsInEveryEncoding) {
    // CRLF line ends, non-ASCII text in a comment, in a value and in a section name. The trailing
    // comments number the lines the way the checker counts them.
    const std::string_view ini =
        "; réglages de Wobblemere\r\n"  // 1
        "[GENERAL]\r\n"                 // 2
        "SING_KEY=300\r\n"              // 3
        "AIR_RAGDOLL=\r\n"              // 4
        "AIR_RAGDOLL=1\r\n"             // 5
        "DRUNK_SOUNDS=oui ✓\r\n"        // 6
        "ENABLE_VOMITING=0\r\n"         // 7
        "[VERY_DRÜNK]\r\n"              // 8
        "MIN_TIME=3\r\n"                // 9: under an unknown section, reported with it
        "[ON_HORSE]\r\n"                // 10
        "MIN_TIME=9\r\n"                // 11
        "MAX_TIME\r\n";                 // 12
    // A finding that carries a line number, written out in full so that the whole message is
    // compared and not just a piece of it.
    struct Expected {
        int line;
        Severity severity;
        std::string_view message;
    };
    const Expected expected[] = {
        {3, Note, "SING_KEY = 300: no key has a code of 255 or more, so singing is off"},
        {4, Warning, "AIR_RAGDOLL has no value: the game uses its default, 0, as if the line were not there"},
        {5, Error, "AIR_RAGDOLL is set again in [GENERAL] (first at line 4, without a value): the game reads only the first"},
        {6, Error, "DRUNK_SOUNDS = oui ✓ is not a number: the game reads 0"},
        {7, Note, "ENABLE_VOMITING = 0 also stops drunk bystanders falling and vomiting (Wobblemere no longer notices them) "
                  "and the player's short falls when the game's own stumble takes hold. To stop only the player's "
                  "vomiting, keep ENABLE_VOMITING=1 and set MIN_TIME_START_VOMITING and MAX_TIME_START_VOMITING in "
                  "[MODERATELY_DRUNK] and [VERY_DRUNK] to 1000000000: the player's first bout then waits 1000000000 vomit "
                  "ticks, some 32 years of drunk play"},
        {8, Error, "unknown section [VERY_DRÜNK]: the game ignores its keys; did you mean [VERY_DRUNK]?"},
        {10, Error, "[ON_HORSE] STAY_DOWN_MIN and STAY_DOWN_MAX are missing: the game reads 0 for both, so the player is asked "
                    "to stay down 0 s after every fall from the horse"},
        {12, Error, "[ON_HORSE] MAX_TIME has no value: the game reads 0, so MIN_TIME = 9 is above MAX_TIME = 0: the range is "
                    "the wrong way round, which the game's random draw is not made for (the preview takes 9 ticks every "
                    "time); set MAX_TIME at or above MIN_TIME"},
    };
    // The raw bytes give the reference result that every encoding must reproduce word for word.
    const std::vector<Finding> asBytes = CheckSettingsText(ini);
    std::vector<Finding> onLines;
    for (const Finding& f : asBytes)
        if (f.line > 0) onLines.push_back(f);
    // An exact count, so an extra finding on any line fails the test, not only a wrong one.
    ASSERT_EQ(onLines.size(), std::size(expected)) << Listed(asBytes);
    for (size_t i = 0; i < onLines.size(); ++i) {
        EXPECT_EQ(onLines[i].line, expected[i].line);
        EXPECT_EQ(onLines[i].severity, expected[i].severity);
        EXPECT_EQ(onLines[i].message, expected[i].message);
    }
    // The misspelt section leaves [VERY_DRUNK]'s fall timings at 0 (falls are on): one error each,
    // about the file as a whole, since the section is nowhere, under the misspelt header.
    EXPECT_EQ(std::count_if(asBytes.begin(), asBytes.end(),
                            [&](const Finding& f) {
                                // cause is an index into the same vector, so asBytes[*f.cause] is
                                // the finding it hangs under. The expected count of five matches
                                // the seven [VERY_DRUNK] pairs of the grouping test below, less
                                // the two vomiting pairs that ENABLE_VOMITING=0 leaves unused.
                                return f.line == 0 && f.section == "VERY_DRUNK" && f.cause && asBytes[*f.cause].line == 8;
                            }),
              5);
    // Listed includes order, severity, section and key, so each encoding must agree on everything,
    // not only on the number of findings.
    for (const ProfileEncoding encoding : AllProfileEncodings) {
        SCOPED_TRACE(EncodingName(encoding));
        EXPECT_EQ(Listed(CheckSettingsText(Encoded(ini, encoding))), Listed(asBytes));
    }
}

// A mistake that leaves keys out comes first and what it causes follows under it: whoever reads the
// list top down meets the misspelt name before the "missing" errors it explains. Each case: the
// cause (its line and a piece of its message) and the findings that must stand under it, and no
// others.
TEST(SimCheck, ACauseComesFirstWithWhatItLeadsToUnderIt) {
    // causeLine and cause locate the one finding the others hang under. under holds pieces of the
    // messages that must follow it, in order.
    struct Grouping {
        const char* what;
        std::string_view ini;
        int causeLine;
        const char* cause;
        std::vector<const char*> under;
    };
    // The player's fall and vomiting timings of [VERY_DRUNK], as the shipped file has them.
    const std::string veryDrunk =
        "MIN_TIME=90\nMAX_TIME=160\nSTAY_DOWN_MIN=4\nSTAY_DOWN_MAX=8\nMIN_TIME_RUNNING=80\nMAX_TIME_RUNNING=140\n"
        "STAY_DOWN_MIN_RUN=6\nSTAY_DOWN_MAX_RUN=12\nMIN_TIME_BAR=120\nMAX_TIME_BAR=240\nMIN_TIME_START_VOMITING=150\n"
        "MAX_TIME_START_VOMITING=300\nMIN_TIME_VOMITING=8\nMAX_TIME_VOMITING=14\n";
    const std::string misspeltSection = "[GENERAL]\nENABLE_FALLING=1\n[VERY DRUNK]\n" + veryDrunk;
    const std::string hiddenHeader = "[GENERAL]\nENABLE_FALLING=1\n" + std::string("\0", 1) + "[VERY_DRUNK]\n" + veryDrunk;
    const Grouping cases[] = {
        {"a misspelt section: every timing of the section it was meant to be", misspeltSection, 3,
         "unknown section [VERY DRUNK]: the game ignores its keys; did you mean [VERY_DRUNK]?",
         {"[VERY_DRUNK] MIN_TIME and MAX_TIME are missing", "[VERY_DRUNK] STAY_DOWN_MIN and STAY_DOWN_MAX are missing",
          "[VERY_DRUNK] MIN_TIME_RUNNING and MAX_TIME_RUNNING are missing",
          "[VERY_DRUNK] STAY_DOWN_MIN_RUN and STAY_DOWN_MAX_RUN are missing",
          "[VERY_DRUNK] MIN_TIME_BAR and MAX_TIME_BAR are missing",
          "[VERY_DRUNK] MIN_TIME_START_VOMITING and MAX_TIME_START_VOMITING are missing",
          "[VERY_DRUNK] MIN_TIME_VOMITING and MAX_TIME_VOMITING are missing"}},
        {"a misspelt key: the key it was meant to be", "[ON_HORSE]\nMIN_TIME=90\nMAX_TIME=240\nSTAY_DOWN_MIN=4\nSTAY_DOWN_MAXX=8\n",
         5, "unknown key STAY_DOWN_MAXX in [ON_HORSE]: the game ignores it; did you mean STAY_DOWN_MAX?",
         {"[ON_HORSE] STAY_DOWN_MAX is missing: the game reads 0, so STAY_DOWN_MIN = 4 is above STAY_DOWN_MAX = 0: the range is "
          "the wrong way round"}},
        {"a key in the wrong section: its own section's key", "[MODERATELY_DRUNK]\nMIN_TIME_BAR=120\nMAX_TIME_BAR=240\n", 2,
         "unknown key MIN_TIME_BAR in [MODERATELY_DRUNK]: the game ignores it; that key belongs in [VERY_DRUNK]",
         {"[VERY_DRUNK] MIN_TIME_BAR and MAX_TIME_BAR are missing"}},
        {"a section named again: the keys it holds that the first lacks",
         "[ON_HORSE]\nMIN_TIME=90\nMAX_TIME=240\n[ON_HORSE]\nSTAY_DOWN_MIN=4\nSTAY_DOWN_MAX=8\n", 4,
         "section [ON_HORSE] again (first at line 1)", {"[ON_HORSE] STAY_DOWN_MIN and STAY_DOWN_MAX are missing"}},
        {"a header a NUL hides: the section it was, and the lines below it", hiddenHeader, 3,
         "a NUL byte before [VERY_DRUNK]: the game does not take this line as a section header",
         // The section's missing timings have no line, so they come first.
         {"[VERY_DRUNK] MIN_TIME and MAX_TIME are missing", "[VERY_DRUNK] STAY_DOWN_MIN and STAY_DOWN_MAX are missing",
          "[VERY_DRUNK] MIN_TIME_RUNNING and MAX_TIME_RUNNING are missing",
          "[VERY_DRUNK] STAY_DOWN_MIN_RUN and STAY_DOWN_MAX_RUN are missing",
          "[VERY_DRUNK] MIN_TIME_BAR and MAX_TIME_BAR are missing",
          "[VERY_DRUNK] MIN_TIME_START_VOMITING and MAX_TIME_START_VOMITING are missing",
          "[VERY_DRUNK] MIN_TIME_VOMITING and MAX_TIME_VOMITING are missing", "unknown key MIN_TIME in [GENERAL]",
          "unknown key MAX_TIME in [GENERAL]", "unknown key STAY_DOWN_MIN in [GENERAL]",
          "unknown key STAY_DOWN_MAX in [GENERAL]", "unknown key MIN_TIME_RUNNING in [GENERAL]",
          "unknown key MAX_TIME_RUNNING in [GENERAL]", "unknown key STAY_DOWN_MIN_RUN in [GENERAL]",
          "unknown key STAY_DOWN_MAX_RUN in [GENERAL]", "unknown key MIN_TIME_BAR in [GENERAL]",
          "unknown key MAX_TIME_BAR in [GENERAL]", "unknown key MIN_TIME_START_VOMITING in [GENERAL]",
          "unknown key MAX_TIME_START_VOMITING in [GENERAL]", "unknown key MIN_TIME_VOMITING in [GENERAL]",
          "unknown key MAX_TIME_VOMITING in [GENERAL]"}},
        {"a value a NUL empties", "[ON_HORSE]\nMIN_TIME=90\nMAX_TIME=\0" "240\nSTAY_DOWN_MIN=4\nSTAY_DOWN_MAX=8\n"sv, 3,
         "MAX_TIME = a NUL byte, then \"240\": the game reads the value only up to the NUL byte, which leaves it empty",
         {"[ON_HORSE] MAX_TIME has no value: the game reads 0, so MIN_TIME = 90 is above MAX_TIME = 0"}},
        {"vomiting switched off: the bystander switches it silences",
         "[GENERAL]\nENABLE_FALLING=0\nENABLE_VOMITING=0\n[AI_GENERAL]\nENABLE_AI_FALL=1\nENABLE_AI_VOMITING=1\n", 3,
         "ENABLE_VOMITING = 0 also stops drunk bystanders falling and vomiting",
         {"ENABLE_AI_FALL = 1 has no effect while ENABLE_VOMITING is off",
          "ENABLE_AI_VOMITING = 1 has no effect while ENABLE_VOMITING is off"}},
    };
    // Each grouping is checked on the raw bytes only. Encodings are covered by the tests above.
    for (const Grouping& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Finding> findings = CheckSettingsText(c.ini);
        // The first finding on the cause's line that says the cause's phrase. Other findings may
        // share that line.
        const auto cause = std::find_if(findings.begin(), findings.end(), [&](const Finding& f) {
            return f.line == c.causeLine && f.message.find(c.cause) != std::string::npos;
        });
        ASSERT_NE(cause, findings.end()) << Listed(findings);
        // Finding::cause holds positions in this vector, so the cause's position is what its
        // effects must name.
        const size_t at = static_cast<size_t>(cause - findings.begin());
        EXPECT_FALSE(cause->cause) << "a cause stands on its own";
        // What it leads to follows it directly, in line order, and is exactly what the case names.
        size_t end = at + 1;
        while (end < findings.size() && findings[end].cause == at) ++end;
        // The run of findings directly after the cause that name it as their cause. The run stops
        // at the first finding that does not.
        std::vector<std::string> under;
        for (size_t i = at + 1; i < end; ++i) under.push_back(findings[i].message);
        // Every finding that names the cause must lie inside that run. A matching effect that
        // appears elsewhere in the list would make this count larger than the run.
        EXPECT_EQ(std::count_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.cause == at; }),
                  static_cast<std::ptrdiff_t>(under.size()))
            << Listed(findings);
        // The run must hold exactly the effects the case names, no more. The comparison then goes
        // piece by piece in order.
        ASSERT_EQ(under.size(), c.under.size()) << Listed(findings);
        for (size_t i = 0; i < under.size(); ++i) EXPECT_NE(under[i].find(c.under[i]), std::string::npos) << under[i];
        // Within the run, line-0 findings (pairs missing from the whole file) sort before the ones
        // on lines. This is the order the hidden-header case lists.
        EXPECT_TRUE(std::is_sorted(findings.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                   findings.begin() + static_cast<std::ptrdiff_t>(end),
                                   [](const Finding& a, const Finding& b) { return a.line < b.line; }));
        // Findings about nothing the cause explains keep their own place, in line order.
        std::vector<int> standing;
        // Causes and findings that stand alone (cause empty), in the order they appear, must rise
        // by line like a list with no grouping in it.
        for (const Finding& f : findings)
            if (!f.cause) standing.push_back(f.line);
        EXPECT_TRUE(std::is_sorted(standing.begin(), standing.end())) << Listed(findings);
    }

    // In the text, what a cause leads to stands indented under it; in the JSON, it names its cause.
    const std::vector<Finding> findings =
        CheckSettingsText("[ON_HORSE]\nMIN_TIME=90\nMAX_TIME=240\nSTAY_DOWN_MIN=4\nSTAY_DOWN_MAXX=8\n");
    std::ostringstream text;
    PrintFindings(text, "f.ini", findings);
    EXPECT_NE(text.str().find("f.ini:5: error: unknown key STAY_DOWN_MAXX in [ON_HORSE]: the game ignores it; did you mean "
                              "STAY_DOWN_MAX?\n  f.ini:1: error: [ON_HORSE] STAY_DOWN_MAX is missing"),
              std::string::npos)
        << text.str();
    // In the JSON, caused_by is the index of the cause in the same findings array, or null. This
    // check assumes the array keeps the vector's order.
    std::ostringstream json;
    PrintFindingsJson(json, "f.ini", findings);
    const nlohmann::json doc = nlohmann::json::parse(json.str());
    for (size_t i = 0; i < findings.size(); ++i) {
        const nlohmann::json& cause = doc["findings"][i]["caused_by"];
        if (findings[i].cause) EXPECT_EQ(cause, *findings[i].cause);
        else EXPECT_TRUE(cause.is_null());
    }
    size_t unknown = 0;
    while (unknown < findings.size() && findings[unknown].line != 5) ++unknown;
    // Guarantees the entry after it exists before both entries are read.
    ASSERT_LT(unknown + 1, findings.size()) << Listed(findings);
    EXPECT_TRUE(doc["findings"][unknown]["caused_by"].is_null());
    EXPECT_EQ(doc["findings"][unknown + 1]["caused_by"], unknown);
}

// A section the file lacks is a cause like a misspelt one: one finding about the file as a whole,
// saying what the game does without it, with the pairs it leaves at 0 under it, in every view. One
// whose pairs nothing uses is no finding at all.
TEST(SimCheck, AMissingSectionIsOneFindingWithItsPairsUnderIt) {
    // The built-in shipped settings text. The cases below remove or misspell its sections.
    const std::string shipped(ShippedSettingsText());
    // Removes a section from its header up to and including the newline before the next header, or
    // up to the end of the text for the last section. For "[A]\nx=1\n[B]\n", at is 0 and next is
    // 7, so 8 characters go and "[B]\n" is left. The header must be in the text.
    auto without = [](std::string text, std::string_view section) {
        const size_t at = text.find("[" + std::string(section) + "]");
        const size_t next = text.find("\n[", at);
        return text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    };
    // Without [ON_HORSE] the rest of the shipped file is correct, so exactly three findings
    // remain: the section and its two pairs.
    const std::vector<Finding> noHorse = CheckSettingsText(without(shipped, "ON_HORSE"));
    ASSERT_EQ(noHorse.size(), 3u) << Listed(noHorse);
    // The section is nowhere in the file, so its finding has no line to stand on.
    EXPECT_EQ(noHorse[0].line, 0);
    EXPECT_EQ(noHorse[0].severity, Error);
    EXPECT_EQ(noHorse[0].section, "ON_HORSE");
    EXPECT_FALSE(noHorse[0].cause);
    EXPECT_EQ(noHorse[0].message,
              "section [ON_HORSE] is missing, so the game reads 0 for every timing in it: the drunk player falls off the "
              "horse on every drunk tick of riding, and more; the 2 pairs it leaves at 0 follow. Add the section, as the "
              "shipped Wobblemere.ini has it");
    // Both pairs name position 0, the missing-section finding, as their cause.
    for (size_t i = 1; i < 3; ++i) EXPECT_EQ(noHorse[i].cause, 0u) << noHorse[i].message;
    EXPECT_TRUE(noHorse[1].message.starts_with("[ON_HORSE] MIN_TIME and MAX_TIME are missing")) << noHorse[1].message;
    EXPECT_TRUE(noHorse[2].message.starts_with("[ON_HORSE] STAY_DOWN_MIN and STAY_DOWN_MAX are missing")) << noHorse[2].message;
    // In text, whole-file findings print with no line number ("f.ini: error:"), effects are
    // indented, and the closing count covers all three errors.
    std::ostringstream text;
    PrintFindings(text, "f.ini", noHorse);
    EXPECT_EQ(text.str(), "f.ini: error: " + noHorse[0].message + "\n  f.ini: error: " + noHorse[1].message +
                              "\n  f.ini: error: " + noHorse[2].message + "\nf.ini: 3 errors, 0 warnings\n");

    // Riding falls switched off: nothing in [ON_HORSE] is used, so its absence says nothing.
    std::string off = without(shipped, "ON_HORSE");
    // The 16 is the length of "ENABLE_FALLING=1". The shipped text must contain that exact line.
    off.replace(off.find("ENABLE_FALLING=1"), 16, "ENABLE_FALLING=0");
    // With falls off, nothing in [ON_HORSE] is read, so no message may mention the section at all.
    for (const Finding& f : CheckSettingsText(off)) EXPECT_EQ(f.message.find("[ON_HORSE]"), std::string::npos) << f.message;

    // Four sections gone and one misspelt: five causes, each with what it leaves at 0 under it, the
    // sections that are nowhere first (they have no line), then the misspelt one on its line.
    std::string many = shipped;
    // Each call removes one more section from the text the previous call returned.
    for (const char* section : {"MODERATELY_DRUNK", "ON_HORSE", "AI_MODERATELY_DRUNK", "AI_VERY_DRUNK"})
        many = without(many, section);
    // The 12 is the length of "[VERY_DRUNK]", so the whole header is replaced by the misspelt one.
    many.replace(many.find("[VERY_DRUNK]"), 12, "[VERY_DRUNKK]");
    const std::vector<Finding> findings = CheckSettingsText(many);
    std::vector<std::string> causes;
    // Cutting at the first comma keeps "section [X] is missing" from the longer message. The
    // misspelt-section message has no comma and is kept whole. Any other standalone finding would
    // also show up here and fail the comparison below.
    for (const Finding& f : findings)
        if (!f.cause) causes.push_back(f.message.substr(0, f.message.find(',')));
    const std::vector<std::string> expected = {
        "section [MODERATELY_DRUNK] is missing", "section [ON_HORSE] is missing", "section [AI_MODERATELY_DRUNK] is missing",
        "section [AI_VERY_DRUNK] is missing", "unknown section [VERY_DRUNKK]: the game ignores its keys; did you mean [VERY_DRUNK]?"};
    EXPECT_EQ(causes, expected) << Listed(findings);
    // An effect of a line-0 cause must share its section, so each missing section gathers only its
    // own pairs.
    for (const Finding& f : findings) {
        if (!f.cause || findings[*f.cause].line != 0) continue;
        EXPECT_EQ(findings[*f.cause].section, f.section) << f.message;
    }
}

// Switching vomiting off silences the bystanders too; the finding says how to stop only the player's
// vomiting. Followed to the letter on the shipped file, that advice leaves a file without a mistake,
// a very drunk player who walks for half an hour without vomiting where the shipped file makes him
// vomit, and bystanders who still fall and vomit.
TEST(SimCheck, TheWayToStopOnlyThePlayersVomitingWorks) {
    // Opened in binary mode, so the file's bytes, line ends included, reach the checker unchanged.
    std::ifstream in(WOBBLEMERE_SOURCE_DIR "/Wobblemere.ini", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream read;
    read << in.rdbuf();
    const std::string shipped = read.str();

    // The smallest file that produces the ENABLE_VOMITING note, whose advice is taken apart below.
    const std::vector<Finding> off = CheckSettingsText("[GENERAL]\nENABLE_VOMITING=0\n");
    // The note is the finding keyed ENABLE_VOMITING. Its text is the sentence pattern shown below.
    const auto note = std::find_if(off.begin(), off.end(), [](const Finding& f) { return f.key == "ENABLE_VOMITING"; });
    ASSERT_NE(note, off.end());
    // "... keep ENABLE_VOMITING=1 and set A and B in [S] and [T] to N: ..."
    const std::string& advice = note->message;
    // The value starts after "] to " and runs up to the next ':'. From "[VERY_DRUNK] to
    // 1000000000: the player's..." it yields "1000000000".
    const size_t to = advice.find("] to ");
    ASSERT_NE(to, std::string::npos) << advice;
    const std::string value = advice.substr(to + 5, advice.find(':', to) - to - 5);
    // The rewrite below only follows the advice if the note names exactly these keys and sections.
    for (const char* part : {"keep ENABLE_VOMITING=1", "set MIN_TIME_START_VOMITING and MAX_TIME_START_VOMITING",
                             "in [MODERATELY_DRUNK] and [VERY_DRUNK]"})
        ASSERT_NE(advice.find(part), std::string::npos) << advice;

    // Rewrites the shipped file line by line, replacing after '=' only in the two player sections
    // named in the advice. Every other line is copied with a newline appended.
    std::string remedied;
    std::istringstream lines(shipped);
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        // section holds the whole header line last seen, so a key counts in the section whose
        // header came most recently above it.
        if (line.rfind('[', 0) == 0) section = line;
        const bool player = section == "[MODERATELY_DRUNK]" || section == "[VERY_DRUNK]";
        if (player && (line.rfind("MIN_TIME_START_VOMITING=", 0) == 0 || line.rfind("MAX_TIME_START_VOMITING=", 0) == 0))
            line = line.substr(0, line.find('=') + 1) + value;
        remedied += line + "\n";
    }
    // Confirms that at least one line was rewritten, so the checks below test the advice and not
    // the untouched file.
    ASSERT_NE(remedied.find("MIN_TIME_START_VOMITING=" + value), std::string::npos);
    // CheckStatus is 0 when no error is found, so following the advice must not itself introduce a
    // mistake.
    EXPECT_EQ(CheckStatus(CheckSettingsText(remedied)), 0) << Listed(CheckSettingsText(remedied));

    // A very drunk player who stays at 0.95 for 30 minutes of walking, since decay is 0, among 8
    // drunk bystanders. This is enough time for the shipped timings to bring on vomiting.
    const EveningPlan plan = ParseScenario(R"({
      "world": { "start_drunkenness": 0.95, "decay_per_minute": 0 },
      "timeline": [ { "activity": "walking", "for": "30:00" } ],
      "crowd": [ { "count": 8, "drunk": [0.85, 0.95] } ]
    })");
    // Previews the evening with the given settings text and adds up the counts of the summary rows
    // whose id is in ids, taken from the with side of the report.
    auto count = [&](const std::string& ini, std::initializer_list<SummaryRowId> ids) {
        const Report r = PreviewEvening(plan, "", SettingsFile::FromText("Wobblemere.ini", ini));
        int n = 0;
        for (const SummaryRow& row : Summarise(r.with))
            if (std::find(ids.begin(), ids.end(), row.id) != ids.end()) n += row.count;
        return n;
    };
    const auto playerVomits = {SummaryRowId::VomitPuke, SummaryRowId::VomitBraceWall};
    // The shipped file must make the player vomit here. Otherwise the zero below would prove
    // nothing about the advice.
    EXPECT_GT(count(shipped, playerVomits), 0);
    EXPECT_EQ(count(remedied, playerVomits), 0);
    // Bystander falls and vomiting must survive the change, which is what sets the advice apart
    // from switching ENABLE_VOMITING off.
    EXPECT_GT(count(remedied, {SummaryRowId::BystanderFallsModerately, SummaryRowId::BystanderFallsVery}), 0);
    EXPECT_GT(count(remedied, {SummaryRowId::BystanderVomitsModerately, SummaryRowId::BystanderVomitsVery}), 0);
}

// The file players download, and the same with every feature switched off and no timings at all.
TEST(SimCheck, TheShippedFileAndAFileWithEverythingOffHaveNoErrors) {
    // Read in binary mode, like the file players download, CR bytes and all.
    std::ifstream in(WOBBLEMERE_SOURCE_DIR "/Wobblemere.ini", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream shipped;
    shipped << in.rdbuf();
    // An empty Listed means no finding of any severity, not only no error.
    EXPECT_EQ(Listed(CheckSettingsText(shipped.str())), "");

    // With every feature off, no timing is read, so the missing sections must not produce errors
    // or warnings. Notes that explain the switches are allowed.
    const std::vector<Finding> off = CheckSettingsText(
        "[GENERAL]\nENABLE_FALLING=0\nENABLE_VOMITING=0\nDRUNK_SOUNDS=0\n[AI_GENERAL]\nENABLE_AI_FALL=0\nENABLE_AI_VOMITING=0\n");
    for (const Finding& f : off) EXPECT_EQ(f.severity, Note) << f.message;
    EXPECT_EQ(CheckStatus(off), 0);
}

TEST(SimCheck, FindingsComeInLineOrderAndOnlyErrorsDecideTheStatus) {
    // The file holds a switch of 2 (warning), a note, a singing key of 255 (note), a wrong-way
    // range (error), an unknown key, and a missing [MODERATELY_DRUNK] that gives line-0 errors.
    const std::vector<Finding> findings = CheckSettingsText(
        "[GENERAL]\nENABLE_FALLING=2\nENABLE_VOMITING=0\nSING_KEY=255\n[VERY_DRUNK]\nMIN_TIME=9\nMAX_TIME=1\nFOO=1\n");
    ASSERT_FALSE(findings.empty());
    // Line-0 findings sort first, and the rest follow in rising line order.
    EXPECT_TRUE(std::is_sorted(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; }));
    std::ostringstream out;
    // PrintFindings returns 1 when any error is printed. The status table below shows that
    // warnings and notes alone give 0.
    EXPECT_EQ(PrintFindings(out, "Wobblemere.ini", findings), 1);
    EXPECT_NE(out.str().find("Wobblemere.ini:6: error: MIN_TIME = 9 is above MAX_TIME = 1"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Wobblemere.ini:4: note: SING_KEY = 255"), std::string::npos) << out.str();
    // Findings about the whole file carry no line number.
    EXPECT_NE(out.str().find("Wobblemere.ini: error: [MODERATELY_DRUNK] MIN_TIME and MAX_TIME are missing"), std::string::npos)
        << out.str();

    // A settings text, the status PrintFindings must return for it, and the count line its output
    // must end with.
    struct Status {
        const char* ini;
        int status;
        const char* count;
    };
    // Both switches off gives one note. Each row below adds one finding to that base, and the
    // count line uses singular and plural forms ("1 warning", "2 notes").
    const char* const off = "[GENERAL]\nENABLE_FALLING=0\nENABLE_VOMITING=0\n";
    const Status statuses[] = {
        {"[GENERAL]\nENABLE_FALLING=0\nENABLE_VOMITING=0\nAIR_RAGDOLL=2\n", 0, "f: 0 errors, 1 warning, 1 note\n"},
        {"[GENERAL]\nENABLE_FALLING=0\nENABLE_VOMITING=0\nSING_KEY=0\n", 0, "f: 0 errors, 0 warnings, 2 notes\n"},
        {"[GENERAL]\nENABLE_FALLING=0\nENABLE_VOMITING=0\nSING_KEY=x\n", 1, "f: 1 error, 0 warnings, 1 note\n"},
        {off, 0, "f: 0 errors, 0 warnings, 1 note\n"},
    };
    // ends_with checks the closing count line without repeating the messages above it.
    for (const Status& s : statuses) {
        std::ostringstream printed;
        EXPECT_EQ(PrintFindings(printed, "f", CheckSettingsText(s.ini)), s.status) << s.ini;
        EXPECT_TRUE(printed.str().ends_with(s.count)) << printed.str();
    }
    // An empty list prints a single line of its own instead of a zero count, and returns 0.
    std::ostringstream clean;
    EXPECT_EQ(PrintFindings(clean, "f", {}), 0);
    EXPECT_EQ(clean.str(), "f: no problems found\n");
}

// The JSON keeps the shape it had (file, findings with line, severity and message, the counts) and
// adds the setting each finding is about and the count of notes.
TEST(SimCheck, JsonCarriesEverySeverityAndTheSetting) {
    const std::vector<Finding> findings = CheckSettingsText("[GENERAL]\nENABLE_FALLING=0\nENABLE_VOMITING=0\nSING_KEY=255\nAIR_RAGDOLL=3\nDRUNK_SOUNDS=x\n");
    std::ostringstream out;
    PrintFindingsJson(out, "my.ini", findings);
    const nlohmann::json doc = nlohmann::json::parse(out.str());
    EXPECT_EQ(doc["file"], "my.ini");
    EXPECT_EQ(doc["errors"], 1);
    EXPECT_EQ(doc["warnings"], 1);
    EXPECT_EQ(doc["notes"], 2);
    ASSERT_EQ(doc["findings"].size(), 4u);
    const nlohmann::json& singing = doc["findings"][1];
    EXPECT_EQ(singing["line"], 4);
    EXPECT_EQ(singing["severity"], "note");
    EXPECT_EQ(singing["section"], "GENERAL");
    EXPECT_EQ(singing["key"], "SING_KEY");
    EXPECT_EQ(singing["message"], "SING_KEY = 255: no key has a code of 255 or more, so singing is off");

    // A file that cannot be opened becomes a single whole-file error carrying the reason it was
    // given.
    std::ostringstream whole;
    PrintFindingsJson(whole, "gone.ini", CheckUnreadableSettingsFile("No such file or directory"));
    const nlohmann::json gone = nlohmann::json::parse(whole.str());
    EXPECT_EQ(gone["errors"], 1);
    EXPECT_EQ(gone["findings"][0]["line"], 0);
    // With no setting, section and key are JSON null, not empty strings.
    EXPECT_TRUE(gone["findings"][0]["section"].is_null());
    EXPECT_TRUE(gone["findings"][0]["key"].is_null());
    EXPECT_NE(gone["findings"][0]["message"].get<std::string>().find("cannot be read (No such file or directory)"),
              std::string::npos);
}

// Case is ignored: the lower-case "stay_down_mim" is one edit from STAY_DOWN_MIN.
TEST(SimCheck, NearestNameIgnoresCase) {
    EXPECT_EQ(NearestName("stay_down_mim", {"STAY_DOWN_MIN", "STAY_DOWN_MAX", "MIN_TIME"}), "STAY_DOWN_MIN");
    // AI_GENRAL is one insertion from AI_GENERAL but several edits from GENERAL, so the longer
    // candidate wins.
    EXPECT_EQ(NearestName("AI_GENRAL", {"GENERAL", "AI_GENERAL"}), "AI_GENERAL");
}

// The suggestion measures names a machine word at a time, and stops measuring a longer candidate
// once it cannot beat the best so far. Against the whole edit-distance table (first of the nearest wins), over names short and long, close to the
// keys and far from them, with an alphabet small enough for ties.
TEST(SimCheck, NearestNameMatchesTheFullTable) {
    // The full edit-distance table, where d[i][j] is the distance between the first i characters
    // of a and the first j of b. For example, "MIN_TIM" against "MIN_TIME" ends at 1.
    auto distance = [](const std::string& a, const std::string& b) {
        std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
        for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
        for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
        for (size_t i = 1; i <= a.size(); ++i)
            for (size_t j = 1; j <= b.size(); ++j)
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        return d[a.size()][b.size()];
    };
    // The last two keys are 64 and 72 characters long, so names reach and cross the length of a
    // 64-bit word.
    const std::vector<std::string> keys = {"MIN_TIME", "MAX_TIME", "STAY_DOWN_MIN", "STAY_DOWN_MAX", "MIN_TIME_RUNNING",
                                           "MAX_TIME_RUNNING", "STAY_DOWN_MIN_RUN", "STAY_DOWN_MAX_RUN", "MIN_TIME_BAR",
                                           "MAX_TIME_BAR", "ENABLE_FALLING", "SING_KEY", "AI",
                                           // a machine word of letters, and longer
                                           "STAY_DOWN_MIN_RUN_STAY_DOWN_MAX_RUN_MIN_TIME_RUNNING_MAX_TIME_RU",
                                           "STAY_DOWN_MIN_RUN_STAY_DOWN_MAX_RUN_MIN_TIME_RUNNING_MAX_TIME_RUNNING_AI"};
    // A fixed seed, so every run checks the same 400 names and a failing name can be found again.
    std::mt19937 random(20261212);
    // round % 4 picks the shape, so each of the four shapes gets 100 rounds.
    for (int round = 0; round < 400; ++round) {
        std::string name;
        const int shape = round % 4;
        // Three random positions of a key are overwritten from a small alphabet. A position can be
        // hit twice or keep its letter, so the result may still equal the key.
        if (shape == 0) {  // a key with a few characters changed
            name = keys[random() % keys.size()];
            for (int k = 0; k < 3; ++k) name[random() % name.size()] = "_AEIMNST"[random() % 8];
        } else {  // random text from a small alphabet, up to a long line
            // Shape 1 gives 0 to 11 characters, the empty name included. Shape 2 gives 10 to 49,
            // and shape 3 gives 200 to 2199. The lower-case letters exercise the case-insensitive
            // match.
            const size_t length = shape == 1 ? random() % 12 : shape == 2 ? 10 + random() % 40 : 200 + random() % 2000;
            for (size_t k = 0; k < length; ++k) name += "_AEIMNSTmin"[random() % 11];
        }
        // The reference distance is computed on the upper-cased name, since NearestName ignores
        // case and the keys are all upper case.
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string expected;
        // The strict < keeps the first of equally near keys, which is the tie rule NearestName
        // must follow. The small alphabet makes such ties common.
        size_t best = SIZE_MAX;
        for (const std::string& k : keys) {
            const size_t d = distance(upper, k);
            if (d < best) best = d, expected = k;
        }
        // Each round compares the result against the full-table answer, for short names and long
        // ones alike.
        EXPECT_EQ(NearestName(name, keys), expected) << name;
    }
}

}  // namespace
}  // namespace wm::sim
