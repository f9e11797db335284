// The roster of drunk bystanders and the list of bartenders (State.roster), and the constants the
// refresh lists them by.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/natives.h"
#include "host/drunk_levels.h"
#include "config/settings.h"

namespace wm {

// One drunk bystander on the roster: its handle, and the drunk ticks counted towards its next fall
// and its next vomiting with the thresholds they must pass.
struct Bystander {
    Ped ped = 0;
    int32_t fallCounter = 0;
    int32_t fallThreshold = 0;
    int32_t vomitCounter = 0;
    int32_t vomitThreshold = 0;

    friend bool operator==(const Bystander&, const Bystander&) = default;
};

// The bartender models, tested in this order; the first match decides.
inline constexpr const char* BartenderModels[] = {
    "U_M_M_ValBartender_01", "U_F_M_TljBartender_01", "U_F_M_VHTBARTENDER_01", "U_M_M_NbxBartender_01",
    "U_M_M_NbxBartender_02", "U_M_M_RhdBartender_01", "U_M_M_TumBartender_01", "U_M_O_ARMBARTENDER_01",
    "U_M_O_BlWBartender_01", "U_M_O_ValBartender_01",
};

// Peds of this model are left out of the roster however drunk they are.
inline constexpr uint32_t NeverListedModel = 0xBDB43F31;

// Drunkenness from which a ped is listed, and below which a listed ped leaves.
inline constexpr float ListedDrunkenness = ModeratelyDrunkFrom;

// The most handles one refresh looks at: the size of the buffer the host fills.
inline constexpr int32_t PedBufferSize = 1024;

// Whether a bystander's speed counts as moving for the moving-only modes of its falls and its
// vomiting. A whole unit of speed or more counts; slower movement is standing still. NaN never
// counts and +infinity does, so no speed the game reports can make the test undefined.
inline bool CountsAsMoving(float speed) { return speed >= 1.0f; }

// Reads a bystander's speed and applies the moving test.
inline bool BystanderIsMoving(Ped ped) { return CountsAsMoving(Call(native::PedSpeed, ped)); }

// Which handles a list (the roster or the bartenders) holds, for the membership tests of a refresh:
// a refresh asks it for every enumerated ped, and a linear search of a large roster would cost more
// than the ped's own native calls. Open addressing; each slot holds a position in the list plus one
// (0: empty), so the list stays the only copy of the handles. The table is rebuilt from the list at
// the start of every refresh, so whatever changed the list in between is seen, and it is kept at
// least twice the list's capacity, so it grows only when the list itself has grown. Up to the size
// a list of one full enumeration needs, the table lives inside the index and takes nothing from the
// heap.
class HandleIndex {
public:
    HandleIndex() = default;
    // The table points into the index's own storage, inline or on the heap: a copy takes the
    // source's slots into storage of its own. An assignment keeps the heap storage it has (as a
    // list's assignment keeps its capacity), so a table that had grown before it grows back to the
    // same size without allocating.
    HandleIndex(const HandleIndex& other) { *this = other; }
    HandleIndex& operator=(const HandleIndex& other) {
        if (this == &other) return *this;
        if (other.size_ > InlineSlots) {
            heap_.assign(other.slots_, other.slots_ + other.size_);
            slots_ = heap_.data();
        } else {
            std::copy_n(other.slots_, other.size_, inline_);
            heap_.clear();
            slots_ = inline_;
        }
        size_ = other.size_;
        return *this;
    }

    template <class Entry>
    void Rebuild(const std::vector<Entry>& list) {
        if (list.empty() && size_ == 0) return;
        Fit(list.capacity());
        Clear();
        for (size_t i = 0; i < list.size(); ++i) Insert(HandleOf(list[i]), i);
    }

    // The list has just had one entry appended.
    template <class Entry>
    void NoteAppended(const std::vector<Entry>& list) {
        if (Fit(list.capacity())) {
            Clear();
            for (size_t i = 0; i < list.size(); ++i) Insert(HandleOf(list[i]), i);
        } else {
            Insert(HandleOf(list.back()), list.size() - 1);
        }
    }

    template <class Entry>
    bool Contains(const std::vector<Entry>& list, Ped handle) const {
        if (size_ == 0) return false;  // only while the list is empty too
        const size_t mask = size_ - 1;
        for (size_t i = Home(handle, mask);; i = (i + 1) & mask) {
            const uint32_t slot = slots_[i];
            if (slot == 0) return false;
            if (HandleOf(list[slot - 1]) == handle) return true;
        }
    }

    // The same table: the same size and the same slots, wherever each keeps them.
    friend bool operator==(const HandleIndex& a, const HandleIndex& b) {
        return a.size_ == b.size_ && std::equal(a.slots_, a.slots_ + a.size_, b.slots_);
    }

private:
    // Twice the handles one enumeration can list.
    static constexpr size_t InlineSlots = 2 * static_cast<size_t>(PedBufferSize);

    static size_t Home(int32_t handle, size_t mask) {
        uint32_t x = static_cast<uint32_t>(handle) * 0x9E3779B9u;
        x ^= x >> 16;
        return x & mask;
    }

    void Clear() { std::fill(slots_, slots_ + size_, 0u); }

    void Insert(int32_t handle, size_t position) {
        const size_t mask = size_ - 1;
        size_t i = Home(handle, mask);
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<uint32_t>(position + 1);
    }

    static Ped HandleOf(Ped ped) { return ped; }
    static Ped HandleOf(const Bystander& bystander) { return bystander.ped; }

    // Makes room for a list of this capacity at half load or less. True when the table changed
    // size; its contents are then to be rebuilt.
    bool Fit(size_t capacity) {
        size_t wanted = 16;
        while (wanted < 2 * capacity) wanted *= 2;
        if (size_ >= wanted) return false;
        if (wanted <= InlineSlots) {
            slots_ = inline_;
        } else {
            heap_.assign(wanted, 0u);
            slots_ = heap_.data();
        }
        size_ = wanted;
        return true;
    }

    uint32_t inline_[InlineSlots] = {};
    std::vector<uint32_t> heap_;
    uint32_t* slots_ = inline_;
    size_t size_ = 0;
};

struct RosterState {
    // The drunk bystanders, in the order they joined.
    std::vector<Bystander> bystanders;
    // Every bartender ever seen, in the order first seen; never pruned.
    std::vector<Ped> bartenders;
    HandleIndex bystanderIndex;
    HandleIndex bartenderIndex;

    friend bool operator==(const RosterState&, const RosterState&) = default;
};

// On the roster tick: lists the drunk peds the game enumerates and notes the bartenders, then drops
// the bystanders that sobered up or that the game lets go.
void RefreshBystanderRoster(RosterState& roster);

// A bystander's timings by how drunk it is now. One that has sobered below the roster's bar but is
// still listed takes the moderate timings.
const AiDrunkLevelSettings& BystanderTimings(Ped ped);

}  // namespace wm
