"""What every part of the notices shares: the file's name, the repository's root, the one
failure (something the notices cannot name) and how a tool is run."""

from __future__ import annotations

import subprocess
from pathlib import Path


NOTICES_NAME = "THIRD-PARTY-NOTICES.txt"
SOURCE_ROOT = Path(__file__).resolve().parents[2]


class Unnamed(Exception):
    """Something is linked or embedded that the notices cannot name."""


def run(cmd: list[str], **kw) -> subprocess.CompletedProcess:
    return subprocess.run(cmd, capture_output=True, text=True, **kw)
