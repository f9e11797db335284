"""Debian's side: which package owns a file (dpkg -S), its version, and its copyright file read in
the machine-readable format (DEP-5)."""

from __future__ import annotations

import functools
import re
from dataclasses import dataclass
from pathlib import Path

from .common import Unnamed, run


# ---- Debian's side: owners, versions, copyright files --------------------------------------------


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
