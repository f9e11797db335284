#!/usr/bin/env python3
"""How a settings file feels over many simulated evenings, against the targets the shipped file is
tuned to (docs/tuning.md).

    python3 scripts/tuning-table.py [-i Wobblemere.ini] [--runs 50] [--targets shipped|mild|wild]
                                    [--sim build/dev/simulator/wobblemere-sim]

The summary's mean intervals measure the time between two events of a row, which spans whatever
the player did between them. The targets are about the situation itself ("a fall every 2 to 4
minutes of walking very drunk"), so this script reads each evening's events and drunkenness
samples (wobblemere-sim --json) and divides the time the player spent in each situation by what
happened in it: the median over the evenings, and the figure over all evenings taken together (for
events that come once or not at all in an evening, where the median evening says little; the
targets are judged on it). Bystanders' rates come from wobblemere-sim --runs, which counts each
drunk bystander's own time. A preset's targets say what it changes against the shipped file.
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys

MODERATE, VERY, BAR_FALLS = 0.5, 0.8, 0.91
ON_FOOT = ("walking", "running", "standing")


def evening(sim, ini, seed, scenario):
    out = subprocess.run([sim, *scenario, "-i", ini, "--json", "--no-plot", "--seed", str(seed)], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)


def activity_at(events):
    """(start ms, activity) pairs, in order."""
    spans = []
    for e in events:
        if e["kind"] == "activity":
            spans.append((e["at_ms"], e["detail"].split(":")[0].split(" ")[0]))
    return spans


def situation_seconds(d):
    """Seconds spent in each situation, from the one-second samples."""
    spans = activity_at(d["events"])
    at = d["samples_columns"].index("at_ms")
    dk = d["samples_columns"].index("drunkenness")
    seconds = {k: 0.0 for k in ("very_walk", "very_run", "very_foot", "moderate_walk", "riding", "bar", "very", "drunk")}
    i = 0
    samples = d["samples"]
    for n in range(1, len(samples)):
        t0, t1 = samples[n - 1][at], samples[n][at]
        while i + 1 < len(spans) and spans[i + 1][0] <= t0:
            i += 1
        act = spans[i][1] if spans else ""
        x = samples[n - 1][dk]
        s = (t1 - t0) / 1000.0
        if act in ("paused", "mission"):
            continue
        if x >= MODERATE:
            seconds["drunk"] += s
        if x >= VERY:
            seconds["very"] += s
            if act in ON_FOOT:
                seconds["very_foot"] += s
            if act in ("walking", "standing"):
                seconds["very_walk"] += s
            if act == "running":
                seconds["very_run"] += s
        elif x >= MODERATE and act in ("walking", "standing"):
            seconds["moderate_walk"] += s
        if act == "riding" and x >= MODERATE:
            seconds["riding"] += s
        if act == "bar" and x > BAR_FALLS:
            seconds["bar"] += s
    return seconds


def figures(d):
    """Each row's two sums for one evening: (what happened, the time it happened in)."""
    sec = situation_seconds(d)
    falls = {}
    down_on_foot_s = 0.0
    vomits_very = 0
    sounds = 0
    for e in d["events"]:
        if e["kind"] == "fall":
            falls[e["situation"]] = falls.get(e["situation"], 0) + 1
            if e["situation"].startswith("very drunk"):
                down_on_foot_s += e["ms"] / 1000.0
        elif e["kind"] == "vomit" and e["drunkenness"] >= VERY:
            vomits_very += 1
        elif e["kind"] == "sound":
            sounds += 1
    return {
        "very drunk, walking": (falls.get("very drunk, walking", 0), sec["very_walk"]),
        "very drunk, running": (falls.get("very drunk, running", 0), sec["very_run"]),
        "moderately drunk, walking": (falls.get("moderately drunk, walking", 0), sec["moderate_walk"]),
        "riding drunk": (falls.get("riding", 0), sec["riding"]),
        "at the bar counter above 0.91": (falls.get("at the bar", 0), sec["bar"]),
        "time down, very drunk on foot": (down_on_foot_s, sec["very_foot"]),
        "vomiting while very drunk": (vomits_very, sec["very"]),
        "drunk sounds": (sounds, sec["drunk"]),
        "_seconds": sec,
    }


def value(unit, amount, seconds):
    """A row's figure from its sums: minutes or seconds between events, a share of the time, or
    events an hour; None when the situation never came up, inf when nothing happened in it."""
    if not seconds:
        return None
    if unit == "%":
        return 100.0 * amount / seconds
    if unit == "/h":
        return amount / (seconds / 3600.0)
    if not amount:
        return float("inf")
    return seconds / amount / (60.0 if unit == "min" else 1.0)


# The targets: the shipped file's, and each preset's, which say what the preset changes. Mild: falls,
# vomiting and sounds about 40% less often (the times between them about 1.5 to 2 times as long)
# and shorter on the ground. Wild: about twice as often and longer on the ground.
ROWS = [
    ("very drunk, walking", "min"),
    ("very drunk, running", "min"),
    ("moderately drunk, walking", "min"),
    ("riding drunk", "min"),
    ("at the bar counter above 0.91", "min"),
    ("time down, very drunk on foot", "%"),
    ("vomiting while very drunk", "/h"),
    ("drunk sounds", "s"),
]
TARGETS = {
    "shipped": [(2, 4), (1.5, 3), (4, 8), (3, 6), (2, 5), (0, 10), (2, 4), (40, 90)],
    "mild": [(3, 6), (2.5, 5), (6, 12), (5, 10), (3.5, 8), (0, 6), (1, 2.5), (60, 150)],
    "wild": [(1, 2), (0.75, 1.5), (2, 4), (1.5, 3), (1, 2.5), (0, 20), (4, 8), (20, 45)],
}
# Each drunk bystander: falls, then vomiting, minutes between.
BYSTANDER_TARGETS = {"shipped": ((5, 12), (8, 20)), "mild": ((7, 20), (10, 33)), "wild": ((2.5, 6), (4, 10))}


def target_text(unit, lo, hi):
    if unit == "min":
        return f"a fall every {lo:g} to {hi:g} minutes"
    if unit == "%":
        return f"at most {hi:g}%"
    if unit == "/h":
        return f"{lo:g} to {hi:g} bouts an hour"
    return f"one every {lo:g} to {hi:g} seconds"


# The summary rows of each drunk bystander's events, by name: which of its targets each is held to.
BYSTANDER_ROWS = {
    "bystander_falls_moderately_drunk": "falls",
    "bystander_falls_very_drunk": "falls",
    "bystander_vomits_moderately_drunk": "vomits",
    "bystander_vomits_very_drunk": "vomits",
}


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def show(value, unit):
    if value is None:
        return "-"
    if value == float("inf"):
        return "none"
    if unit == "min":
        m, s = divmod(round(value * 60), 60)
        return f"{m}:{s:02d}"
    if unit == "%":
        return f"{value:.1f}%"
    if unit == "/h":
        return f"{value:.1f} an hour"
    return f"{value:.0f} s"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("scenario", nargs="?", help="a scenario file; default: the built-in evening")
    p.add_argument("-i", "--ini", default="Wobblemere.ini")
    p.add_argument("--runs", type=int, default=50)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--sim", default="build/dev/simulator/wobblemere-sim")
    p.add_argument("--targets", choices=sorted(TARGETS),
                   help="whose targets to measure against; default: mild or wild for presets/mild.ini or "
                        "presets/wild.ini, else the shipped file's")
    a = p.parse_args()
    stem = os.path.splitext(os.path.basename(a.ini))[0].lower()
    targets = a.targets or (stem if stem in TARGETS and stem != "shipped" else "shipped")
    if not os.access(a.sim, os.X_OK):
        sys.exit(f"tuning-table: {a.sim} is not there: build it first (cmake --build --preset dev --target wobblemere-sim)")
    if not os.path.isfile(a.ini):
        sys.exit(f"tuning-table: {a.ini}: no such settings file")
    seeds = range(a.seed, a.seed + a.runs)
    scenario = [a.scenario] if a.scenario else []
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        evenings = list(pool.map(lambda s: figures(evening(a.sim, a.ini, s, scenario)), seeds))
    spread = json.loads(subprocess.run([a.sim, *scenario, "-i", a.ini, "--runs", str(a.runs), "--seed", str(a.seed), "--json"],
                                       check=True, capture_output=True, text=True).stdout)
    print(f"{a.ini}: {a.runs} evenings (seeds {a.seed} to {a.seed + a.runs - 1}) of "
          f"{a.scenario or 'the built-in evening'}, against the {targets} targets")
    print(f"  {'what':34} {'target':32} {'median':>12} {'all evenings':>12}  in range")
    for (key, unit), (lo, hi) in zip(ROWS, TARGETS[targets]):
        m = median([value(unit, *e[key]) for e in evenings])
        # All evenings as one long one: the rate of events that come once or not at all in an
        # evening, where the median evening says little. In range is judged on it.
        pooled = value(unit, sum(e[key][0] for e in evenings), sum(e[key][1] for e in evenings))
        ok = pooled is not None and lo <= (pooled if pooled != float("inf") else 1e9) <= hi
        print(f"  {key:34} {target_text(unit, lo, hi):32} {show(m, unit):>12} {show(pooled, unit):>12}  "
              f"{'yes' if ok else 'NO'}")
    # Each drunk bystander: events per hour of its own drunk time, from --runs (a median only).
    falls_range, vomits_range = BYSTANDER_TARGETS[targets]
    for row in spread["summary"]:
        if row["name"] not in BYSTANDER_ROWS:
            continue
        rate = row.get("per_drunk_bystander_per_hour") or {}
        med = rate.get("median")
        lo, hi = falls_range if BYSTANDER_ROWS[row["name"]] == "falls" else vomits_range
        every = 60.0 / med if med else None
        ok = every is not None and lo <= every <= hi
        print(f"  {'bystander ' + row['label']:34} {f'every {lo:g} to {hi:g} minutes':32} {show(every, 'min'):>12} "
              f"{'':>12}  {'yes' if ok else 'NO'}")
    time = {k: median([e['_seconds'][k] for e in evenings]) for k in evenings[0]["_seconds"]}
    print("  time in each situation (median, minutes): " +
          ", ".join(f"{k} {v / 60:.1f}" for k, v in time.items()))


if __name__ == "__main__":
    main()
