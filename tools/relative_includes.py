#!/usr/bin/env python3
"""Makes the library's headers include each other by paths relative to the including header.

A header installed under include/quillmoor/ that includes "common/fail.hpp" finds a user's own
common/fail.hpp first when the user's folder comes earlier on the include path; the same header
included as "../common/fail.hpp" is found beside the including file before any include path is
searched. This rewrites every project include of the installed headers (*.hpp under the public
folders) from the repository root's form to that relative form, and then lets clang-format (when
there is one) put those include lines in order again, leaving every other line as it is. The
source files (.cpp) keep the root form.

    tools/relative_includes.py           rewrite the headers of this checkout
    tools/relative_includes.py --check   list the root-path includes left, status 1 when any
    tools/relative_includes.py ROOT      the same on another tree

Running it again changes nothing.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

# The folders whose headers are installed (cmake/install.cmake: QUILLMOOR_PUBLIC_FOLDERS).
PUBLIC_FOLDERS = ("algebra", "containers", "common", "mesh", "geometry", "render")
INCLUDE = re.compile(r'^(\s*#\s*include\s*)(["<])([^">]+)([">])(.*)$')


def headers(root):
    for folder in PUBLIC_FOLDERS:
        yield from sorted((root / folder).rglob("*.hpp"))


def relative_target(root, header, target):
    """The relative form of an include of target from header, or None when target is not a
    project header named from the root (a system header, or one already found beside)."""
    if target.startswith("."):
        return None
    first = target.split("/", 1)[0]
    if first not in PUBLIC_FOLDERS or not (root / target).is_file():
        return None
    # The compiler looks beside the including file first: a name found there is not shadowed.
    if (header.parent / target).is_file():
        return None
    return os.path.relpath(root / target, header.parent).replace(os.sep, "/")


def rewritten(root, header):
    """(new text, [(line number, old include, new include)]) of the header."""
    changes = []
    lines = header.read_text(encoding="utf-8").split("\n")
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        prefix, _, target, _, rest = match.groups()
        relative = relative_target(root, header, target)
        if relative is not None:
            lines[number - 1] = f'{prefix}"{relative}"{rest}'
            changes.append((number, match.group(2) + target + match.group(4), f'"{relative}"'))
    return "\n".join(lines), changes


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("root", nargs="?", default=Path(__file__).resolve().parents[1],
                        type=Path, help="the repository (default: this checkout)")
    parser.add_argument("--check", action="store_true",
                        help="change nothing; list the root-path includes, status 1 when any")
    arguments = parser.parse_args()
    root = arguments.root.resolve()
    changed = []
    found = 0
    for header in headers(root):
        text, changes = rewritten(root, header)
        for number, old, new in changes:
            found += 1
            name = header.relative_to(root).as_posix()
            print(f"{name}:{number}: #include {old} -> {new}")
        if changes and not arguments.check:
            header.write_text(text, encoding="utf-8")
            changed.append((header, [number for number, _, _ in changes]))
    if arguments.check:
        if found:
            print(f"{found} project include(s) by root path in the installed headers: "
                  f"tools/relative_includes.py rewrites them")
            return 1
        return 0
    formatter = shutil.which("clang-format")
    if formatter:
        # Only the include lines: their blocks sorted again, every other line left as it is.
        for header, numbers in changed:
            lines = [f"--lines={n}:{n}" for n in numbers]
            subprocess.run([formatter, "-i", "--style=file", *lines, str(header)], check=True,
                           cwd=root)
    print(f"{len(changed)} header(s) rewritten")
    return 0


if __name__ == "__main__":
    sys.exit(main())
