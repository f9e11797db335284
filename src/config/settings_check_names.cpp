#include "config/settings_check_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "config/settings.h"
#include "config/settings_check.h"
#include "config/settings_check_text.h"

namespace wm::check {

const TableNames& Names() {
    static const TableNames names = [] {
        TableNames n;
        for (const SettingSection& s : AllSettingSections()) n.sections.emplace_back(s.name);
        for (size_t i = 0; i < SettingKeyCount; ++i) {
            n.sectionOf.push_back(SettingKeyTable[i].section);
            n.keyOf.push_back(SettingKeyTable[i].key);
            n.byKey[n.keyOf.back()].push_back(i);
        }
        return n;
    }();
    return names;
}

std::vector<std::string> KeysOf(std::string_view upperSection) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < SettingKeyCount; ++i)
        if (Names().sectionOf[i] == upperSection) keys.emplace_back(Names().keyOf[i]);
    return keys;
}

// Myers' bit-parallel method in Hyyrö's form for whole strings, a machine word of the shorter string
// at a time: one step per character of the longer per word, where a table of every pair would take
// one per pair. Names in the table are short and key lines in a file may run to thousands of
// characters, so the suggestions cost about one step per character of the file.
size_t EditDistance(std::string_view a, std::string_view b) {
    if (a.size() < b.size()) std::swap(a, b);  // b, the shorter, is held as bits; a is walked
    const size_t m = b.size();
    if (m == 0) return a.size();
    constexpr size_t W = 64;
    const size_t words = (m + W - 1) / W;
    // For each word of b, for each byte: the positions in that word where b has it.
    std::vector<std::array<uint64_t, 256>> letters(words, std::array<uint64_t, 256>{});
    for (size_t i = 0; i < m; ++i) letters[i / W][static_cast<unsigned char>(b[i])] |= uint64_t{1} << (i % W);
    // Per word, the vertical steps of +1 and -1 in the current column.
    std::vector<uint64_t> plusV(words, ~uint64_t{0}), minusV(words, 0);
    const uint64_t last = uint64_t{1} << ((m - 1) % W);
    size_t score = m;
    for (const char ch : a) {
        int carry = 1;  // the top row grows by one per character of a
        for (size_t w = 0; w < words; ++w) {
            uint64_t eq = letters[w][static_cast<unsigned char>(ch)];
            const uint64_t pv = plusV[w], mv = minusV[w];
            const uint64_t xv = eq | mv;
            if (carry < 0) eq |= 1;
            const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            uint64_t plusH = mv | ~(xh | pv);
            uint64_t minusH = pv & xh;
            const uint64_t top = w + 1 == words ? last : uint64_t{1} << (W - 1);
            const int out = (plusH & top) ? 1 : (minusH & top) ? -1 : 0;
            plusH <<= 1;
            minusH <<= 1;
            if (carry > 0) plusH |= 1;
            else if (carry < 0) minusH |= 1;
            plusV[w] = minusH | ~(xv | plusH);
            minusV[w] = plusH & xv;
            carry = out;
        }
        // The bottom row's step, from the last word.
        if (carry > 0) ++score;
        else if (carry < 0) --score;
    }
    return score;
}

}  // namespace wm::check

namespace wm {

std::string NearestName(std::string_view name, const std::vector<std::string>& candidates) {
    const std::string n = check::Upper(name);
    std::string best;
    size_t bestDistance = std::numeric_limits<size_t>::max();
    for (const std::string& c : candidates) {
        const size_t d = check::EditDistance(n, check::Upper(c));
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

}  // namespace wm
