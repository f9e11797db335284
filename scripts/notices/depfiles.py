"""The headers our objects were compiled with: the compiler's dependency file of each object,
and, for a version resource, the headers windres preprocesses it with."""

from __future__ import annotations

import os
import re
import shlex
import tempfile
from pathlib import Path
from typing import TYPE_CHECKING

from .common import SOURCE_ROOT, Unnamed, run

if TYPE_CHECKING:  # link_maps uses this module: the type only, for the annotations
    from .link_maps import Contents


def read_depfile(path: Path, cwd: Path) -> list[str]:
    text = path.read_text(encoding="utf-8").replace("\\\n", " ")
    _, _, deps = text.partition(": ")
    words = re.split(r"(?<!\\)\s+", deps.strip())
    return [os.path.realpath(cwd / w.replace("\\ ", " ")) for w in words if w]


def target_dir_of(obj: Path) -> Path:
    """CMakeFiles/<target>.dir holding an object; the compile ran in the folder above CMakeFiles."""
    for parent in obj.parents:
        if parent.name.endswith(".dir") and parent.parent.name == "CMakeFiles":
            return parent
    raise Unnamed(f"{obj} is not in a CMake target's folder")


def resource_headers(res: Path) -> list[str]:
    """The headers windres preprocessed a version resource with, asked of windres itself."""
    target_dir = target_dir_of(res)
    compile_dir = target_dir.parent.parent
    relative = os.path.relpath(res, compile_dir)
    rule = next((line.split() for line in (target_dir / "build.make").read_text().splitlines()
                 if "windres" in line and line.endswith(" " + relative)), None)
    if rule is None:
        raise Unnamed(f"{res}: no windres rule in {target_dir}/build.make")
    windres, rc = next(w for w in rule if w.endswith("windres")), rule[-2]
    flags = (target_dir / "flags.make").read_text(encoding="utf-8")
    rc_flags = []
    for var in ("RC_DEFINES", "RC_INCLUDES", "RC_FLAGS"):
        v = re.search(rf"^{var} = (.*)$", flags, re.M)
        rc_flags += shlex.split(v.group(1)) if v else []
    with tempfile.TemporaryDirectory() as tmp:
        dep = Path(tmp) / "rc.d"
        out = run([windres, "-O", "coff", *rc_flags, "--preprocessor-arg=-MD",
                   f"--preprocessor-arg=-MF{dep}", rc, str(Path(tmp) / "rc.res")], cwd=compile_dir)
        if out.returncode != 0:
            raise Unnamed(f"windres could not preprocess {rc}: {out.stderr.strip()}")
        return read_depfile(dep, compile_dir)


def add_own_headers(contents: Contents, build: Path, own: list[Path]) -> None:
    """The headers our objects (and version resources) were compiled with, into contents.headers."""
    build_real = os.path.realpath(build)
    for obj in own:
        if obj.suffix == ".res":
            contents.own_resources += 1
            contents.headers.update(resource_headers(obj))
            continue
        depfile = obj.with_name(obj.name + ".d")
        if not depfile.is_file():
            raise Unnamed(f"{contents.name}: {obj} has no dependency file: what it includes "
                          f"cannot be told")
        contents.own_objects += 1
        contents.headers.update(read_depfile(depfile, target_dir_of(obj).parent.parent))
    # The files of this repository are Wobblemere's own: outside code copied into it would need a
    # piece of its own here.
    source_root = os.path.realpath(SOURCE_ROOT)
    contents.headers = {h for h in contents.headers
                        if not (h.startswith(build_real + os.sep)
                                or h.startswith(source_root + os.sep))}
