#!/usr/bin/env python3
"""Fails when anything but file calls stands inside a redirection-off scope.

While WOW64 file-system redirection is off, Windows fails DLL loads, and the
shell, COM and many system calls load DLLs on demand (a failed delay-load
stays failed for the process). So from a CRedirectionOff declaration to the
end of its block only the calls listed here may stand; our own routines named
in CHECKED may stand too, and their bodies are held to the same rule.

usage: check-redirection-scopes.py <folder or source>...
"""
import os
import re
import sys

FILE_CALLS = {"DeleteFileW", "CopyFileW", "MoveFileExW", "GetFileAttributesW"}
# Text handling that loads nothing.
TEXT_CALLS = {"c_str", "size", "wcsrchr", "wmemcpy", "DecimalText", "wstring", "size_t"}
# Our routines that may run with redirection off; checked like a scope.
CHECKED = {"SetAsideFile", "MakeTempName"}
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "catch"}

CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
SCOPE = re.compile(r"\bCRedirectionOff\s+\w+\s*[;({]")


def strip(text):
    """Comments and literals blanked, line breaks kept."""
    def blank(m):
        return re.sub(r"[^\n]", " ", m.group(0))
    return re.sub(r'//[^\n]*|/\*.*?\*/|L?"(?:\\.|[^"\\])*"|L?\'(?:\\.|[^\'\\])*\'', blank, text, flags=re.S)


def block_end(code, start):
    """Index of the brace that closes the block holding start."""
    depth = 0
    for i in range(start, len(code)):
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            if depth == 0:
                return i
            depth -= 1
    return len(code)


def body_of(code, name):
    """(start, end) of the definition of name, or None."""
    for m in re.finditer(r"\b" + name + r"\s*\([^;{)]*\)\s*(?:const\s*)?(?:noexcept\s*)?\{", code):
        return m.end(), block_end(code, m.end())
    return None


def calls_in(code, start, end):
    for m in CALL.finditer(code, start, end):
        if m.group(1) not in KEYWORDS:
            yield m.group(1), code.count("\n", 0, m.start()) + 1


def source_files(args):
    for a in args:
        if os.path.isdir(a):
            for folder, _, names in sorted(os.walk(a)):
                yield from (os.path.join(folder, n) for n in sorted(names) if n.endswith((".cpp", ".h")))
        else:
            yield a


def main(args):
    paths = list(source_files(args))
    sources = {p: strip(open(p, encoding="utf-8").read()) for p in paths}
    faults = []
    scopes = 0
    pending = []  # (path, start, end, what)
    for path, code in sources.items():
        for m in SCOPE.finditer(code):
            scopes += 1
            pending.append((path, m.end(), block_end(code, m.end()), "a redirection-off scope"))
    checked = set()
    while pending:
        path, start, end, what = pending.pop()
        for name, line in calls_in(sources[path], start, end):
            if name in FILE_CALLS or name in TEXT_CALLS:
                continue
            if name in CHECKED:
                if name not in checked:
                    checked.add(name)
                    found = [(p, b) for p, c in sources.items() if (b := body_of(c, name))]
                    if not found:
                        faults.append(f"{path}:{line}: {name} is not defined in the files given")
                    for p, (b, e) in found:
                        pending.append((p, b, e, name + ", called with redirection off"))
                continue
            faults.append(f"{path}:{line}: {name} inside {what}")
    if scopes == 0:
        faults.append("no redirection-off scope found in " + " ".join(args))
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
