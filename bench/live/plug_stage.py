"""The live benchmark's hot-plug stage, on the host's side.

In the guest (guest-plugs) the terminal UI as root and as the ordinary user
and watch -n 1 lsusb -t each run alone in a tmux pane, one after the other;
while one runs, the guest asks on its console for a mouse to be plugged into
a free hub port and taken out again, and times each change from its sysfs
entry to the pane, and for the terminal UI ENTER to the new scan's screen.
Here: the QEMU monitor commands that answer the guest, and the report.
"""

import pathlib
import statistics

from time_table import failedNote, readTimes, tableHeader, timeRow

TMUX = pathlib.Path("/usr/bin/tmux")
WATCH = pathlib.Path("/usr/bin/watch")

# Port 5 of the first hub of the xHCI chain, which the benchmark's topology
# leaves free; each plug is taken out again before the next.
PLUG_PORT = "1.5"
TOOLS = ["vorlank(root)", "vorlank(user)", "watch-lsusb-t(user)"]
TERMINALS = TOOLS[:2]
WATCHER = TOOLS[2]
# The command of the command rounds each tool's rescan compares with: what
# watch runs every second.
RESCAN_BESIDE = {"vorlank(root)": "lsusb-t(root)", "vorlank(user)": "lsusb-t(user)"}


def plugRounds(rounds: int) -> int:
    """Each round plugs once for each tool, about a minute a round in TCG."""
    return max(5, rounds // 2)


def missingTool():
    """Why the stage cannot run on this host, or None."""
    for program, package in ((TMUX, "tmux"), (WATCH, "procps")):
        if not program.exists():
            return f"{program} is missing (Debian package {package}; make deps installs it)"
    return None


def plugRequests(rounds: int) -> list:
    """The guest's console lines and the monitor commands that answer them, in their order."""
    requests = []
    for number in range(1, rounds * len(TOOLS) + 1):
        requests += [(f"guest: bench: add {number}",
                      [f"device_add usb-mouse,bus=xhci.0,port={PLUG_PORT},id=plugged{number}"]),
                     (f"guest: bench: remove {number}", [f"device_del plugged{number}"])]
    return requests


def printPlugs(results: pathlib.Path, rounds: int, whyNot: str, commandMedians: dict):
    print()
    if whyNot:
        print(f"hot-plug stage: not run: {whyNot}")
        return
    note = results / "plugs-note.txt"
    if note.exists():
        print(f"hot-plug stage: not run in the guest: {note.read_text().strip()}")
        return
    order, times, failures = readTimes(results / "plugs.txt", measuredOnly=True)
    if not order:
        print("hot-plug stage: the guest wrote no measurements")
        return
    seconds = results / "plugs-seconds.txt"
    took = f", {seconds.read_text().strip()} s" if seconds.exists() else ""
    print(f"hot-plug in the same boot ({rounds} rounds, each tool alone in its pane in an order that rotates{took}): "
          f"a mouse plugged into port {PLUG_PORT} of xHCI and taken out, from its sysfs entry coming or going to "
          f"the pane showing it; rescan: ENTER to the new scan's screen")
    print(tableHeader("tool and case"))
    medians = {}
    for name in order:
        values = times.get(name, [])
        if values:
            medians[name] = statistics.median(values)
        print(f"{timeRow(name, values)}{failedNote(failures, name)}")
    printPlugRatios(medians, commandMedians)
    printCaptureInterval(results / "plugs-captures.txt")
    printTimerReasons(results)


def printPlugRatios(medians: dict, commandMedians: dict):
    lines = []
    for change in ("add", "remove"):
        theirs = medians.get(f"{WATCHER} {change}")
        for terminal in TERMINALS:
            mine = medians.get(f"{terminal} {change}")
            if mine is not None and theirs:
                lines.append(f"  {terminal} {change} / {WATCHER} {change} = {mine / theirs:.2f}")
    for terminal, command in RESCAN_BESIDE.items():
        mine, theirs = medians.get(f"{terminal} rescan"), commandMedians.get(command)
        if mine is not None and theirs:
            lines.append(f"  {terminal} rescan / {command} = {mine / theirs:.2f}")
    if lines:
        print("ratios of medians:")
        print("\n".join(lines))


def printCaptureInterval(path: pathlib.Path):
    """From each wait's first capture to the one that ended it, on average."""
    words = path.read_text().split() if path.exists() else []
    if len(words) != 3:
        return
    waits, captures, microseconds = (int(word) for word in words)
    if captures > waits:
        print(f"the pane was captured every {microseconds / 1000 / (captures - waits):.0f} ms on average "
              f"({captures} captures in {waits} waits for a screen)")


def printTimerReasons(results: pathlib.Path):
    """What pane-timer said when a screen did not come, each once; a first
    look that failed and was tried again is said too."""
    path = results / "plugs-stderr.txt"
    reasons = list(dict.fromkeys(path.read_text().splitlines())) if path.exists() else []
    if not reasons:
        return
    print(f"pane-timer said ({results / 'plugs-state.txt'} has the guest's processes at each screen that did not come):")
    for reason in reasons:
        print(f"  {reason}")
