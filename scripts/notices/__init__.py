"""THIRD-PARTY-NOTICES.txt from the build: run the folder, `python3 scripts/notices`, see
__main__.py."""
