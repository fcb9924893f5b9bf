"""Deliberately broken copies of a good dump, each a fault a wrong mapping
in the Linux port would make. The live test feeds every one to the checker
after a passing run and fails if the checker lets one through; setting
VORLANK_QEMU_FAULT=NAME breaks the real run's dump the same way.
"""

import re


def firstNode(dump, pattern: str):
    """The first node whose report matches the pattern (a regular expression)."""
    return next(node for node in dump["nodes"] if re.search(pattern, node["report"]))


def replaceIn(node, old: str, new: str):
    assert old in node["report"], f"no {old!r} in node {node['node']}"
    node["report"] = node["report"].replace(old, new, 1)


def wrongPortNumber(dump):
    port = firstNode(dump, "Connection index\t0x")
    index = re.search("Connection index\t0x([0-9A-F]+)", port["report"]).group(1)
    replaceIn(port, f"Connection index\t0x{index}", f"Connection index\t0x{int(index, 16) + 1:X}")


def deviceUnderWrongPort(dump):
    """The first device hangs below the next port of its hub."""
    nodes = dump["nodes"]
    device = next(node for node in nodes[1:] if nodes[node["parent"]]["text"].startswith("Port"))
    hub = nodes[device["parent"]]["parent"]
    device["parent"] = next(node["node"] for node in nodes[device["node"]:]
                            if node["parent"] == hub and node["text"].startswith("Port"))


def wrongVendorId(dump):
    device = firstNode(dump, "id Vendor           \t0x")
    replaceIn(device, "id Vendor           \t0x", "id Vendor           \t0x1")


def rootWithoutLanguages(dump):
    device = firstNode(dump, "Language id 01\t")
    device["report"] = re.sub("Language id 01\t[^\r]*", "Language id 00\tError", device["report"], count=1)


def sysfsHubValuesForRoot(dump):
    controller = firstNode(dump, "Descriptor length\t0x")
    controller["report"] = re.sub("Descriptor length\t0x..", "Descriptor length\t0x00", controller["report"], count=1)


def lostManufacturer(dump):
    device = firstNode(dump, "Manufacturer\t[^\r]")
    device["report"] = re.sub("Manufacturer\t[^\r]*", "Manufacturer\t", device["report"], count=1)


def lostLastNode(dump):
    dump["nodes"].pop()


# name: (the dump it breaks, how)
FAULTS = {
    "port-number": ("root", wrongPortNumber),
    "device-port": ("user", deviceUnderWrongPort),
    "vendor-id": ("user", wrongVendorId),
    "root-languages": ("root", rootWithoutLanguages),
    "root-hub-descriptor": ("root", sysfsHubValuesForRoot),
    "user-string": ("user", lostManufacturer),
    "missing-node": ("root", lostLastNode),
}


def breaker(name: str):
    """A function (who, dump) that applies the named fault to its dump."""
    if name not in FAULTS:
        raise ValueError(f"no fault {name!r}; known: {', '.join(FAULTS)}")
    target, apply = FAULTS[name]

    def breakDump(who, dump):
        if who == target:
            apply(dump)
    return breakDump
