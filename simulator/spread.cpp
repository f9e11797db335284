/*
 * Turns the figures of many simulated evenings into spreads and writes them as text tables or
 * JSON, for one settings file or for two side by side. FiguresOf captures a RunResult as
 * EveningFigures, which FiguresJson and FiguresFromJson carry between processes and back.
 * SpreadRows and BandSpreads then gather each summary row and each band across all evenings into a
 * Spread through SpreadOf. WriteSpread and WriteCompare lay those out in aligned columns with
 * TableLine, and the JSON writers put the same figures into ordered documents.
 */
#include "simulator/spread.h"

#include <algorithm>
#include <cmath>

#include "simulator/format.h"

namespace wm::sim {

namespace {

using Json = nlohmann::ordered_json;

// A figure over many evenings as the text gives it: "1:21 (1:02-2:10)", the median and in
// brackets the 10th to 90th percentile; "-" when no evening has it.
template <typename Text>
std::string MedianAndRange(const Spread& s, Text text) {
    // An empty spread has no median to print, so the cell gets a dash instead.
    if (s.n == 0) return "-";
    return text(s.median) + " (" + text(s.low) + "-" + text(s.high) + ")";
}

// "43 (39-86)": the range of a count is rounded to whole events: "3.1 falls" at the 10th
// percentile is arithmetic, not something an evening can bring.
std::string CountSpreadText(const Spread& s) {
    if (s.n == 0) return "-";
    // Only the bounds are rounded; the median keeps its fraction for CountText to format. A spread
    // with low 3.1 and high 5.6 prints its range as 3-6.
    return CountText(s.median) + " (" + CountText(std::round(s.low)) + "-" + CountText(std::round(s.high)) + ")";
}

std::string IntervalSpreadText(const Spread& s) {
    return MedianAndRange(s, [](double seconds) { return IntervalText(seconds); });
}

std::string ClockSpreadText(const Spread& s) {
    // Clock takes whole milliseconds, and llround rounds halves away from zero, so 1234.5 ms
    // becomes 1235.
    return MedianAndRange(s, [](double ms) { return Clock(std::llround(ms)); });
}

}  // namespace

std::string PerBystanderText(const Spread& s) {
    // This returns an empty string, not a dash, so rows that are not bystander rows (n 0, per
    // SpreadRow) leave the column blank.
    if (s.n == 0) return "";
    // The range of a rate turned into times runs the other way.
    return EveryText(s.median) + " (" + TimeBetween(s.high) + "-" + TimeBetween(s.low) + ")";
}

namespace {

Json SpreadJson(const Spread& s) {
    // An empty spread becomes null rather than zeros, so a reader can tell "no evening had it"
    // apart from a real zero.
    if (s.n == 0) return Json(nullptr);
    // low and high are written under the names p10 and p90, the percentiles they hold.
    return Json{{"median", s.median}, {"p10", s.low}, {"p90", s.high}, {"evenings", s.n}};
}

Json SpreadTableJson(const std::vector<EveningFigures>& evenings) {
    Json rows = Json::array();
    for (const SpreadRow& r : SpreadRows(evenings)) {
        Json j = RowJson(r.id);
        j["count"] = SpreadJson(r.count);
        j["mean_interval_s"] = SpreadJson(r.intervalSeconds);
        j["mean_ms"] = SpreadJson(r.lengthMs);
        j["per_drunk_bystander_per_hour"] = SpreadJson(r.perBystanderPerHour);
        rows.push_back(std::move(j));
    }
    return rows;
}

Json BandsJson(const std::vector<EveningFigures>& evenings) {
    Json bands = Json::array();
    // The spreads are computed once and then indexed per band, so the loop below does not
    // recompute them.
    const std::array<Spread, BandCount> spreads = BandSpreads(evenings);
    for (int b = 0; b < BandCount; ++b)
        bands.push_back({{"band", b}, {"label", BandLabel(b)}, {"ms", SpreadJson(spreads[static_cast<size_t>(b)])}});
    return bands;
}

// Each of these layouts serves both the header line and the data lines of one table, so their
// cells line up.
constexpr TextColumn SpreadColumns[] = {{14, true, 2}, {26, true}, {15}, {23}, {11}, {0, true, 2}};
constexpr TextColumn BandSpreadColumns[] = {{22, true, 2}, {26}};
constexpr TextColumn CompareColumns[] = {{14, true, 2}, {26, true}, {16}, {16}, {9}, {0, true}};
constexpr TextColumn CompareBandColumns[] = {{22, true, 2}, {20}, {20}, {9}, {0, true}};

void WriteBandSpreads(std::ostream& out, const std::vector<EveningFigures>& evenings) {
    out << TableLine(BandSpreadColumns, {"Time in each band", "median (10th-90th)"});
    const std::array<Spread, BandCount> spreads = BandSpreads(evenings);
    for (int b = 0; b < BandCount; ++b) {
        out << TableLine(BandSpreadColumns, {BandLabel(b), ClockSpreadText(spreads[static_cast<size_t>(b)])});
    }
    out << "\n";
}

}  // namespace

// The seed and the duration come from the caller, not from the run; everything else is derived
// from the RunResult.
EveningFigures FiguresOf(const RunResult& run, uint32_t seed, int64_t durationMs) {
    EveningFigures f;
    f.seed = seed;
    f.durationMs = durationMs;
    f.rows = Summarise(run);
    f.bandMs = run.bandMs;
    f.drunkBystanderMs = run.drunkBystanderMs;
    f.tuning = TuningSumsOf(run);
    return f;
}

nlohmann::ordered_json FiguresJson(const EveningFigures& f) {
    Json j;
    j["seed"] = f.seed;
    j["duration_ms"] = f.durationMs;
    Json rows = Json::array();
    for (const SummaryRow& r : f.rows) rows.push_back(SummaryRowJson(r));
    j["summary"] = std::move(rows);
    j["bands_ms"] = f.bandMs;
    // Index 0 is the moderately drunk time and index 1 the very drunk time. FiguresFromJson reads
    // these exact key names back.
    j["drunk_bystander_ms"] = {{"moderately drunk", f.drunkBystanderMs[0]}, {"very drunk", f.drunkBystanderMs[1]}};
    j["tuning"] = TuningSumsJson(f.tuning);
    return j;
}

// The reader takes plain json, so the key order written by ordered_json does not matter. Each at()
// throws if its key is missing.
EveningFigures FiguresFromJson(const nlohmann::json& j) {
    EveningFigures f;
    f.seed = j.at("seed").get<uint32_t>();
    f.durationMs = j.at("duration_ms").get<int64_t>();
    for (const auto& row : j.at("summary")) f.rows.push_back(SummaryRowFromJson(row));
    f.bandMs = j.at("bands_ms").get<std::array<int64_t, BandCount>>();
    f.drunkBystanderMs[0] = j.at("drunk_bystander_ms").at("moderately drunk").get<int64_t>();
    f.drunkBystanderMs[1] = j.at("drunk_bystander_ms").at("very drunk").get<int64_t>();
    f.tuning = TuningSumsFromJson(j.at("tuning"));
    return f;
}

std::vector<SpreadRow> SpreadRows(const std::vector<EveningFigures>& evenings) {
    std::vector<SpreadRow> rows;
    // This guard is needed because front() below must not be called on an empty vector.
    if (evenings.empty()) return rows;
    // The rows of the first evening, each with the same row of every evening that has it.
    for (const SummaryRow& first : evenings.front().rows) {
        std::vector<double> counts, intervals, lengths, rates;
        for (const EveningFigures& e : evenings) {
            // A linear search for each row in each evening, matching by id rather than by
            // position, since evenings may list different rows.
            const auto same = std::find_if(e.rows.begin(), e.rows.end(), [&](const SummaryRow& r) { return r.id == first.id; });
            // An evening without this row adds to none of the four spreads, so n can differ from
            // row to row.
            if (same == e.rows.end()) continue;
            const SummaryRow& r = *same;
            counts.push_back(r.count);
            // A negative mean means the evening had no such value and is skipped. Of 10 evenings
            // where 3 gave no interval, the interval spread has n 7.
            if (r.meanIntervalSeconds >= 0) intervals.push_back(r.meanIntervalSeconds);
            if (r.meanMs >= 0) lengths.push_back(r.meanMs);
            // A rate is added only when PerBystanderPerHour yields one, which leaves
            // perBystanderPerHour empty for the other rows.
            if (const std::optional<double> rate = PerBystanderPerHour(r, e.drunkBystanderMs)) rates.push_back(*rate);
        }
        SpreadRow row;
        row.id = first.id;
        row.count = SpreadOf(counts);
        row.intervalSeconds = SpreadOf(intervals);
        row.lengthMs = SpreadOf(lengths);
        row.perBystanderPerHour = SpreadOf(rates);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Unlike rows, every evening adds a value to every band, zeros included, so each band's n equals
// the number of evenings.
std::array<Spread, BandCount> BandSpreads(const std::vector<EveningFigures>& evenings) {
    std::array<Spread, BandCount> spreads{};
    for (size_t b = 0; b < spreads.size(); ++b) {
        std::vector<double> ms;
        for (const EveningFigures& e : evenings) ms.push_back(static_cast<double>(e.bandMs[b]));
        spreads[b] = SpreadOf(ms);
    }
    return spreads;
}

std::vector<TuningFigure> TuningOf(const PreviewHeader& h, const std::vector<EveningFigures>& evenings) {
    std::vector<TuningSums> sums;
    for (const EveningFigures& e : evenings) sums.push_back(e.tuning);
    // The targets come from the settings file the header names, and they apply to the sums of all
    // evenings together.
    return TuningFigures(sums, TargetSetFor(h.settingsPath));
}

void WriteSpread(std::ostream& out, const PreviewHeader& h, const std::vector<EveningFigures>& evenings) {
    WriteSpreadHeaderText(out, h);
    WriteTuningText(out, TuningOf(h, evenings), TargetSetFor(h.settingsPath), static_cast<int>(evenings.size()));
    // The evening count printed here is the number of figures passed in, not a value taken from
    // the header.
    out << "Summary over " << evenings.size()
        << " evenings: the median, and in brackets the 10th to 90th percentile (eight evenings in ten)\n";
    out << TableLine(SpreadColumns, {"", "", "count", "mean interval", "mean length", "per drunk bystander"});
    // The group starts empty for this table and is handed to each GroupCell call in row order,
    // which carries it from one row to the next.
    std::string group;
    for (const SpreadRow& r : SpreadRows(evenings))
        out << TableLine(SpreadColumns, {GroupCell(group, RowInfo(r.id).group), RowInfo(r.id).label, CountSpreadText(r.count),
                                         IntervalSpreadText(r.intervalSeconds),
                                         r.lengthMs.n == 0 ? "-" : MeanLengthText(r.lengthMs.median),
                                         PerBystanderText(r.perBystanderPerHour)});
    out << "\n";
    WriteBandSpreads(out, evenings);
}

namespace {

// One settings file's evenings: the header, the spread of every row and band, and each evening.
Json SpreadDocumentJson(const PreviewHeader& h, const std::vector<EveningFigures>& evenings) {
    // Evenings::Many selects the header form for a spread, as opposed to a single evening.
    Json doc = HeaderJson(h, Evenings::Many);
    doc["tuning"] = TuningJson(TuningOf(h, evenings), TargetSetFor(h.settingsPath));
    doc["summary"] = SpreadTableJson(evenings);
    doc["bands"] = BandsJson(evenings);
    Json each = Json::array();
    // Each evening is written in the same form a child process reports, so FiguresFromJson can
    // read it back.
    for (const EveningFigures& e : evenings) each.push_back(FiguresJson(e));
    doc["evenings"] = std::move(each);
    return doc;
}

}  // namespace

void WriteSpreadJson(std::ostream& out, const PreviewHeader& h, const std::vector<EveningFigures>& evenings) {
    // The document is printed with an indent of two spaces and a trailing newline.
    out << SpreadDocumentJson(h, evenings).dump(2) << "\n";
}

namespace {

// The mark of a change larger than the spread; none on a change that prints as none, which would
// read as a change of nothing that matters.
const char* ChangeMark(const Spread& a, const Spread& b, bool printsAsNone) {
    // A change whose text is zero gets no mark, even when BeyondSpread holds.
    return !printsAsNone && BeyondSpread(a, b) ? "*" : "";
}

}  // namespace

void WriteCompare(std::ostream& out, const PreviewHeader& a, const std::vector<EveningFigures>& aEvenings,
                  const PreviewHeader& b, const std::vector<EveningFigures>& bEvenings) {
    WriteCompareHeaderText(out, a, b);
    WriteTuningCompare(out, TuningOf(a, aEvenings), TuningOf(b, bEvenings));
    out << "Events per evening: the median, and in brackets the 10th to 90th percentile (eight evenings in ten).\n"
        << "A change marked * is larger than the spread: each median lies outside the other's range.\n";
    out << TableLine(CompareColumns, {"", "", "A", "B", "change"});
    const std::vector<SpreadRow> aRows = SpreadRows(aEvenings), bRows = SpreadRows(bEvenings);
    std::string group;
    // Rows of A and B are paired by position, and the loop stops at the shorter list. Labels and
    // groups are taken from A's row.
    for (size_t i = 0; i < aRows.size() && i < bRows.size(); ++i) {
        const SpreadRow &ra = aRows[i], &rb = bRows[i];
        // The change is the difference of the medians formatted to one decimal. The mark test
        // below compares this text with "0", so a difference that prints as "0" is left unmarked.
        const std::string change = SignedNumber(rb.count.median - ra.count.median, 1);
        out << TableLine(CompareColumns, {GroupCell(group, RowInfo(ra.id).group), RowInfo(ra.id).label, CountSpreadText(ra.count),
                                          CountSpreadText(rb.count), change, ChangeMark(ra.count, rb.count, change == "0")});
    }
    out << "\n";
    out << TableLine(CompareBandColumns, {"Time in each band", "A", "B", "change"});
    const std::array<Spread, BandCount> aBands = BandSpreads(aEvenings), bBands = BandSpreads(bEvenings);
    for (int band = 0; band < BandCount; ++band) {
        const Spread &sa = aBands[static_cast<size_t>(band)], &sb = bBands[static_cast<size_t>(band)];
        // Each median is rounded before the subtraction, so the change matches the printed
        // medians. With A at 1000.4 ms and B at 1000.6 ms, 1000 and 1001 give a change of 1 ms.
        const std::string change = SignedClock(std::llround(sb.median) - std::llround(sa.median));
        out << TableLine(CompareBandColumns, {BandLabel(band), ClockSpreadText(sa), ClockSpreadText(sb), change,
                                              ChangeMark(sa, sb, change == Clock(0))});
    }
    out << "\n";
}

void WriteCompareJson(std::ostream& out, const PreviewHeader& a, const std::vector<EveningFigures>& aEvenings,
                      const PreviewHeader& b, const std::vector<EveningFigures>& bEvenings) {
    Json changes = Json::array();
    const std::vector<SpreadRow> aRows = SpreadRows(aEvenings), bRows = SpreadRows(bEvenings);
    for (size_t i = 0; i < aRows.size() && i < bRows.size(); ++i) {
        Json change = RowJson(aRows[i].id);
        // The JSON change is the unrounded difference of the medians, unlike the one-decimal text.
        change["count_change"] = bRows[i].count.median - aRows[i].count.median;
        // Unlike ChangeMark, this flag is not cleared when the change is zero.
        change["beyond_spread"] = BeyondSpread(aRows[i].count, bRows[i].count);
        changes.push_back(std::move(change));
    }
    const std::array<Spread, BandCount> aBands = BandSpreads(aEvenings), bBands = BandSpreads(bEvenings);
    Json bandChanges = Json::array();
    // Bands are paired by index; both arrays have BandCount entries.
    for (size_t band = 0; band < aBands.size(); ++band)
        bandChanges.push_back({{"band", band},
                               {"ms_change", bBands[band].median - aBands[band].median},
                               {"beyond_spread", BeyondSpread(aBands[band], bBands[band])}});
    Json tuningChanges = Json::array();
    const std::vector<TuningFigure> aTuning = TuningOf(a, aEvenings), bTuning = TuningOf(b, bEvenings);
    // Tuning figures are also paired by position, with the name and label taken from A.
    for (size_t i = 0; i < aTuning.size() && i < bTuning.size(); ++i)
        tuningChanges.push_back({{"name", TuningInfo(aTuning[i].id).name},
                                 {"label", TuningInfo(aTuning[i].id).label},
                                 {"a_text", TuningText(aTuning[i])},
                                 {"b_text", TuningText(bTuning[i])},
                                 {"beyond_spread", TuningChangeBeyondSpread(aTuning[i], bTuning[i])}});
    // Since Json is ordered_json, the keys come out in the order they are set here:
    // tuning_changes, a, b, changes, band_changes.
    Json doc;
    doc["tuning_changes"] = std::move(tuningChanges);
    doc["a"] = SpreadDocumentJson(a, aEvenings);
    doc["b"] = SpreadDocumentJson(b, bEvenings);
    doc["changes"] = std::move(changes);
    doc["band_changes"] = std::move(bandChanges);
    out << doc.dump(2) << "\n";
}

}  // namespace wm::sim
