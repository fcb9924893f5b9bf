"""Checks the decoded descriptors of vorlank-dump --json --details from the
guest (each node's details hold them, "descriptors") against Debian's
lsusb -v of the same devices, run as root: every block lsusb decodes must be
there with the same field names and values (tests/decoding/lsusb_compare.py).
The user's run must show what sysfs gives everyone, and name once what
needs write access instead of leaving it out.

Usable on its own: descriptors_check.py RESULTS_DIR prints every problem found.
"""

import json
import pathlib
import sys

import guest_facts

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "decoding"))
import lsusb_compare  # noqa: E402 (beside the decoder's own tests)

NOT_READ = "Not Read"


def decodedDevices(dump, rootHubNumbers):
    """[{"bus", "device", "descriptors"}] as lsusb_compare reads them: a
    controller's descriptors are its root hub's."""
    devices = []
    for node in dump["nodes"]:
        details = node.get("details", {})
        if "descriptors" not in details:
            continue
        number = rootHubNumbers.get(details["bus"]) if details["kind"] == "controller" else details.get("device_number")
        devices.append({"bus": details["bus"], "device": number, "descriptors": details["descriptors"],
                        "name": details.get("port_path") or f"usb{details['bus']}"})
    return devices


def blocks(descriptors):
    for descriptor in descriptors:
        yield descriptor
        yield from blocks(descriptor["descriptors"])


def fieldsOf(descriptor):
    return [(field["name"], field["value"]) for field in descriptor["fields"]]


def hidInterfacesWithoutReport(descriptors):
    """Interface numbers of HID interfaces whose HID descriptor has no report below it."""
    missing = []
    for block in blocks(descriptors):
        if block["type"] != "Interface" or dict(fieldsOf(block)).get("bInterfaceClass") != 3:
            continue
        hid = [child for child in block["descriptors"] if child["type"] == "HID"]
        if not any(report["type"] == "HID Report" for child in hid for report in child["descriptors"]):
            missing.append(dict(fieldsOf(block)).get("bInterfaceNumber"))
    return missing


def checkUserView(rootDevices, userDevices, activeHidInterfaces):
    """The user sees the kernel's own copies: the same device blocks, the
    report descriptors of bound HID interfaces, and one note on the rest."""
    problems = []
    root = {device["name"]: device for device in rootDevices}
    for device in userDevices:
        name = device["name"]
        mine = device["descriptors"]
        if name not in root:
            problems.append(f"user's descriptors: {name} is not in root's")
            continue
        theirs = root[name]["descriptors"]
        if not mine or not theirs or fieldsOf(mine[0]) != fieldsOf(theirs[0]):
            problems.append(f"user's descriptors: {name}'s device descriptor differs from root's")
        notes = [block.get("note", "") for block in mine if block["type"] == NOT_READ]
        if len(notes) != 1 or "Device Status" not in notes[0]:
            problems.append(f"user's descriptors: {name} does not say once that Device Status needs access: {notes}")
        if any(block["type"] == NOT_READ for block in theirs):
            problems.append(f"root's descriptors: {name} says something needs access")
        missing = [number for number in hidInterfacesWithoutReport(mine) if (name, number) in activeHidInterfaces]
        if missing:
            problems.append(f"user's descriptors: {name}'s HID interfaces {missing} have no report descriptor")
    return problems


def readDump(resultsDir: pathlib.Path, who: str):
    status = (resultsDir / f"{who}.status").read_text().strip()
    if status != "0":
        raise ValueError(f"vorlank-dump --json --details ({who}) ended with status {status}")
    return json.loads((resultsDir / f"{who}.json").read_text())


def checkDescriptors(resultsDir: pathlib.Path, breakDecoded=None):
    """Every problem found; breakDecoded(devices) may break root's decoded view first."""
    try:
        machine = guest_facts.readMachine(resultsDir)
        rootDump, userDump = readDump(resultsDir, "details"), readDump(resultsDir, "user-details")
        lsusb = (resultsDir / "lsusb-v.txt").read_text(encoding="utf-8", errors="replace")
    except (OSError, ValueError, KeyError) as error:
        return [f"descriptors: the guest's details runs or lsusb -v cannot be read: {error}"]
    rootHubs = {device.busnum: device.devnum for device in machine.buses}
    rootDevices, userDevices = decodedDevices(rootDump, rootHubs), decodedDevices(userDump, rootHubs)
    if breakDecoded:
        breakDecoded(rootDevices)
    problems, count = lsusb_compare.compare(lsusb, rootDevices)
    problems = [f"descriptors: {problem}" for problem in problems]
    if count != len(machine.devices):
        problems.append(f"descriptors: lsusb -v shows {count} devices, the guest has {len(machine.devices)}")
    hid = {(device.name, interface.number) for device in machine.devices.values() for interface in device.interfaces
           if interface.configuration == device.activeConfiguration and interface.interfaceClass == 3}
    return problems + checkUserView(rootDevices, userDevices, hid)


def changeField(block_type, name, change, only=lambda value: True):
    """A fault for the checker's own test: the first such field changed."""
    def plant(devices):
        for device in devices:
            for block in blocks(device["descriptors"]):
                for field in block["fields"]:
                    if block["type"] == block_type and field["name"] == name and only(field["value"]):
                        change(field)
                        return
    return plant


def increment(field):
    field["value"] += 1


def renamed(field):
    field["text"] = field.get("text", "") + "!"


# Each one a part of the comparison that would pass a fault if it read
# nothing: lsusb's own forms of pipes, streams and CCID words, HID items,
# audio and strings.
FAULTS = {
    "endpoint interval": changeField("Endpoint", "bInterval", increment),
    "UAS pipe": changeField("UAS Pipe Usage", "bPipeID", increment),
    "stream count": changeField("SuperSpeed Endpoint Companion", "bmAttributes", increment, lambda value: value != 0),
    "card features": changeField("CCID", "dwFeatures", lambda field: field.update(value=field["value"] ^ 2)),
    "HID item": changeField("HID Report", "Report Size", increment),
    "audio terminal": changeField("Audio Control Output Terminal", "wTerminalType", increment),
    "product string": changeField("Device", "iProduct", renamed, lambda value: value != 0),
}


if __name__ == "__main__":
    found = checkDescriptors(pathlib.Path(sys.argv[1]))
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)
