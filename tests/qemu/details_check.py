"""Checks vorlank-dump --json --details from the guest against the guest's
own lsusb -t (Debian's usbutils) and /dev: every device's speed and device
number, every interface's driver, each controller's driver, and every
device node the details name.

Usable on its own: details_check.py RESULTS_DIR prints every problem found.
"""

import json
import pathlib
import re
import sys

# A hub's driver comes with its port count ("hub/8p"), as the root hub's does.
ROOT_LINE = re.compile(r"^/:\s+Bus (\d+)\.Port \d+: Dev \d+, Class=root_hub, Driver=([^/,]*)")
DEVICE_LINE = re.compile(r"^( *)\|__ Port (\d+): Dev (\d+), If (\d+), Class=.*, Driver=([^,/]*)(?:/\d+p)?, ([\d.]+)M$")


def lsusbTree(text: str):
    """{bus: driver} of the root hubs and {(port path, interface): (dev, driver, speed)}."""
    controllers, interfaces = {}, {}
    path = []
    for line in text.splitlines():
        root = ROOT_LINE.match(line)
        if root:
            bus = int(root.group(1))
            controllers[bus] = root.group(2)
            path = [str(bus)]
            continue
        device = DEVICE_LINE.match(line)
        if not device or not path:
            continue
        level = len(device.group(1)) // 4        # 4 spaces a level below the root hub
        path = path[:level] + [device.group(2)]
        name = path[0] + "-" + ".".join(path[1:])
        driver = device.group(5)
        interfaces[(name, int(device.group(4)))] = (int(device.group(3)), None if driver in ("", "[none]") else driver,
                                                   float(device.group(6)))
    return controllers, interfaces


def detailsByPlace(dump):
    controllers, devices = {}, {}
    for node in dump["nodes"]:
        details = node.get("details", {})
        if details.get("kind") == "controller":
            controllers[details["bus"]] = details
        elif details.get("kind") in ("device", "hub"):
            devices[details["port_path"]] = details
    return controllers, devices


def checkAgainstLsusb(dump, lsusb: str):
    problems = []
    lsusbControllers, lsusbInterfaces = lsusbTree(lsusb)
    if not lsusbControllers or not lsusbInterfaces:
        return [f"details: lsusb -t gave no tree: {lsusb[:300]!r}"]
    controllers, devices = detailsByPlace(dump)
    for bus, driver in lsusbControllers.items():
        got = controllers.get(bus, {}).get("driver")
        if got != driver:
            problems.append(f"details: bus {bus}'s controller driver is {got!r}, lsusb -t says {driver!r}")
    for (name, number), (deviceNumber, driver, speed) in sorted(lsusbInterfaces.items()):
        device = devices.get(name)
        if device is None:
            problems.append(f"details: no device at {name}, which lsusb -t shows")
            continue
        if device.get("device_number") != deviceNumber or float(device.get("speed_mbps", -1)) != speed:
            problems.append(f"details: {name} is device {device.get('device_number')} at "
                            f"{device.get('speed_mbps')} Mb/s, lsusb -t says {deviceNumber} at {speed:g}")
        interface = next((i for i in device.get("interfaces", []) if i.get("number") == number), None)
        if interface is None or interface.get("driver") != driver:
            problems.append(f"details: interface {number} of {name} has driver "
                            f"{interface and interface.get('driver')!r}, lsusb -t says {driver!r}")
    shown = {name for name, _ in lsusbInterfaces}
    for name in devices:
        if name not in shown:
            problems.append(f"details: {name} is not in lsusb -t")
    return problems


def checkDeviceNodes(dump, devNodes: set, netInterfaces: set):
    """Every node named exists in the guest; HID and storage interfaces name one."""
    problems = []
    for details in detailsByPlace(dump)[1].values():
        for interface in details.get("interfaces", []):
            nodes = interface.get("device_nodes", [])
            for node in nodes:
                if node not in (devNodes if node.startswith("/dev/") else netInterfaces):
                    problems.append(f"details: {interface['name']} names {node}, which the guest does not have")
            wanted = {"usbhid": "/dev/hidraw", "usb-storage": "/dev/sd"}.get(interface.get("driver"))
            if wanted and not any(node.startswith(wanted) for node in nodes):
                problems.append(f"details: {interface['name']} ({interface['driver']}) names no {wanted}* node: {nodes}")
    return problems


def readLines(path: pathlib.Path) -> set:
    try:
        return set(path.read_text(errors="replace").split())
    except OSError:
        return set()


def checkDetails(resultsDir: pathlib.Path, breakDump=None):
    """Every problem found; breakDump(dump) may break the details first."""
    try:
        status = (resultsDir / "details.status").read_text().strip()
        dump = json.loads((resultsDir / "details.json").read_text())
        lsusb = (resultsDir / "lsusb-t.txt").read_text(errors="replace")
    except (OSError, ValueError) as error:
        return [f"details: the guest's details run or lsusb -t cannot be read: {error!r}"]
    if status != "0":
        return [f"details: vorlank-dump --json --details ended with status {status}"]
    if breakDump:
        breakDump(dump)
    return (checkAgainstLsusb(dump, lsusb) +
            checkDeviceNodes(dump, readLines(resultsDir / "dev-nodes.txt"), readLines(resultsDir / "net-interfaces.txt")))


def slowerFirstDevice(dump):
    """A fault for the checker's own test: the first device's speed is wrong."""
    for node in dump["nodes"]:
        details = node.get("details", {})
        if details.get("kind") == "device":
            details["speed_mbps"] = 1.5 if details.get("speed_mbps") != 1.5 else 12
            return


if __name__ == "__main__":
    found = checkDetails(pathlib.Path(sys.argv[1]))
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)
