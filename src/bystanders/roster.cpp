// The roster refresh, on the roster tick: every ped the game lists is noted if it is a bartender
// and joins the roster if it is drunk enough; then the bystanders that sobered up or that the game
// lets go leave it.
#include "bystanders/roster.h"

#include <algorithm>
#include <cstddef>

#include "host/script.h"
#include "host/wrappers.h"

namespace wm {

std::vector<Bystander> Roster;
std::vector<Ped> BartenderPeds;

namespace {

// Which handles a list (the roster or the bartenders) holds, for the membership tests of a refresh:
// a refresh asks it for every enumerated ped, and a linear search of a large roster would cost more
// than the ped's own native calls. Open addressing; each slot holds a position in the list plus one (0: empty), so the list
// stays the only copy of the handles. The table is rebuilt from the list at the start of every
// refresh, so whatever changed the list in between is seen, and it is kept at least twice the
// list's capacity, so it grows only when the list itself has grown. Up to the size a list of one
// full enumeration needs, the table lives inside the index and takes nothing from the heap.
class HandleIndex {
public:
    HandleIndex() = default;
    HandleIndex(const HandleIndex&) = delete;  // it points into itself
    HandleIndex& operator=(const HandleIndex&) = delete;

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

    void Clear() { std::fill(slots_, slots_ + size_, 0u); }

private:
    // Twice the handles one enumeration can list.
    static constexpr size_t InlineSlots = 2 * static_cast<size_t>(PedBufferSize);

    static size_t Home(int32_t handle, size_t mask) {
        uint32_t x = static_cast<uint32_t>(handle) * 0x9E3779B9u;
        x ^= x >> 16;
        return x & mask;
    }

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

HandleIndex RosterIndex;
HandleIndex BartenderIndex;

// The model names are hashed anew for every ped, as the game expects the hash native to be asked.
bool HasBartenderModel(Ped ped) {
    for (const char* model : BartenderModels) {
        if (PedHasModel(ped, HashName(model))) return true;
    }
    return false;
}

void NoteBartender(Ped ped) {
    if (HasBartenderModel(ped) && !BartenderIndex.Contains(BartenderPeds, ped)) {
        BartenderPeds.push_back(ped);
        BartenderIndex.NoteAppended(BartenderPeds);
    }
}

// Adds a ped at the end of the roster, with its fall pain switched on, fresh counters and
// thresholds drawn by the game.
void JoinRoster(Ped ped) {
    Roster.push_back(Bystander{.ped = ped});
    RosterIndex.NoteAppended(Roster);
    Call(native::SetFallPain, ped, 1);
    Bystander& joined = Roster.back();
    joined.fallThreshold = RandomInt(1, 10);
    joined.vomitThreshold = RandomInt(1, 10);
}

void ConsiderForRoster(Ped ped) {
    // The player's ped is asked for every handle: it may change while the game runs.
    if (ped == GetPlayerPed()) return;
    if (GetPedDrunkenness(ped) < ListedDrunkenness) return;
    if (RosterIndex.Contains(Roster, ped)) return;
    if (PedHasModel(ped, NeverListedModel)) return;
    JoinRoster(ped);
}

bool LeavesRoster(Ped ped) {
    return GetPedDrunkenness(ped) < ListedDrunkenness || Call(native::RemoveFromRoster, ped) != 0;
}

// Drops the bystanders that sobered up or that the game lets go, in one walk that asks each in
// roster order. The ones that stay move down with their timers and keep their order.
void PruneRoster() {
    size_t kept = 0;
    for (size_t i = 0; i < Roster.size(); ++i) {
        if (LeavesRoster(Roster[i].ped)) continue;
        if (kept != i) Roster[kept] = Roster[i];
        ++kept;
    }
    Roster.resize(kept);
}

}  // namespace

void RefreshBystanderRoster() {
    // Zeroed so that a host claiming more handles than it wrote still leaves defined values.
    int32_t buffer[PedBufferSize] = {};
    // A host may answer a count beyond the buffer, or a negative one; only the buffer is read.
    const int32_t count = std::clamp(Host.worldGetAllPeds(buffer, PedBufferSize), 0, PedBufferSize);
    RosterIndex.Rebuild(Roster);
    BartenderIndex.Rebuild(BartenderPeds);
    for (int32_t i = 0; i < count; ++i) {
        const Ped ped = buffer[i];
        NoteBartender(ped);
        ConsiderForRoster(ped);
    }
    PruneRoster();
}

void ResetRosterState() {
    Roster.clear();
    BartenderPeds.clear();
    RosterIndex.Clear();
    BartenderIndex.Clear();
}

}  // namespace wm
