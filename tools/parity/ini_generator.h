// Seeded settings files for holding the portable profile reader to the platform's: mutations of
// hand-made files (the corpus, the shipped file) and files made from scratch, in every encoding the
// reader knows and a few it does not, with the awkward things a player's editor or a broken copy
// can produce: stray and NUL bytes (and short files made around NULs, of odd and even lengths),
// UTF-16 without a byte-order mark, odd line ends, very long lines and values, many sections,
// duplicates, names that only look like the script's.
//
// A file is a pure function of (run seed, index, seed files), so any file a run complains about can
// be made again on its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace wm::parity {

// A small, fully specified generator (splitmix64), so that a seed means the same file on every
// standard library.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    // Uniform in [0, n); 0 when n is 0.
    uint32_t Below(uint32_t n);
    // Uniform in [lo, hi].
    uint32_t Between(uint32_t lo, uint32_t hi) { return lo + Below(hi - lo + 1); }
    bool Percent(uint32_t p) { return Below(100) < p; }
    template <class T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<uint32_t>(N))];
    }

private:
    uint64_t state_;
};

// The bytes of file `index` of the run `runSeed`. `seeds` are the bytes of the hand-made files to
// mutate; with none, every file is made from scratch.
std::string GenerateSettingsFile(uint64_t runSeed, uint64_t index, std::span<const std::string> seeds);

}  // namespace wm::parity
