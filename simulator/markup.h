// Text inside markup (the report page, the plot): what it must become so that a browser shows it
// as text, whatever bytes it came as.
#pragma once

#include <string>
#include <string_view>

namespace wm::sim {

// Text for an HTML element or attribute: markup characters escaped, bytes that are not UTF-8 (a
// settings file in a Windows code page) and control characters shown as U+FFFD.
std::string HtmlText(std::string_view text);

// Valid UTF-8 for text that is already markup (the plot): only bad bytes and control characters
// become U+FFFD; line breaks and tabs stay.
std::string ValidUtf8(std::string_view text);

}  // namespace wm::sim
