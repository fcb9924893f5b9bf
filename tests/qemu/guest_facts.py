"""What the guest itself said about its USB devices: the sysfs record
(sysfs.txt) and root's own control requests (probe.txt), read into plain
objects for the expected dumps.
"""

import pathlib
import re

from guest_tools import TestFailure


class Interface:
    def __init__(self, name, values):
        self.name = name                                    # B-P:C.I
        self.configuration = int(name.rsplit(":", 1)[1].split(".")[0])
        self.number = int(values["bInterfaceNumber"], 16)
        self.alternateSetting = int(values["bAlternateSetting"])
        self.interfaceClass = int(values.get("bInterfaceClass", "0"), 16)
        self.string = values.get("interface:hex")          # bytes, or None without a file
        self.ports = {}                                     # hub interface: port -> child name


class Device:
    def __init__(self, name, values):
        self.name = name
        self.busnum = int(values["busnum"])
        self.devnum = int(values["devnum"])
        self.speed = values["speed"]
        self.maxchild = int(values.get("maxchild") or 0)
        self.activeConfiguration = int(values.get("bConfigurationValue") or 0)
        self.descriptors = values["descriptors:hex"]
        self.strings = {field: values.get(field + ":hex")
                        for field in ("manufacturer", "product", "serial", "configuration")}
        self.interfaces = []
        self.probeAnswers = None                            # root's answers, see readProbe

    @property
    def probe(self):
        if self.probeAnswers is None or not self.probeAnswers.opened:
            raise KeyError(f"root's probe has no answers from {self.name}")
        return self.probeAnswers

    @property
    def deviceDescriptor(self) -> bytes:
        return self.descriptors[:18].ljust(18, b"\0")

    @property
    def isHub(self) -> bool:
        return self.deviceDescriptor[4] == 9

    @property
    def ports(self):
        """Port number -> child name, from the hub interface's port folders."""
        for interface in self.interfaces:
            if interface.ports:
                return interface.ports
        return {}

    def configurations(self):
        """Each configuration's bytes in `descriptors`, split at configuration descriptors."""
        found, at, data = [], 18, self.descriptors
        while at + 1 < len(data) and data[at] >= 2:
            if data[at + 1] == 2:
                found.append(at)
            at += data[at]
        ends = found[1:] + [min(at, len(data))]
        return [data[start:end] for start, end in zip(found, ends)]


class Machine:
    def __init__(self, devices):
        self.devices = devices                              # name -> Device

    @property
    def buses(self):
        """Root hubs in bus-number order: \\\\.\\HCD0 is the first."""
        roots = [device for name, device in self.devices.items() if name.startswith("usb")]
        return sorted(roots, key=lambda device: device.busnum)

    def device(self, name) -> Device:
        return self.devices[name]


def readValues(sysfsText: str):
    """entry -> attribute -> value, hex attributes as bytes without the kernel's line end."""
    entries = {}
    for line in sysfsText.splitlines():
        key, tab, value = line.partition("\t")
        if not tab:
            raise TestFailure(f"sysfs.txt: line without a TAB: {line!r}")
        entry, _, attribute = key.partition("/")
        if attribute.endswith(":hex"):
            value = bytes.fromhex(value)
            if attribute != "descriptors:hex" and value.endswith(b"\n"):
                value = value[:-1]
        entries.setdefault(entry, {})[attribute] = value
    return entries


def readMachine(resultsDir: pathlib.Path) -> Machine:
    entries = readValues((resultsDir / "sysfs.txt").read_text(encoding="utf-8", errors="surrogateescape"))
    devices = {name: Device(name, values) for name, values in entries.items() if ":" not in name}
    for name, values in entries.items():
        if ":" not in name:
            continue
        interface = Interface(name, values)
        for key, child in values.items():
            port = re.fullmatch(r".*-port(\d+)/device", key)
            if port:
                interface.ports[int(port.group(1))] = child
        owner = "usb" + name.split("-")[0] if name.split(":")[0].endswith("-0") else name.split(":")[0]
        devices[owner].interfaces.append(interface)
    machine = Machine(devices)
    readProbe(resultsDir / "probe.txt", machine)
    return machine


class ProbeAnswers:
    """Root's control requests to one device: None where a request failed."""

    def __init__(self):
        self.opened = True
        self.string0 = None
        self.strings = {}
        self.hub = None


def readProbe(probePath: pathlib.Path, machine: Machine):
    byNode = {(device.busnum, device.devnum): device for device in machine.devices.values()}
    answers = None
    for line in probePath.read_text().splitlines():
        words = line.split()
        if words[0] == "device":
            bus, dev = words[1].split("/")[-2:]
            answers = ProbeAnswers()
            if (int(bus), int(dev)) in byNode:
                byNode[(int(bus), int(dev))].probeAnswers = answers
            continue
        if words[0] == "open":
            answers.opened = False
        elif words[0] == "string":
            answers.strings[int(words[1])] = probeValue(words[2:])
        elif words[0] == "string0":
            answers.string0 = probeValue(words[1:])
        elif words[0] == "hub":
            answers.hub = probeValue(words[1:])


def probeValue(words):
    if words[:1] == ["error"]:
        return None
    return bytes.fromhex(words[0] if words else "")
