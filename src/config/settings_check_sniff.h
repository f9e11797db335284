// Telling a file that is no settings text at all (binary bytes, UTF-16 without its byte-order mark)
// from plain text that merely lacks a section the game reads.
#pragma once

#include <string>
#include <string_view>

#include "config/profile_reader.h"

namespace wm::check {

// Why a file without a section the game reads is not a settings file at all, or "" when it is
// plain text that merely lacks one.
std::string NotASettingsFile(std::string_view bytes, ProfileEncoding encoding);

}  // namespace wm::check
