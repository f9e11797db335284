#!/usr/bin/env python3
"""The texts of the release zip, made from the README so that they say what it says, and the checks
that they, and the zip, still do.

    release_texts.py generate OUT_DIR VERSION   write OUT_DIR/Guide.txt, OUT_DIR/CHANGELOG.txt and
                                                OUT_DIR/fomod/{info.xml,ModuleConfig.xml} (the
                                                win64 build does, for the zip)
    release_texts.py check-sources              the players' texts in the checkout agree: one
                                                promise for the shipped settings, the presets'
                                                words, the files to delete on uninstalling, the
                                                mod managers named (each only with what it needs
                                                for this game), the key codes given
    release_texts.py promised                   every file and folder the guide and INSTALL.txt
                                                tell a player the zip holds, one a line (a folder
                                                ends in /)
    release_texts.py check-staged DIR           the zip's contents as CPack staged them in DIR
                                                hold everything promised; else it fails saying
                                                what to build first (the package step runs it)
    release_texts.py check-zip ZIP SIM          the zip: its layout, what it promises, the FOMOD
                                                installer (well formed, the FOMOD 5.0 content
                                                model, every file it names there), every choice's
                                                files in a game folder checked with SIM --check,
                                                and its texts what the README makes now

The guide is the README's part for players ("## For players" up to the next "## " heading) as
plain text. The installer's descriptions of its choices are the items of the guide's "Choosing
your settings" list, word for word. Python 3, standard library only.
"""
import argparse
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# ---- The zip's layout ---------------------------------------------------------------------------
# At the top only what a player copies into the game folder and the text that says so; the rest in
# folders named for what they hold. cmake/windows.cmake installs to these places.
TOP_FILES = {"INSTALL.txt", "Wobblemere.asi", "Wobblemere.ini"}
FOLDERS = {"Docs", "Preview", "Presets", "fomod"}
GUIDE = "Docs/Guide.txt"
CHANGELOG = "Docs/CHANGELOG.txt"
GAME_FILES = {"Wobblemere.asi", "Wobblemere.ini"}  # all an installer may put into the game folder

# The installer's choices: the label of each item of the guide's "Choosing your settings" list, the
# file in the zip it installs as Wobblemere.ini (None: no settings file), its condition flag and
# how the installer marks it.
CHOICES = [
    ("The shipped settings (recommended)", "Wobblemere.ini", "shipped", "Recommended"),
    ("Mild", "Presets\\mild.ini", "mild", "Optional"),
    ("Wild", "Presets\\wild.ini", "wild", "Optional"),
    ("Keep my current Wobblemere.ini", None, "kept", "Optional"),
]
KEEP = next(label for label, source, _, _ in CHOICES if source is None)
PRESET_FILES = {"Mild": "presets/mild.ini", "Wild": "presets/wild.ini"}
# What a player must be able to find in the guide: its section, and words it must hold.
GUIDE_TOPICS = (
    ("What you need", "story mode only"),
    ("Installing with a mod manager", "FOMOD"),
    ("Installing by hand", "Wobblemere.asi and Wobblemere.ini"),
    ("Updating Wobblemere without losing your settings", "Keep my current Wobblemere.ini"),
    ("After a game update", "ScriptHookRDR2 must be updated"),
    ("Uninstalling", "Wobblemere.log"),
    ("Keys: their codes, and a gamepad", "Steam Input"),
)
UNINSTALL = ("Wobblemere.asi", "Wobblemere.ini", "Wobblemere.log")

# The mod managers the players' texts may name, and what a sentence naming one must also say. Vortex
# manages Red Dead Redemption 2 and deploys into the game folder; Mod Organizer 2 has no support of
# its own for the game, and installs a script beside RDR2.exe only with a plugin that deploys there,
# so it is named only with that. A manager not in this table is named nowhere.
MOD_MANAGERS = {
    "Vortex": (),
    "Mod Organizer": ("no support of its own", "plugin", "RDR2.exe"),
}
OTHER_MANAGERS = ("MO2", "Nexus Mod Manager", "NMM", "Kortex")
# Where each text tells a player to install with a manager: the manager it must name there.
MANAGER_SECTIONS = (("README.md", "Installing with a mod manager"), ("packaging/INSTALL.txt", "Install with a mod manager"))

# Windows virtual-key codes of the keys the texts name, as winuser.h defines them (VK_*): the letters
# and the top row's digits are their ASCII codes.
VIRTUAL_KEYS = {
    **{chr(c): c for c in range(ord("A"), ord("Z") + 1)},
    **{str(d): 48 + d for d in range(10)},
    **{f"F{n}": 111 + n for n in range(1, 25)},
    **{f"Numpad {d}": 96 + d for d in range(10)},
    "Backspace": 8, "Tab": 9, "Enter": 13, "Space": 32, "Page Up": 33, "Page Down": 34, "End": 35,
    "Home": 36, "Left": 37, "Up": 38, "Right": 39, "Down": 40, "Insert": 45, "Delete": 46,
}
KEY_TABLE = "Keys: their codes, and a gamepad"

# What to build first when the zip would lack something it promises. The tuner page comes from
# another build (emscripten's), which the win64 build takes when it is configured; the rest the win64
# build makes or takes from the checkout itself.
TUNER_PAGE = ("Preview/Wobblemere Tuner.html", "Preview/tuner/")
BUILD_TUNER_PAGE = ("build the tuner page first (cmake --preset wasm && cmake --build --preset wasm -j2), then "
                    "configure the win64 build again (cmake --preset win64) so that the zip and its notices take "
                    "it, and package again")
BUILD_WIN64 = ("cmake/windows.cmake installs it from the win64 build and the checkout: build the win64 preset "
               "(cmake --build --preset win64 -j2) and check that an install() rule there puts it in place")


class Failed(Exception):
    pass


# ---- The README's part for players --------------------------------------------------------------

def player_part(readme: str) -> list[str]:
    lines = readme.splitlines()
    try:
        start = lines.index("## For players")
    except ValueError:
        raise Failed("README.md has no \"## For players\" heading")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    return lines[start + 1:end]


def plain(text: str) -> str:
    """Markdown inline marks off: code, bold, emphasis, links (their text stays)."""
    text = re.sub(r"\[([^\]]+)\]\([^)]+\)", r"\1", text)
    text = text.replace("`", "")
    text = re.sub(r"\*\*(.+?)\*\*", r"\1", text)
    return re.sub(r"(?<![\w*])\*([^*\s][^*]*?)\*(?![\w*])", r"\1", text)


def words(text: str) -> str:
    """Text to compare: marks off, whitespace as single spaces."""
    return " ".join(plain(text).split())


def markdown_to_text(lines: list[str]) -> list[str]:
    out = []
    for line in lines:
        heading = re.match(r"(#+) (.*)", line)
        if heading:
            title = plain(heading.group(2))
            out += [title, ("=" if len(heading.group(1)) <= 2 else "-") * len(title)]
        else:
            out.append(plain(line).rstrip())
    while out and not out[0]:
        out.pop(0)
    while out and not out[-1]:
        out.pop()
    return out


def guide(readme: str) -> str:
    title = "Wobblemere: the player's guide"
    return "\n".join([title, "=" * len(title), ""] + markdown_to_text(player_part(readme))) + "\n"


def changelog_text(changelog: str) -> str:
    return "\n".join(markdown_to_text(changelog.splitlines())) + "\n"


def section(lines: list[str], heading: str) -> list[str]:
    try:
        start = lines.index(f"### {heading}")
    except ValueError:
        raise Failed(f"the README's part for players has no \"### {heading}\"")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("#")), len(lines))
    return lines[start + 1:end]


def choices(readme: str) -> dict[str, str]:
    """Label -> description, from the "Choosing your settings" list."""
    items, current = {}, None
    for line in section(player_part(readme), "Choosing your settings"):
        item = re.match(r"- \*\*(.+?)\*\*: (.*)", line)
        if item:
            current = item.group(1)
            items[current] = item.group(2)
        elif current and line.startswith("  "):
            items[current] += " " + line.strip()
        else:
            current = None
    labels = [c[0] for c in CHOICES]
    if list(items) != labels:
        raise Failed(f"the README's \"Choosing your settings\" lists {list(items)}; the installer's "
                     f"choices are {labels} (CHOICES in scripts/release_texts.py)")
    return {label: words(text) for label, text in items.items()}


def promised(readme: str) -> list[str]:
    """Every file and folder the guide's "What is in the zip" names, as paths in the zip (a folder
    ends in /): each item starts with a folder (`Preview\\`) or names files at the top, and a name
    without an extension is a folder."""
    paths = []
    for item in re.split(r"\n(?=- )", "\n".join(section(player_part(readme), "What is in the zip")).strip()):
        names = re.findall(r"`([^`]+)`", item)
        folder = names[0][:-1] + "/" if names and names[0].endswith("\\") else ""
        inside = names[1:] if folder else names
        if folder and not inside:
            paths.append(folder)
        for name in inside:
            paths.append(folder + name + ("" if "." in name else "/"))
    if not paths:
        raise Failed("the README's \"What is in the zip\" names no file")
    return paths


def named_in_texts(readme: str) -> set[str]:
    """The paths in the zip that the README's part for players and INSTALL.txt name as Folder\\File."""
    texts = "\n".join(player_part(readme)) + (ROOT / "packaging" / "INSTALL.txt").read_text(encoding="utf-8")
    folders = "|".join(sorted(FOLDERS))
    return {f"{m.group(1)}/{m.group(2)}" for m in
            re.finditer(rf"\b({folders})\\((?:[A-Za-z0-9_-]+ )?[A-Za-z0-9_-]+\.[A-Za-z]{{2,4}})\b", texts)}


def missing_from(paths: list[str], present) -> list[str]:
    return [p for p in paths if not present(p)]


def build_first(missing: list[str]) -> str:
    """What to build for each missing path, one line each."""
    lines = []
    page = [p for p in missing if p in TUNER_PAGE]
    if page:
        lines.append(f"  {', '.join(page)}: the tuner page; {BUILD_TUNER_PAGE}")
    for p in missing:
        if p not in TUNER_PAGE:
            lines.append(f"  {p}: {BUILD_WIN64}")
    return "\n".join(lines)


def check_staged(staged: Path) -> list[str]:
    """The zip's contents as CPack staged them, before it writes the zip."""
    paths = promised((ROOT / "README.md").read_text(encoding="utf-8"))
    missing = missing_from(paths, lambda p: (staged / p).is_dir() and any((staged / p).iterdir())
                           if p.endswith("/") else (staged / p).is_file())
    if missing:
        raise Failed("the release zip would lack what the guide and INSTALL.txt tell a player it holds; no zip "
                     "is written:\n" + build_first(missing))
    return [f"the zip holds all {len(paths)} files and folders the guide and INSTALL.txt name"]


def first_sentence(readme: str) -> str:
    """What Wobblemere is, in the guide's words: its first sentence."""
    part = player_part(readme)
    start = next(i for i, line in enumerate(part) if line.strip())
    end = next((i for i in range(start, len(part)) if not part[i].strip()), len(part))
    return words(" ".join(part[start:end])).split(". ")[0].rstrip(".") + "."


# ---- The FOMOD installer -----------------------------------------------------------------------

def indent(element: ET.Element, level: int = 0) -> None:
    pad = "\n" + "  " * level
    if len(element):
        element.text = pad + "  "
        for child in element:
            indent(child, level + 1)
            child.tail = pad + "  "
        element[-1].tail = pad


def xml_text(root: ET.Element, comment: str) -> str:
    indent(root)
    body = ET.tostring(root, encoding="unicode")
    return f'<?xml version="1.0" encoding="utf-8"?>\n<!-- {comment} -->\n{body}\n'


GENERATED = "Written by scripts/release_texts.py from README.md at build time: change the README."


def module_config(readme: str) -> str:
    described = choices(readme)
    config = ET.Element("config", {
        "xmlns:xsi": "http://www.w3.org/2001/XMLSchema-instance",
        "xsi:noNamespaceSchemaLocation": "http://qconsulting.ca/fo3/ModConfig5.0.xsd"})
    ET.SubElement(config, "moduleName").text = "Wobblemere"
    required = ET.SubElement(config, "requiredInstallFiles")
    ET.SubElement(required, "file", {"source": "Wobblemere.asi", "destination": "Wobblemere.asi"})
    steps = ET.SubElement(config, "installSteps", {"order": "Explicit"})
    step = ET.SubElement(steps, "installStep", {"name": "Settings"})
    groups = ET.SubElement(step, "optionalFileGroups", {"order": "Explicit"})
    group = ET.SubElement(groups, "group", {"name": "Which settings to install", "type": "SelectExactlyOne"})
    plugins = ET.SubElement(group, "plugins", {"order": "Explicit"})
    for label, source, flag, kind in CHOICES:
        plugin = ET.SubElement(plugins, "plugin", {"name": label})
        ET.SubElement(plugin, "description").text = described[label]
        if source:
            files = ET.SubElement(plugin, "files")
            ET.SubElement(files, "file", {"source": source, "destination": "Wobblemere.ini"})
        flags = ET.SubElement(plugin, "conditionFlags")
        ET.SubElement(flags, "flag", {"name": "settings"}).text = flag
        descriptor = ET.SubElement(plugin, "typeDescriptor")
        ET.SubElement(descriptor, "type", {"name": kind})
    return xml_text(config, GENERATED)


def info(readme: str, version: str) -> str:
    root = ET.Element("fomod")
    ET.SubElement(root, "Name").text = "Wobblemere"
    ET.SubElement(root, "Author").text = "The Wobblemere authors"
    ET.SubElement(root, "Version").text = version
    ET.SubElement(root, "Description").text = first_sentence(readme)
    return xml_text(root, GENERATED)


def generate(out: Path, version: str) -> None:
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    (out / "fomod").mkdir(parents=True, exist_ok=True)
    (out / "Guide.txt").write_text(guide(readme), encoding="utf-8")
    (out / "CHANGELOG.txt").write_text(changelog_text((ROOT / "CHANGELOG.md").read_text(encoding="utf-8")),
                                       encoding="utf-8")
    (out / "fomod" / "ModuleConfig.xml").write_text(module_config(readme), encoding="utf-8")
    (out / "fomod" / "info.xml").write_text(info(readme, version), encoding="utf-8")


# The FOMOD 5.0 ModuleConfig content model, for the elements an installer like this one uses: each
# element's children in order (a pattern over their names), its attributes (required ones marked
# with !, and the values an enumeration allows), and whether it holds text. Anything else is
# refused, so a misspelt or misplaced element is caught here and not in a player's mod manager.
FILE_LIST = r"((file|folder) )*"
FILE_ATTRS = {"source!": None, "destination": None, "alwaysInstall": {"true", "false", "1", "0"},
              "installIfUsable": {"true", "false", "1", "0"}, "priority": None}
ORDER = {"order": {"Ascending", "Descending", "Explicit"}}
MODEL = {
    "config": (r"moduleName (moduleImage )?(moduleDependencies )?(requiredInstallFiles )?(installSteps )?"
               r"(conditionalFileInstalls )?", {}, False),
    "moduleName": ("", {"position": {"Left", "Right", "RightOfImage"}, "colour": None}, True),
    "requiredInstallFiles": (FILE_LIST, {}, False),
    "file": ("", FILE_ATTRS, False),
    "folder": ("", FILE_ATTRS, False),
    "installSteps": (r"(installStep )+", ORDER, False),
    "installStep": (r"(visible )?optionalFileGroups ", {"name!": None}, False),
    "optionalFileGroups": (r"(group )+", ORDER, False),
    "group": (r"plugins ", {"name!": None, "type!": {"SelectAtLeastOne", "SelectAtMostOne", "SelectExactlyOne",
                                                     "SelectAll", "SelectAny"}}, False),
    "plugins": (r"(plugin )+", ORDER, False),
    "plugin": (r"description (image )?(files (conditionFlags )?|conditionFlags (files )?)typeDescriptor ",
               {"name!": None}, False),
    "description": ("", {}, True),
    "image": ("", {"path!": None}, False),
    "files": (FILE_LIST, {}, False),
    "conditionFlags": (r"(flag )+", {}, False),
    "flag": ("", {"name!": None}, True),
    "typeDescriptor": (r"type ", {}, False),
    "type": ("", {"name!": {"Required", "Optional", "Recommended", "NotUsable", "CouldBeUsable"}}, False),
}


def check_model(element: ET.Element, path: str = "") -> None:
    path = f"{path}/{element.tag}"
    if element.tag not in MODEL:
        raise Failed(f"ModuleConfig.xml: {path}: not an element this installer's FOMOD 5.0 model knows")
    children, attrs, holds_text = MODEL[element.tag]
    names = "".join(f"{c.tag} " for c in element)
    if not re.fullmatch(children, names):
        raise Failed(f"ModuleConfig.xml: {path}: children \"{names.strip()}\" do not fit \"{children.strip()}\"")
    allowed = {a.rstrip("!"): values for a, values in attrs.items()}
    for name, value in element.attrib.items():
        if name.startswith("{"):  # xmlns and xsi: attributes
            continue
        if name not in allowed:
            raise Failed(f"ModuleConfig.xml: {path}: attribute {name} is not allowed")
        if allowed[name] is not None and value not in allowed[name]:
            raise Failed(f"ModuleConfig.xml: {path}: {name}=\"{value}\" is none of {sorted(allowed[name])}")
    for a in attrs:
        if a.endswith("!") and a[:-1] not in element.attrib:
            raise Failed(f"ModuleConfig.xml: {path}: attribute {a[:-1]} is required")
    if not holds_text and (element.text or "").strip():
        raise Failed(f"ModuleConfig.xml: {path}: holds text")
    if holds_text and not (element.text or "").strip():
        raise Failed(f"ModuleConfig.xml: {path}: is empty")
    for child in element:
        check_model(child, path)


# ---- Checks ------------------------------------------------------------------------------------

def comment_lines(ini: str) -> str:
    """Every comment line of a settings file."""
    return "\n".join(line.lstrip("; ") for line in ini.splitlines() if line.startswith(";"))


def comment_text(ini: str) -> str:
    """The comment lines at the top of a settings file, as words."""
    head = []
    for line in ini.splitlines():
        if not line.startswith(";"):
            break
        head.append(line.lstrip("; "))
    return words(" ".join(head))


def promise_in_tuning_doc() -> str:
    """The players' one-sentence description of the shipped settings, as docs/tuning.md quotes it
    beside the figures it measured."""
    doc = (ROOT / "docs" / "tuning.md").read_text(encoding="utf-8")
    quote = re.search(r"In the players' texts:\n\n((?:> .*\n)+)", doc)
    if not quote:
        raise Failed("docs/tuning.md has no \"In the players' texts:\" quote of the shipped settings' promise")
    return words(" ".join(line[2:] for line in quote.group(1).splitlines())).lower()


def check_sources() -> list[str]:
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    described = choices(readme)
    said = []
    promise = promise_in_tuning_doc()
    texts = {
        "README.md (the shipped settings, which the guide and the installer say too)":
            described[CHOICES[0][0]],
        "CHANGELOG.md": words((ROOT / "CHANGELOG.md").read_text(encoding="utf-8")),
        "packaging/INSTALL.txt": words((ROOT / "packaging" / "INSTALL.txt").read_text(encoding="utf-8")),
    }
    for name, text in texts.items():
        if promise not in text.lower():
            raise Failed(f"{name} does not make the promise docs/tuning.md measures: \"{promise}\"")
    said.append("the shipped settings' promise, as docs/tuning.md quotes it, in the README (so the guide and "
                "the installer), the changelog and INSTALL.txt")
    tuning = words((ROOT / "docs" / "tuning.md").read_text(encoding="utf-8"))
    for label, path in PRESET_FILES.items():
        header = comment_text((ROOT / path).read_text(encoding="utf-8"))
        if described[label] not in header:
            raise Failed(f"{path}'s header does not say what the README says of it: \"{described[label]}\"")
        if described[label] not in tuning:
            raise Failed(f"docs/tuning.md does not state {path}'s claim: \"{described[label]}\"")
    said.append("each preset's header and docs/tuning.md in the README's words")
    part = player_part(readme)
    for heading, must_say in GUIDE_TOPICS:
        if must_say not in words(" ".join(section(part, heading))):
            raise Failed(f"the README's \"{heading}\" does not say \"{must_say}\"")
    said.append("the guide has " + ", ".join(f'"{h}"' for h, _ in GUIDE_TOPICS))
    uninstalling = {
        "README.md": words(" ".join(section(player_part(readme), "Uninstalling"))),
        "packaging/INSTALL.txt": words(re.search(r"\nUninstall\n((?:  .*\n|\n)+)",
                                                 (ROOT / "packaging" / "INSTALL.txt").read_text(encoding="utf-8"))
                                       .group(1)),
    }
    for name, text in uninstalling.items():
        missing = [f for f in UNINSTALL if f not in text]
        if missing:
            raise Failed(f"{name}: uninstalling does not name {', '.join(missing)}")
    said.append("uninstalling names " + ", ".join(UNINSTALL) + " in the README and INSTALL.txt")
    listed = promised(readme)
    unlisted = sorted(p for p in named_in_texts(readme) if p not in listed and not any(
        p.startswith(folder) for folder in listed if folder.endswith("/")))
    if unlisted:
        raise Failed(f"the README or INSTALL.txt names {', '.join(unlisted)}, which the guide's \"What is in the "
                     f"zip\" does not list (so the package step would not require it)")
    said.append(f"the guide's \"What is in the zip\" lists every file the texts name in the zip ({len(listed)})")
    said.append(check_mod_managers())
    said.append(check_key_codes())
    return said


def player_texts() -> dict[str, str]:
    """Every text a player reads, as words: the README's part for players (so the guide and the
    installer), INSTALL.txt and the changelog."""
    return {
        "README.md (for players)": words("\n".join(player_part((ROOT / "README.md").read_text(encoding="utf-8")))),
        "packaging/INSTALL.txt": words((ROOT / "packaging" / "INSTALL.txt").read_text(encoding="utf-8")),
        "CHANGELOG.md": words((ROOT / "CHANGELOG.md").read_text(encoding="utf-8")),
    }


def install_text_block(heading: str) -> str:
    """A block of INSTALL.txt: its heading line and the indented lines under it."""
    block = re.search(rf"\n{re.escape(heading)}\n((?:  .*\n|\n)+)",
                      (ROOT / "packaging" / "INSTALL.txt").read_text(encoding="utf-8"))
    if not block:
        raise Failed(f"packaging/INSTALL.txt has no \"{heading}\" block")
    return words(block.group(1))


def check_mod_managers() -> str:
    """The managers the texts name: each only with what it needs for this game."""
    for name, text in player_texts().items():
        for other in OTHER_MANAGERS:
            if re.search(rf"\b{re.escape(other)}\b", text):
                raise Failed(f"{name} names {other}, a mod manager the texts do not vouch for "
                             f"(MOD_MANAGERS in scripts/release_texts.py)")
        for sentence in re.split(r"(?<=[.!?])\s+", text):
            for manager, needs in MOD_MANAGERS.items():
                missing = [n for n in needs if manager in sentence and n not in sentence]
                if missing:
                    raise Failed(f"{name} names {manager} without saying what it needs for this game "
                                 f"({', '.join(missing)}): \"{sentence}\"")
    readme_part = player_part((ROOT / "README.md").read_text(encoding="utf-8"))
    for name, heading in MANAGER_SECTIONS:
        text = (words(" ".join(section(readme_part, heading))) if name == "README.md"
                else install_text_block(heading))
        if "Vortex" not in text:
            raise Failed(f"{name}: \"{heading}\" does not name Vortex")
    return ("mod managers: Vortex named where the README and INSTALL.txt install with one; "
            + ", ".join(f"{m} only with {' / '.join(n)}" for m, n in MOD_MANAGERS.items() if n)
            + "; " + ", ".join(OTHER_MANAGERS) + " nowhere")


def key_code(name: str) -> int:
    if name not in VIRTUAL_KEYS:
        raise Failed(f"\"{name}\" is not a key the texts check knows (VIRTUAL_KEYS in scripts/release_texts.py)")
    return VIRTUAL_KEYS[name]


def check_key_codes() -> str:
    """The key codes the texts give: the guide's table, and every "84 is T" in the README, INSTALL.txt,
    the settings files' comments and the settings table, against Windows' virtual-key codes; and the
    key the texts call the singing key is the shipped file's SING_KEY."""
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    rows = [line for line in section(player_part(readme), KEY_TABLE) if line.startswith("|")]
    if len(rows) < 4:
        raise Failed(f"the README's \"{KEY_TABLE}\" has no table of key codes")
    pairs = 0
    for row in rows[2:]:
        cells = [c.strip() for c in row.strip("|").split("|")]
        if len(cells) != 2:
            raise Failed(f"the key table's row \"{row}\" is not two cells")
        keys = re.sub(r"\s*\(.*?\)", "", cells[0])
        codes, examples = re.fullmatch(r"(.*?)\s*(?:\((.*)\))?", cells[1]).groups()
        span_keys, span_codes = re.fullmatch(r"(.+) to (.+)", keys), re.fullmatch(r"(\d+) to (\d+)", codes)
        if span_keys and span_codes:
            named = [(span_keys.group(1), int(span_codes.group(1))), (span_keys.group(2), int(span_codes.group(2)))]
        elif not span_keys and not span_codes:
            names, numbers = keys.split(", "), codes.split(", ")
            if len(names) != len(numbers):
                raise Failed(f"the key table's row \"{row}\" gives {len(names)} keys and {len(numbers)} codes")
            named = list(zip(names, map(int, numbers)))
        else:
            raise Failed(f"the key table's row \"{row}\" gives a range on one side only")
        for example in (examples or "").split(", ") if examples else []:
            name, number = example.rsplit(" ", 1)
            named.append((name, int(number)))
        for name, number in named:
            if key_code(name) != number:
                raise Failed(f"the key table says {name} is {number}; its virtual-key code is {key_code(name)}")
            pairs += 1

    sources = {
        "README.md (for players)": "\n".join(player_part(readme)),
        "packaging/INSTALL.txt": (ROOT / "packaging" / "INSTALL.txt").read_text(encoding="utf-8"),
        "src/config/settings_table.inc": (ROOT / "src" / "config" / "settings_table.inc").read_text(encoding="utf-8"),
        **{p: comment_lines((ROOT / p).read_text(encoding="utf-8"))
           for p in ("Wobblemere.ini", "presets/mild.ini", "presets/wild.ini")},
    }
    key = r"(F\d{1,2}|[A-Z])"
    statements = (
        (rf"\b(\d{{1,3}}) is {key}\b", 1, 2),             # "84 is T"
        (rf"(?<!\d )(?<!is )\b{key}, (?:code )?(\d{{1,3}})\b", 2, 1),  # "F9, code 120", not "71 G, 84 T"
        (rf"\b(\d{{1,3}}) {key}(?=[,)])", 1, 2),           # "(71 G, 84 T"
        (rf"\[(\d{{1,3}}), the {key} key\]", 1, 2),       # "[84, the T key]"
    )
    said = 0
    for name, text in sources.items():
        text = " ".join(plain(text).split())
        for pattern, number, key_name in statements:
            for m in re.finditer(pattern, text):
                if key_code(m.group(key_name)) != int(m.group(number)):
                    raise Failed(f"{name} says \"{m.group(0)}\"; {m.group(key_name)}'s virtual-key code is "
                                 f"{key_code(m.group(key_name))}")
                said += 1
        for m in re.finditer(rf"\b(\d{{1,3}}) to (\d{{1,3}}) are (?:the letters )?{key} to {key}\b", text):
            if (key_code(m.group(3)), key_code(m.group(4))) != (int(m.group(1)), int(m.group(2))):
                raise Failed(f"{name} says \"{m.group(0)}\"; the codes are {key_code(m.group(3))} to {key_code(m.group(4))}")
            said += 1

    shipped = re.search(r"^SING_KEY=(\d+)", (ROOT / "Wobblemere.ini").read_text(encoding="utf-8"), re.M)
    if not shipped:
        raise Failed("Wobblemere.ini has no SING_KEY")
    singing = [("packaging/INSTALL.txt", r"Hold (\w+) \(the SING_KEY setting\)"),
               ("packaging/INSTALL.txt", r"map a button to the (\w+) key"),
               ("README.md (for players)", r"(\w+) for singing with the shipped settings")]
    for name, pattern in singing:
        m = re.search(pattern, " ".join(plain(sources[name]).split()))
        if not m:
            raise Failed(f"{name} no longer says \"{pattern}\" (the singing key the texts name)")
        if key_code(m.group(1)) != int(shipped.group(1)):
            raise Failed(f"{name} says \"{m.group(0)}\"; the shipped Wobblemere.ini has SING_KEY={shipped.group(1)}")
    return (f"key codes: {pairs} in the guide's table and {said} more in the README, INSTALL.txt, the settings "
            f"files and the settings table are Windows' virtual-key codes; the singing key they name is the "
            f"shipped SING_KEY={shipped.group(1)}")


def installs(config: ET.Element) -> dict[str, dict[str, str]]:
    """Choice -> {destination in the game folder: source in the zip}."""
    required = {}
    for f in config.findall("requiredInstallFiles/file"):
        required[f.get("destination") or f.get("source")] = f.get("source")
    sets = {}
    for plugin in config.iter("plugin"):
        files = dict(required)
        for f in plugin.findall("files/file"):
            files[f.get("destination") or f.get("source")] = f.get("source")
        sets[plugin.get("name")] = files
    return sets


def check_zip(zip_path: Path, sim: Path) -> list[str]:
    said = []
    version = re.fullmatch(r"Wobblemere-(.+)-win64\.zip", zip_path.name)
    if not version:
        raise Failed(f"{zip_path.name}: not a release zip's name")
    version = version.group(1)
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    with zipfile.ZipFile(zip_path) as z:
        entries = [e for e in z.namelist() if not e.endswith("/")]
        data = {e: z.read(e) for e in entries}
    top = {e for e in entries if "/" not in e}
    folders = {e.split("/")[0] for e in entries if "/" in e}
    if top != TOP_FILES or folders != FOLDERS:
        raise Failed(f"{zip_path.name}: at the top {sorted(top)} and the folders {sorted(folders)}; the layout is "
                     f"{sorted(TOP_FILES)} and {sorted(FOLDERS)}")
    said.append(f"at the top only {', '.join(sorted(TOP_FILES))}; the rest in {', '.join(sorted(FOLDERS))}")
    paths = promised(readme)
    missing = missing_from(paths, lambda p: any(e.startswith(p) for e in entries) if p.endswith("/") else p in data)
    if missing:
        raise Failed(f"{zip_path.name} lacks what the guide and INSTALL.txt say it holds: {', '.join(missing)}")
    said.append(f"all {len(paths)} files and folders the guide names are in it")

    for name in ("fomod/ModuleConfig.xml", "fomod/info.xml"):
        if name not in data:
            raise Failed(f"{zip_path.name} lacks {name}")
        try:
            ET.fromstring(data[name])
        except ET.ParseError as e:
            raise Failed(f"{name} is not well-formed XML: {e}")
    config = ET.fromstring(data["fomod/ModuleConfig.xml"])
    check_model(config)
    meta = ET.fromstring(data["fomod/info.xml"])
    if meta.tag != "fomod" or meta.findtext("Name") != "Wobblemere" or meta.findtext("Version") != version:
        raise Failed(f"fomod/info.xml does not name Wobblemere {version}")
    said.append("fomod/ModuleConfig.xml and fomod/info.xml well-formed; ModuleConfig.xml fits the FOMOD 5.0 "
                f"content model; info.xml names Wobblemere {version}")

    named = [e.get("source") for e in config.iter() if e.tag in ("file", "folder")]
    for element in config.iter():
        if element.tag not in ("file", "folder"):
            continue
        source = element.get("source").replace("\\", "/").strip("/")
        found = source in data if element.tag == "file" else any(e.startswith(source + "/") for e in entries)
        if not found:
            raise Failed(f"ModuleConfig.xml names {element.tag} {element.get('source')}, which is not in the zip")
    said.append(f"every file the installer names is in the zip ({', '.join(sorted(set(named)))})")

    sets = installs(config)
    with tempfile.TemporaryDirectory() as tmp:
        for choice, files in sets.items():
            stray = set(files) - GAME_FILES
            if stray:
                raise Failed(f"the choice \"{choice}\" puts {sorted(stray)} into the game folder")
            if "Wobblemere.asi" not in files:
                raise Failed(f"the choice \"{choice}\" does not install Wobblemere.asi")
            game = Path(tmp) / re.sub(r"\W+", "-", choice)
            game.mkdir()
            for destination, source in files.items():
                (game / destination).write_bytes(data[source.replace("\\", "/")])
            if choice == KEEP and "Wobblemere.ini" in files:
                raise Failed(f"the choice \"{choice}\" installs a Wobblemere.ini over the player's own")
            if "Wobblemere.ini" in files:
                run = subprocess.run([str(sim.resolve()), "--check", "Wobblemere.ini"], cwd=game, capture_output=True, text=True)
                if run.returncode != 0 or run.stdout.strip() != "Wobblemere.ini: no problems found":
                    raise Failed(f"the choice \"{choice}\" installs a Wobblemere.ini that does not check clean:\n"
                                 f"{run.stdout}{run.stderr}")
            elif choice != KEEP:
                raise Failed(f"the choice \"{choice}\" installs no Wobblemere.ini")
            said.append(f"\"{choice}\" installs " + ", ".join(
                f"{d} (from {s})" if d != s else d for d, s in sorted(files.items()))
                + (", which checks clean" if "Wobblemere.ini" in files else ", and no settings file"))

    expected = {
        GUIDE: guide(readme),
        CHANGELOG: changelog_text((ROOT / "CHANGELOG.md").read_text(encoding="utf-8")),
        "fomod/ModuleConfig.xml": module_config(readme),
        "fomod/info.xml": info(readme, version),
    }
    for name, text in expected.items():
        if name not in data:
            raise Failed(f"{zip_path.name} lacks {name}")
        if data[name].decode("utf-8") != text:
            raise Failed(f"{zip_path.name}: {name} is not what README.md and CHANGELOG.md make now "
                         f"(rebuild the win64 preset, then package again)")
    guide_words = words(data[GUIDE].decode("utf-8"))
    for label, text in choices(readme).items():
        if text not in guide_words:
            raise Failed(f"{GUIDE} does not describe \"{label}\" as the installer does")
    said.append(f"{GUIDE} is the README's part for players, the installer's descriptions are its words, "
                f"and {CHANGELOG} is CHANGELOG.md")
    return said


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    g = sub.add_parser("generate")
    g.add_argument("out", type=Path)
    g.add_argument("version")
    sub.add_parser("check-sources")
    sub.add_parser("promised")
    st = sub.add_parser("check-staged")
    st.add_argument("staged", type=Path)
    c = sub.add_parser("check-zip")
    c.add_argument("zip", type=Path)
    c.add_argument("sim", type=Path)
    a = parser.parse_args()
    try:
        if a.command == "generate":
            generate(a.out, a.version)
            return 0
        if a.command == "promised":
            print("\n".join(promised((ROOT / "README.md").read_text(encoding="utf-8"))))
            return 0
        said = (check_sources() if a.command == "check-sources" else
                check_staged(a.staged) if a.command == "check-staged" else check_zip(a.zip, a.sim))
    except Failed as e:
        print(f"release_texts: FAILED: {e}", file=sys.stderr)
        return 1
    for line in said:
        print(f"release_texts: {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
