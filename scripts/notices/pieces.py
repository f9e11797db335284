"""The pieces of outside code the notices know: each with its Debian packages, its files and what
its copyright file's stanzas need to be matched against."""

from __future__ import annotations

from dataclasses import dataclass, field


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
