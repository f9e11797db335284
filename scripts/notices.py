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
    read while linking (see derive_page).

Every outside file must belong to one of the PIECES below, and to one of that piece's Debian
packages; anything else fails with what it is and where it came from. The notice of each piece
is extracted from its package's copyright file: the stanzas that cover the files actually linked
or included (matched by the machine-readable format's Files patterns), and their licence texts.

  notices.py generate BUILD_DIR OUT NAME... [--page DIR]
                                  derive the named binaries (and the tuner page as its build left
                                  it in DIR), write the notices to OUT
  notices.py check BUILD_DIR      derive every binary in the release zip, and its tuner page if it
                                  holds one, and require the zip's THIRD-PARTY-NOTICES.txt to be
                                  what the derivation gives now

Standard library only: it runs in the build and in the test command.
"""

from __future__ import annotations

import argparse
import fnmatch
import functools
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import textwrap
import zipfile
from dataclasses import dataclass, field
from pathlib import Path, PurePosixPath

NOTICES_NAME = "THIRD-PARTY-NOTICES.txt"
SOURCE_ROOT = Path(__file__).resolve().parent.parent


class Unnamed(Exception):
    """Something is linked or embedded that the notices cannot name."""


# ---- The pieces of outside code the notices know ------------------------------------------------
#
# files:    globs of installed paths (after resolving symlinks) that belong to the piece; "*"
#           crosses "/". A file matches a piece only if it also comes from one of its packages,
#           so a library dropped into the same folder by another package is not taken for it.
# headers:  installed header folder ("*" within a folder's name) -> the upstream folders its files
#           come from, to match the copyright file's Files patterns exactly.
# sources:  upstream folders the piece's library objects are built from. An archive member
#           names its source file but not its folder, so its stanzas are every stanza under
#           these folders whose pattern fits the file name (more than needed, never less).
# always:   Files patterns whose stanza always applies (a default that the member names cannot
#           show, such as the "*" stanza of mingw-w64).
# quotes:   for a copyright file that is not machine-readable: passages quoted whole, each
#           given by its first and last line.
# no_notice_because: why the binaries need no notice for the piece (None: they need one).
# header_exceptions: a header under a copyleft licence -> the passage of the header itself (first
#           and last line) that lets a program include it without taking on that licence.
#
# A header whose stanza is under the GPL or the LGPL passes only with such an exception, or, under
# the LGPL, when it holds nothing but preprocessor directives (section 5 of the LGPL, quoted in the
# notices, leaves small macros unrestricted). Library code under either licence always stops the
# check.


@dataclass
class Piece:
    key: str
    name: str
    packages: list[str]
    files: list[str]
    not_files: list[str] = field(default_factory=list)
    headers: dict[str, list[str]] = field(default_factory=dict)
    sources: list[str] = field(default_factory=list)
    not_sources: list[str] = field(default_factory=list)
    always: list[str] = field(default_factory=list)
    quotes: list[tuple[str, str]] = field(default_factory=list)
    no_notice_because: str | None = None
    header_exceptions: dict[str, tuple[str, str]] = field(default_factory=dict)


GCC_LIB = "/usr/lib/gcc/x86_64-w64-mingw32/*"
MINGW_LIB = "/usr/x86_64-w64-mingw32/lib"
MINGW_INCLUDE = "/usr/share/mingw-w64/include"
EMSCRIPTEN = "/usr/share/emscripten"
WINPTHREADS_HEADERS = [f"{MINGW_INCLUDE}/{h}" for h in
                       ("pthread.h", "pthread_*.h", "sched.h", "semaphore.h")]

PIECES = [
    Piece(
        key="cli11",
        name="CLI11",
        packages=["libcli11-dev"],
        files=["/usr/include/CLI/*"],
        headers={"/usr/include/": ["include/"]},
    ),
    Piece(
        key="nlohmann-json",
        name="JSON for Modern C++ (nlohmann-json)",
        packages=["nlohmann-json3-dev"],
        files=["/usr/include/nlohmann/*"],
        headers={"/usr/include/": ["include/"]},
    ),
    # Before the rest of mingw-w64: its library and headers sit in the same folders.
    Piece(
        key="winpthreads",
        name="winpthreads (POSIX threads for Windows, part of mingw-w64)",
        packages=["mingw-w64-x86-64-dev", "mingw-w64-common"],
        files=[f"{MINGW_LIB}/libpthread.a", f"{MINGW_LIB}/libwinpthread.a"] + WINPTHREADS_HEADERS,
        headers={f"{MINGW_INCLUDE}/": ["mingw-w64-libraries/winpthreads/include/"]},
        sources=["mingw-w64-libraries/winpthreads/"],
        not_sources=["mingw-w64-libraries/winpthreads/tests_pthread/"],
    ),
    Piece(
        key="mingw-w64",
        name=("mingw-w64 runtime (CRT startup code, C runtime libraries, import libraries, "
              "Windows headers)"),
        packages=["mingw-w64-x86-64-dev", "mingw-w64-common"],
        files=[f"{MINGW_LIB}/*", f"{MINGW_INCLUDE}/*"],
        not_files=[f"{MINGW_LIB}/*pthread*"] + WINPTHREADS_HEADERS,
        headers={f"{MINGW_INCLUDE}/": ["mingw-w64-headers/include/", "mingw-w64-headers/crt/"],
                 f"{MINGW_INCLUDE}/ddk/": ["mingw-w64-headers/ddk/include/ddk/"]},
        sources=["mingw-w64-crt/"],
        not_sources=["mingw-w64-crt/testcases/"],
        always=["*"],
        header_exceptions={f"{MINGW_INCLUDE}/stdarg.h": ("/* As a special exception",
                                                          "   Public License.  */")},
    ),
    # The tuner page's module: what emcc links from its sysroot (the system libraries, built from
    # the package's system/lib), the headers it compiles with (copies of system/include and of the
    # libraries' include folders) and the JavaScript runtime it writes from its src/. Each file is
    # traced back to its path in emscripten's source, whose stanza is then exact.
    Piece(
        key="emscripten",
        name=("emscripten (the C and C++ libraries it links into WebAssembly, their headers, and "
              "its JavaScript runtime)"),
        packages=["emscripten"],
        files=[f"{EMSCRIPTEN}/cache/sysroot/*", f"{EMSCRIPTEN}/src/*"],
    ),
    Piece(
        key="clang-headers",
        name="clang's own headers (stddef.h, stdarg.h and the like)",
        packages=["libclang-common-14-dev"],
        files=["/usr/lib/llvm-*/lib/clang/*/include/*"],
        headers={"/usr/lib/llvm-*/lib/clang/*/include/": ["clang/lib/Headers/"]},
    ),
    # Only what the GCC Runtime Library Exception covers: libquadmath, libgfortran and the rest of
    # this folder are under other terms and are left for the check to stop.
    Piece(
        key="gcc-runtime",
        name="GCC runtime libraries (libgcc, libstdc++) and GCC's headers",
        packages=["gcc-mingw-w64-x86-64-posix", "g++-mingw-w64-x86-64-posix"],
        files=[f"{GCC_LIB}/{f}" for f in ("libgcc.a", "libgcc_eh.a", "libstdc++.a", "libsupc++.a",
                                           "libssp.a", "libssp_nonshared.a", "libatomic.a",
                                           "libgomp.a", "crtbegin.o", "crtend.o", "crtfastmath.o",
                                           "include/*", "include-fixed/*")],
        not_files=[f"{GCC_LIB}/include/quadmath*"],
        quotes=[
            ("The following runtime libraries are licensed under the terms of the", " - libvtv"),
            ("GCC RUNTIME LIBRARY EXCEPTION", "requirements of the license of GCC."),
        ],
        no_notice_because=(
            "Wobblemere's binaries combine these runtime libraries and the code GCC generates "
            "from its headers with Wobblemere's own code, all compiled by GCC. Section 1 of the "
            "GCC Runtime Library Exception, quoted below, lets such a combination be conveyed "
            "under terms of our choice; it asks for no notice."),
    ),
]

# ---- The binaries a player gets ----------------------------------------------------------------
#
# A file in the release zip is code when it is a Windows binary (it starts with "MZ"), a WebAssembly
# module (it starts with "\0asm") or a page or script a browser runs. A Windows binary is derived
# from its link map (derive), the tuner page from the build that made it (derive_page); the zip may
# hold no code that neither derives.
WEB_SUFFIXES = (".wasm", ".js", ".mjs", ".html", ".htm")


def code_kind(name: str, head: bytes) -> str | None:
    if head.startswith(b"MZ"):
        return "windows"
    if head.startswith(b"\0asm") or name.lower().endswith(WEB_SUFFIXES):
        return "web"
    return None


# ---- Debian's side: owners, versions, copyright files --------------------------------------------

def run(cmd: list[str], **kw) -> subprocess.CompletedProcess:
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def owners(paths: list[str]) -> dict[str, str]:
    """Installed path -> the Debian package that installed it (absent when none did)."""
    found: dict[str, str] = {}
    for i in range(0, len(paths), 200):
        chunk = paths[i:i + 200]
        out = run(["dpkg-query", "-S", *chunk]).stdout
        for line in out.splitlines():
            pkgs, _, path = line.partition(": ")
            if path in chunk and "," not in pkgs:
                found[path] = pkgs.split(":")[0]
    return found


@functools.cache
def version(package: str) -> str:
    out = run(["dpkg-query", "-W", "-f=${Version}", package])
    if out.returncode != 0 or not out.stdout:
        raise Unnamed(f"dpkg-query knows no installed package {package}")
    return out.stdout


def upstream_version(debian_version: str) -> str:
    v = debian_version.split(":", 1)[-1]
    v = v.rsplit("-", 1)[0] if "-" in v else v
    return re.sub(r"[+~](ds|dfsg)\d*$", "", v)


def copyright_file(package: str) -> Path:
    path = Path("/usr/share/doc") / package / "copyright"
    if not path.is_file():
        raise Unnamed(f"{path} not found: the notice of {package} is taken from it")
    return path


# ---- The machine-readable copyright format (DEP-5) -----------------------------------------------

@dataclass
class Stanza:
    files: list[str]
    copyright: str
    license_name: str
    license_text: str
    raw: str


@dataclass
class Dep5:
    stanzas: list[Stanza]
    licenses: dict[str, str]   # standalone License paragraphs: name -> text


def parse_fields(paragraph: str) -> dict[str, str]:
    fields: dict[str, str] = {}
    key = None
    for line in paragraph.splitlines():
        if line[:1] in (" ", "\t") and key:
            fields[key] += "\n" + line
        else:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def parse_dep5(path: Path) -> Dep5:
    text = path.read_text(encoding="utf-8")
    if not text.startswith("Format:"):
        raise Unnamed(f"{path} is not in the machine-readable format; its piece needs quotes")
    stanzas, licenses = [], {}
    for paragraph in re.split(r"\n[ \t]*\n", text):
        paragraph = paragraph.strip("\n")
        f = parse_fields(paragraph)
        name, _, body = f.get("License", "").partition("\n")
        if "Files" in f:
            stanzas.append(Stanza(f["Files"].split(), f.get("Copyright", "").strip(),
                                  name.strip(), body, paragraph))
        elif "License" in f:
            # A licence given by reference only ("Reference: /usr/share/common-licenses/...")
            # keeps that field as its text.
            rest = "\n".join(line for line in paragraph.splitlines()[1:]
                             if not line[:1].isspace() and not line.startswith("Comment:"))
            if body or rest:
                licenses[name.strip()] = body or rest
    return Dep5(stanzas, licenses)


@functools.cache
def dep5_pattern(pattern: str) -> re.Pattern:
    return re.compile("".join(".*" if c == "*" else "." if c == "?" else re.escape(c)
                              for c in pattern), re.S)


def dep5_match(pattern: str, path: str) -> bool:
    return dep5_pattern(pattern).fullmatch(path) is not None


def license_names(name: str) -> list[str]:
    return [n for n in re.split(r"\s+(?:and|or)\s+|,\s*", name) if n]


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
        raise Unnamed("\n".join(problems) + "\nAdd a piece for it to PIECES in scripts/notices.py, "
                      "with the notice its package's copyright file asks for, or stop linking it.")
    order = [p.key for p in PIECES]
    return sorted(uses.values(), key=lambda u: order.index(u.piece.key))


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
        "licences ask for. This file is written by the build (scripts/notices.py) from what the "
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


def release_zip(build: Path) -> Path:
    config = (build / "CPackConfig.cmake").read_text(encoding="utf-8")
    name = re.search(r'set\(CPACK_PACKAGE_FILE_NAME "([^"]+)"\)', config).group(1)
    path = build / f"{name}.zip"
    if not path.is_file():
        raise Unnamed(f"{path} not found: cmake --build --preset win64 --target package")
    return path


def shipped_page(build: Path, z: zipfile.ZipFile, web: list[str]) -> Path:
    """The tuner page's build folder, once every file of the zip's page is found the same there."""
    page = tuner_page_dir(build)
    if page is None or not page.is_dir():
        raise Unnamed(f"the zip holds {web[0]}, but {build} installs no tuner page "
                      f"(WOBBLEMERE_TUNER_PAGE) to derive it from")
    htmls = [e for e in web if e.lower().endswith((".html", ".htm"))]
    if len(htmls) != 1:
        raise Unnamed(f"the zip holds {len(htmls) or 'no'} pages: {', '.join(htmls or web)}")
    top = PurePosixPath(htmls[0]).parent
    entries = set(z.namelist())
    files = sorted(p for p in page.rglob("*") if p.is_file())
    for f in files:
        entry = str(top / f.relative_to(page).as_posix())
        if entry not in entries or z.read(entry) != f.read_bytes():
            raise Unnamed(f"{entry} in the zip is not {f} (build the page, then package again)")
    for entry in web:
        if (top not in PurePosixPath(entry).parents
                or not (page / PurePosixPath(entry).relative_to(top)).is_file()):
            raise Unnamed(f"{entry}: in the zip, but not in the tuner page {page}")
    return page


def check(args) -> None:
    build = Path(args.build).resolve()
    path = release_zip(build)
    binaries: dict[str, bytes] = {}
    web: list[str] = []
    with zipfile.ZipFile(path) as z:
        entries = z.namelist()
        for entry in entries:
            data = z.read(entry)
            kind = code_kind(entry, data[:4])
            # The notices name each binary by its file name, whichever folder of the zip holds it.
            if kind == "windows":
                binaries[PurePosixPath(entry).name] = data
            elif kind == "web":
                web.append(entry)
        notices = [e for e in entries if PurePosixPath(e).name == NOTICES_NAME]
        if len(notices) != 1:
            raise Unnamed(f"{path.name} has {len(notices) or 'no'} {NOTICES_NAME}")
        shipped = z.read(notices[0]).decode("utf-8")
        page_dir = shipped_page(build, z, web) if web else None
    if not binaries:
        raise Unnamed(f"{path.name} holds no Windows binary")
    expected = notices_for(build, list(binaries), binaries, page_dir)
    if shipped != expected:
        raise Unnamed(f"{path.name}: its {NOTICES_NAME} is not what the binaries in it need now "
                      f"(rebuild, then package again)")
    print(f"notices: {path.name}: {NOTICES_NAME} names everything in "
          + ", ".join([*binaries, *(["the tuner page"] if page_dir else [])]))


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
