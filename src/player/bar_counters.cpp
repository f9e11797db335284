/*
 * Holds a fixed table of 36 world positions where a player stands at a bar counter, and answers
 * whether a ped is at any of them. IsClearOfBarCounters queries the game once per spot, in table
 * order, and BarCounterSpotList hands the same table out read-only, so both see the spots in the
 * same order.
 */
#include <array>

#include "player/bar_counters.h"

#include "host/natives.h"

namespace wm {

namespace {

// Where a player stands at a bar counter, world coordinates, tested in this order.
constexpr std::array<Vector3, 36> BarCounterSpots = {{
    {-311.63992f, 805.49005f, 118.97997f},  {-311.8099f, 806.44006f, 118.980034f},
    {-312.1499f, 808.32007f, 118.97935f},   {-311.9399f, 807.24005f, 118.98006f},
    {-281.9972f, 780.68286f, 119.52698f},   {-240.86006f, 770.24994f, 118.08503f},
    {-240.65005f, 769.8499f, 118.08503f},   {-240.08022f, 768.44696f, 118.08503f},
    {-240.50009f, 769.43994f, 118.08503f},  {-240.3501f, 768.9699f, 118.08503f},
    {2948.9402f, 526.2999f, 45.32919f},     {2947.9802f, 526.33997f, 45.328465f},
    {2945.6f, 527.9199f, 45.337585f},       {2794.42f, -1168.3501f, 47.928036f},
    {2794.23f, -1168.6201f, 47.928036f},    {2638.02f, -1223.1f, 53.38039f},
    {2638.1f, -1224.7f, 53.38039f},         {2638.08f, -1226.11f, 53.38039f},
    {2637.88f, -1227.0f, 53.38039f},        {2638.13f, -1225.48f, 53.38039f},
    {1341.8601f, -1375.52f, 80.480644f},    {1339.8599f, -1372.0898f, 80.480644f},
    {1341.8301f, -1375.25f, 80.480644f},    {-815.87994f, -1320.3f, 43.678894f},
    {-815.8599f, -1318.76f, 43.678925f},    {-815.86993f, -1318.37f, 43.678936f},
    {-815.88995f, -1319.77f, 43.678905f},   {-3701.3901f, -2592.35f, -13.31485f},
    {-3701.3801f, -2593.43f, -13.31485f},   {-3701.3403f, -2594.52f, -13.31485f},
    {-3701.3403f, -2596.47f, -13.31485f},   {-3701.3604f, -2595.32f, -13.31485f},
    {-5519.08f, -2908.68f, -1.7513056f},    {-5517.4f, -2907.79f, -1.7513056f},
    {-5516.42f, -2907.21f, -1.7513056f},    {-5516.02f, -2906.96f, -1.7513056f},
}};

// Any nonzero answer from the position native counts as standing at the spot.
bool IsPedAtSpot(Ped ped, const Vector3& spot) {
    return Call(native::PedAtPosition, ped, spot.x, spot.y, spot.z, 1.0f, 1.0f, 2.0f, 0, 0, 0) != 0;
}

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const Vector3> BarCounterSpotList() { return BarCounterSpots; }

bool IsClearOfBarCounters(Ped ped) {
    for (const Vector3& spot : BarCounterSpots) {
        // Stops at the first match, so the spots after it are not queried; a ped clear of all of
        // them costs 36 native calls.
        if (IsPedAtSpot(ped, spot)) return false;
    }
    return true;
}

}  // namespace wm
