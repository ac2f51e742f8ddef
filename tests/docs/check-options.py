#!/usr/bin/python3
"""Checks that a program's --help and its manual page name the same long options.

    check-options.py PAGE.1 PROGRAM [PAGE.1 PROGRAM ...]

Every long option that PROGRAM --help mentions must be one that the page's
OPTIONS section lists (a .TP entry's tag), and every long option listed there
must appear in --help. The program runs without a display: its help must not
need one. Prints one line per mismatch and exits 1 when there is any.
"""
import os
import re
import subprocess
import sys

LONG_OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")


def plain_roff(line):
    """The text of a roff line: escapes of dashes and fonts resolved."""
    line = line.replace("\\-", "-")
    line = re.sub(r"\\f[BIRP]", "", line)
    line = re.sub(r"\\\(\w\w", "", line)
    return line


def listed_in_page(path):
    """Long options in the tags of the OPTIONS section's .TP entries."""
    options = set()
    in_options = False
    tag_next = False
    with open(path, encoding="utf-8") as page:
        for line in page:
            line = line.rstrip("\n")
            if line.startswith(".SH"):
                in_options = line[3:].strip().strip('"') == "OPTIONS"
                continue
            if not in_options:
                continue
            if line.startswith(".TP"):
                tag_next = True
                continue
            if tag_next:
                options.update(LONG_OPTION.findall(plain_roff(line)))
                tag_next = False
    return options


def mentioned_in_help(program):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    run = subprocess.run([program, "--help"], env=env, stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, timeout=30)
    if run.returncode != 0:
        raise RuntimeError(f"{program} --help ended with {run.returncode}: {run.stderr.strip()}")
    return set(LONG_OPTION.findall(run.stdout))


def main(arguments):
    if len(arguments) < 2 or len(arguments) % 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    mismatches = []
    for page, program in zip(arguments[0::2], arguments[1::2]):
        name = os.path.basename(program)
        listed = listed_in_page(page)
        if not listed:
            mismatches.append(f"{os.path.basename(page)}: its OPTIONS section lists no long option")
        try:
            helped = mentioned_in_help(program)
        except (OSError, RuntimeError, subprocess.TimeoutExpired) as error:
            mismatches.append(f"{name}: {error}")
            continue
        for option in sorted(helped - listed):
            mismatches.append(f"{name}: {option} is in --help but not listed in {os.path.basename(page)}")
        for option in sorted(listed - helped):
            mismatches.append(f"{name}: {option} is listed in {os.path.basename(page)} but not in --help")
    for line in mismatches:
        print(line)
    if not mismatches:
        print(f"--help and the manual pages agree for {len(arguments) // 2} program(s)")
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
