// A value text as a person reading the file takes it, held against what the game reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/profile_reader.h"

namespace wm::check {

// How a value text looks to a person reading the file: the number it seems to spell (wide, so a
// value beyond 32 bits shows), and what follows it. One pair of quotes around it is dropped, and
// the number is scanned by the profile reader's own scanner, as the game scans it, but whole:
// without the game's limit of 29 characters and without wrapping at 32 bits. What the game
// actually reads comes from the profile reader; this is what the checker holds it against.
struct ValueText {
    bool number = false;     // an optional sign, an optional prefix and at least one digit
    bool exact = true;       // false when the digits spell more than 64 bits hold
    int64_t wide = 0;
    size_t digitsEnd = 0;    // where the digits end, in the text inside the quotes
    bool continues = false;  // what follows reads as more of the same number: "1,000", "2.5", "1 000", "1e3", "0X54"
    bool trailing = false;   // more than a ';' comment follows the digits
    char stop = 0;           // the character the digits stop at
};
ValueText ReadValueText(std::string_view value);

// A value for a message: as the file writes it, and the number the game reads where that differs
// ("1,000 (read as 1)"); the number alone for a key the file leaves out.
std::string AsWritten(const ProfileFile::Line* line, int32_t reads);

}  // namespace wm::check
