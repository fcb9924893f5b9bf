"""Checks what vorlank-dump --problems and the details' checks say of the
guest against the guest's own facts: every finding must be one the facts
call for, and every one they call for must be there.

- slower than it can run: a device at 12 Mb/s or less whose device
  qualifier Debian's lsusb -v (as root) shows, or one at 480 Mb/s or less
  whose BOS it shows with the SuperSpeed USB capability; the tablet on the
  UHCI controller is one, the tablet on xHCI port 6 is not;
- no driver: each device with an interface lsusb -t shows without a driver;
- nothing else: the guest's devices ask no more power than their ports
  give, no port reports an over-current, no bus is nearly full;
- as the user, no speed is judged where the BOS or device qualifier needed
  write access: the check is named as skipped instead;
- the periodic bandwidth of each bus lies within the USB 2.0 bus-time rule's
  result for the endpoints of its devices' current settings (sysfs), between
  the busiest endpoint alone and all of them in one frame;
- the terminal UI's first screen counts the findings on its status row.

Usable on its own: checks_check.py RESULTS_DIR prints every problem found.
"""

import json
import math
import pathlib
import re
import sys

import details_check
import guest_facts

BUS_LINE = re.compile(r"^Bus (\d+) Device (\d+): ID ")
# The constants of USB 2.0 5.11.3 the implementation chooses, as Vorlank and
# Linux's host controller drivers take them.
HOST_DELAY_NS, HUB_LOW_SPEED_SETUP_NS = 1000, 333


def lsusbCapabilities(lsusbV: str):
    """(bus, device number) -> the set of what lsusb -v showed: "qualifier", "superspeed"."""
    shown, current = {}, None
    for line in lsusbV.splitlines():
        bus = BUS_LINE.match(line)
        if bus:
            current = shown.setdefault((int(bus.group(1)), int(bus.group(2))), set())
        elif current is not None and line.startswith("Device Qualifier"):
            current.add("qualifier")
        elif current is not None and "SuperSpeed USB Device Capability" in line:
            current.add("superspeed")
    return shown


def speedOf(device) -> float:
    return float(device.speed)


def expectedFindings(machine, lsusbV: str, lsusbT: str):
    """{(port path, code)} the facts call for, as root."""
    capabilities = lsusbCapabilities(lsusbV)
    expected = set()
    for name, device in machine.devices.items():
        if name.startswith("usb"):
            continue
        offers = capabilities.get((device.busnum, device.devnum), set())
        if ("qualifier" in offers and speedOf(device) <= 12) or ("superspeed" in offers and speedOf(device) <= 480):
            expected.add((name, "slower"))
    _, interfaces = details_check.lsusbTree(lsusbT)
    for (name, _number), (_dev, driver, _speed) in interfaces.items():
        device = machine.devices.get(name)
        if device is None:
            continue
        if device.isHub and driver != "hub":
            expected.add((name, "hub-driver"))
        elif not device.isHub and driver is None:
            expected.add((name, "no-driver"))
    return expected


def foundFindings(problems):
    return {(entry["port_path"], entry["code"]) for entry in problems if entry["severity"] != "skipped"}


def bcdUsb(device) -> int:
    return int.from_bytes(device.deviceDescriptor[2:4], "little")


def expectedSkips(machine):
    """Where the user's run cannot judge the speed: the BOS (bcdUSB 2.01 on,
    below 10 Gb/s) or the device qualifier (bcdUSB 2.00 on, at 12 Mb/s or
    less) needed write access."""
    skipped = set()
    for name, device in machine.devices.items():
        if name.startswith("usb"):
            continue
        speed, bcd = speedOf(device), bcdUsb(device)
        if (bcd >= 0x0201 and speed < 10000) or (bcd >= 0x0200 and speed <= 12):
            skipped.add(name)
    return skipped


def checkRootFindings(problems, machine, lsusbV, lsusbT, uhciBus):
    result = []
    expected, found = expectedFindings(machine, lsusbV, lsusbT), foundFindings(problems)
    for name, code in sorted(found - expected):
        result.append(f"checks: {name} is found {code!r}, which the guest's facts do not call for")
    for name, code in sorted(expected - found):
        result.append(f"checks: {name} is not found {code!r}, which the guest's facts call for")
    # The two tablets the topology adds for it.
    uhciTablet = f"{uhciBus}-1"
    if (uhciTablet, "slower") not in found:
        result.append(f"checks: the tablet on the UHCI controller ({uhciTablet}) is not found slower than it can run")
    if ("1-6", "slower") in found:
        result.append("checks: the tablet on xHCI port 6 is found slower than it can run at 480 Mb/s")
    for entry in problems:
        if entry["severity"] == "skipped":
            result.append(f"checks: as root, {entry['port_path']}'s {entry['code']} check is skipped: {entry['finding']}")
    return result


# The UHCI controller of its own sits in PCI slot 1e (guest_machine).
UHCI_FUNCTION = "/0000:00:1e.0/"


def uhciBusOf(resultsDir: pathlib.Path) -> int:
    entries = guest_facts.readValues((resultsDir / "sysfs.txt").read_text(encoding="utf-8", errors="surrogateescape"))
    for name, values in entries.items():
        if name.startswith("usb") and UHCI_FUNCTION in values.get("@path", ""):
            return int(values["busnum"])
    raise KeyError("no bus of the UHCI controller in PCI slot 1e")


def checkUserFindings(userProblems, rootProblems, machine):
    result = []
    userFound = foundFindings(userProblems)
    rootNoDriver = {finding for finding in foundFindings(rootProblems) if finding[1] in ("no-driver", "hub-driver")}
    if userFound != rootNoDriver:
        result.append(f"checks: the user's findings {sorted(userFound)} are not root's driver findings "
                      f"{sorted(rootNoDriver)}")
    skipped = {entry["port_path"] for entry in userProblems if entry["severity"] == "skipped" and entry["code"] == "slower"}
    if skipped != expectedSkips(machine):
        result.append(f"checks: the user's skipped speed checks are {sorted(skipped)}, expected "
                      f"{sorted(expectedSkips(machine))}")
    return result


# USB 2.0 5.11.3: the bus time of one transaction, in nanoseconds.
def transactionNs(speed: float, isochronous: bool, into: bool, size: int) -> float:
    stuffed = math.floor(3.167 + 7 * 8 * size / 6)
    if speed == 1.5:
        return ((64060 + 676.67 * stuffed) if into else (64107 + 667.0 * stuffed)) + 2 * HUB_LOW_SPEED_SETUP_NS + HOST_DELAY_NS
    if speed == 12:
        base = (7268 if into else 6265) if isochronous else 9107
        return base + 83.54 * stuffed + HOST_DELAY_NS
    return (38 if isochronous else 55) * 8 * 2.083 + 2.083 * stuffed + HOST_DELAY_NS


def periodicEndpoints(device):
    """(isochronous, in, wMaxPacketSize) of each interrupt and isochronous
    endpoint of the interfaces' current settings, from the raw descriptors."""
    current = {(interface.number, interface.alternateSetting) for interface in device.interfaces
               if interface.configuration == device.activeConfiguration}
    found = []
    for configuration in device.configurations():
        if configuration[5] != device.activeConfiguration:
            continue
        at, setting = 0, None
        while at + 1 < len(configuration) and configuration[at] >= 2:
            length, kind = configuration[at], configuration[at + 1]
            if kind == 4 and at + 3 < len(configuration):
                setting = (configuration[at + 2], configuration[at + 3])
            elif kind == 5 and setting in current and at + 6 <= len(configuration):
                attributes, size = configuration[at + 3], int.from_bytes(configuration[at + 4:at + 6], "little")
                if attributes & 3 in (1, 3):
                    found.append((attributes & 3 == 1, configuration[at + 2] & 0x80 != 0, size))
            at += length
    return found


def checkBandwidth(details, machine):
    result = []
    listed = {}
    for node in details["nodes"]:
        info = node.get("details", {})
        for load in info.get("periodic_bandwidth", []):
            frame = load["frame_us"] * 1000.0
            times = []
            for name in load["devices"]:
                listed.setdefault(name, []).append(load["name"])
                device = machine.devices.get(name)
                if device is None:
                    result.append(f"checks: {load['name']} lists {name}, which the guest does not have")
                    continue
                for isochronous, into, size in periodicEndpoints(device):
                    transactions = (size >> 11 & 3) + 1 if speedOf(device) == 480 else 1
                    times.append(transactions * transactionNs(speedOf(device), isochronous, into, size & 0x7FF))
            lower = max(times, default=0) / frame
            upper = sum(times) / frame
            if len(times) != load["endpoints"]:
                result.append(f"checks: {load['name']} counts {load['endpoints']} endpoints, its devices have {len(times)}")
            if not lower - 1e-4 <= load["share"] <= upper + 1e-4:
                result.append(f"checks: {load['name']} reserves {load['share']} of its frame, outside the rule's "
                              f"{lower:.4f} to {upper:.4f} for its devices")
    for name, device in machine.devices.items():
        wanted = not name.startswith("usb") and bool(periodicEndpoints(device))
        if wanted and len(listed.get(name, [])) != 1:
            result.append(f"checks: {name} has periodic endpoints but is in {listed.get(name, [])} of the loads")
        if not wanted and name in listed:
            result.append(f"checks: {name} is in {listed[name]} without periodic endpoints")
    return result


def checkTerminalCount(resultsDir: pathlib.Path, problems):
    counts = {}
    for entry in problems:
        if entry["severity"] != "skipped":
            counts[entry["severity"]] = counts.get(entry["severity"], 0) + 1
    words = [f"{counts[s]} {s}{'' if counts[s] == 1 else 's'}" for s in ("problem", "warning", "note") if s in counts]
    wanted = ", ".join(words) + ": p shows the next"
    lines = readText(resultsDir / "screen-start.txt").splitlines()
    if not lines or lines[-1] != wanted:
        return [f"checks: root's first screen does not end in {wanted!r}: {lines[-1] if lines else '(no screen)'!r}"]
    return []


def readText(path: pathlib.Path) -> str:
    try:
        return path.read_text(encoding="utf-8", errors="replace").strip()
    except OSError:
        return ""


def readResults(resultsDir: pathlib.Path):
    runs = {}
    for name in ("problems", "user-problems", "details"):
        status = readText(resultsDir / f"{name}.status")
        if status != "0":
            raise ValueError(f"vorlank-dump for {name}.json ended with status {status or '(none)'}")
        runs[name] = json.loads((resultsDir / f"{name}.json").read_text())
    return runs


def checkChecks(resultsDir: pathlib.Path, breakResults=None):
    """Every problem found; breakResults(runs) may break the results first."""
    try:
        runs = readResults(resultsDir)
        machine = guest_facts.readMachine(resultsDir)
        lsusbV = (resultsDir / "lsusb-v.txt").read_text(errors="replace")
        lsusbT = (resultsDir / "lsusb-t.txt").read_text(errors="replace")
        uhciBus = uhciBusOf(resultsDir)
    except (OSError, ValueError, KeyError) as error:
        return [f"checks: the guest's results cannot be read: {error!r}"]
    if breakResults:
        breakResults(runs)
    return (checkRootFindings(runs["problems"], machine, lsusbV, lsusbT, uhciBus)
            + checkUserFindings(runs["user-problems"], runs["problems"], machine)
            + checkBandwidth(runs["details"], machine) + checkTerminalCount(resultsDir, runs["problems"]))


# Broken copies of the results that the checker must reject.
def dropUhciTablet(runs):
    runs["problems"] = [entry for entry in runs["problems"] if entry["code"] != "slower"]


def addFalsePower(runs):
    runs["problems"].append({"node": 3, "port_path": "1-1", "severity": "problem", "code": "power",
                             "finding": "asks 600 mA", "hint": ""})


def frameTakenForMicroframe(runs):
    for node in runs["details"]["nodes"]:
        for load in node.get("details", {}).get("periodic_bandwidth", []):
            if load["share"] > 0:
                load["share"] *= 8
                return


def judgeUserSpeed(runs):
    runs["user-problems"] = [entry for entry in runs["user-problems"] if entry["severity"] != "skipped"]


FAULTS = {"slower dropped": dropUhciTablet, "false power finding": addFalsePower, "share of the wrong frame": frameTakenForMicroframe,
          "user's skips dropped": judgeUserSpeed}


if __name__ == "__main__":
    found = checkChecks(pathlib.Path(sys.argv[1]))
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)
