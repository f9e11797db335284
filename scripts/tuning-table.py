#!/usr/bin/env python3
"""How a settings file feels over many simulated evenings, against the targets the shipped file is
tuned to (docs/tuning.md).

    python3 scripts/tuning-table.py [-i Wobblemere.ini] [--runs 50] [--sim build/dev/simulator/wobblemere-sim]

The summary's mean intervals measure the time between two events of a row, which spans whatever
the player did between them. The targets are about the situation itself ("a fall every 2 to 4
minutes of walking very drunk"), so this script reads each evening's events and drunkenness
samples (wobblemere-sim --json) and divides the time the player spent in each situation by what
happened in it. Each figure is the median over the evenings; bystanders' rates come from
wobblemere-sim --runs, which counts each drunk bystander's own time.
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
    sec = situation_seconds(d)
    falls = {}
    down_on_foot_ms = 0
    vomits_very = 0
    sounds = 0
    for e in d["events"]:
        if e["kind"] == "fall":
            falls[e["situation"]] = falls.get(e["situation"], 0) + 1
            if e["situation"].startswith("very drunk"):
                down_on_foot_ms += e["ms"]
        elif e["kind"] == "vomit" and e["drunkenness"] >= VERY:
            vomits_very += 1
        elif e["kind"] == "sound":
            sounds += 1

    def every(seconds, count):  # minutes between events in the situation
        return seconds / 60.0 / count if count else float("inf") if seconds > 0 else None

    return {
        "very drunk, walking": every(sec["very_walk"], falls.get("very drunk, walking", 0)),
        "very drunk, running": every(sec["very_run"], falls.get("very drunk, running", 0)),
        "moderately drunk, walking": every(sec["moderate_walk"], falls.get("moderately drunk, walking", 0)),
        "riding drunk": every(sec["riding"], falls.get("riding", 0)),
        "at the bar counter above 0.91": every(sec["bar"], falls.get("at the bar", 0)),
        "time down, very drunk on foot": 100.0 * down_on_foot_ms / 1000.0 / sec["very_foot"] if sec["very_foot"] else None,
        "vomiting while very drunk": vomits_very / (sec["very"] / 3600.0) if sec["very"] else None,
        "drunk sounds": sec["drunk"] / sounds if sounds else None,
        "_seconds": sec,
    }


TARGETS = [
    ("very drunk, walking", "a fall every 2 to 4 minutes", 2, 4, "min"),
    ("very drunk, running", "a fall every 1.5 to 3 minutes", 1.5, 3, "min"),
    ("moderately drunk, walking", "a fall every 4 to 8 minutes", 4, 8, "min"),
    ("riding drunk", "a fall every 3 to 6 minutes", 3, 6, "min"),
    ("at the bar counter above 0.91", "a fall every 2 to 5 minutes", 2, 5, "min"),
    ("time down, very drunk on foot", "at most 10%", 0, 10, "%"),
    ("vomiting while very drunk", "2 to 4 bouts an hour", 2, 4, "/h"),
    ("drunk sounds", "one every 40 to 90 seconds", 40, 90, "s"),
]


# Minutes between two events of one drunk bystander, by summary row.
BYSTANDER_TARGETS = {
    "bystander_falls_moderately_drunk": (5, 12),
    "bystander_falls_very_drunk": (5, 12),
    "bystander_vomits_moderately_drunk": (8, 20),
    "bystander_vomits_very_drunk": (8, 20),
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
    a = p.parse_args()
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
    print(f"{a.ini}: medians over {a.runs} evenings (seeds {a.seed} to {a.seed + a.runs - 1}) of "
          f"{a.scenario or 'the built-in evening'}")
    print(f"  {'what':34} {'target':32} {'median':>12}  in range")
    for key, target, lo, hi, unit in TARGETS:
        m = median([e[key] for e in evenings])
        ok = m is not None and lo <= (m if m != float("inf") else 1e9) <= hi
        print(f"  {key:34} {target:32} {show(m, unit):>12}  {'yes' if ok else 'NO'}")
    # Each drunk bystander: events per hour of its own drunk time, from --runs. Rows are found by
    # their name, which stays when their wording changes.
    for row in spread["summary"]:
        if row["name"] not in BYSTANDER_TARGETS:
            continue
        rate = row.get("per_drunk_bystander_per_hour") or {}
        med = rate.get("median")
        lo, hi = BYSTANDER_TARGETS[row["name"]]
        every = 60.0 / med if med else None
        ok = every is not None and lo <= every <= hi
        print(f"  {'bystander ' + row['label']:34} {f'every {lo} to {hi} minutes':32} {show(every, 'min'):>12}  {'yes' if ok else 'NO'}")
    time = {k: median([e['_seconds'][k] for e in evenings]) for k in evenings[0]["_seconds"]}
    print("  time in each situation (median, minutes): " +
          ", ".join(f"{k} {v / 60:.1f}" for k, v in time.items()))


if __name__ == "__main__":
    main()
