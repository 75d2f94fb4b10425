#!/usr/bin/env python3
"""Prints the output of the tests that failed in the last ctest run of a build
directory, so that it ends up at the bottom of a long CI log, where it is read.

    scripts/failed_test_output.py build/release [max lines per test]
"""
import pathlib
import re
import sys

build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/release")
max_lines = int(sys.argv[2]) if len(sys.argv) > 2 else 80
temporary = build / "Testing" / "Temporary"
failed_list = temporary / "LastTestsFailed.log"
log = temporary / "LastTest.log"
if not failed_list.exists() or not log.exists():
    print(f"(no record of failed tests under {temporary})")
    sys.exit(0)

failed = []
for line in failed_list.read_text(errors="replace").splitlines():
    number, _, name = line.partition(":")
    if name:
        failed.append(name.strip())

text = log.read_text(errors="replace")
# Each test's block: 'N/M Test: NAME' ... 'Output:' dashes, the output, '<end of output>'.
blocks = re.split(r"^(?=\d+/\d+ Testing: )", text, flags=re.M)
for name in failed:
    # The last run of a test is the one that failed (ctest --repeat runs it again).
    for block in reversed(blocks):
        header = block.split("\n", 1)[0]
        if not header.endswith(" Testing: " + name):
            continue
        match = re.search(r"^Output:\n-+\n(.*?)^<end of output>", block, flags=re.M | re.S)
        output = match.group(1).rstrip("\n").split("\n") if match else ["(no output recorded)"]
        print(f"----- {name}: last {min(max_lines, len(output))} of {len(output)} lines")
        for line in output[-max_lines:]:
            print(line[:300])
        break
    else:
        print(f"----- {name}: not found in {log}")
