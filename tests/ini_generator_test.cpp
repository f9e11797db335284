// The generator behind the reader parity run: a file must be reproducible from its seed and index
// alone (a complaint names only those), and a run of modest length must reach every kind of awkward
// file it exists to make while still giving the reader keys to find.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/profile_reader.h"
#include "config/settings.h"
#include "parity/ini_generator.h"

namespace {

using wm::parity::GenerateSettingsFile;

// Reads the shipped Wobblemere.ini and every file in tests/ini-corpus as raw bytes. The paths are
// sorted, so the seed list, and with it each generated file, does not depend on directory
// iteration order.
std::vector<std::string> CorpusAndShippedFile() {
    namespace fs = std::filesystem;
    const fs::path root = WOBBLEMERE_SOURCE_DIR;
    std::vector<fs::path> paths = {root / "Wobblemere.ini"};
    for (const auto& e : fs::directory_iterator(root / "tests" / "ini-corpus")) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> seeds;
    for (const fs::path& p : paths) {
        // Binary mode keeps CR and NUL bytes exactly as they are stored.
        std::ifstream in(p, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        seeds.push_back(bytes.str());
    }
    return seeds;
}

// Generating a neighbouring index between the two calls must not change the result, so no state
// carries over from call to call. A different run seed or index must change the file.
TEST(IniGeneratorTest, AFileDependsOnlyOnRunSeedAndIndex) {
    const std::vector<std::string> seeds = CorpusAndShippedFile();
    const std::string first = GenerateSettingsFile(5, 977, seeds);
    GenerateSettingsFile(5, 976, seeds);
    EXPECT_EQ(GenerateSettingsFile(5, 977, seeds), first);
    EXPECT_NE(GenerateSettingsFile(6, 977, seeds), first);
    EXPECT_NE(GenerateSettingsFile(5, 978, seeds), first);
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool Has(std::string_view s, std::string_view piece) { return s.find(piece) != std::string_view::npos; }
// A file counts as UTF-16 here only when it starts with a byte-order mark: FF FE or FE FF.
bool Utf16Mark(std::string_view s) { return StartsWith(s, "\xFF\xFE") || StartsWith(s, "\xFE\xFF"); }
// Printable ASCII, from space through tilde.
bool Printable(char c) { return c >= ' ' && c < 0x7F; }
// Text in one byte per character: no UTF-16 mark and no ASCII in every other byte.
bool EightBit(std::string_view s) {
    // Unmarked UTF-16 shows up as zero bytes at positions 1 and 3 (little-endian ASCII) or at 0
    // and 2 (big-endian). An unmarked file under four bytes always counts as 8-bit.
    return !Utf16Mark(s) && !(s.size() >= 4 && ((s[1] == 0 && s[3] == 0) || (s[0] == 0 && s[2] == 0)));
}

size_t LongestLine(std::string_view s) {
    size_t longest = 0, run = 0;
    for (char c : s) {
        // A CR or LF resets the run, so CRLF ends a line only once; for example, "ab\r\ncde" gives
        // 3.
        run = c == '\r' || c == '\n' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

size_t SectionHeaders(std::string_view s) {
    size_t n = 0;
    // Counts a '[' only right after a CR or LF, so a header at byte 0 is never counted.
    for (size_t i = 1; i < s.size(); ++i) n += s[i] == '[' && (s[i - 1] == '\n' || s[i - 1] == '\r');
    return n;
}

// A value of 28 to 31 characters: around the platform's 30-character buffer.
bool ValueNearBufferLength(std::string_view s) {
    // The length is measured on what the project's reader parses, not on the raw text, so quoting
    // or other bytes the reader handles count as the reader sees them.
    const wm::ProfileFile file = wm::ProfileFile::FromText(s);
    for (const wm::ProfileFile::Line& l : file.KeyLines()) {
        if (l.value.size() >= 28 && l.value.size() <= 31) return true;
    }
    return false;
}

bool SectionNamedTwice(std::string_view s) {
    std::set<std::string> seen;
    const wm::ProfileFile file = wm::ProfileFile::FromText(s);
    for (const auto& section : file.SectionLines()) {
        std::string name = section.name;
        // Names are compared case-insensitively by upper-casing each byte, and the unsigned char
        // cast keeps toupper defined for bytes above 127.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!seen.insert(name).second) return true;
    }
    return false;
}

// The explicit length of 1 is needed, since "\0" read as a C string would be empty.
bool HasNul(std::string_view s) { return Has(s, std::string_view("\0", 1)); }
// A short file in 8-bit text with a NUL byte: the platform still reads it line by line, whether its
// length is odd or even.
bool ShortNulFile(std::string_view s) { return s.size() < 128 && EightBit(s) && HasNul(s); }

// True when the reader records a NUL at a site of the given cut kind.
bool NulCuts(std::string_view s, wm::ProfileFile::NulCut cut) {
    const wm::ProfileFile file = wm::ProfileFile::FromText(s);
    for (const wm::ProfileFile::NulSite& n : file.NulSites())
        if (n.cut == cut) return true;
    return false;
}

// Pairs a description for the failure message with a test on a generated file's raw bytes.
struct Feature {
    const char* what;
    bool (*has)(std::string_view file);
};

// Several predicates also require EightBit, so the zero bytes of unmarked UTF-16 cannot pass as
// NULs or stray line ends in 8-bit text.
const Feature Features[] = {
    {"a UTF-8 byte-order mark", [](std::string_view s) { return StartsWith(s, "\xEF\xBB\xBF"); }},
    {"a UTF-16LE byte-order mark", [](std::string_view s) { return StartsWith(s, "\xFF\xFE"); }},
    {"a UTF-16BE byte-order mark", [](std::string_view s) { return StartsWith(s, "\xFE\xFF"); }},
    {"UTF-16LE without a mark",
     [](std::string_view s) { return s.size() >= 4 && Printable(s[0]) && s[1] == 0 && Printable(s[2]) && s[3] == 0; }},
    {"UTF-16BE without a mark",
     [](std::string_view s) { return s.size() >= 4 && s[0] == 0 && Printable(s[1]) && s[2] == 0 && Printable(s[3]); }},
    {"UTF-16 of odd length", [](std::string_view s) { return Utf16Mark(s) && s.size() % 2 == 1; }},
    {"two byte-order marks", [](std::string_view s) { return Has(s.substr(0, 6), "\xEF\xBB\xBF\xEF\xBB\xBF") ||
                                                             Has(s.substr(0, 4), "\xFF\xFE\xFF\xFE"); }},
    {"a NUL byte in 8-bit text", [](std::string_view s) { return EightBit(s) && HasNul(s); }},
    {"a short 8-bit file of odd length with a NUL byte", [](std::string_view s) { return ShortNulFile(s) && s.size() % 2 == 1; }},
    {"a short 8-bit file of even length with a NUL byte", [](std::string_view s) { return ShortNulFile(s) && s.size() % 2 == 0; }},
    {"a short 8-bit file with a NUL byte in a value",
     [](std::string_view s) { return ShortNulFile(s) && NulCuts(s, wm::ProfileFile::NulCut::Value); }},
    {"a NUL byte before a header's '['",
     [](std::string_view s) { return EightBit(s) && NulCuts(s, wm::ProfileFile::NulCut::Header); }},
    {"a NUL as the first byte", [](std::string_view s) { return EightBit(s) && !s.empty() && s.front() == 0; }},
    {"a NUL as the last byte", [](std::string_view s) { return EightBit(s) && !s.empty() && s.back() == 0; }},
    {"an 8-bit file of 512 to 1100 bytes with a NUL byte",
     [](std::string_view s) { return s.size() >= 512 && s.size() <= 1100 && EightBit(s) && HasNul(s); }},
    {"a NUL character in UTF-16 text", [](std::string_view s) { return Utf16Mark(s) && !wm::ProfileFile::FromText(s).NulSites().empty(); }},
    {"a lone CR line end", [](std::string_view s) {
         // Looks for a CR followed by neither LF nor CR. The loop stops one byte short of the end,
         // so a CR as the final byte does not count.
         for (size_t i = 0; i + 1 < s.size(); ++i)
             if (s[i] == '\r' && s[i + 1] != '\n' && s[i + 1] != '\r') return EightBit(s);
         return false;
     }},
    {"an LF CR line end", [](std::string_view s) { return EightBit(s) && Has(s, "]\n\r"); }},
    {"no line end after the last line", [](std::string_view s) { return !s.empty() && s.back() != '\n' && s.back() != '\r'; }},
    {"a line of over 4000 bytes", [](std::string_view s) { return LongestLine(s) > 4000; }},
    {"a line of over 40000 bytes", [](std::string_view s) { return LongestLine(s) > 40000; }},
    {"over 500 section headers", [](std::string_view s) { return SectionHeaders(s) > 500; }},
    {"a section named twice", [](std::string_view s) { return EightBit(s) && SectionNamedTwice(s); }},
    {"a value near the buffer length", [](std::string_view s) { return EightBit(s) && ValueNearBufferLength(s); }},
    {"a quoted value", [](std::string_view s) { return Has(s, "=\"") || Has(s, "='"); }},
    {"a Unicode look-alike of a name's letter",
     [](std::string_view s) { return Has(s, "\xC4\xB1") || Has(s, "\xC5\xBF") || Has(s, "\xE2\x84\xAA"); }},
    {"full-width digits", [](std::string_view s) { return Has(s, "=\xEF\xBC"); }},
    {"a UTF-8 sequence cut short by a line end",
     [](std::string_view s) { return StartsWith(s, "\xEF\xBB\xBF") && (Has(s, "\xC3\n") || Has(s, "\xC3\r") ||
                                                                       Has(s, "\xE2\x80\n") || Has(s, "\xE2\x80\r")); }},
};

// Generates 2000 files from run seed 1. For each file it tallies which features the file shows and
// looks up every known setting key with the reader.
TEST(IniGeneratorTest, ARunReachesEveryKindOfAwkwardFileAndStillFindsKeys) {
    const std::vector<std::string> seeds = CorpusAndShippedFile();
    constexpr uint64_t Files = 2000;
    std::vector<int> counts(std::size(Features), 0);
    // The final check wants found * 10 > reads; for example, 40 keys over 2000 files make 80000
    // reads, which need at least 8001 hits.
    size_t reads = 0, found = 0;
    for (uint64_t i = 0; i < Files; ++i) {
        const std::string file = GenerateSettingsFile(1, i, seeds);
        // Each feature test gives a bool, which adds 0 or 1 to that feature's count.
        for (size_t f = 0; f < std::size(Features); ++f) counts[f] += Features[f].has(file);
        const wm::ProfileFile profile = wm::ProfileFile::FromText(file);
        for (const wm::SettingKey& k : wm::AllSettingKeys()) {
            ++reads;
            found += profile.Find(k.section, k.key) != nullptr;
        }
    }
    // Every feature must turn up in at least one of the files, and the message names any feature
    // that never did.
    for (size_t f = 0; f < std::size(Features); ++f)
        EXPECT_GT(counts[f], 0) << "no file with " << Features[f].what << " in " << Files;
    // Mostly noise would test the reader's way of finding nothing, over and over.
    EXPECT_GT(found * 10, reads) << found << " of " << reads << " key reads found a key";
}

}  // namespace
