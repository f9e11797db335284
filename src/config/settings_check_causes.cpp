#include "config/settings_check_checker.h"

#include <algorithm>
#include <limits>

#include "config/settings_check_text.h"

namespace wm::check {

void Checker::AddCause(size_t finding, std::string section, std::vector<std::string> keys, bool wholeSection, int from,
                       int to) {
    causes_.push_back({finding, std::move(section), std::move(keys), wholeSection, from, to});
}

std::vector<std::string> Checker::KeysBetween(int from, int to) const {
    const std::vector<Line>& lines = file_.KeyLines();
    std::vector<std::string> keys;
    auto l = std::upper_bound(lines.begin(), lines.end(), from, [](int n, const Line& x) { return n < x.number; });
    for (; l != lines.end() && l->number < to; ++l)
        if (l->hasEquals) keys.push_back(Upper(l->Name()));
    return keys;
}

int Checker::NextHeaderAfter(int line) const {
    const std::vector<ProfileFile::SectionLine>& sections = file_.SectionLines();
    const auto s = std::upper_bound(sections.begin(), sections.end(), line,
                                    [](int n, const ProfileFile::SectionLine& x) { return n < x.number; });
    return s == sections.end() ? std::numeric_limits<int>::max() : s->number;
}

bool Checker::SectionRead(std::string_view upper) const { return readSections_.count(std::string(upper)) != 0; }

std::optional<size_t> Checker::CauseOf(const std::string& section, const std::string& key, bool hasLine) const {
    for (const Cause& c : causes_) {
        if (c.section != section) continue;
        if ((c.wholeSection && !hasLine) || std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end()) return c.finding;
    }
    return std::nullopt;
}

void Checker::OrderByCause() {
    const size_t n = out_.size();
    std::vector<size_t> byLine(n);
    for (size_t i = 0; i < n; ++i) byLine[i] = i;
    std::stable_sort(byLine.begin(), byLine.end(), [&](size_t x, size_t y) { return out_[x].line < out_[y].line; });
    // Findings on the lines a cause governs go under it, unless something nearer explains them.
    for (const Cause& c : causes_) {
        if (c.to <= c.from + 1) continue;
        auto i = std::upper_bound(byLine.begin(), byLine.end(), c.from, [&](int line, size_t x) { return line < out_[x].line; });
        for (; i != byLine.end() && out_[*i].line < c.to; ++i)
            if (*i != c.finding && !out_[*i].cause) out_[*i].cause = c.finding;
    }
    // One level: a consequence of a consequence goes under the first cause. Causes come before what
    // they lead to, in the order they were found, so a chain never loops; the bound makes sure.
    std::vector<size_t> root(n);
    for (size_t i = 0; i < n; ++i) {
        size_t r = i;
        for (size_t steps = 0; out_[r].cause && steps < n; ++steps) r = *out_[r].cause;
        root[i] = r;
    }
    // In line order, each standing finding followed by what it leads to, also in line order.
    std::vector<std::vector<size_t>> under(n);
    for (const size_t i : byLine)
        if (root[i] != i) under[root[i]].push_back(i);
    std::vector<size_t> order;
    order.reserve(n);
    for (const size_t i : byLine) {
        if (root[i] != i) continue;
        order.push_back(i);
        order.insert(order.end(), under[i].begin(), under[i].end());
    }
    std::vector<size_t> placeOf(n);
    for (size_t k = 0; k < n; ++k) placeOf[order[k]] = k;
    std::vector<Finding> sorted;
    sorted.reserve(n);
    for (const size_t i : order) {
        sorted.push_back(std::move(out_[i]));
        sorted.back().cause = root[i] == i ? std::nullopt : std::optional<size_t>(placeOf[root[i]]);
    }
    out_ = std::move(sorted);
}

}  // namespace wm::check
