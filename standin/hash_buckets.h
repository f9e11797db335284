// A perfect hash for a fixed set of native hashes, found at compile time: the top 8 bits of
// hash * multiplier give each hash one of 256 buckets, and the multiplier is the first odd one (from
// the golden ratio's) that gives every hash in the set a bucket of its own. With some 50 hashes,
// about one multiplier in fifty does. The scripted world and the simulator both find a native's
// answer this way: one multiply and one look-up instead of a chain of 64-bit comparisons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace wm::standin {

inline constexpr size_t HashBuckets = 256;

constexpr size_t HashBucket(uint64_t hash, uint64_t multiplier) { return static_cast<size_t>((hash * multiplier) >> 56); }

// Fails the build (a throw is not a constant expression) when no multiplier separates the set.
constexpr uint64_t SeparatingMultiplier(std::span<const uint64_t> hashes) {
    for (uint64_t k = 0; k < 100000; ++k) {
        const uint64_t m = 0x9E3779B97F4A7C15ull + 2 * k;
        bool taken[HashBuckets] = {};
        bool clash = false;
        for (const uint64_t h : hashes) {
            const size_t b = HashBucket(h, m);
            clash = clash || taken[b];
            taken[b] = true;
        }
        if (!clash) return m;
    }
    throw "no multiplier gives every hash a bucket of its own";
}

}  // namespace wm::standin
