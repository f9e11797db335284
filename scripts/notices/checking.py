"""Checking a release zip: every binary in it derived again, and the zip's THIRD-PARTY-NOTICES.txt
required to be what that derivation gives now."""

from __future__ import annotations

import re
import zipfile
from pathlib import Path, PurePosixPath

from .common import NOTICES_NAME, Unnamed
from .page import tuner_page_dir
from .writing import notices_for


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
