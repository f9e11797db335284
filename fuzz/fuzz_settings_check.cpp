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
    DiscardBuffer buffer;
    std::ostream out(&buffer);
    wm::sim::PrintFindings(out, "Wobblemere.ini", findings);
    wm::sim::PrintFindingsJson(out, "Wobblemere.ini", findings);
    return 0;
}
