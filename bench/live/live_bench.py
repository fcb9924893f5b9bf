#!/usr/bin/env python3
"""Live benchmark: vorlank-dump beside Debian's lsusb on one real kernel.

Boots the QEMU guest of tests/qemu with a topology of 66 USB devices (hubs
five deep on xHCI, hubs on EHCI's UHCI companions, keyboards, mice,
tablets, storage, serial, network and audio devices), copies in
vorlank-dump, Debian's lsusb (usbutils, with its libraries and the udev
hardware database it names devices from) and strace, and times every
command in interleaved rounds in one boot. Prints min, median and max per
command, ratios of medians and system calls per device (strace -c -f).
Then, in the same boot, the terminal UI's reaction to a mouse plugged in
and taken out, and its rescan, beside watch -n 1 lsusb -t (bench/live/guest-plugs).

A benchmark, not a test: it fails only when the guest gives no figures.
"""

import argparse
import os
import pathlib
import platform
import statistics
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "qemu"))

from guest_tools import TestFailure, TestSkipped  # noqa: E402
import guest_image  # noqa: E402
import guest_machine  # noqa: E402
from guest_usbutils import hwdbOf, lsusbOf, prepareUsbutils  # noqa: E402
import plug_stage  # noqa: E402
from time_table import failedNote, readTimes, tableHeader, timeRow  # noqa: E402

STRACE = pathlib.Path("/usr/bin/strace")
USB_IDS = pathlib.Path("/usr/share/misc/usb.ids")
PCI_IDS = pathlib.Path("/usr/share/misc/pci.ids")


class Topology:
    """QEMU arguments for the emulated USB devices, counted as sysfs counts them."""

    # A cycle of device kinds, so that every hub carries a mix.
    KINDS = ["kbd", "mouse", "tablet", "storage", "serial", "net", "audio", "wacom"]

    def __init__(self, workDir: pathlib.Path):
        self.workDir = workDir
        self.arguments = []
        self.devices = 0
        self.placed = 0   # devices other than hubs, for the kind cycle and unique ids

    def add(self, *words):
        self.arguments += list(words)

    def device(self, bus: str, port: str, kind: str = None):
        kind = kind or self.KINDS[self.placed % len(self.KINDS)]
        self.placed += 1
        n = self.placed
        where = portOf(bus, port)
        if kind == "storage":
            self.add("-drive", f"if=none,id=disk{n},format=raw,readonly=on,file={self.workDir / 'stick.img'}",
                     "-device", f"usb-storage,{where},drive=disk{n}")
        elif kind == "serial":
            self.add("-chardev", f"file,id=line{n},path=/dev/null", "-device", f"usb-serial,{where},chardev=line{n}")
        elif kind == "net":
            self.add("-netdev", f"hubport,id=net{n},hubid=0", "-device", f"usb-net,{where},netdev=net{n}")
        elif kind == "audio":
            self.add("-audiodev", f"none,id=sound{n}", "-device", f"usb-audio,{where},audiodev=sound{n}")
        elif kind == "wacom":
            self.add("-device", f"usb-wacom-tablet,{where}")
        else:
            self.add("-device", f"usb-{kind},{where}")
        self.devices += 1

    def hub(self, bus: str, port: str):
        self.add("-device", f"usb-hub,{portOf(bus, port)}")
        self.devices += 1


def portOf(bus: str, port: str) -> str:
    return f"bus={bus},port={port}"


def benchTopology(workDir: pathlib.Path) -> Topology:
    t = Topology(workDir)
    # xHCI: two root hubs (USB 2 and USB 3).
    t.add("-device", "qemu-xhci,id=xhci")
    t.devices += 2
    # Port 1: a chain of five hubs, each with three devices beside the next hub.
    chain = "1"
    for _ in range(5):
        t.hub("xhci.0", chain)
        for port in (2, 3, 4):
            t.device("xhci.0", f"{chain}.{port}")
        chain += ".1"
    t.device("xhci.0", chain)                        # below the fifth hub
    # Ports 2 and 3: a hub each, every port taken.
    for root in ("2", "3"):
        t.hub("xhci.0", root)
        for port in range(1, 9):
            t.device("xhci.0", f"{root}.{port}")
    t.device("xhci.0", "4", "storage")
    # EHCI with three UHCI companions: four root hubs. QEMU's hubs are full
    # speed, so the kernel hands them to a companion's bus.
    t.add("-device", "ich9-usb-ehci1,id=ehci,addr=1d.7,multifunction=on",
          "-device", "ich9-usb-uhci1,masterbus=ehci.0,firstport=0,addr=1d.0,multifunction=on",
          "-device", "ich9-usb-uhci2,masterbus=ehci.0,firstport=2,addr=1d.1",
          "-device", "ich9-usb-uhci3,masterbus=ehci.0,firstport=4,addr=1d.2")
    t.devices += 4
    t.hub("ehci.0", "1")
    t.hub("ehci.0", "1.1")
    for port in range(1, 5):
        t.device("ehci.0", f"1.1.{port}")
    for port in range(2, 9):
        t.device("ehci.0", f"1.{port}")
    t.device("ehci.0", "2", "serial")
    t.hub("ehci.0", "3")
    for port in range(1, 7):
        t.device("ehci.0", f"3.{port}")
    t.device("ehci.0", "5", "storage")
    return t


def commandList(withBefore: bool) -> str:
    """The commands in the order of the first round: name, user, shell text.
    They run in a folder with Usb-id.txt; the no-list ones in a folder
    without it, on a guest without a system usb.ids, to show what the ID
    list costs. --help is vorlank-dump's own start-up."""
    bin = "/opt/vorlank/bin"
    commands = [(":", "user", ":"), ("vorlank-dump--help(user)", "user", f"{bin}/vorlank-dump --help")]
    for user in ("user", "root"):
        commands += [(f"floor({user})", user, f"{bin}/floor-reader run /tmp/floor-{user}.plan"),
                     (f"floor--details({user})", user, f"{bin}/floor-reader run /tmp/floor-details-{user}.plan"),
                     (f"vorlank-dump--json--details({user})", user, f"{bin}/vorlank-dump --json --details")]
        if user == "root":
            commands += [("floor-overlapped(root)", "root", f"{bin}/floor-reader overlapped /tmp/floor-root.plan"),
                         ("floor-overlapped--details(root)", "root",
                          f"{bin}/floor-reader overlapped /tmp/floor-details-root.plan")]
        commands += [(f"vorlank-dump--json({user})", user, f"{bin}/vorlank-dump --json"),
                     (f"no-list--json({user})", user, f"cd /tmp/bare && {bin}/vorlank-dump --json"),
                     (f"lsusb-t({user})", user, f"{bin}/lsusb -t"),
                     (f"vorlank-dump({user})", user, f"{bin}/vorlank-dump"),
                     (f"lsusb({user})", user, f"{bin}/lsusb"),
                     (f"lsusb-v({user})", user, f"{bin}/lsusb -v")]
        if withBefore:
            commands.append((f"before--json({user})", user, f"{bin}/vorlank-dump-before --json"))
    return "".join("\t".join(command) + "\n" for command in commands)


# Timed a second time with address space randomization off: QEMU's TCG
# keeps the code it translated only for the addresses it ran at, so with
# randomization every run of a program translates its code anew. Without it,
# what remains is the programs' own work.
FIXED_ADDRESS_COMMANDS = [":", "floor(user)", "vorlank-dump--json(user)", "lsusb-t(user)", "floor-overlapped(root)",
                          "vorlank-dump--json(root)", "lsusb-v(root)", "floor--details(user)",
                          "vorlank-dump--json--details(user)"]


def fixedAddressCommandList(commands: str) -> str:
    return "".join(line + "\n" for line in commands.splitlines() if line.split("\t")[0] in FIXED_ADDRESS_COMMANDS)


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dump", type=pathlib.Path, required=True, help="vorlank-dump (Release)")
    parser.add_argument("--terminal", type=pathlib.Path, required=True, help="vorlank, the terminal UI (Release)")
    parser.add_argument("--runner", type=pathlib.Path, required=True, help="the guest's bench-runner")
    parser.add_argument("--floor", type=pathlib.Path, required=True, help="the guest's floor-reader")
    parser.add_argument("--pane-timer", type=pathlib.Path, required=True, help="the guest's pane-timer")
    parser.add_argument("--cache", type=pathlib.Path, required=True, help="the QEMU test's cache folder")
    parser.add_argument("--work", type=pathlib.Path, required=True, help="folder for this run")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--before", type=pathlib.Path,
                        help="an earlier vorlank-dump, timed beside this one as before--json")
    return parser.parse_args()


def bootGuest(options, plugs: int) -> (pathlib.Path, int):
    guest_machine.checkQemuRuns()
    if not STRACE.exists():
        raise TestFailure(f"{STRACE} is missing (Debian package strace; make deps installs it)")
    options.work.mkdir(parents=True, exist_ok=True)
    kernel = guest_image.kernelAndBase(options.cache)
    with guest_image.cacheLock(options.cache):
        usbutils = prepareUsbutils(options.cache)
    programs = {"vorlank-dump": options.dump, "bench-runner": options.runner, "floor-reader": options.floor,
                "lsusb": lsusbOf(usbutils), "strace": STRACE}
    if options.before:
        programs["vorlank-dump-before"] = options.before
    if plugs:
        programs.update({"vorlank": options.terminal, "pane-timer": options.pane_timer, "tmux": plug_stage.TMUX,
                         "watch": plug_stage.WATCH})
    commands = options.work / "bench-commands.txt"
    commands.write_text(commandList(options.before is not None))
    fixedCommands = options.work / "bench-commands-fixed.txt"
    fixedCommands.write_text(fixedAddressCommandList(commands.read_text()))
    files = {"/etc/udev/hwdb.bin": hwdbOf(usbutils), "/etc/bench-commands": commands,
             "/etc/bench-commands-fixed": fixedCommands, "/etc/bench-plugs": HERE / "guest-plugs"}
    if USB_IDS.exists():
        files["/etc/bench-usb.ids"] = USB_IDS   # the run folder's Usb-id.txt
    if PCI_IDS.exists():
        files[str(PCI_IDS)] = PCI_IDS
    initramfs = guest_image.buildInitramfs(kernel, programs, options.cache, options.work,
                                           HERE / "guest-init", files)
    topology = benchTopology(options.work)
    started = time.monotonic()
    # Rounds take about 12 s each in TCG, hot-plug rounds about a minute;
    # settling 66 devices about a minute.
    results = guest_machine.boot(kernel, initramfs, options.work, topology.arguments, topology.devices,
                                 timeoutSeconds=600 + 40 * options.rounds + 120 * plugs, settleSeconds=300,
                                 bootArguments=f"vorlank.rounds={options.rounds} vorlank.plugs={plugs} "
                                               f"vorlank.plugport={plug_stage.PLUG_PORT}",
                                 hotplugRequests=plug_stage.plugRequests(plugs))
    print(f"guest ran {time.monotonic() - started:.0f} s ({kernel.release}); results in {results}")
    return results, topology.devices


def systemCalls(results: pathlib.Path, name: str):
    """The calls column of strace -c's total line, or None."""
    path = results / f"strace-{name}.txt"
    if not path.exists():
        return None
    for line in path.read_text().splitlines():
        words = line.split()
        if words and words[-1] == "total" and len(words) >= 5:
            return int(words[3])
    return None


def systemCallCount(results: pathlib.Path, name: str, call: str):
    """The calls column of one system call's line in strace -c, or None."""
    path = results / f"strace-{name}.txt"
    if not path.exists():
        return None
    for line in path.read_text().splitlines():
        words = line.split()
        if words and words[-1] == call and len(words) >= 5:
            return int(words[3])
    return None


def hostMachine() -> str:
    model = "unknown CPU"
    for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    return f"{os.cpu_count()} CPUs ({model}), {platform.system()} {platform.release()}"


def printTimes(results: pathlib.Path, fileName: str, listed: list) -> dict:
    """The table of one pass; the medians by command."""
    order, times, failures = readTimes(results / fileName)
    print(f"{tableHeader('command')} {'calls':>7} {'calls/dev':>9}")
    medians = {}
    for name in order:
        medians[name] = statistics.median(times[name])
        calls = systemCalls(results, name)
        perDevice = f"{calls / len(listed):.1f}" if calls is not None and listed else "-"
        print(f"{timeRow(name, times[name])} {calls if calls is not None else '-':>7} {perDevice:>9}"
              f"{failedNote(failures, name)}")
    print()
    return medians


def printRatios(medians: dict):
    pairs = [("vorlank-dump--json(user)", "floor(user)"), ("vorlank-dump--json(root)", "floor(root)"),
             ("vorlank-dump--json(root)", "floor-overlapped(root)"),
             ("vorlank-dump--json--details(user)", "floor--details(user)"),
             ("vorlank-dump--json--details(root)", "floor-overlapped--details(root)"),
             ("vorlank-dump--json--details(user)", "vorlank-dump--json(user)"),
             ("vorlank-dump--json--details(root)", "vorlank-dump--json(root)"),
             ("vorlank-dump--json--details(user)", "lsusb-t(user)"),
             ("vorlank-dump--json--details(root)", "lsusb-v(root)"),
             ("vorlank-dump--json(user)", "lsusb-t(user)"), ("vorlank-dump(user)", "lsusb-t(user)"),
             ("vorlank-dump--json(user)", "lsusb-v(user)"), ("vorlank-dump--json(root)", "lsusb-v(root)"),
             ("vorlank-dump(root)", "lsusb-v(root)"), ("vorlank-dump--json(root)", "lsusb-t(root)"),
             ("vorlank-dump--json(user)", "lsusb(user)"),
             ("vorlank-dump--json(user)", "before--json(user)"), ("vorlank-dump--json(root)", "before--json(root)"),
             ("no-list--json(user)", "lsusb-t(user)"), ("no-list--json(root)", "lsusb-v(root)")]
    print("ratios of medians:")
    for mine, theirs in pairs:
        if mine in medians and theirs in medians and medians[theirs] > 0:
            print(f"  {mine} / {theirs} = {medians[mine] / medians[theirs]:.2f}")


def report(results: pathlib.Path, devices: int, rounds: int, plugs: int, whyNoPlugs: str):
    listed = (results / "devices.txt").read_text().split() if (results / "devices.txt").exists() else []
    print(f"host: {hostMachine()}")
    print(f"guest: QEMU TCG, {len(listed)} USB devices in sysfs ({devices} expected, root hubs included), "
          f"{rounds} interleaved rounds in one boot")
    print()
    medians = printTimes(results, "times.txt", listed)
    printRatios(medians)
    fixed = readTimes(results / "times-fixed.txt")[1]
    if fixed:
        print()
        print(f"the same boot, address space randomization off ({len(next(iter(fixed.values())))} rounds):")
        printRatios(printTimes(results, "times-fixed.txt", listed))
    for name in ("user", "root", "details-user", "details-root"):
        learned = results / f"floor-{name}.txt"
        if learned.exists():
            print(f"floor plan of vorlank-dump as {name}: {learned.read_text().strip()}")
    ioctls = systemCallCount(results, "vorlank-dump--json(root)", "ioctl")
    if ioctls is not None:
        print(f"vorlank-dump --json as root: {ioctls} ioctl calls (its control requests and a terminal test)")
    for name in ("root", "user"):
        dump = (results / f"{name}.json").read_bytes()
        if not dump:
            print(f"note: vorlank-dump --json as {name} wrote nothing: "
                  f"{(results / f'{name}.stderr').read_text().strip()}")
        before = results / f"before-{name}.json"
        if before.exists():
            same = "the same bytes as" if before.read_bytes() == dump else "NOT the same bytes as"
            print(f"vorlank-dump --json as {name}: {len(dump)} bytes, {same} the earlier vorlank-dump's")
    plug_stage.printPlugs(results, plugs, whyNoPlugs, medians)


def main() -> int:
    options = arguments()
    try:
        whyNoPlugs = plug_stage.missingTool()
        plugs = 0 if whyNoPlugs else plug_stage.plugRounds(options.rounds)
        results, devices = bootGuest(options, plugs)
        if not (results / "times.txt").exists():
            raise TestFailure(f"the guest wrote no times; its console: "
                              f"{guest_machine.serialTail(options.work / 'serial.log')}")
        report(results, devices, options.rounds, plugs, whyNoPlugs)
    except TestSkipped as skipped:
        print(f"bench-live cannot run here: {skipped}")
        return 1
    except TestFailure as failure:
        print(f"bench-live failed: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
