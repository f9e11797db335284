#!/usr/bin/env python3
"""Lists the functions longer than a limit in the project's C++ and JavaScript.

    python3 scripts/function-lengths.py [--limit N] [--list] [PATH ...]

With no paths it reads src/, simulator/, standin/ and web/. It prints every function over the
limit (80 lines unless --limit says otherwise) as `file:line: name is N lines` and exits with 1
when there is one, 0 when there is none. --list prints every function with its length instead and
exits with 0. --self-test checks the scan itself on small files that hold what trips a scan up.

A function is a braced body opened at the outermost level of a file, a namespace or a class (the
scopes a function is defined in), whose header holds a parameter list: so a lambda or a local
class counts towards the function it is written in, and a table or an initialiser list is not a
function. A JavaScript file wrapped in a function that is called at once, (() => { ... })(), is read
as the file's own level. Its length runs from the line its header starts on to the line of its closing brace.
Comments, strings, character literals, raw strings, template literals and regular expressions are
read past, so a brace in one of them changes nothing; preprocessor lines are skipped.

This is a scan, not a compiler: it needs only balanced braces, which every file that builds has.
"""

import argparse
import os
import re
import sys

DEFAULT_ROOTS = ("src", "simulator", "standin", "web")
CPP_EXTENSIONS = (".cpp", ".h", ".inc")
JS_EXTENSIONS = (".js", ".mjs")
DEFAULT_LIMIT = 80

CONTROL = {"if", "for", "while", "switch", "catch", "do", "else", "try", "return", "sizeof",
           "alignof", "decltype", "static_assert", "typeof", "await"}


def _skip_quoted(text, i, quote):
    """The index just past the string or character literal whose opening quote is at i."""
    i += 1
    while i < len(text):
        c = text[i]
        if c == "\\":
            i += 2
            continue
        if c == quote or (c == "\n" and quote != "`"):
            return i + 1
        i += 1
    return i


def _skip_raw_string(text, i):
    """The index past a C++ raw string R"delim(...)delim" whose R is at i, or None."""
    m = re.match(r'R"([^ ()\\\t\n]{0,16})\(', text[i:])
    if not m:
        return None
    end = text.find(")" + m.group(1) + '"', i + m.end())
    return len(text) if end < 0 else end + len(m.group(1)) + 2


def _regex_can_start(code):
    """Whether a / after this code (read so far) opens a regular expression in JavaScript."""
    stripped = code.rstrip()
    if not stripped:
        return True
    if stripped[-1] in "(,=:[!&|?{};+-*%<>~^":
        return True
    return re.search(r"\b(return|typeof|case|do|else|in|of|void|yield|await)$", stripped) is not None


def blank_out(text, js):
    """The text with comments, literals and preprocessor lines turned to spaces, lines kept.

    Template literals' ${...} parts stay code, since they may hold functions of their own.
    """
    out = []
    i = 0
    n = len(text)
    template_depths = []  # brace depth at which each open ${...} of a template literal closes
    depth = 0
    line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            out.append(c)
            i += 1
            line_start = True
            continue
        if line_start and not js and c == "#":
            # A preprocessor line, with its continuations.
            j = i
            while j < n and text[j] != "\n":
                if text[j] == "\\" and j + 1 < n and text[j + 1] == "\n":
                    j += 2
                    out.append(" \n")
                    continue
                out.append(" ")
                j += 1
            i = j
            continue
        if c not in " \t\r":
            line_start = False
        two = text[i:i + 2]
        if two == "//":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
            continue
        if two == "/*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        if not js and c == "R" and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            j = _skip_raw_string(text, i)
            if j is not None:
                out.append(re.sub(r"[^\n]", " ", text[i:j]))
                i = j
                continue
        if c == "'" and not js and i > 0 and text[i - 1].isalnum():
            # A digit separator (1'000'000), not a character literal.
            out.append(" ")
            i += 1
            continue
        if c in "\"'":
            j = _skip_quoted(text, i, c)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        if js and c == "`" or (js and c == "}" and template_depths and template_depths[-1] == depth):
            # A template literal's text, from its start or from the end of a ${...} in it.
            if c == "}":
                template_depths.pop()
            j = i + 1
            while j < n:
                if text[j] == "\\":
                    j += 2
                    continue
                if text[j] == "`":
                    j += 1
                    break
                if text[j:j + 2] == "${":
                    template_depths.append(depth)
                    j += 2
                    break
                j += 1
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        if js and c == "/" and _regex_can_start("".join(out[-40:])):
            j = i + 1
            in_class = False
            while j < n and text[j] != "\n":
                if text[j] == "\\":
                    j += 2
                    continue
                if text[j] == "[":
                    in_class = True
                elif text[j] == "]":
                    in_class = False
                elif text[j] == "/" and not in_class:
                    j += 1
                    break
                j += 1
            while j < n and text[j].isalpha():
                j += 1
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
        out.append(c)
        i += 1
    return "".join(out)


def _header_kind(header, js):
    """What a brace after this header opens: 'scope' (namespace, class), 'function' or 'other'."""
    h = " ".join(header.split())
    if not h:
        return "other", ""
    if re.match(r"^(export\s+)?(inline\s+)?namespace\b", h) or re.match(r'^extern\s*$', h):
        return "scope", ""
    if js and re.match(r"^[(!]\s*(async\s*)?(\(\s*\)\s*=>|function\s*\(\s*\))$", h):
        # A module wrapped in a function called at once: its body is the file's own level.
        return "scope", ""
    paren = h.find("(")
    before = h if paren < 0 else h[:paren]
    if re.search(r"\b(class|struct|union|enum)\b", before) and not re.search(r"=\s*$", h):
        # In JavaScript a class body holds methods; in C++ a class or struct holds members.
        return "scope", ""
    if js and re.search(r"=>\s*$", h):
        name = re.search(r"([A-Za-z_$][\w$]*)\s*=\s*(async\s+)?(\([^)]*\)|[A-Za-z_$][\w$]*)\s*=>\s*$", h)
        return "function", name.group(1) if name else "(arrow function)"
    if paren < 0:
        return "other", ""
    m = re.search(r"([~A-Za-z_$][\w$:~<>]*|operator\s*\S+)\s*\($", h[:paren + 1])
    name = m.group(1) if m else ""
    first = re.match(r"[A-Za-z_$][\w$]*", h)
    if first and first.group(0) in CONTROL:
        return "other", ""
    if name in CONTROL:
        return "other", ""
    return "function", name or "(function)"


def functions(text, js):
    """Every function at a namespace, class or file level: (name, first line, last line)."""
    code = blank_out(text, js)
    found = []
    stack = []  # per open brace: ('scope' | 'function' | 'other', name, start line)
    header_start = 0  # index in code where the current header began
    line_of = []
    line = 1
    for ch in code:
        line_of.append(line)
        if ch == "\n":
            line += 1
    for i, c in enumerate(code):
        at_scope = all(kind == "scope" for kind, _, _ in stack)
        if c == "{":
            if at_scope:
                header = code[header_start:i]
                kind, name = _header_kind(header, js)
                # The header's first line: past the blanks that lead it.
                offset = len(header) - len(header.lstrip())
                start = line_of[min(header_start + offset, len(line_of) - 1)] if header.strip() else line_of[i]
                stack.append((kind, name, start))
            else:
                stack.append(("other", "", line_of[i]))
            header_start = i + 1
        elif c == "}":
            if stack:
                kind, name, start = stack.pop()
                if kind == "function":
                    found.append((name, start, line_of[i]))
            header_start = i + 1
        elif c == ";" and at_scope:
            header_start = i + 1
        elif c == ":" and at_scope and re.search(r"\b(public|private|protected)\s*$", code[header_start:i]):
            header_start = i + 1
    return found


def source_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for folder, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if d not in ("node_modules", "build"))
            for name in sorted(files):
                if name.endswith(CPP_EXTENSIONS + JS_EXTENSIONS):
                    yield os.path.join(folder, name)


# What the scan must get right, each a small file: (name, text, is JavaScript, the functions found
# as (name, first line, last line)).
SELF_TEST_CASES = [
    ("a lambda counts towards its function, a class's methods are each one",
     "namespace a {\nstruct S {\n  int f() {\n    auto g = [] { return 1; };\n    return g();\n  }\n};\n"
     "int S2::h(int x) const\n{\n  return x;\n}\n}\n", False,
     [("f", 3, 6), ("S2::h", 8, 11)]),
    ("braces in strings, characters, comments, raw strings and the preprocessor change nothing",
     "#define OPEN {\nvoid f() {\n  const char* a = \"{\";\n  char b = '}';\n  // {\n  /* } */\n"
     "  auto r = R\"x({ \")\" })x\";\n  int n = 1'000;\n}\n", False,
     [("f", 2, 9)]),
    ("a table or an initialiser list is not a function",
     "constexpr int t[] = {1, 2};\nstd::array<int, 2> u{{1, 2}};\nvoid g() {}\n", False, [("g", 3, 3)]),
    ("JavaScript: a module called at once, arrows, methods, template literals and regular expressions",
     "(() => {\n  const f = (x) => {\n    const t = `${x} { ${y({a: 1})} }`;\n    return /[{]/.test(t);\n  };\n"
     "  class C {\n    m(a) {\n      return a;\n    }\n  }\n  function k() {\n  }\n})();\n", True,
     [("f", 2, 5), ("m", 7, 9), ("k", 11, 12)]),
]


def self_test():
    failed = 0
    for name, text, js, expected in SELF_TEST_CASES:
        got = functions(text, js)
        if got != expected:
            failed += 1
            print(f"function-lengths self-test: {name}: found {got}, not {expected}", file=sys.stderr)
    return 1 if failed else 0


def main(argv):
    parser = argparse.ArgumentParser(description="Lists the functions longer than a limit.")
    parser.add_argument("--limit", type=int, default=DEFAULT_LIMIT, help="the most lines a function may have")
    parser.add_argument("--list", action="store_true", help="print every function with its length")
    parser.add_argument("--self-test", action="store_true", help="check the scan on small files of its own")
    parser.add_argument("paths", nargs="*", help="files or folders (default: src simulator standin web)")
    args = parser.parse_args(argv)
    if args.self_test:
        return self_test()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    paths = args.paths or [os.path.join(root, p) for p in DEFAULT_ROOTS]
    over = []
    for path in source_files(paths):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        shown = os.path.relpath(path, root) if not args.paths else path
        for name, first, last in functions(text, path.endswith(JS_EXTENSIONS)):
            length = last - first + 1
            if args.list:
                print(f"{length:5} {shown}:{first}: {name}")
            elif length > args.limit:
                over.append(f"{shown}:{first}: {name} is {length} lines")
    if args.list:
        return 0
    for line in over:
        print(line)
    if over:
        print(f"{len(over)} function(s) over {args.limit} lines: split each into named steps.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
