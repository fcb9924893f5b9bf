"""Checks vorlank-dump --tree and --list against Debian's lsusb -t and lsusb
of the same machine: the same devices, by bus and device number and by
port path, with the same IDs, speeds, device numbers and drivers, and each
controller's driver. Root hubs are controllers in Vorlank's tree, so
lsusb's device 1 of each bus is left out of the comparison.

The live test runs it on the guest's results (checkResults, with a filter:
--list -d beside lsusb -d); on its own it checks a copied tree that holds
its machine's lsusb.txt and lsusb-t.txt:
    lsusb_check.py VORLANK_DUMP COPIED_TREE
"""

import pathlib
import re
import subprocess
import sys

from details_check import lsusbTree

LIST_LINE = re.compile(r"^Bus (\d+) Device (\d+): ID ([0-9a-f]{4}):([0-9a-f]{4})")
TREE_DEVICE = re.compile(r"^ *\[\d+\] (?:Device|Hub) ([\d.-]+): ID ([0-9a-f]{4}):([0-9a-f]{4}) .*, Dev (\d+), "
                         r"([\d.]+)M(?:, Driver=(.*))?$")
TREE_BUS = re.compile(r"^ *\[\d+\] Bus (\d+): .*?(?:, Driver=([^,]*))?$")
ROOT_HUB_DEVICE = 1  # the kernel numbers every root hub 1


def listedDevices(text: str):
    """{(bus, device): "vvvv:pppp"} of the lines in lsusb's form."""
    devices = {}
    for line in text.splitlines():
        match = LIST_LINE.match(line)
        if match:
            devices[(int(match.group(1)), int(match.group(2)))] = f"{match.group(3)}:{match.group(4)}"
    return devices


def treeDevices(text: str):
    """{bus: driver} of the controllers, {port path: (device, speed, drivers, ids)} of the rest."""
    controllers, devices = {}, {}
    for line in text.splitlines():
        device = TREE_DEVICE.match(line)
        if device:
            drivers = frozenset((device.group(6) or "").split(",")) - {""}
            devices[device.group(1)] = (int(device.group(4)), float(device.group(5)), drivers,
                                        f"{device.group(2)}:{device.group(3)}")
            continue
        bus = TREE_BUS.match(line)
        if bus:
            controllers[int(bus.group(1))] = bus.group(2)
    return controllers, devices


def lsusbDevicesByPath(lsusbT: str):
    """{port path: (device, speed, drivers)} from lsusb -t's interface lines."""
    controllers, interfaces = lsusbTree(lsusbT)
    devices = {}
    for (path, _), (device, driver, speed) in interfaces.items():
        number, _, drivers = devices.get(path, (device, speed, frozenset()))
        devices[path] = (number, speed, drivers | {driver or "[none]"})
    return controllers, devices


def checkList(listText: str, lsusb: str):
    problems = []
    ours = listedDevices(listText)
    theirs = {key: ids for key, ids in listedDevices(lsusb).items() if key[1] != ROOT_HUB_DEVICE}
    if not theirs:
        return [f"lsusb lists no device: {lsusb[:300]!r}"]
    for key in sorted(set(ours) | set(theirs)):
        if ours.get(key) != theirs.get(key):
            problems.append(f"--list: bus {key[0]} device {key[1]} is {ours.get(key)}, lsusb says {theirs.get(key)}")
    return problems


def checkTree(treeText: str, lsusbT: str, listText: str):
    problems = []
    lsusbControllers, lsusbDevices = lsusbDevicesByPath(lsusbT)
    controllers, devices = treeDevices(treeText)
    for bus, driver in lsusbControllers.items():
        if controllers.get(bus) != driver:
            problems.append(f"--tree: bus {bus}'s controller driver is {controllers.get(bus)!r}, lsusb -t says {driver!r}")
    for path in sorted(set(devices) | set(lsusbDevices)):
        ours, theirs = devices.get(path), lsusbDevices.get(path)
        if ours is None or theirs is None or ours[:3] != theirs:
            problems.append(f"--tree: {path} is {ours and ours[:3]}, lsusb -t says {theirs}")
    # The tree's IDs are the list's: one scan, two forms.
    listed = listedDevices(listText)
    bus = lambda path: int(path.split("-")[0])
    for path, (device, _, _, ids) in devices.items():
        if listed.get((bus(path), device)) != ids:
            problems.append(f"--tree: {path} has IDs {ids}, --list says {listed.get((bus(path), device))}")
    return problems


def checkAgainstLsusb(treeText: str, listText: str, lsusbT: str, lsusb: str):
    return checkList(listText, lsusb) + checkTree(treeText, lsusbT, listText)


def slowerFirstDevice(treeText: str) -> str:
    """A fault for the checker's own test: the first device's speed changed."""
    return re.sub(r", ([\d.]+)M", lambda m: ", 1.5M" if m.group(1) != "1.5" else ", 12M", treeText, count=1)


def checkResults(resultsDir: pathlib.Path, breakTree=None):
    """Every problem of the guest's --tree and --list against its lsusb -t and
    lsusb; breakTree(text) may break the tree first."""
    names = ["tree.txt", "list.txt", "lsusb-t.txt", "lsusb.txt", "list-0627.txt", "lsusb-0627.txt"]
    try:
        tree, listText, lsusbT, lsusb, filtered, lsusbFiltered = (
            (resultsDir / name).read_text(errors="replace") for name in names)
    except OSError as error:
        return [f"lsusb forms: the guest's runs cannot be read: {error!r}"]
    if breakTree:
        tree = breakTree(tree)
    problems = checkAgainstLsusb(tree, listText, lsusbT, lsusb)
    if not listedDevices(filtered):
        problems.append(f"--list -d 0627: lists nothing: {filtered[:200]!r}")
    problems += [f"-d 0627: {problem}" for problem in checkList(filtered, lsusbFiltered)]
    return problems


def checkCopiedTree(dump: pathlib.Path, tree: pathlib.Path):
    def run(form):
        return subprocess.run([str(dump), "--root", str(tree), form], capture_output=True, text=True,
                              timeout=60, check=True).stdout
    treeText, listText = run("--tree"), run("--list")
    lsusbT = (tree / "lsusb-t.txt").read_text()
    lsusb = (tree / "lsusb.txt").read_text()
    problems = checkAgainstLsusb(treeText, listText, lsusbT, lsusb)
    if not problems and not checkAgainstLsusb(slowerFirstDevice(treeText), listText, lsusbT, lsusb):
        problems.append("the checker passed a tree whose first device's speed was changed")
    if not problems and not checkList("\n".join(listText.splitlines()[1:]), lsusb):
        problems.append("the checker passed a list without its first device")
    return problems


if __name__ == "__main__":
    found = checkCopiedTree(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]))
    for problem in found:
        print(problem)
    print("ok" if not found else f"{len(found)} problem(s)")
    sys.exit(1 if found else 0)
