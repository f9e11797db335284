"""Writing the notices: the text of THIRD-PARTY-NOTICES.txt for the pieces the binaries use, and
the generate command that writes it."""

from __future__ import annotations

import re
import textwrap
from pathlib import Path

from .common import Unnamed
from .debian import copyright_file, license_names, parse_dep5, upstream_version, version
from .link_maps import Contents, derive
from .page import Page, derive_page
from .pieces import Piece
from .stanzas import COPYLEFT, Chosen, LGPL_SMALL_MACROS, Use, collect, directives_only, quote, stanzas_for


# ---- The notices ---------------------------------------------------------------------------------

RULE = "=" * 100


def wrap(text: str, indent_by: str = "") -> str:
    return textwrap.fill(text, 100, initial_indent=indent_by, subsequent_indent=indent_by,
                         break_on_hyphens=False)


def indent(text: str, by: str = "    ") -> str:
    return "\n".join(by + line if line else line for line in text.splitlines())


def stanza_text(chosen: Chosen) -> str:
    """The stanza as the copyright file has it, its Files field cut to the patterns that apply."""
    more = len(chosen.stanza.files) - len(chosen.patterns)
    lines = ["Files: " + " ".join(chosen.patterns)
             + (f"  (and {more} more in the file)" if more else "")]
    in_files = False
    for line in chosen.stanza.raw.splitlines():
        if line.startswith("Files:"):
            in_files = True
        elif in_files and line[:1] in (" ", "\t"):
            continue
        else:
            in_files = False
            lines.append(line)
    return "\n".join(lines)


def copyleft_headers(piece: Piece, chosen: Chosen) -> list[str]:
    """Why each header a copyleft stanza governs puts no terms on the binaries, or a failure."""
    out = []
    for header in chosen.headers:
        if header in piece.header_exceptions:
            first, last = piece.header_exceptions[header]
            out += [f"{header} says itself:", indent(quote(Path(header), first, last))]
        elif chosen.stanza.license_name.startswith("LGPL") and directives_only(header):
            out.append(f"{header} holds nothing but preprocessor directives: see section 5 of "
                       f"the LGPL below.")
        else:
            raise Unnamed(f"{header} is under {chosen.stanza.license_name} "
                          f"({chosen.stanza.files[0]} in the copyright file) and holds more than "
                          f"macros; no exception of its own lets the binaries include it")
    return out


def render_piece(use: Use, binaries: list[str], quoted: dict[str, str]) -> list[str]:
    piece = use.piece
    pkgs = sorted(use.packages)
    versions = {p: version(p) for p in pkgs}
    ups = sorted({upstream_version(v) for v in versions.values()})
    source = copyright_file(pkgs[0])
    for other in pkgs[1:]:
        if copyright_file(other).read_bytes() != source.read_bytes():
            raise Unnamed(f"{piece.name}: {source} and {copyright_file(other)} differ")
    out = [RULE, f"{piece.name}, version {', '.join(ups)}", RULE, ""]
    out.append("In: " + ", ".join(b for b in binaries if b in use.binaries))
    out.append("Debian packages: " + ", ".join(f"{p} {versions[p]}" for p in pkgs))
    out.append(f"Quoted from: {source}")
    out.append("")
    if piece.quotes:
        if piece.no_notice_because:
            out += [wrap("No notice is needed. " + piece.no_notice_because), ""]
        for first, last in piece.quotes:
            out += [indent(quote(source, first, last)), ""]
        return out
    dep5 = parse_dep5(source)
    stanzas = stanzas_for(use, dep5)
    if not stanzas:
        raise Unnamed(f"{piece.name}: no stanza of {source} covers the files used")
    notices = [c for c in stanzas if not COPYLEFT.match(c.stanza.license_name)]
    copyleft = [c for c in stanzas if COPYLEFT.match(c.stanza.license_name)]
    for c in copyleft:
        if c.from_library:
            raise Unnamed(f"{piece.name}: the binaries may link code under "
                          f"{c.stanza.license_name} ({' '.join(c.patterns)} in {source})")
    texts: list[str] = []
    for c in notices:
        out += [stanza_text(c), ""]
        for n in license_names(c.stanza.license_name):
            # "X with Y exception" whose stanza gives only the exception: X's text too.
            base = n.split(" with ")[0]
            need = n if not c.stanza.license_text else base if base != n else None
            if need and need not in texts:
                texts.append(need)
    for n in texts:
        if n not in dep5.licenses:
            raise Unnamed(f"{source} has no text for the licence {n}")
        out += [f"License: {n}", dep5.licenses[n], ""]
    # A licence the copyright file gives only as a file of Debian's, quoted from that file: a player
    # has no Debian system to look in.
    referred = [c.stanza.license_text for c in notices] + [dep5.licenses[n] for n in texts]
    for path in dict.fromkeys(m.rstrip(".") for text in referred
                              for m in re.findall(r"/usr/share/common-licenses/[\w.+-]+", text)):
        if path in quoted:
            out += [f"{path}, which the licences above refer to, is quoted under {quoted[path]}.",
                    ""]
            continue
        if not Path(path).is_file():
            raise Unnamed(f"{source} refers to {path}, which is not there to quote")
        quoted[path] = piece.name
        out += [f"{path}, which the licences above refer to:", "",
                indent(Path(path).read_text(encoding="utf-8")), ""]
    if copyleft:
        out += [wrap("Headers under the GPL or the LGPL that the binaries were compiled with, and "
                     "why they put no terms on the binaries:"), ""]
        lgpl_rule = False
        for c in copyleft:
            reasons = copyleft_headers(piece, c)
            lgpl_rule |= any("section 5" in r for r in reasons)
            out += [stanza_text(c), ""] + [indent(r) for r in reasons] + [""]
        if lgpl_rule:
            path, first, last = LGPL_SMALL_MACROS
            out += [f"Section 5 of the LGPL, version 2.1 ({path}):", "",
                    indent(quote(Path(path), first, last)), ""]
    return out


def render(binaries: list[str], uses: list[Use], page: Page | None = None) -> str:
    out = ["Third-party notices for Wobblemere", RULE, ""]
    out.append(wrap(
        "Wobblemere is published under the MIT licence (LICENSE.txt beside this file). The "
        "binaries in this zip also hold code by others, named below with the notices its "
        "licences ask for. This file is written by the build (scripts/notices) from what the "
        "linker put into each binary and the headers it was compiled with. Every copyright "
        "notice and licence text below is quoted from the copyright file Debian installs with "
        "the package the code comes from; for a library, every stanza that may cover one of the "
        "objects linked is given."))
    out.append("")
    if page is not None:
        out += [wrap(
            "The tuner page's module is linked again by the same emcc with a trace: its libraries "
            "are named by the source files their objects were compiled from, and the JavaScript "
            "emcc writes around it by the files of emscripten's runtime read while linking."), ""]
    for b in binaries:
        names = [u.piece.name for u in uses if b in u.binaries]
        out += [wrap(f"{b} holds: " + ("; ".join(names) if names else "no outside code") + "."), ""]
    if page is not None:
        own = "; ".join(f"{f} ({how})" for f, how in page.own.items())
        out += [wrap(f"The rest of the tuner page is Wobblemere's own, under its licence: {own}."),
                ""]
    quoted: dict[str, str] = {}
    for use in uses:
        out += render_piece(use, binaries, quoted)
    return "\n".join(out).rstrip("\n") + "\n"


def describe(contents: Contents, uses: list[Use]) -> str:
    lines = [f"notices: {contents.name} ({contents.how}): {contents.own_objects} objects "
             f"and {contents.own_resources} resource of ours"]
    for use in uses:
        files = [f for f in use.files if f in contents.outside]
        heads = [h for h in use.headers if h in contents.headers]
        if not files and not heads:
            continue
        parts = [f"{Path(f).name} ({len(contents.outside[f])} members)"
                 for f in sorted(files) if contents.outside[f]]
        plain = sorted(Path(f).name for f in files if not contents.outside[f])
        parts += plain if len(plain) <= 6 else [f"{len(plain)} files ({', '.join(plain[:3])}, ...)"]
        if heads:
            parts.append(f"{len(heads)} headers")
        traced = {s for f in [*files, *heads] for s in use.upstream.get(f, ())}
        if traced:
            parts.append(f"from {len(traced)} files of its source")
        lines.append(f"  {use.piece.name} [{', '.join(sorted(use.packages))}]: {', '.join(parts)}")
    return "\n".join(lines)


def notices_for(build: Path, binaries: list[str], shipped: dict[str, bytes] | None = None,
                page_dir: Path | None = None) -> str:
    """The notices for the named binaries and the tuner page; with shipped, each binary must be
    the build's."""
    binaries = sorted(binaries, key=str.lower)
    contents = [derive(build, b) for b in binaries]
    page = derive_page(page_dir) if page_dir is not None else None
    uses = collect(contents + ([page.contents] if page else []))
    for c in contents:
        if shipped is not None and c.binary.read_bytes() != shipped[c.name]:
            raise Unnamed(f"{c.name} in the zip is not {c.binary}, whose link map was read "
                          f"(build, then package again)")
    for c in contents + ([page.contents] if page else []):
        print(describe(c, uses))
    return render(binaries + ([page.contents.name] if page else []), uses, page)


# ---- Commands ------------------------------------------------------------------------------------

def generate(args) -> None:
    out = Path(args.out)
    text = notices_for(Path(args.build).resolve(), args.binaries,
                       page_dir=Path(args.page) if args.page else None)
    out.write_text(text, encoding="utf-8")
    print(f"notices: wrote {out}")
