#!/usr/bin/env python3
"""Names the outside code in every binary a player downloads, and writes THIRD-PARTY-NOTICES.txt.

What a binary contains is read from the build, never from memory:
  - the linker's map of each shipped binary (build/win64/link-maps/NAME.map, written because the
    target is linked with -Wl,-Map): every object and every archive member that went into it,
    with the libraries the static runtime flags bring in (libstdc++, libgcc, winpthread, the
    mingw-w64 CRT);
  - the compiler's dependency file of each of our own objects in the map (NAME.obj.d): every
    header it was compiled with, so header-only libraries (CLI11, nlohmann-json) and the inline
    code of the system headers are seen;
  - for a version resource, the headers windres preprocessed it with;
  - the Debian package each of those files comes from (dpkg -S), its version (dpkg-query) and
    its copyright file (/usr/share/doc/PACKAGE/copyright);
  - for the tuner page (emscripten's build), its module's link run again with a trace, the
    source files its library objects were compiled from, and the files of emscripten's runtime
    read while linking (see page.py).

Every outside file must belong to one of the PIECES (pieces.py), and to one of that piece's Debian
packages; anything else fails with what it is and where it came from. The notice of each piece
is extracted from its package's copyright file: the stanzas that cover the files actually linked
or included (matched by the machine-readable format's Files patterns), and their licence texts.

  python3 scripts/notices generate BUILD_DIR OUT NAME... [--page DIR]
                                  derive the named binaries (and the tuner page as its build left
                                  it in DIR), write the notices to OUT
  python3 scripts/notices check BUILD_DIR
                                  derive every binary in the release zip, and its tuner page if it
                                  holds one, and require the zip's THIRD-PARTY-NOTICES.txt to be
                                  what the derivation gives now

Standard library only: it runs in the build and in the test command. One module per job:
link_maps (what a Windows binary is linked from), depfiles (the headers our objects include),
debian (packages, versions, copyright files), page (the tuner page's outside code), pieces and
stanzas (which piece and which stanzas each file falls under), writing and checking.
"""

from __future__ import annotations

import argparse
import sys
from pathlib import Path

if not __package__:
    # Run as `python3 scripts/notices`: the package is imported from the folder above it, and this
    # folder leaves the path, so that its modules are only ever the package's.
    sys.path[0] = str(Path(__file__).resolve().parent.parent)

from notices.checking import check  # noqa: E402
from notices.common import Unnamed  # noqa: E402
from notices.writing import generate  # noqa: E402


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    g = sub.add_parser("generate")
    g.add_argument("build")
    g.add_argument("out")
    g.add_argument("binaries", nargs="+")
    g.add_argument("--page", help="the tuner page's folder, as its build made it")
    g.set_defaults(run=generate)
    c = sub.add_parser("check")
    c.add_argument("build")
    c.set_defaults(run=check)
    args = parser.parse_args()
    try:
        args.run(args)
    except Unnamed as e:
        print(f"notices: FAILED: {e}", file=sys.stderr)
        if args.command == "generate":
            Path(args.out).unlink(missing_ok=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
