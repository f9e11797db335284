// The settings table's names as the checker looks them up, and the nearest of them to a name a
// file misspells.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wm::check {

// The table's names as views, measured once (a file may have thousands of key lines), and its keys
// by name (upper-case, as the table has them; a name may sit in more than one section).
struct TableNames {
    std::vector<std::string> sections;               // in read order
    std::vector<std::string_view> sectionOf, keyOf;  // one per key, in read order
    std::unordered_map<std::string_view, std::vector<size_t>> byKey;
};
const TableNames& Names();

// The keys of a section, as the table names them, in read order.
std::vector<std::string> KeysOf(std::string_view upperSection);

// The Levenshtein distance between a and b: the fewest characters to insert, delete or replace.
size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace wm::check
