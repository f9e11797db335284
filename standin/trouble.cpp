/*
 * Supplies hostile values for the soak. Two fixed sets of tables hold edge-case ints, floats,
 * global bit patterns and no-ped handles, with the wide set extending the standard one. A 64-bit
 * Mersenne Twister provides the randomness, and Trouble draws from it to choose between fixed
 * special values, table picks and raw random bits. The generator's state depends only on its seed,
 * so a seed replays the same sequence.
 */
#include "standin/trouble.h"

#include <array>
#include <bit>
#include <limits>

namespace wm::standin {

namespace {

// ---- The tables ----

template <typename T, size_t A, size_t B>
constexpr std::array<T, A + B> Join(const std::array<T, A>& a, const std::array<T, B>& b) {
    // Concatenation that can run at compile time: a's entries first, then b's, so each wide table
    // begins with the standard table in its original order.
    std::array<T, A + B> out{};
    for (size_t i = 0; i < A; ++i) out[i] = a[i];
    for (size_t i = 0; i < B; ++i) out[A + i] = b[i];
    return out;
}

constexpr std::array<uint32_t, 22> StandardInts = {
    0u, 1u, 2u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 1000u, 49999u, 50000u, 999999u,
    1000000u, 10000u, 0xBDB43F31u, 255u, 256u, 1024u, 1025u, 0xFFFFFC00u /* -1024 */, 0xFFFFFC18u /* -1000 */,
    2147483u, 2147484u};
constexpr std::array<uint32_t, 5> MoreInts = {2500000u, 5000u, 0xFFFF0000u, 0x0000FFFFu, 65536u};

// The floats the script compares with, and their neighbours.
constexpr std::array<float, 15> StandardFloats = {0.5f,  0.8f,          0.91f,       0.97f,       0.55f,
                                                  0.0199999996f, 1.0f, 0.9f,        1.1f,        2147483648.0f,
                                                  0.49999997f,   0.79999995f, 0.9700001f, -0.0f, 1.2f};
constexpr std::array<float, 1> MoreFloats = {0.8000001f};

constexpr std::array<uint64_t, 27> StandardGlobals = {
    0ull,
    0x3F800000ull,  // 1.0f
    0x3F000000ull,  // 0.5f
    0x3F4CCCCDull,  // 0.8f
    0x3F7851ECull,  // 0.97f
    0xBF800000ull,  // -1.0f
    0x80000000ull,  // -0.0f
    0x7FC00000ull,  // NaN in the low half
    0xFFC00000ull,  // a negative NaN
    0x7F800001ull,  // a signalling NaN
    0x7F800000ull,  // +inf
    0xFF800000ull,  // -inf
    0x7F7FFFFFull,  // the largest float
    0x00800000ull,  // the smallest normal float
    0x007FFFFFull,  // the largest denormal
    0x00000001ull,  // the smallest denormal
    1165299968ull,
    1165300032ull,
    1165300033ull,
    2000000000ull,
    3000000000ull,
    0xFFFFFFFFull,
    0x100000000ull,
    0x13F800000ull,  // 1.0f with a stray bit above it
    0x8000000000000000ull,
    0xFFFFFFFFFFFFFFFFull,
    0x3F72FB20ull | (0xDEADBEEFull << 32),
};
constexpr std::array<uint64_t, 6> MoreGlobals = {
    0x3F0CCCC0ull,
    0x7FFFFFFFull,  // NaN with every payload bit
    0xFF7FFFFFull,  // the lowest float
    0x80000001ull,  // a negative denormal
    0x7FFFFFFFFFFFFFFFull,
    0xFFFFFFFF00000000ull,
};

constexpr std::array<int32_t, 1> StandardNoPed = {-1};
// -1 is repeated because the wide set uses this table on its own rather than joining it to the
// standard one.
constexpr std::array<int32_t, 2> MoreNoPed = {-1, std::numeric_limits<int32_t>::min()};

constexpr auto WideInts = Join(StandardInts, MoreInts);
constexpr auto WideFloats = Join(StandardFloats, MoreFloats);
constexpr auto WideGlobals = Join(StandardGlobals, MoreGlobals);

constexpr TroubleTables Standard = {StandardInts, StandardFloats, StandardGlobals, false, 100, 24, StandardNoPed};
// Besides its longer tables, the wide set differs in the flag, a count of 64 in place of 24, and a
// second no-ped value.
constexpr TroubleTables Wide = {WideInts, WideFloats, WideGlobals, true, 100, 64, MoreNoPed};

}  // namespace

const TroubleTables& StandardTrouble() { return Standard; }
const TroubleTables& WideTrouble() { return Wide; }

// ---- The generator ----

MersenneTwister64::MersenneTwister64(uint64_t seed) {
    state_[0] = seed;
    // Each state word comes from the one before it, xor-shifted by 62, multiplied, then increased
    // by its index, so nearby seeds still spread apart.
    for (size_t i = 1; i < N; ++i)
        state_[i] = 6364136223846793005ull * (state_[i - 1] ^ (state_[i - 1] >> 62)) + i;
}

void MersenneTwister64::Regenerate() {
    constexpr size_t M = 156;
    constexpr uint64_t Upper = 0xFFFFFFFF80000000ull;
    constexpr uint64_t Lower = 0x000000007FFFFFFFull;
    constexpr uint64_t MatrixA = 0xB5026F5AA96619E9ull;
    // Each word combines its own upper bits with the next word's lower bits, then is mixed with a
    // word M places ahead, folding in MatrixA when the combined value is odd.
    auto twist = [&](size_t i, size_t next, size_t far) {
        const uint64_t x = (state_[i] & Upper) | (state_[next] & Lower);
        state_[i] = state_[far] ^ (x >> 1) ^ ((x & 1u) ? MatrixA : 0u);
    };
    size_t i = 0;
    // Three runs so the index M places ahead wraps without a modulo: the first reads ahead, the
    // second wraps back by N, and the last word pairs with word 0.
    for (; i < N - M; ++i) twist(i, i + 1, i + M);
    for (; i < N - 1; ++i) twist(i, i + 1, i + M - N);
    twist(N - 1, 0, M - 1);
    next_ = 0;
}

uint64_t MersenneTwister64::operator()() {
    // The state is regenerated lazily, once every word has been used.
    if (next_ >= N) Regenerate();
    uint64_t y = state_[next_++];
    // Tempering mixes the bits of each word before it is returned; the state itself is left
    // unchanged.
    y ^= (y >> 29) & 0x5555555555555555ull;
    y ^= (y << 17) & 0x71D67FFFEDA60000ull;
    y ^= (y << 37) & 0xFFF7EEE000000000ull;
    y ^= y >> 43;
    return y;
}

Trouble::Trouble(uint64_t seed, const TroubleTables& tables) : rng_(seed), tables_(&tables) {}

uint32_t Trouble::Int() {
    // Case 5 and any larger draw fall to the default, which gives small values from Below(4).
    switch (Below(6)) {
        case 0: return 0;
        case 1: return 1;
        case 2: return Pick(tables_->ints);
        case 3: return static_cast<uint32_t>(Bits());
        // Goes through int32 so that negatives wrap: Below(41) = 0 gives -20, returned as
        // 0xFFFFFFEC.
        case 4: return static_cast<uint32_t>(static_cast<int32_t>(Below(41)) - 20);
        default: return Below(4);
    }
}

float Trouble::Float() {
    // Any draw past 7 lands in the default, which gives a plain value between 0 and 1.2.
    switch (Below(12)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: {
            // A denormal of either sign, from the smallest to the largest.
            const uint32_t sign = Chance(2) ? 0x80000000u : 0u;
            // The | 1 keeps the mantissa nonzero, so the result is a denormal and never a zero of
            // either sign.
            const uint32_t mantissa = Chance(2) ? 1u : (static_cast<uint32_t>(Bits()) & 0x007FFFFFu) | 1u;
            return std::bit_cast<float>(sign | mantissa);
        }
        case 4: return std::bit_cast<float>(static_cast<uint32_t>(Bits()));  // any pattern, NaNs included
        case 5: return Between(-1e10f, 1e10f);
        case 6: return Pick(tables_->floats);
        case 7: return Chance(2) ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
        default: return Between(0.0f, 1.2f);
    }
}

uint64_t Trouble::Global() {
    // On Chance(3) a random pattern is drawn, and with narrowRandomGlobals half of those are cut
    // to their low 32 bits. Otherwise a table entry is picked.
    if (Chance(3)) {
        if (tables_->narrowRandomGlobals && Chance(2)) return static_cast<uint32_t>(Bits());
        return Bits();
    }
    return Pick(tables_->globals);
}

int32_t Trouble::Handle(int32_t player) {
    // Cases 0 to 3 give the player, random bits, 0 and a no-ped value. Every other draw gives a
    // handle counted up from firstHandle, below handleCount past it.
    switch (Below(40)) {
        case 0: return player;
        case 1: return static_cast<int32_t>(static_cast<uint32_t>(Bits()));
        case 2: return 0;
        case 3: return Pick(tables_->noPed);
        default: return tables_->firstHandle + static_cast<int32_t>(Below(tables_->handleCount));
    }
}

}  // namespace wm::standin
