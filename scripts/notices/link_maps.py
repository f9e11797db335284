"""What a Windows binary is linked from: the linker's map of each shipped binary, and the link
command CMake ran, back to the outside files and our own objects that went in."""

from __future__ import annotations

import os
import re
import shlex
from dataclasses import dataclass, field
from pathlib import Path

from .common import Unnamed
from .depfiles import add_own_headers


# ---- What a binary contains ---------------------------------------------------------------------

@dataclass
class Contents:
    name: str
    binary: Path
    how: str = ""
    own_objects: int = 0
    own_resources: int = 0
    # outside file -> archive members (empty for an object or a header)
    outside: dict[str, set[str]] = field(default_factory=dict)
    headers: set[str] = field(default_factory=set)
    # outside file -> the paths in its package's source tree it was built or copied from, when
    # they are known exactly (the stanza governing each path then applies, and no other)
    upstream: dict[str, set[str]] = field(default_factory=dict)


def read_link_map(path: Path) -> tuple[list[str], list[tuple[str, str]]]:
    """(objects loaded whole, (archive, member) pulled in), paths as the linker saw them."""
    loads, members = [], []
    in_members = False
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        if line.startswith("Archive member included"):
            in_members = True
            continue
        if in_members and line and not line[0].isspace():
            m = re.match(r"(.+?\.(?:a|lib))\(([^()]+)\)(\s|$)", line)
            if m:
                members.append((m.group(1), m.group(2)))
            elif line.startswith(("Discarded", "Memory Configuration", "Allocating common")):
                in_members = False
        if line.startswith("LOAD "):
            loads.append(line[5:].strip())
    objects = [p for p in loads if not p.endswith((".a", ".lib")) and p != "dll stuff"]
    return objects, members


def link_command(build: Path, map_path: Path) -> tuple[Path, Path, list[str]]:
    """The folder the binary was linked in, the binary and its static runtime flags, from
    CMake's link.txt."""
    for link_txt in build.rglob("CMakeFiles/*.dir/link.txt"):
        text = link_txt.read_text(encoding="utf-8")
        if f"-Map={map_path}" in text:
            words = shlex.split(text.splitlines()[-1])
            cwd = link_txt.parent.parent.parent
            output = cwd / words[words.index("-o") + 1]
            return cwd, output, [w for w in words if w.startswith("-static")]
    raise Unnamed(f"no link.txt under {build} writes {map_path}")


def own_member(archive: Path, member: str) -> Path:
    """The object file of ours an archive member was made from: lib<T>.a holds the objects of
    target <T>, a binary's objects.a its own."""
    if archive.name == "objects.a":
        folder = archive.parent
    else:
        target = re.fullmatch(r"lib(.+)\.a", archive.name)
        if not target:
            raise Unnamed(f"{archive}({member}): an archive of the build that CMake did not make")
        folder = archive.parent / "CMakeFiles" / f"{target.group(1)}.dir"
    found = sorted(folder.rglob(member))
    if len(found) != 1:
        raise Unnamed(f"{archive}({member}): {len(found)} objects of that name in {folder}")
    return found[0]


def derive(build: Path, name: str) -> Contents:
    map_path = build / "link-maps" / f"{Path(name).name}.map"
    if not map_path.is_file():
        raise Unnamed(f"{name}: no link map {map_path} (its target must be in "
                      f"WOBBLEMERE_SHIPPED_BINARIES in cmake/windows.cmake)")
    cwd, binary, flags = link_command(build, map_path)
    contents = Contents(name, binary, "linked with " + (" ".join(flags) or "no -static flag"))
    objects, members = read_link_map(map_path)
    add_own_headers(contents, build, add_inputs(contents, build, cwd, objects, members))
    return contents


def add_inputs(contents: Contents, build: Path, cwd: Path, objects: list[str],
               members: list[tuple[str, str]]) -> list[Path]:
    """Files from outside the build into contents.outside; our own objects returned."""
    build_real = os.path.realpath(build)

    def in_build(path: str) -> bool:
        return path.startswith(build_real + os.sep)

    own: list[Path] = []
    for obj in objects:
        real = os.path.realpath(cwd / obj)
        if in_build(real):
            own.append(Path(real))
        else:
            contents.outside.setdefault(real, set())
    for archive, member in members:
        real = Path(os.path.realpath(cwd / archive))
        if in_build(str(real)):
            own.append(own_member(real, member))
        else:
            contents.outside.setdefault(str(real), set()).add(member)
    return own
