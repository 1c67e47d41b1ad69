#!/usr/bin/env python3
"""makensis checks of what script authors read and include.

snippets: every ```nsis block of the given Markdown files is compiled. A block
that has a Section or Function of its own is a whole script; any other block
is the body of one Section, after the header's !include (the manual says so).
Each gets the plug-in and header folders and, when it names no OutFile, a file
to write; nothing else is added, so a block that needs more than it shows
fails.

fails: the script must not compile, and makensis must say the expected text.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```nsis\s*$")
WHOLE = re.compile(r"^\s*(Section|Function)\b", re.M)
OUTFILE = re.compile(r"^\s*OutFile\b", re.M)


def blocks(path):
    """(line number, text) of each ```nsis block."""
    found, current, start = [], None, 0
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            if current is None:
                if FENCE.match(line):
                    current, start = [], n + 1
            elif line.startswith("```"):
                found.append((start, "".join(current)))
                current = None
            else:
                current.append(line)
    if current is not None:
        sys.exit(f"{path}:{start}: unterminated ```nsis block")
    return found


def makensis(args, script, work):
    cmd = [args.makensis, "-V2", "-INPUTCHARSET", "UTF8",
           f"-X!addplugindir /x86-unicode \"{args.plugin_dir}\"",
           f"-X!addincludedir \"{args.include_dir}\"", script]
    return subprocess.run(cmd, cwd=work, capture_output=True, text=True, errors="replace")


def check_snippets(args):
    failed = 0
    total = 0
    for md in args.files:
        if not os.path.exists(md):
            print(f"{md}: missing")
            failed += 1
            continue
        found = blocks(md)
        if not found:
            print(f"{md}: no ```nsis block")
            failed += 1
            continue
        for line, text in found:
            total += 1
            with tempfile.TemporaryDirectory() as work:
                out = os.path.join(work, "snippet.exe")
                body = (text if WHOLE.search(text)
                        else f'!include "QXWidgetPlugin.nsh"\nSection\n{text}SectionEnd\n')
                if not OUTFILE.search(text):
                    body += f'\nOutFile "{out}"\n'
                script = os.path.join(work, "snippet.nsi")
                with open(script, "w", encoding="utf-8") as f:
                    f.write(body)
                r = makensis(args, script, work)
                if r.returncode != 0:
                    failed += 1
                    print(f"{md}:{line}: the snippet does not compile")
                    print(r.stdout[-3000:], r.stderr[-2000:])
    print(f"{total - failed} passed, {failed} failed")
    return 1 if failed else 0


def check_fails(args):
    with tempfile.TemporaryDirectory() as work:
        r = makensis(args, os.path.abspath(args.script), work)
    output = r.stdout + r.stderr
    if r.returncode == 0:
        print(f"{args.script} compiled, but must not")
        return 1
    if args.expect not in output:
        print(f"makensis failed without saying {args.expect!r}:\n{output[-3000:]}")
        return 1
    print(f"makensis refused it, saying {args.expect!r}")
    return 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=["snippets", "fails"])
    p.add_argument("--makensis", required=True)
    p.add_argument("--plugin-dir", required=True)
    p.add_argument("--include-dir", required=True)
    p.add_argument("--expect", default="")
    p.add_argument("--script")
    p.add_argument("files", nargs="*")
    args = p.parse_intermixed_args()
    sys.exit(check_snippets(args) if args.mode == "snippets" else check_fails(args))


if __name__ == "__main__":
    main()
