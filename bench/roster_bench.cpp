// The cost of one roster refresh: 1024 enumerated peds, 200 of them already listed. The host is a
// do-nothing stand-in: it records nothing and answers from a fixed result area, so the figure is the
// script's own work plus the three host calls of each native call.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>

#include "bystanders/roster.h"
#include "host/host_api.h"
#include "host/natives.h"
#include "host/script.h"

namespace {

using namespace wm;

constexpr int32_t WorldSize = PedBufferSize;
constexpr int32_t Listed = 200;
constexpr uint32_t NeverListedModel = 0xBDB43F31;

// The listed peds are every fifth handle, so hits are spread over the roster's whole length.
bool IsListed(int32_t ped) { return ped % 5 == 0 && ped / 5 <= Listed; }

// How the crowd answers:
//  - Sober: only the listed peds are drunk; the rest stop at the drunkenness test.
//  - DrunkCrowd: every ped is drunk, and the unlisted ones have the model that is never listed, so
//    each of them searches the whole roster before it is turned away.
enum class Crowd { Sober, DrunkCrowd };
Crowd CurrentCrowd = Crowd::Sober;

uint64_t Result[3] = {};
uint64_t PendingHash = 0;
uint64_t Args[2] = {};
int ArgCount = 0;
int64_t NativeCalls = 0;

void NativeInit(uint64_t hash) {
    PendingHash = hash;
    ArgCount = 0;
}

void NativePush64(uint64_t value) {
    if (ArgCount < 2) Args[ArgCount] = value;
    ++ArgCount;
}

uint64_t* NativeCall() {
    ++NativeCalls;
    const auto ped = static_cast<int32_t>(static_cast<uint32_t>(Args[0]));
    Result[0] = 0;
    switch (PendingHash) {
        case native::PedDrunkenness: {
            const bool drunk = CurrentCrowd == Crowd::DrunkCrowd || IsListed(ped);
            Result[0] = std::bit_cast<uint32_t>(drunk ? 0.6f : 0.1f);
            break;
        }
        case native::PedHasModel:
            Result[0] = CurrentCrowd == Crowd::DrunkCrowd && static_cast<uint32_t>(Args[1]) == NeverListedModel;
            break;
        default:
            break;
    }
    return Result;
}

int32_t WorldGetAllPeds(int32_t* buffer, int32_t capacity) {
    const int32_t n = capacity < WorldSize ? capacity : WorldSize;
    for (int32_t i = 0; i < n; ++i) buffer[i] = i + 1;
    return n;
}

void BindDoNothingHost() {
    Host = HostApi{};
    Host.nativeInit = &NativeInit;
    Host.nativePush64 = &NativePush64;
    Host.nativeCall = &NativeCall;
    Host.worldGetAllPeds = &WorldGetAllPeds;
}

void ListTwoHundred() {
    ResetRosterState();
    for (int32_t ped = 1; ped <= WorldSize; ++ped) {
        if (!IsListed(ped)) continue;
        BystanderPeds.push_back(ped);
        BystanderFallCounters.push_back(0);
        BystanderFallThresholds.push_back(5);
        BystanderVomitCounters.push_back(0);
        BystanderVomitThresholds.push_back(5);
    }
}

void RefreshOverFullWorld(benchmark::State& state, Crowd crowd) {
    BindDoNothingHost();
    CurrentCrowd = crowd;
    ListTwoHundred();
    if (BystanderPeds.size() != static_cast<size_t>(Listed)) {
        state.SkipWithError("the roster was not set up with 200 peds");
        return;
    }
    NativeCalls = 0;
    for (auto _ : state) {
        RefreshBystanderRoster();
        benchmark::ClobberMemory();
    }
    // Every refresh must leave the roster as it found it, or later iterations measure another case.
    if (BystanderPeds.size() != static_cast<size_t>(Listed)) state.SkipWithError("the roster changed size");
    state.counters["natives_per_refresh"] =
        benchmark::Counter(static_cast<double>(NativeCalls), benchmark::Counter::kAvgIterations);
    ResetRosterState();
    Host = HostApi{};
}

void BM_RefreshRoster_1024Peds_200Listed(benchmark::State& state) { RefreshOverFullWorld(state, Crowd::Sober); }
void BM_RefreshRoster_1024DrunkPeds_200Listed(benchmark::State& state) {
    RefreshOverFullWorld(state, Crowd::DrunkCrowd);
}

BENCHMARK(BM_RefreshRoster_1024Peds_200Listed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshRoster_1024DrunkPeds_200Listed)->Unit(benchmark::kMicrosecond);

}  // namespace
