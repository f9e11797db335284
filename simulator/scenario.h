// The plan of a simulated evening (EveningPlan): what the player does and when, who else is around,
// and how the world behaves. A scenario file is the JSON form of a plan (the format is described
// in docs/simulator.md); the built-in default is "an evening at the saloon".
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wm::sim {

// What the player is doing during one stretch of the evening.
enum class Activity : uint8_t {
    Standing,
    Walking,
    Running,
    Sprinting,
    Riding,
    Bar,       // standing at one of the bar counter spots
    Seated,    // at a saloon table: busy with an interaction
    Swimming,
    Mission,   // on foot, with a mission running
    Paused,    // the game's pause: the script's suspension query holds
    Cutscene,  // the player has no control
};

const char* ActivityName(Activity a);
std::optional<Activity> ParseActivity(std::string_view name);

// How the simulated game behaves; every field can be set in a scenario's "world" object.
struct WorldParams {
    int passRate = 60;                    // script passes per game second
    uint32_t seed = 1;
    double decayPerMinute = 0.04;         // drunk level lost per game minute (60 game seconds)
    double followSeconds = 4.0;           // drunkenness eases toward the drunk level with this lag
    double speechSeconds = 2.0;           // how long an ordinary line keeps a ped speaking
    double songLineSeconds = 2.5;         // how long a song line keeps the player speaking
    double dictionaryLoadSeconds = 0.4;   // from the first request until a dictionary is loaded
    double dictionaryUnloadSeconds = 120; // unused this long, a dictionary is dropped (0: never)
    double clipSeconds = 3.0;             // a vomiting clip played with a duration of 0 or less
    double minimumDownSeconds = 1.0;      // a fall lasts at least this long
    double getUpSeconds = 1.2;            // getting up after a fall
    double airborneSeconds = 0.6;         // the first part of a fall, still in the air
    double stumblesPerMinute = 0.2;       // lost footing on foot, at full drunkenness
    double stumbleSeconds = 0.8;
    double terrainRoughness = 0.04;       // height of the outdoor ground's undulation
    std::string playerModel = "player_zero";
    double startDrunkenness = 0.0;
};

// One stretch of the player's evening.
struct Segment {
    Activity activity = Activity::Standing;
    int64_t startMs = 0;
    int64_t endMs = 0;
    int spot = -1;               // bar spot index (0-based) for Activity::Bar
    std::string note;
};

struct Drink {
    int64_t atMs = 0;
    double amount = 0.0;
};

// The singing key, pressed at atMs and held for holdMs.
struct KeyPress {
    int64_t atMs = 0;
    int64_t holdMs = 1000;
};

// A group of bystanders present for a while.
struct CrowdGroup {
    std::string name;
    int64_t fromMs = 0;
    int64_t toMs = 0;
    int count = 0;               // ordinary bystanders
    int bartenders = 0;          // extra peds wearing a bartender model
    double drunkMin = 0.5;       // drunk bystanders start between these
    double drunkMax = 0.95;
    double soberShare = 0.3;     // share of the ordinary bystanders who stay sober
    double movingShare = 0.5;    // share of the time a bystander on foot spends moving
    double runningShare = 0.1;   // share of the moving time spent running
    double ridingShare = 0.0;    // share of bystanders on horseback
    double seatedShare = 0.3;    // share of the still time spent seated
    double drinkEverySeconds = 180;  // drunk bystanders drink about this often (0: never)
    double drinkAmount = 0.08;
    std::vector<uint32_t> models;    // model hashes to hand out in turn; empty: a townsfolk model
};

// What a scenario file describes.
struct EveningPlan {
    std::string name;
    WorldParams world;
    std::vector<Segment> segments;    // back to back from 0
    std::vector<Drink> drinks;        // sorted by time
    std::vector<KeyPress> presses;    // sorted by time
    std::vector<CrowdGroup> crowd;
    int64_t durationMs = 0;
};

// A scenario that cannot be used: names the line of the file where the problem is (0 when the
// problem is the file as a whole).
class ScenarioError : public std::runtime_error {
public:
    ScenarioError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// Parses scenario JSON text into its plan. Throws ScenarioError.
EveningPlan ParseScenario(std::string_view text);

// A model given by name (hashed as the game's name hash does) or as a hexadecimal hash "0x...".
uint32_t ModelHash(std::string_view model);

// The built-in "evening at the saloon", as JSON text and parsed.
std::string_view DefaultScenarioText();
EveningPlan DefaultEveningPlan();

// The line (1-based) of each value in valid JSON text, by JSON pointer ("/timeline/2/activity").
// The root is "". Used to name the line of a value that parses but makes no sense.
std::vector<std::pair<std::string, int>> JsonValueLines(std::string_view text);

}  // namespace wm::sim
