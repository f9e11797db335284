#!/usr/bin/env python3
"""Writes tuner-data.js for the tuner page: the shipped Wobblemere.ini and the presets, and the
README's explanation of each key, so that the page shows the README's words and starts from the
files the zip holds without fetching anything.

    python3 scripts/tuner-data.py OUT.js [ROOT]

The explanations are the README's bullets under its "### [SECTION]" headings in the part for
players: a bullet names its keys in backticks before its first ": ", and explains them all.
"""
import json
import re
import sys
from pathlib import Path


def explanations(readme: str) -> dict:
    found = {}
    sections = []
    bullet = None

    def finish():
        nonlocal bullet
        if bullet is None:
            return
        text = " ".join(part.strip() for part in bullet).strip()
        head = text.split(": ", 1)[0]
        keys = re.findall(r"`([A-Z][A-Z0-9_]*)`", head)
        # "X_1 to X_5": every key in between.
        spans = re.findall(r"`([A-Z_]+?)(\d+)` to `\1(\d+)`", head)
        for stem, first, last in spans:
            keys += [f"{stem}{n}" for n in range(int(first), int(last) + 1)]
        body = re.sub(r"`([^`]*)`", r"\1", text[1:].strip())
        for section in sections:
            for key in keys:
                found.setdefault(f"{section}/{key}", body)
        bullet = None

    for line in readme.splitlines():
        if line.startswith("## ") and sections:
            finish()
            break
        if line.startswith("### "):
            finish()
            sections = re.findall(r"\[([A-Z_]+)\]", line)
            continue
        if not sections:
            continue
        if line.startswith("- "):
            finish()
            bullet = [line]
        elif bullet is not None and line.startswith("  ") and line.strip():
            bullet.append(line)
        else:
            finish()
    finish()
    return found


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = Path(sys.argv[1])
    root = Path(sys.argv[2]) if len(sys.argv) > 2 else Path(__file__).resolve().parent.parent
    files = {
        "shipped": (root / "Wobblemere.ini").read_text(encoding="utf-8"),
        "mild": (root / "presets" / "mild.ini").read_text(encoding="utf-8"),
        "wild": (root / "presets" / "wild.ini").read_text(encoding="utf-8"),
    }
    found = explanations((root / "README.md").read_text(encoding="utf-8"))
    if not found:
        print("tuner-data: no key explanations found in README.md", file=sys.stderr)
        return 1
    data = {"files": files, "explanations": found}
    text = ("// Written by scripts/tuner-data.py from the shipped settings, the presets and the README.\n"
            "window.WOBBLEMERE_TUNER_DATA = " + json.dumps(data, ensure_ascii=True, indent=0) + ";\n")
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
