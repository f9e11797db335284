// A seeded generator of trouble: the awkward values a misbehaving host hands over (NaN,
// infinities, denormals, huge and negative integers, odd global slots, stale or made-up handles).
//
// The same seed gives the same values on every platform and with every standard library: the
// generator is a 64-bit Mersenne Twister of its own, and every mapping from its output to a value is
// integer arithmetic or an exact scaling of a 24-bit integer (the standard distributions differ
// between libraries). No expression makes two draws in an order the language leaves open (a call's
// arguments, the operands of |): draws go into named values first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace wm::standin {

// MT19937-64: the output std::mt19937_64 gives for the same seed, bit for bit.
class MersenneTwister64 {
public:
    explicit MersenneTwister64(uint64_t seed);
    uint64_t operator()();

private:
    static constexpr size_t N = 312;
    void Regenerate();
    uint64_t state_[N] = {};
    size_t next_ = N;
};

// The values the generator picks its "interesting" answers from.
struct TroubleTables {
    std::span<const uint32_t> ints;     // integers at the script's edges
    std::span<const float> floats;      // floats the script compares with, and their neighbours
    std::span<const uint64_t> globals;  // global slot contents
    bool narrowRandomGlobals;           // random global contents: half of them with the high half clear
    int32_t firstHandle;                // the pool of bystander handles: firstHandle + 0..handleCount-1
    uint32_t handleCount;
    std::span<const int32_t> noPed;     // handles that stand for nobody (beside 0)
};

// The tables the Wine check's hostile trace draws from. That trace's values are what its Linux and
// Wine runs are compared on; keep them as they are and add values to WideTrouble, so a new value
// widens the soak without changing which trouble the trace meets.
const TroubleTables& StandardTrouble();
// The standard tables and further edges, a bigger handle pool and half-width random globals.
const TroubleTables& WideTrouble();

class Trouble {
public:
    explicit Trouble(uint64_t seed, const TroubleTables& tables = StandardTrouble());

    uint64_t Bits() { return rng_(); }
    // [0, n) for n >= 1.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
    // True once in n.
    bool Chance(uint32_t n) { return Below(n) == 0; }
    // [a, b), from a 24-bit integer scaled exactly.
    float Between(float a, float b) {
        const float unit = static_cast<float>(rng_() >> 40) * 0x1p-24f;
        return a + (b - a) * unit;
    }
    // One of the values; a choice of one draws nothing.
    template <typename T>
    T Pick(std::span<const T> values) {
        return values.size() == 1 ? values[0] : values[Below(static_cast<uint32_t>(values.size()))];
    }
    template <typename T, size_t N>
    T Pick(const T (&values)[N]) {
        return Pick(std::span<const T>(values));
    }

    // An integer answer: mostly small, often an edge, now and then any 32 bits.
    uint32_t Int();
    // A float answer: NaN, infinities, denormals of either sign, any bit pattern, huge, an edge,
    // the extremes, or (most often) a plain value between 0 and 1.2.
    float Float();
    // What a global slot may hold: an interesting pattern, or random bits.
    uint64_t Global();
    // A ped handle: mostly one of a small pool of bystanders, now and then the player's (where a
    // bystander is expected), nobody, or one made up.
    int32_t Handle(int32_t player);

private:
    MersenneTwister64 rng_;
    const TroubleTables* tables_;
};

}  // namespace wm::standin
