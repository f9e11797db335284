/*
 * Converts between UTF-8 strings and filesystem paths, and builds file reading, all-or-nothing
 * writing and a writability probe on them. The settings loaders read through ReadFile and pass the
 * text on to the settings parser or checker. ProgressBar either redraws a bar on a terminal or
 * writes occasional lines to a log, depending on what it was given.
 */
#include "simulator/cli_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "config/settings_check.h"

namespace wm::sim {

namespace fs = std::filesystem;

// Going through u8string makes the bytes count as UTF-8, not as the narrow code page a plain
// string path would use on Windows.
fs::path NativePath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Path(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::optional<std::string> ReadFile(const std::string& path, std::string& why) {
    std::error_code ec;
    // Checked first so that a directory gets a clear reason rather than whatever the stream would
    // report.
    if (fs::is_directory(NativePath(path), ec)) {
        why = "is a directory, not a file";
        return std::nullopt;
    }
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) {
        // errno as the failed open left it.
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Only a read error counts here; reaching the end of the file is expected.
    if (in.bad()) {
        why = "cannot be read";
        return std::nullopt;
    }
    return text.str();
}

namespace {

// Text that reads as a scenario: JSON whose first character opens an object.
bool LooksLikeScenario(const std::string& text) {
    const size_t b = text.find_first_not_of(" \t\r\n");
    return b != std::string::npos && text[b] == '{';
}

}  // namespace

std::optional<SettingsFile> LoadSettingsFile(const std::string& path, bool named, std::string& problem) {
    std::string why;
    std::optional<std::string> text = ReadFile(path, why);
    if (!text) {
        // When the file was not named, any read failure lets the built-in defaults stand in, with
        // no problem reported.
        if (!named) return SettingsFile::FromText(path, std::nullopt);
        problem = path + ": cannot read the settings file: " + why;
        return std::nullopt;
    }
    // Catches a JSON scenario given where a settings file is expected.
    if (LooksLikeScenario(*text)) {
        problem = path + ": a scenario (JSON), not a settings file (did you mean wobblemere-sim " + path + "?)";
        return std::nullopt;
    }
    return SettingsFile::FromText(path, std::move(text));
}

std::vector<Finding> CheckSettingsFile(const std::string& path) {
    std::string why;
    const std::optional<std::string> text = ReadFile(path, why);
    // An unreadable file becomes a finding carrying the reason.
    return text ? CheckSettingsText(*text) : CheckUnreadableSettingsFile(why);
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& why) {
    // The .part file sits in the same folder, so the final rename replaces the target in one step.
    const fs::path temp = NativePath(path + ".part");
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            why = std::strerror(errno);
            return false;
        }
        out << text;
        // Flushed before checking, so that a buffered write error shows up while the .part can
        // still be removed.
        out.flush();
        if (!out) {
            why = "write failed";
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, NativePath(path), ec);
    if (ec) {
        why = ec.message();
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

bool CanWrite(const std::string& path, std::string& why) {
    std::error_code ec;
    if (fs::is_directory(NativePath(path), ec)) {
        why = "is a directory, not a file";
        return false;
    }
    const fs::path temp = NativePath(path + ".part");
    // A .part that was already there is opened in append mode, left untouched and kept afterwards.
    const bool existed = fs::exists(temp, ec);
    {
        std::ofstream probe(temp, std::ios::binary | std::ios::app);
        if (!probe) {
            why = std::strerror(errno);
            return false;
        }
    }
    if (!existed) fs::remove(temp, ec);
    return true;
}

void ProgressBar::Show(double share) {
    share = std::clamp(share, 0.0, 1.0);
    if (terminal_) {
        const int width = 40;
        // The bar is redrawn only when the number of '#' changes: share 0.50 and 0.51 both give 20
        // of 40, so the second call draws nothing.
        const int filled = static_cast<int>(share * width);
        if (filled == last_) return;
        last_ = filled;
        *terminal_ << "\r  simulating [" << std::string(static_cast<size_t>(filled), '#')
                   << std::string(static_cast<size_t>(width - filled), '.') << "] " << static_cast<int>(share * 100) << "%"
                   << std::flush;
    } else if (longWork_) {
        // Lines are written only for 10% to 90%; last_ starts at -1, so a first call at tenth 0
        // just records it.
        const int tenth = static_cast<int>(share * 10);
        if (tenth <= last_) return;
        last_ = tenth;
        if (tenth > 0 && tenth < 10) log_ << "wobblemere-sim: " << tenth * 10 << "% done\n" << std::flush;
    }
}

void ProgressBar::Clear() {
    // Erases the line only once a bar was drawn: \r returns to its start and ESC[K clears to the
    // end.
    if (terminal_ && last_ >= 0) *terminal_ << "\r\033[K" << std::flush;
}

}  // namespace wm::sim
