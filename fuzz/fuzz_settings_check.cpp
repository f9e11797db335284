// Feeds arbitrary bytes to the settings linter of wobblemere-sim (`--check`) as a settings file,
// and prints what it finds, as text and as JSON, to a stream that keeps nothing.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "simulator/check_report.h"

namespace {

// Takes every character and keeps none, so the printing runs in full but costs no memory.
class DiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char_type*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<wm::Finding> findings = wm::CheckSettingsText(text);
    // What the views count on: a finding's cause comes before it and stands on its own, and no
    // message carries a control byte from the file.
    for (size_t i = 0; i < findings.size(); ++i) {
        const wm::Finding& f = findings[i];
        if (f.cause && (*f.cause >= i || findings[*f.cause].cause)) __builtin_trap();
        for (const char c : f.message)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) __builtin_trap();
    }
    DiscardBuffer buffer;
    std::ostream out(&buffer);
    wm::sim::PrintFindings(out, "Wobblemere.ini", findings);
    wm::sim::PrintFindingsJson(out, "Wobblemere.ini", findings);
    return 0;
}
