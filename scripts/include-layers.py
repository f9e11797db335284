#!/usr/bin/env python3
"""Holds src/ to its layers: every include of a file of the script points down, never up or out.

    python3 scripts/include-layers.py [SRC]    check SRC (default: src/ beside this script)
    python3 scripts/include-layers.py --self-test

The layers, from the top (a folder may include its own files and those of the folders it lists):

    script/       the loop, its pass, the one state, reload, the Windows entry and its log
    player/       the player's sections; may use the bystanders' roster
    bystanders/   the bystanders' sections
    config/       the settings table, the profile reader, the checker; read through a reader
                  handed in, so it needs nothing of host/
    host/         the seam: the host table, the natives and their wrappers, keys, ticks

No file of src/ names a file outside src/ (simulator/, standin/, ...), whether by name or through
a macro (`#include SOME_MACRO`), so that nothing in the script reaches the code built on it. The
one generated header, the version, is for the script layer's log. System headers (<...>) are not
looked at. Prints one line per wrong include and exits 1 when there is any; silent and 0 otherwise.
"""
import pathlib
import re
import sys
import tempfile

# What each folder may include, beside itself.
ALLOWED = {
    "host": set(),
    "config": set(),
    "bystanders": {"host", "config"},
    "player": {"bystanders", "host", "config"},
    "script": {"player", "bystanders", "host", "config"},
}
# Generated headers a folder may include, by name.
GENERATED = {"script": {"wobblemere_version.h"}}

INCLUDE = re.compile(r'^\s*#\s*include\s*(.*?)\s*(?://.*)?$')


def problems(src: pathlib.Path):
    for path in sorted(p for p in src.rglob("*") if p.is_file()):
        rel = path.relative_to(src)
        folder = rel.parts[0] if len(rel.parts) > 1 else ""
        if folder not in ALLOWED:
            yield f"{rel}: a file outside the layers ({', '.join(ALLOWED)})"
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            where = f"{rel}:{number}"
            if target.startswith("<"):
                continue
            if not target.startswith('"'):
                yield f"{where}: #include {target}: an include through a macro can name any file"
                continue
            name = target.strip('"')
            head = name.split("/")[0] if "/" in name else ""
            if not head:
                if name not in GENERATED.get(folder, set()):
                    yield f"{where}: \"{name}\": name the folder (\"layer/file\")"
                continue
            if head not in ALLOWED:
                yield f"{where}: \"{name}\" is outside src/; the script reaches nothing built on it"
            elif head != folder and head not in ALLOWED[folder]:
                yield f"{where}: \"{name}\": {folder}/ may not include {head}/ (arrows run down only)"
            elif not (src / name).is_file():
                yield f"{where}: \"{name}\" does not exist"


def self_test() -> int:
    cases = {
        # file: (text, wrong?)
        "host/a.h": ('#include "host/b.h"\n#include <vector>\n', False),
        "host/b.h": ("", False),
        "config/c.h": ('#include "config/c.inc"\n', False),
        "config/c.inc": ("", False),
        "bystanders/d.h": ('#include "host/b.h"\n#include "config/c.h"\n', False),
        "player/e.h": ('#include "bystanders/d.h"\n', False),
        "script/f.cpp": ('#include "player/e.h"\n#include "wobblemere_version.h"\n', False),
        "config/up.cpp": ('#include "host/a.h"\n', True),
        "host/up.cpp": ('#include "script/f.cpp"\n', True),
        "bystanders/side.cpp": ('#include "player/e.h"\n', True),
        "host/out.h": ('#include "simulator/x.h"\n', True),
        "host/macro.h": ("#include SOME_TRANSPORT\n", True),
        "player/gone.h": ('#include "host/none.h"\n', True),
        "player/bare.h": ('#include "e.h"\n', True),
    }
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for name, (text, _) in cases.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        found = {line.split(":")[0] for line in problems(root)}
    expected = {name for name, (_, wrong) in cases.items() if wrong}
    if found != expected:
        print(f"include-layers self-test: flagged {sorted(found)}, expected {sorted(expected)}")
        return 1
    return 0


def main(argv) -> int:
    if argv[1:] == ["--self-test"]:
        return self_test()
    src = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    found = list(problems(src))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
