#!/usr/bin/env python3
"""Checks what the guest brought out: the root and user dumps against the
dumps expected from the guest's own sysfs and control requests, and the
screens of the terminal UI run.

Usable on its own: dump_check.py RESULTS_DIR prints every problem found.
"""

import json
import pathlib
import sys

import expected_dump
import guest_facts
from guest_tools import TestFailure

MAX_PROBLEMS_PER_DUMP = 12
MISSING_LIST_CAPTION = "Vorlank - Usb-Id file not found"
ROOT_REPORT = b"Vorlank\r\n\r\nPress ENTER to refresh"
TITLE = "Vorlank  -  Press ENTER to refresh screen"


def programBytes(text: str) -> bytes:
    """The dump carries each byte of the program as one character U+0000 to U+00FF."""
    return text.encode("latin-1")


def compareReport(expected, report: bytes):
    """The first difference between an expected node's lines and a report, or None.
    Lines are taken off the report one by one, so that a raw descriptor line
    holding CR LF bytes of its own is still compared whole."""
    at = 0
    for number, want in enumerate(expected.lines, 1):
        if want is None:
            return None      # the rest is the program's choice
        end = report.find(b"\r\n", at)
        got = report[at:end] if end >= 0 else report[at:]
        if isinstance(want, expected_dump.Pattern):
            if end < 0 or not want.matches(got):
                return f"line {number}: expected {want.meaning}, got {got!r}"
            at = end + 2
        elif report.startswith(want + b"\r\n", at):
            at += len(want) + 2
        elif at >= len(report):
            return f"line {number} is missing; expected {want!r}"
        elif got == want:
            return f"line {number} {want!r} does not end with CR LF"
        else:
            return f"line {number}: expected {want!r}, got {got!r}"
    if at < len(report):
        return f"the report goes on after line {len(expected.lines)}: {report[at:at + 80]!r}"
    return None


def compareNode(number, want, got):
    """Problems of one node: place in the tree, image, text, report."""
    problems = []
    if got.get("node") != number:
        problems.append(f"has node number {got.get('node')}")
    if got.get("parent") != want.parent:
        problems.append(f"hangs below node {got.get('parent')}, expected {want.parent}")
    if got.get("image") != want.image:
        problems.append(f"has image {got.get('image')}, expected {want.image}")
    text = programBytes(got.get("text", ""))
    if text != want.text:
        problems.append(f"is named {text!r}, expected {want.text!r}")
    report = programBytes(got.get("report", ""))
    if want.lines is None:
        if report != ROOT_REPORT:
            problems.append(f"has the report {report!r}")
    else:
        difference = compareReport(want, report)
        if difference:
            problems.append(difference)
    return [f"node {number} ({want.where}) {problem}" for problem in problems]


def checkDump(resultsDir: pathlib.Path, who: str, machine, privileged: bool, fault=None):
    status = readText(resultsDir / f"{who}.status")
    if status != "0":
        stderr = readText(resultsDir / f"{who}.stderr")
        return [f"{who}: vorlank-dump --json ended with status {status}: {stderr}"]
    try:
        dump = json.loads((resultsDir / f"{who}.json").read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        return [f"{who}: the dump is not JSON: {error}"]
    if fault:
        fault(who, dump)
    expected = expected_dump.expectedNodes(machine, privileged)
    nodes = dump.get("nodes", [])
    problems = []
    for number, want in enumerate(expected):
        if number >= len(nodes):
            problems.append(f"node {number} ({want.where}) is missing: the dump has {len(nodes)} nodes")
            break
        problems += compareNode(number, want, nodes[number])
    if len(nodes) > len(expected):
        problems.append(f"{len(nodes) - len(expected)} nodes too many, the first: {nodes[len(expected)]}")
    if dump.get("selected") != 0:
        problems.append(f"node {dump.get('selected')} is selected, not the root")
    captions = [message.get("caption") for message in dump.get("messages", [])]
    if captions != [MISSING_LIST_CAPTION]:
        problems.append(f"message boxes {captions}, expected the missing ID list once")
    if len(problems) > MAX_PROBLEMS_PER_DUMP:
        problems = problems[:MAX_PROBLEMS_PER_DUMP] + [f"and {len(problems) - MAX_PROBLEMS_PER_DUMP} more"]
    return [f"{who} dump: {problem}" for problem in problems]


def checkTerminal(resultsDir: pathlib.Path, machine, showFigures: bool):
    """The screens along the key sequence of guest/terminal-run."""
    # Three times Down from the root: the first controller, its Port 1, and
    # the keyboard there.
    firstDevice = expected_dump.expectedNodes(machine, True)[3]
    vendor = next(line for line in firstDevice.lines if isinstance(line, bytes) and line.startswith(b"id Vendor"))
    screens = [("box", ["Usb-Id file not found"], []),
               ("start", [TITLE, "Computer"], ["Usb-Id file not found"]),
               ("device", ["id Vendor", vendor.split(b"\t")[1].decode()], []),
               ("refreshed", [TITLE, "Press ENTER to refresh"], ["id Vendor"])]
    problems = []
    for name, present, absent in screens:
        screen = readText(resultsDir / f"screen-{name}.txt")
        for text in present:
            if text not in screen:
                problems.append(f"terminal UI: the {name} screen does not show {text!r}")
        for text in absent:
            if text in screen:
                problems.append(f"terminal UI: the {name} screen still shows {text!r}")
    problems += checkHotplugScreens(resultsDir, firstDevice.text.decode())
    problems += checkBusyHotplug(resultsDir, showFigures)
    problems += checkPrivilegeLine(resultsDir)
    status = readText(resultsDir / "terminal.status")
    if status != "0":
        problems.append(f"terminal UI: ESC ended it with status {status or '(none: it did not end)'}")
    return problems


HUB = "QEMU USB Hub (QEMU)"
PLUGGED = "QEMU USB Mouse (QEMU)"
# The tree's glyphs for a hub, a port with a device and a device.
HUB_GLYPH, PORT_GLYPH, DEVICE_GLYPH = "\u25c8 ", "\u25c9 ", "\u25cf "


def rowsBelowFirstHub(screen: str):
    """The two tree rows after the first hub's (empty ports are hidden)."""
    rows = screen.splitlines()
    at = next((i for i, row in enumerate(rows) if HUB_GLYPH + HUB in row), None)
    return rows[at + 1:at + 3] if at is not None else []


def checkHotplugScreens(resultsDir: pathlib.Path, selectedText: str):
    """The mouse the host plugged into port 2 of the first hub shows under
    that port and then goes, with the keyboard selected throughout."""
    heading = f"Node 3: {selectedText}"
    change = f" on Port 2 of {HUB}"
    expected = [("watching", None, [PORT_GLYPH + "Port 3", DEVICE_GLYPH + "RNDIS"]),
                ("plugged", f"added: {PLUGGED}{change}", [PORT_GLYPH + "Port 2", DEVICE_GLYPH + PLUGGED]),
                ("unplugged", f"removed: {PLUGGED}{change}", [PORT_GLYPH + "Port 3", DEVICE_GLYPH + "RNDIS"])]
    problems = []
    for name, status, below in expected:
        screen = readText(resultsDir / f"screen-{name}.txt")
        lines = screen.splitlines()
        if heading not in screen:
            problems.append(f"terminal UI: the {name} screen does not keep {heading!r} selected")
        if status is not None and (not lines or not lines[-1].startswith(status)):
            problems.append(f"terminal UI: the {name} screen's status row is not {status!r}")
        rows = rowsBelowFirstHub(screen)
        if len(rows) != 2 or any(text not in row for text, row in zip(below, rows)):
            problems.append(f"terminal UI: on the {name} screen the first hub is not followed by {below}")
    return problems


# How soon the programs must answer on a busy machine: the plugged device
# on screen while another subsystem floods events, q and SIGTERM in a storm
# of devices coming and going (the guest's clock has 10 ms steps). SIGTERM
# ends vorlank-dump when its control requests in flight return, and the
# kernel waits out each of those (up to its 1 s limit) without regard to
# signals: half a second above that limit.
FLOOD_SHOWN_MS, STORM_Q_MS, STORM_TERM_MS = 2500, 500, 1500


def elapsedMs(resultsDir: pathlib.Path, start: str, end: str):
    try:
        return int(readText(resultsDir / end)) - int(readText(resultsDir / start))
    except ValueError:
        return None


def checkBusyHotplug(resultsDir: pathlib.Path, showFigures: bool):
    """Two devices at once keep their message; a flood of other events does
    not hold the rescan back; a storm does not hold the end keys back. The
    figures are printed once, not again for each planted fault."""
    problems = []
    # How soon a plug shows on a quiet machine: a figure, not a check.
    if showFigures:
        print(f"hot-plug: the mouse showed {elapsedMs(resultsDir, 'quiet-plugged-ms', 'quiet-shown-ms')} ms "
              "after the kernel added it")
    for name in ("two", "two-later"):
        lines = readText(resultsDir / f"screen-{name}.txt").splitlines()
        if not lines or not lines[-1].startswith("added: ") or "(and 1 more)" not in lines[-1]:
            problems.append(f"terminal UI: the {name} screen's status row does not say both devices were added: "
                            f"{lines[-1] if lines else '(no screen)'!r}")
    for what, start, end, limit in (("the mouse plugged in the flood showed", "flood-plugged-ms", "flood-shown-ms",
                                     FLOOD_SHOWN_MS),
                                    ("q in the storm ended the terminal UI", "storm-q-sent-ms", "storm-q-ended-ms",
                                     STORM_Q_MS),
                                    ("SIGTERM in the storm ended vorlank-dump", "storm-term-sent-ms",
                                     "storm-term-ended-ms", STORM_TERM_MS)):
        elapsed = elapsedMs(resultsDir, start, end)
        if showFigures:
            print(f"busy machine: {what} after {elapsed} ms (at most {limit})")
        if elapsed is None or elapsed > limit:
            problems.append(f"terminal UI: {what} after {elapsed} ms, more than {limit}")
    return problems


NO_WRITE_ACCESS = "No write access to /dev/bus/usb: no control requests (README: The Linux port)"


def checkPrivilegeLine(resultsDir: pathlib.Path):
    """Root's first screen says nothing of privileges; the user's says what is missing."""
    problems = []
    rootStart = readText(resultsDir / "screen-start.txt").splitlines()
    userStart = readText(resultsDir / "screen-user.txt").splitlines()
    if rootStart and rootStart[-1].startswith("No write access"):
        problems.append("terminal UI: root's first screen says it has no write access")
    if not userStart or userStart[-1] != NO_WRITE_ACCESS:
        problems.append(f"terminal UI: the user's first screen does not end in {NO_WRITE_ACCESS!r}: "
                        f"{userStart[-1] if userStart else '(no screen)'!r}")
    status = readText(resultsDir / "terminal-user.status")
    if status != "0":
        problems.append(f"terminal UI: the user's ESC ended it with status {status or '(none)'}")
    return problems


def readText(path: pathlib.Path) -> str:
    try:
        return path.read_text(encoding="utf-8", errors="replace").strip()
    except OSError:
        return ""


def checkResults(resultsDir: pathlib.Path, fault=None):
    """Every problem found in one run's results; empty when all is right.
    fault(who, dump) may break a dump before it is checked (dump_faults)."""
    try:
        machine = guest_facts.readMachine(resultsDir)
    except (OSError, KeyError, ValueError) as error:
        raise TestFailure(f"the guest's sysfs record or probe cannot be read: {error!r}")
    expectedCount = int(readText(resultsDir / "cmdline.txt").split("vorlank.devices=")[1].split()[0])
    if len(machine.devices) != expectedCount:
        raise TestFailure(f"the guest shows {len(machine.devices)} USB devices, the topology has "
                          f"{expectedCount}: {sorted(machine.devices)}")
    try:
        return (checkDump(resultsDir, "root", machine, True, fault)
                + checkDump(resultsDir, "user", machine, False, fault)
                + checkDump(resultsDir, "root-slash", machine, False, fault)
                + checkTerminal(resultsDir, machine, fault is None))
    except KeyError as error:
        raise TestFailure(f"the guest's facts are incomplete: {error}")


if __name__ == "__main__":
    found = checkResults(pathlib.Path(sys.argv[1]))
    print("\n".join(found) or "no problems")
    sys.exit(1 if found else 0)
