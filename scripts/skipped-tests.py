"""Lists every test the test command skipped, with its reason, at its end.

  skipped-tests.py [--also "NAME: REASON"]... JUNIT.xml...

The JUnit reports are those of ctest --output-junit; --also adds a step the
script itself left out. A skip is allowed only for a fact of the data (the
sample movies are not beside the clone). With CI=true, any other skip (a
missing tool or package, a missing privilege) fails the run: the machine was
set up to run everything, so a skip there would claim more than was tested.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

# Skips that are facts of the data, not of the machine.
DATA_FACTS = re.compile(r"sample movies not present|no sample folder")


def reason_of(output):
    """The reason a test printed for its skip: GoogleTest's message after its
    "Skipped" line, or a script's line saying skipped / SKIP."""
    lines = [line.strip() for line in output.splitlines()]
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1]:
            return lines[i + 1]
    for line in lines:
        if line.startswith("SKIP:"):
            return line[len("SKIP:"):].strip()
        if re.search(r"\bskipped\b", line, re.IGNORECASE) and not line.startswith("["):
            return line
    return "no reason given"


def main(argv):
    skipped = []
    reports = []
    it = iter(argv)
    for arg in it:
        if arg == "--also":
            name, _, reason = next(it).partition(": ")
            skipped.append((name, reason))
        else:
            reports.append(arg)
    for report in reports:
        for case in ET.parse(report).getroot().iter("testcase"):
            if case.get("status") not in ("notrun", "disabled") and case.find("skipped") is None:
                continue
            out = case.find("system-out")
            skipped.append((case.get("name"), reason_of(out.text if out is not None and
                                                        out.text else "")))
    if not skipped:
        print("skipped tests: none")
        return 0
    print("skipped tests:")
    refused = []
    for name, reason in skipped:
        allowed = DATA_FACTS.search(reason) is not None
        print(f"  {name}: {reason}" + ("" if allowed else " (not a fact of the data)"))
        if not allowed:
            refused.append(name)
    if refused and os.environ.get("CI") == "true":
        print(f"skipped tests: {len(refused)} skipped for what the machine lacks, which CI "
              "must have: failing the run", file=sys.stderr)
        return 1
    return 0


sys.exit(main(sys.argv[1:]))
