// Text from a settings file as the checker's messages show it, and the checker's ways with names:
// upper-case for comparing, trimmed, NUL bytes shown or dropped, and a message kept to a length
// every view of the findings can show whole.
#pragma once

#include <string>
#include <string_view>

namespace wm::check {

std::string Upper(std::string_view s);
// Without the blanks around it (space, tab, CR, VT and FF).
std::string_view Trim(std::string_view s);
// Every control character but the tab as its picture, U+2400 to U+241F and U+2421.
std::string Shown(std::string_view text);
std::string WithoutNuls(std::string_view text);

// Messages longer than this are cut in the middle: a message may quote a whole line of the file,
// and no view (the log, a terminal, the page) is helped by pages of it. The checker's own words run
// to some 450 bytes and pass whole.
inline constexpr size_t MaxMessageBytes = 600;
// The message itself when it is short enough, else its start and end around " ... ", cut between
// UTF-8 characters.
std::string Shortened(std::string message);

}  // namespace wm::check
