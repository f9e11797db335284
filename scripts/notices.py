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
    its copyright file (/usr/share/doc/PACKAGE/copyright).

Every outside file must belong to one of the PIECES below, and to one of that piece's Debian
packages; anything else fails with what it is and where it came from. The notice of each piece
is extracted from its package's copyright file: the stanzas that cover the files actually linked
or included (matched by the machine-readable format's Files patterns), and their licence texts.

  notices.py generate BUILD_DIR OUT NAME...  derive the named binaries, write the notices to OUT
  notices.py check BUILD_DIR                 derive every binary in the release zip and require
                                             the zip's THIRD-PARTY-NOTICES.txt to be what the
                                             derivation gives now

Standard library only: it runs in the build and in the test command.
"""

from __future__ import annotations

import argparse
import fnmatch
import functools
import os
import re
import shlex
import subprocess
import sys
import tempfile
import textwrap
import zipfile
from dataclasses import dataclass, field
from pathlib import Path, PurePosixPath

NOTICES_NAME = "THIRD-PARTY-NOTICES.txt"


class Unnamed(Exception):
    """Something is linked or embedded that the notices cannot name."""


# ---- The pieces of outside code the notices know ------------------------------------------------
#
# files:    globs of installed paths (after resolving symlinks) that belong to the piece; "*"
#           crosses "/". A file matches a piece only if it also comes from one of its packages,
#           so a library dropped into the same folder by another package is not taken for it.
# headers:  installed header folder -> the upstream folders its files come from, to match the
#           copyright file's Files patterns exactly.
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
# A file in the release zip is code when it is a Windows binary (it starts with "MZ"), a
# WebAssembly module (it starts with "\0asm") or a page or script a browser runs. Each kind has its
# derivation; the zip may hold no code that none of them derives.
#
# The tuner page (compiled with Debian's emscripten) is not built yet. When its files go into the
# zip, derive_web_page below must be written: it must list what emcc linked into the page (the
# system libraries it takes from emscripten: libc++, libc++abi, the musl-based libc, compiler-rt,
# and its JS runtime, from the emscripten package), and PIECES must gain those pieces with the
# stanzas of /usr/share/doc/emscripten/copyright. Until then the check stops at the page's files.
WEB_SUFFIXES = (".wasm", ".js", ".mjs", ".html", ".htm")


def code_kind(name: str, head: bytes) -> str | None:
    if head.startswith(b"MZ"):
        return "windows"
    if head.startswith(b"\0asm") or name.lower().endswith(WEB_SUFFIXES):
        return "web"
    return None


def derive_web_page(name: str) -> None:
    raise Unnamed(f"{name}: the tuner page's files are in the zip, but what emscripten links into "
                  f"them is not derived yet (derive_web_page in scripts/notices.py)")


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
        elif "License" in f and body:
            licenses[name.strip()] = body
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
    flags: list[str] = field(default_factory=list)
    own_objects: int = 0
    own_resources: int = 0
    # outside file -> archive members (empty for an object or a header)
    outside: dict[str, set[str]] = field(default_factory=dict)
    headers: set[str] = field(default_factory=set)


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
    contents = Contents(name, binary, flags)
    objects, members = read_link_map(map_path)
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
    for obj in own:
        if obj.suffix == ".res":
            contents.own_resources += 1
            contents.headers.update(resource_headers(obj))
            continue
        depfile = obj.with_name(obj.name + ".d")
        if not depfile.is_file():
            raise Unnamed(f"{name}: {obj} has no dependency file: what it includes cannot be told")
        contents.own_objects += 1
        contents.headers.update(read_depfile(depfile, target_dir_of(obj).parent.parent))
    # The files of this repository are Wobblemere's own: outside code copied into it would need a
    # piece of its own here.
    source_root = os.path.realpath(Path(__file__).resolve().parent.parent)
    contents.headers = {h for h in contents.headers
                        if not (in_build(h) or h.startswith(source_root + os.sep))}
    return contents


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
    for header in sorted(use.headers):
        folders = [f for f in piece.headers if header.startswith(f)]
        if folders:
            installed = max(folders, key=len)
            for upstream in piece.headers[installed]:
                path = upstream + header[len(installed):]
                last = None
                for i, s in enumerate(dep5.stanzas):
                    for p in s.files:
                        if dep5_match(p, path):
                            last = (i, p)
                if last:
                    choose(*last, header=header)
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


def render_piece(use: Use, binaries: list[str]) -> list[str]:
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
        if not c.stanza.license_text:
            texts += [n for n in license_names(c.stanza.license_name) if n not in texts]
    for n in texts:
        if n not in dep5.licenses:
            raise Unnamed(f"{source} has no text for the licence {n}")
        out += [f"License: {n}", dep5.licenses[n], ""]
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


def render(binaries: list[str], uses: list[Use]) -> str:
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
    for b in binaries:
        names = [u.piece.name for u in uses if b in u.binaries]
        out += [wrap(f"{b} holds: " + ("; ".join(names) if names else "no outside code") + "."), ""]
    for use in uses:
        out += render_piece(use, binaries)
    return "\n".join(out).rstrip("\n") + "\n"


def describe(contents: Contents, uses: list[Use]) -> str:
    flags = " ".join(contents.flags) or "no -static flag"
    lines = [f"notices: {contents.name} (linked with {flags}): {contents.own_objects} objects "
             f"and {contents.own_resources} resource of ours"]
    for use in uses:
        files = [f for f in use.files if f in contents.outside]
        heads = [h for h in use.headers if h in contents.headers]
        if not files and not heads:
            continue
        parts = [f"{Path(f).name} ({len(contents.outside[f])} members)" if contents.outside[f]
                 else Path(f).name for f in sorted(files)]
        if heads:
            parts.append(f"{len(heads)} headers")
        lines.append(f"  {use.piece.name} [{', '.join(sorted(use.packages))}]: {', '.join(parts)}")
    return "\n".join(lines)


def notices_for(build: Path, binaries: list[str], shipped: dict[str, bytes] | None = None) -> str:
    """The notices for the named binaries; with shipped, each must be the build's binary."""
    binaries = sorted(binaries, key=str.lower)
    contents = [derive(build, b) for b in binaries]
    uses = collect(contents)
    for c in contents:
        if shipped is not None and c.binary.read_bytes() != shipped[c.name]:
            raise Unnamed(f"{c.name} in the zip is not {c.binary}, whose link map was read "
                          f"(build, then package again)")
    for c in contents:
        print(describe(c, uses))
    return render(binaries, uses)


# ---- Commands ------------------------------------------------------------------------------------

def generate(args) -> None:
    out = Path(args.out)
    text = notices_for(Path(args.build).resolve(), args.binaries)
    out.write_text(text, encoding="utf-8")
    print(f"notices: wrote {out}")


def release_zip(build: Path) -> Path:
    config = (build / "CPackConfig.cmake").read_text(encoding="utf-8")
    name = re.search(r'set\(CPACK_PACKAGE_FILE_NAME "([^"]+)"\)', config).group(1)
    path = build / f"{name}.zip"
    if not path.is_file():
        raise Unnamed(f"{path} not found: cmake --build --preset win64 --target package")
    return path


def check(args) -> None:
    build = Path(args.build).resolve()
    path = release_zip(build)
    binaries: dict[str, bytes] = {}
    with zipfile.ZipFile(path) as z:
        entries = z.namelist()
        for entry in entries:
            data = z.read(entry)
            kind = code_kind(entry, data[:4])
            # The notices name each binary by its file name, whichever folder of the zip holds it.
            if kind == "windows":
                binaries[PurePosixPath(entry).name] = data
            elif kind == "web":
                derive_web_page(entry)
        notices = [e for e in entries if PurePosixPath(e).name == NOTICES_NAME]
        if len(notices) != 1:
            raise Unnamed(f"{path.name} has {len(notices) or 'no'} {NOTICES_NAME}")
        shipped = z.read(notices[0]).decode("utf-8")
    if not binaries:
        raise Unnamed(f"{path.name} holds no Windows binary")
    expected = notices_for(build, list(binaries), binaries)
    if shipped != expected:
        raise Unnamed(f"{path.name}: its {NOTICES_NAME} is not what the binaries in it need now "
                      f"(rebuild, then package again)")
    print(f"notices: {path.name}: {NOTICES_NAME} names everything in " + ", ".join(binaries))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    g = sub.add_parser("generate")
    g.add_argument("build")
    g.add_argument("out")
    g.add_argument("binaries", nargs="+")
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
