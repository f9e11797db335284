#!/usr/bin/env python3
"""How a settings file feels over many simulated evenings, against the targets it is tuned to
(docs/tuning.md), as a Markdown table.

    python3 scripts/tuning-table.py [scenario.json] [-i Wobblemere.ini] [--runs 50] [--seed 1]
                                    [--sim build/dev/simulator/wobblemere-sim]

The figures are the simulator's own figures to tune by (wobblemere-sim --runs N --json, "tuning"):
the time spent in each situation per event, over all the evenings taken together, with the range
eight evenings in ten fall in. A file named mild.ini or wild.ini is held to that preset's targets,
any other to the shipped file's.
"""
import argparse
import json
import os
import subprocess
import sys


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
    scenario = [a.scenario] if a.scenario else []
    run = subprocess.run([a.sim, *scenario, "-i", a.ini, "--runs", str(a.runs), "--seed", str(a.seed), "--json"],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"tuning-table: {a.sim} failed ({run.returncode}):\n{run.stderr}")
    doc = json.loads(run.stdout)
    rows = doc["tuning"]
    targets = next((r["target"]["of"] for r in rows if r["target"]), "shipped")
    print(f"{a.ini}: {a.runs} evenings (seeds {a.seed} to {a.seed + a.runs - 1}) of "
          f"{a.scenario or 'the built-in evening'}, against the {targets} targets\n")
    print("| What | Target | All evenings | 8 evenings in 10 | In range | Settings that set it |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        judged = "" if not r["target"] else ("no" if r["outside"] else "yes" if r["judged"] else "too little time to tell")
        keys = f"`{r['keys_text']}`"
        print(f"| {r['label']} | {r['target_text']} | {r['text']} | {r['range_text']} | {judged} | {keys} |")
    print("\nTime in the situation of each row, per evening: " +
          ", ".join(f"{r['name']} {r['situation_ms'] / a.runs / 60000:.1f} min" for r in rows))


if __name__ == "__main__":
    main()
