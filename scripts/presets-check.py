#!/usr/bin/env python3
"""The presets against what their headers, the README and the installer say they change, over many
simulated evenings (wobblemere-sim --runs N --json on the same seeds for every file).

    python3 scripts/presets-check.py [--runs 50] [--sim build/dev/simulator/wobblemere-sim]
                                     [--mild FILE] [--wild FILE]

Mild: falls, vomiting and drunk sounds less often and the player up sooner, with the same
drunkenness: each band of drunkenness lasts, in the median evening, within the shipped file's 10th
to 90th percentile. Wild: falls and vomiting more often, the player down longer, and no band
shorter than with the shipped file. Each claim is one line; any that fails makes the exit status 1.
"""
import argparse
import json
import os
import subprocess
import sys

FILES = {"shipped": "Wobblemere.ini", "mild": "presets/mild.ini", "wild": "presets/wild.ini"}
BANDS = range(1, 6)  # below 0.5 (band 0) is the sober time, which longer drunkenness shortens


def evenings(sim, ini, runs):
    out = subprocess.run([sim, "-i", ini, "--runs", str(runs), "--seed", "1", "--json"], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)


def band_ms(doc, band):
    return next(b["ms"] for b in doc["bands"] if b["band"] == band)


def rows(doc, group, label_start=""):
    """Every evening's summary rows of a group (the timed falls leave out "lost footing", which
    follows the game's own stumble, not a setting)."""
    return [r for e in doc["evenings"] for r in e["summary"]
            if r["group"] == group and r["label"].startswith(label_start) and r["label"] != "lost footing"]


def total(doc, group, label_start=""):
    """Events an evening, over all the evenings."""
    return sum(r["count"] for r in rows(doc, group, label_start)) / len(doc["evenings"])


def mean_down(doc):
    """The player's seconds on the ground per timed fall, over all the evenings."""
    falls = [r for r in rows(doc, "player falls") if r["count"]]
    return sum(r["mean_ms"] * r["count"] for r in falls) / sum(r["count"] for r in falls) / 1000.0


def clock(ms):
    s = int(ms // 1000)  # as wobblemere-sim shows band times
    return f"{s // 60}:{s % 60:02d}"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--runs", type=int, default=50)
    p.add_argument("--sim", default="build/dev/simulator/wobblemere-sim")
    p.add_argument("--mild", default=FILES["mild"], help="another file to hold to mild's claims")
    p.add_argument("--wild", default=FILES["wild"], help="another file to hold to wild's claims")
    a = p.parse_args()
    files = dict(FILES, mild=a.mild, wild=a.wild)
    if not os.access(a.sim, os.X_OK):
        sys.exit(f"presets-check: {a.sim} is not there: build it first (cmake --build --preset dev --target wobblemere-sim)")
    docs = {name: evenings(a.sim, path, a.runs) for name, path in files.items()}
    ship, mild, wild = docs["shipped"], docs["mild"], docs["wild"]
    failed = 0

    def claim(ok, text):
        nonlocal failed
        failed += not ok
        print(f"presets-check: {'ok    ' if ok else 'FAILED'} {text}")

    print(f"presets-check: {a.runs} evenings of the built-in evening for each file (seeds 1 to {a.runs}); "
          "band times are the median evening's, with the 10th to 90th percentile")
    for band in BANDS:
        s, m, w = band_ms(ship, band), band_ms(mild, band), band_ms(wild, band)
        claim(s["p10"] <= m["median"] <= s["p90"],
              f"mild, band {band}: {clock(m['median'])}, within the shipped file's {clock(s['median'])} "
              f"({clock(s['p10'])}-{clock(s['p90'])})")
        claim(w["median"] >= s["median"],
              f"wild, band {band}: {clock(w['median'])}, no shorter than the shipped file's {clock(s['median'])}")

    for what, group, label in (("player falls", "player falls", ""), ("bouts of vomiting", "vomiting", ""),
                               ("drunk sounds", "sounds", ""), ("bystanders' falls", "bystanders", "falls"),
                               ("bystanders' bouts of vomiting", "bystanders", "vomits")):
        s, m, w = total(ship, group, label), total(mild, group, label), total(wild, group, label)
        claim(m < s, f"mild: fewer {what} an evening ({m:.2f} against {s:.2f})")
        claim(w > s, f"wild: more {what} an evening ({w:.2f} against {s:.2f})")
    s, m, w = mean_down(ship), mean_down(mild), mean_down(wild)
    claim(m < s, f"mild: the player down for shorter per fall ({m:.1f} s against {s:.1f} s)")
    claim(w > s, f"wild: the player down for longer per fall ({w:.1f} s against {s:.1f} s)")
    print(f"presets-check: {'every claim holds' if not failed else f'{failed} claims do not hold'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
