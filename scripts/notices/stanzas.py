"""From files to pieces and stanzas: which piece each outside file belongs to, and which stanzas
of its package's copyright file cover the files actually used."""

from __future__ import annotations

import fnmatch
import re
from dataclasses import dataclass, field
from pathlib import Path

from .common import NOTICES_NAME, Unnamed
from .debian import Dep5, Stanza, dep5_match, owners, version
from .link_maps import Contents
from .pieces import PIECES, Piece


# ---- From files to pieces and stanzas ------------------------------------------------------------

def glob_match(pattern: str, path: str) -> bool:
    return fnmatch.fnmatchcase(path, pattern)


def piece_of(path: str, package: str | None) -> Piece | None:
    for piece in PIECES:
        if (package in piece.packages and any(glob_match(g, path) for g in piece.files)
                and not any(glob_match(g, path) for g in piece.not_files)):
            return piece
    return None


@dataclass
class Use:
    """One piece in the shipped binaries: where, through which files, under which stanzas."""
    piece: Piece
    packages: set[str] = field(default_factory=set)
    binaries: set[str] = field(default_factory=set)
    files: dict[str, set[str]] = field(default_factory=dict)   # archive or object -> members
    headers: set[str] = field(default_factory=set)
    upstream: dict[str, set[str]] = field(default_factory=dict)  # as in Contents


def member_names(member: str) -> list[str]:
    """The source file names an archive member may be built from (lib64_libmingwex_a-foo.o)."""
    stem = re.sub(r"\.(o|obj)$", "", member)
    stem = re.sub(r"^lib\w+?_(?:a|la)-", "", stem)
    return [stem + ext for ext in (".c", ".S", ".s", ".cpp", ".cc", ".h")]


@dataclass
class Chosen:
    stanza: Stanza
    patterns: list[str]
    headers: list[str]      # the headers it governs
    from_library: bool      # chosen for a library object


def stanzas_for(use: Use, dep5: Dep5) -> list[Chosen]:
    """The stanzas covering what the binaries took from the piece. A header matches exactly (the
    last matching stanza governs a file); an archive member by file name under the piece's source
    folders, every stanza that may hold it."""
    piece = use.piece
    chosen: dict[int, Chosen] = {}

    def choose(i: int, pattern: str, header: str | None = None) -> None:
        c = chosen.setdefault(i, Chosen(dep5.stanzas[i], [], [], False))
        if pattern not in c.patterns:
            c.patterns.append(pattern)
        if header is None:
            c.from_library = True
        elif header not in c.headers:
            c.headers.append(header)

    for pattern in piece.always:
        for i, s in enumerate(dep5.stanzas):
            if pattern in s.files:
                choose(i, pattern)
    def governing(path: str) -> tuple[int, str] | None:
        last = None
        for i, s in enumerate(dep5.stanzas):
            for p in s.files:
                if dep5_match(p, path):
                    last = (i, p)
        return last

    for header in sorted(use.headers):
        folders = [(f, m.group(0)) for f in piece.headers
                   if (m := re.match("".join("[^/]*" if c == "*" else re.escape(c) for c in f),
                                     header))]
        if folders:
            key, installed = max(folders, key=lambda f: len(f[1]))
            for upstream in piece.headers[key]:
                last = governing(upstream + header[len(installed):])
                if last:
                    choose(*last, header=header)
    for path, sources in sorted(use.upstream.items()):
        for source in sorted(sources):
            last = governing(source)
            if last is None:
                raise Unnamed(f"{path} comes from {source}, which no stanza of the copyright "
                              f"file of {piece.name} covers")
            choose(*last, header=path if path in use.headers else None)
    names = {n for members in use.files.values() for m in members for n in member_names(m)}
    names |= {n for f, members in use.files.items() if not members
              for n in member_names(Path(f).name)}
    for i, s in enumerate(dep5.stanzas):
        for p in s.files:
            if not any(p.startswith(src) for src in piece.sources):
                continue
            if any(p.startswith(src) for src in piece.not_sources):
                continue
            base = p.rsplit("/", 1)[-1]
            if any(dep5_match(base, n) for n in names):
                choose(i, p)
    return [chosen[i] for i in sorted(chosen)]


COPYLEFT = re.compile(r"^(A|L)?GPL|^Cygwin")
LGPL_SMALL_MACROS = ("/usr/share/common-licenses/LGPL-2.1",
                     "  When a \"work that uses the Library\" uses material from a header file",
                     "Library will still fall under Section 6.)")


def directives_only(header: str) -> bool:
    """True when, outside comments, every line of the header is a preprocessor directive."""
    text = Path(header).read_text(encoding="utf-8", errors="replace")
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text).replace("\\\n", " ")
    return all(line.lstrip().startswith("#") for line in text.splitlines() if line.strip())


def quote(path: Path, first: str, last: str) -> str:
    lines = path.read_text(encoding="utf-8").splitlines()
    for i, line in enumerate(lines):
        if line.startswith(first):
            for j in range(i, len(lines)):
                if lines[j].rstrip().endswith(last.rstrip()):
                    return "\n".join(lines[i:j + 1])
    raise Unnamed(f"{path} no longer holds the passage from {first!r} to {last!r}")


def collect(contents_list: list[Contents]) -> list[Use]:
    paths = sorted({p for c in contents_list for p in [*c.outside, *c.headers]})
    owner = owners(paths)
    uses: dict[str, Use] = {}
    problems = []
    for c in contents_list:
        for path in sorted([*c.outside, *c.headers]):
            package = owner.get(path)
            piece = piece_of(path, package)
            if piece is None:
                how = "includes" if path in c.headers else "links"
                members = sorted(c.outside.get(path, ()))
                what = (f" (members {', '.join(members[:6])}{', ...' if len(members) > 6 else ''})"
                        if members else "")
                origin = (f"from Debian package {package} {version(package)}" if package
                          else "installed by no Debian package")
                problems.append(f"{c.name} {how} {path}{what}, {origin}, which "
                                f"{NOTICES_NAME} does not name")
                continue
            use = uses.setdefault(piece.key, Use(piece))
            use.packages.add(package)
            use.binaries.add(c.name)
            if path in c.headers:
                use.headers.add(path)
            else:
                use.files.setdefault(path, set()).update(c.outside[path])
            if path in c.upstream:
                use.upstream.setdefault(path, set()).update(c.upstream[path])
    if problems:
        raise Unnamed("\n".join(problems) + "\nAdd a piece for it to PIECES in scripts/notices/pieces.py, "
                      "with the notice its package's copyright file asks for, or stop linking it.")
    order = [p.key for p in PIECES]
    return sorted(uses.values(), key=lambda u: order.index(u.piece.key))
