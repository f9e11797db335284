"""The tuner page's outside code: the files of the folder a browser opens, each a file of this
repository, one made from it, or emscripten's output derived from its build."""

from __future__ import annotations

import functools
import os
import re
import shlex
import shutil
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

from .common import SOURCE_ROOT, Unnamed, run
from .depfiles import add_own_headers
from .link_maps import Contents, add_inputs


# ---- The tuner page ------------------------------------------------------------------------------
#
# The page is a folder a browser opens: its .html file and the files beside it, built by another
# build (emscripten's) than the Windows binaries. Each of its files must be
#   - a file of this repository, copied unchanged (the page, its scripts and its style);
#   - or written by one of our scripts from this repository's own files (OWN_GENERATED): it is
#     written again here, and must come out the same;
#   - or the output of a link in the page's build: the WebAssembly module and the JavaScript emcc
#     writes around it (with SINGLE_FILE, one script holding both). That link is run again from
#     the build's link.txt, with wasm-ld's --trace (emcc drops --Map as unsupported) and with every
#     file emscripten's Python and its JavaScript compiler read logged, and must give the same
#     bytes. Then
#       * each archive member loaded is named by the source file in its debug information
#         (llvm-dwarfdump, from the llvm package emcc links with), a path in emscripten's source
#         tree; a member without debug information (assembly) by the files of its name in the
#         folder that holds the sources of the archive's other members;
#       * the JavaScript runtime is every file of emscripten's src/ read while linking: its
#         library files are read whole though only what the module calls is written, so this is
#         more than the page holds, never less;
#       * the headers are those of our objects' dependency files, as for the Windows binaries; a
#         copy in emscripten's sysroot is traced to the file of its source tree with the same bytes.
#     Each of those source paths is then governed by exactly one stanza of the copyright file.

# A file of the page -> the script of ours that writes it (SCRIPT OUT ROOT).
OWN_GENERATED = {"tuner-data.js": "scripts/tuner-data.py"}

# Logs the files emscripten's Python reads; run as EMSDK_PYTHON, which Debian's emcc wrapper runs
# its scripts with.
PYTHON_READS = '''
import os, runpy, sys
log = open(os.environ["WOBBLEMERE_READS"], "a")
def logged(event, args):
    if event == "open" and isinstance(args[0], (str, os.PathLike)):
        print("read", os.path.realpath(os.fspath(args[0])), file=log, flush=True)
sys.argv = sys.argv[1:]
print("emscripten", os.path.dirname(os.path.realpath(sys.argv[0])), file=log, flush=True)
sys.path.insert(0, os.path.dirname(sys.argv[0]))
sys.addaudithook(logged)
runpy.run_path(sys.argv[0], run_name="__main__")
'''

# Logs the files node reads (emscripten's JavaScript compiler reads its sources with readFileSync).
NODE_READS = '''
const fs = require('fs'), path = require('path');
const read = fs.readFileSync;
fs.readFileSync = function (file, ...rest) {
  if (typeof file === 'string') {
    fs.appendFileSync(process.env.WOBBLEMERE_READS, 'read ' + path.resolve(file) + '\\n');
  }
  return read.call(this, file, ...rest);
};
'''


@dataclass
class Page:
    contents: Contents
    own: dict[str, str]     # file of the page -> what makes it Wobblemere's own


def tuner_page_dir(build: Path) -> Path | None:
    """The tuner page the Windows build installs (WOBBLEMERE_TUNER_PAGE in its cache)."""
    cache = (build / "CMakeCache.txt").read_text(encoding="utf-8")
    m = re.search(r"^WOBBLEMERE_TUNER_PAGE:\w+=(.*)$", cache, re.M)
    return Path(m.group(1)) if m and m.group(1) else None


def repository_files(root: Path) -> dict[int, list[Path]]:
    """The files of this repository by size (the build folders and hidden folders left out)."""
    by_size: dict[int, list[Path]] = {}
    for folder, dirs, files in os.walk(root):
        if Path(folder) == root:
            dirs[:] = [d for d in dirs if not d.startswith(("build", "."))]
        for f in files:
            path = Path(folder) / f
            if path.is_file():
                by_size.setdefault(path.stat().st_size, []).append(path)
    return by_size


def link_outputs(build: Path) -> dict[Path, Path]:
    """Every file a link of the build writes -> its link.txt."""
    outputs = {}
    for link_txt in build.rglob("CMakeFiles/*.dir/link.txt"):
        words = shlex.split(link_txt.read_text(encoding="utf-8").splitlines()[-1])
        if "-o" in words:
            outputs[link_txt.parent.parent.parent / words[words.index("-o") + 1]] = link_txt
    return outputs


def derive_page(page: Path) -> Page:
    page = page.resolve()
    htmls = sorted(p.name for p in page.iterdir() if p.name.lower().endswith((".html", ".htm")))
    if len(htmls) != 1:
        raise Unnamed(f"{page}: {len(htmls) or 'no'} .html files; the page is one")
    build = next((p for p in page.parents if (p / "CMakeCache.txt").is_file()), None)
    if build is None:
        raise Unnamed(f"{page}: in no CMake build folder, so what made its files cannot be told")
    copies = repository_files(SOURCE_ROOT)
    outputs = link_outputs(build)
    own: dict[str, str] = {}
    modules = []
    for path in sorted(p for p in page.rglob("*") if p.is_file()):
        rel = path.relative_to(page).as_posix()
        data = path.read_bytes()
        same = [c for c in copies.get(len(data), []) if c.read_bytes() == data]
        if same:
            own[rel] = f"a copy of {same[0].relative_to(SOURCE_ROOT).as_posix()}"
            continue
        linked = [(out, txt) for out, txt in outputs.items()
                  if out.is_file() and out.stat().st_size == len(data) and out.read_bytes() == data]
        if linked:
            modules.append((rel, *linked[0]))
            continue
        script = OWN_GENERATED.get(path.name)
        if script is None:
            raise Unnamed(f"{path}: neither a file of this repository, nor written by a script "
                          f"of ours, nor linked in {build}: what it holds cannot be told")
        with tempfile.TemporaryDirectory() as tmp:
            again = Path(tmp) / path.name
            out = run([sys.executable, str(SOURCE_ROOT / script), str(again), str(SOURCE_ROOT)])
            if out.returncode != 0 or again.read_bytes() != data:
                raise Unnamed(f"{path} is not what {script} writes now (build the page again)"
                              f"{': ' + out.stderr.strip() if out.returncode else ''}")
        own[rel] = f"written by {script} from this repository's files"
    if len(modules) != 1:
        raise Unnamed(f"{page}: {len(modules) or 'no'} files linked in {build}; the page has one "
                      f"module")
    rel, output, link_txt = modules[0]
    return Page(derive_web_module(f"{htmls[0]} with {rel}", build, output, link_txt), own)


def derive_web_module(name: str, build: Path, output: Path, link_txt: Path) -> Contents:
    cwd = link_txt.parent.parent.parent
    words = shlex.split(link_txt.read_text(encoding="utf-8").splitlines()[-1])
    contents = Contents(name, output, "linked again by emcc with wasm-ld's --trace, the same bytes")
    with tempfile.TemporaryDirectory() as tmp_name:
        tmp = Path(tmp_name)
        again = tmp / output.name
        i = words.index("-o")
        python = tmp / "python"
        python.write_text(f"#!{sys.executable}\n{PYTHON_READS}", encoding="utf-8")
        python.chmod(0o755)
        (tmp / "reads.js").write_text(NODE_READS, encoding="utf-8")
        log = tmp / "reads.log"
        env = dict(os.environ, EMSDK_PYTHON=str(python), WOBBLEMERE_READS=str(log),
                   NODE_OPTIONS=f"{os.environ.get('NODE_OPTIONS', '')} "
                                f"--require {tmp / 'reads.js'}".strip())
        out = run(words[:i] + ["-o", str(again)] + words[i + 2:] + ["-Wl,--trace"], cwd=cwd,
                  env=env)
        if out.returncode != 0:
            raise Unnamed(f"{name}: linking {output} again with a trace failed:\n"
                          f"{out.stderr.strip()}")
        if again.read_bytes() != output.read_bytes():
            raise Unnamed(f"{name}: linked again, {output.name} is not the same: its build is not "
                          f"up to date (cmake --build --preset wasm)")
        reads = log.read_text(encoding="utf-8").splitlines() if log.is_file() else []
    roots = {line.split(" ", 1)[1] for line in reads if line.startswith("emscripten ")}
    if len(roots) != 1:
        raise Unnamed(f"{name}: emcc did not run through EMSDK_PYTHON, so what emscripten read "
                      f"while linking cannot be told")
    root = roots.pop()
    objects, members = [], []
    for line in out.stdout.splitlines():
        m = re.fullmatch(r"(.+)\(([^()]+)\)", line)
        if m and (cwd / m.group(1)).is_file():
            members.append((m.group(1), m.group(2)))
        elif (cwd / line).is_file():
            objects.append(line)
        else:
            raise Unnamed(f"{name}: the link printed {line!r}, neither an input nor a member")
    add_own_headers(contents, build, add_inputs(contents, build, cwd, objects, members))
    for path, mems in contents.outside.items():
        if path.startswith(root + os.sep):
            contents.upstream[path] = compiled_from(path, mems, root)
    src = os.path.join(root, "src") + os.sep
    for line in reads:
        path = line.split(" ", 1)[1]
        if line.startswith("read ") and path.startswith(src) and os.path.isfile(path):
            contents.outside.setdefault(path, set())
            contents.upstream[path] = {os.path.relpath(path, root)}
    for header in contents.headers:
        if header.startswith(root + os.sep):
            contents.upstream[header] = copied_from(header, root)
    return contents


def compiled_from(path: str, members: set[str], root: str) -> set[str]:
    """The files of emscripten's source tree an archive's members (or an object) were compiled
    from, as their debug information names them."""
    dwarfdump = shutil.which("llvm-dwarfdump")
    if dwarfdump is None:
        raise Unnamed(f"{path}: llvm-dwarfdump (package llvm) is needed to read what its members "
                      f"were compiled from")
    out = run([dwarfdump, "--debug-info", "-r", "0", path])
    if out.returncode != 0:
        raise Unnamed(f"llvm-dwarfdump could not read {path}: {out.stderr.strip()}")
    named: dict[str, str] = {}
    member, unit = "", {}

    def finish():
        if unit.get("name"):
            name, comp_dir = unit["name"], unit.get("comp_dir", "")
            rel = os.path.relpath(name, comp_dir) if os.path.isabs(name) else name
            if rel.startswith(".."):
                raise Unnamed(f"{path}({member}): compiled from {name}, outside {comp_dir}")
            named[member] = os.path.normpath(rel)

    for line in out.stdout.splitlines():
        m = re.match(r"(.*?)(?:\(([^()]+)\))?:\s+file format", line)
        if m and not line.startswith(" "):
            finish()
            member, unit = m.group(2) or "", {}
        m = re.match(r"\s+DW_AT_(name|comp_dir)\s+\(\"(.*)\"\)$", line)
        if m and m.group(1) not in unit:
            unit[m.group(1)] = m.group(2)
    finish()
    folders = [os.path.dirname(n) for n in named.values()]
    common = os.path.commonpath(folders) if folders else ""
    sources = set()
    for member in members or {""}:
        if member in named:
            sources.add(named[member])
            continue
        # Assembly, built without debug information: the files of its name in the folder of the
        # archive's other sources.
        stem = re.sub(r"\.o$", "", member)
        found = [os.path.relpath(os.path.join(d, f), root)
                 for d, _, files in os.walk(os.path.join(root, common))
                 for f in files if os.path.splitext(f)[0] == stem
                 and os.path.splitext(f)[1] in (".S", ".s", ".c", ".cpp", ".cc")]
        if not found:
            raise Unnamed(f"{path}({member}): no debug information names its source, and "
                          f"{os.path.join(root, common)} holds no file of its name")
        sources.update(found)
    return sources


@functools.cache
def emscripten_sources(root: str) -> dict[str, list[str]]:
    """The files of emscripten's source tree (system/) by file name."""
    by_name: dict[str, list[str]] = {}
    for folder, _, files in os.walk(os.path.join(root, "system")):
        for f in files:
            by_name.setdefault(f, []).append(os.path.join(folder, f))
    return by_name


def copied_from(header: str, root: str) -> set[str]:
    """The file of emscripten's source tree a header of its sysroot is a copy of: the same bytes,
    and of those the ones whose path ends most like the header's."""
    rel = os.path.relpath(header, root)
    if not rel.startswith("cache" + os.sep):
        return {rel}
    data = Path(header).read_bytes()
    same = [p for p in emscripten_sources(root).get(os.path.basename(header), [])
            if Path(p).read_bytes() == data]

    def shared_tail(p: str) -> int:
        a, b = p.split(os.sep)[::-1], header.split(os.sep)[::-1]
        return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), len(a))

    if not same:
        # A header emscripten writes itself (its version) names the script that wrote it.
        first = data.split(b"\n", 1)[0].decode("utf-8", "replace")
        m = re.search(r"Automatically generated by (\S+)", first)
        if m and os.path.isfile(os.path.join(root, m.group(1))):
            return {os.path.normpath(m.group(1))}
        raise Unnamed(f"{header}: no file of {root}/system has its bytes, nor does it name the "
                      f"script of emscripten's that wrote it, so its source (and stanza) cannot "
                      f"be told")
    best = max(map(shared_tail, same))
    return {os.path.relpath(p, root) for p in same if shared_tail(p) == best}
