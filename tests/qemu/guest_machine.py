"""The emulated machine: its USB topology, one boot, and the results.

The guest writes its results as a tar archive onto a second raw disk; /init
ends with poweroff, and -no-reboot with panic=-1 makes QEMU exit on a
kernel panic as well, so every run ends by itself.
"""

import pathlib
import socket
import subprocess
import tarfile
import time

from guest_tools import TestFailure, TestSkipped

QEMU = "qemu-system-x86_64"
BOOT_TIMEOUT_SECONDS = 240

# An xHCI controller (two buses: USB 2 with six ports, USB 3 with five) with
# a keyboard, a mouse, a storage device (SuperSpeed: BOS, endpoint
# companions), a hub with a network adapter on its port 3 (CDC: two
# configurations, of which the kernel makes the second one active, and an
# interface whose current alternate setting has no endpoints) and a second
# hub on its port 5 with a tablet below that, a UAS disk (SuperSpeed, pipe
# usage descriptors), and a tablet on port 6, which has no SuperSpeed port;
# an EHCI controller with three UHCI companions and three full-speed
# devices, which the kernel hands from the EHCI bus to the companions: an
# audio device (Audio Class 1) on port 1, a serial adapter on port 3 and a
# smart-card reader (CCID, no card) on port 5; a UHCI controller of its own
# with a tablet, which its device qualifier says could run at 480 Mb/s.
# The mouse's serial number has letters beyond ASCII (QEMU sends each UTF-8
# byte as one UTF-16 unit) and trailing spaces, which the reports cut.
def topology(workDir: pathlib.Path):
    return [
        "-device", "qemu-xhci,id=xhci,p2=6,p3=5",
        "-device", "usb-kbd,bus=xhci.0,port=1",
        "-device", "usb-mouse,bus=xhci.0,port=2,serial=Grüße  ",
        "-drive", f"if=none,id=stick,format=raw,file={workDir / 'stick.img'}",
        "-device", "usb-storage,bus=xhci.0,port=3,drive=stick",
        "-device", "usb-hub,bus=xhci.0,port=4",
        "-netdev", "hubport,id=unplugged,hubid=0",
        "-device", "usb-net,bus=xhci.0,port=4.3,netdev=unplugged",
        "-device", "usb-hub,bus=xhci.0,port=4.5",
        "-device", "usb-tablet,bus=xhci.0,port=4.5.2",
        "-drive", f"if=none,id=uasdisk,format=raw,file={workDir / 'uas.img'}",
        "-device", "usb-uas,id=uas,bus=xhci.0,port=5",
        "-device", "scsi-hd,bus=uas.0,scsi-id=0,lun=0,drive=uasdisk",
        "-device", "usb-tablet,bus=xhci.0,port=6",
        "-device", "ich9-usb-ehci1,id=ehci,addr=1d.7,multifunction=on",
        "-device", "ich9-usb-uhci1,masterbus=ehci.0,firstport=0,addr=1d.0,multifunction=on",
        "-device", "ich9-usb-uhci2,masterbus=ehci.0,firstport=2,addr=1d.1",
        "-device", "ich9-usb-uhci3,masterbus=ehci.0,firstport=4,addr=1d.2",
        "-chardev", f"file,id=serialline,path={workDir / 'usb-serial.out'}",
        "-device", "usb-serial,bus=ehci.0,port=3,chardev=serialline",
        "-audiodev", "none,id=silence",
        "-device", "usb-audio,bus=ehci.0,port=1,audiodev=silence",
        "-device", "usb-ccid,bus=ehci.0,port=5",
        "-device", "piix3-usb-uhci,id=uhci,addr=1e.0",
        "-device", "usb-tablet,bus=uhci.0,port=1",
    ]

# Root hubs included: 2 xHCI buses + 9 devices, 1 EHCI + 3 UHCI buses + 3,
# 1 UHCI bus + 1.
TOPOLOGY_DEVICES = 20


def checkQemuRuns():
    """Skips the test where QEMU cannot start a machine at all."""
    try:
        answer = subprocess.run([QEMU, "-machine", "q35,accel=tcg", "-nodefaults", "-display", "none",
                                 "-S", "-monitor", "stdio"],
                                input=b"quit\n", capture_output=True, timeout=60)
    except FileNotFoundError:
        raise TestSkipped(f"{QEMU} is not installed (Debian package qemu-system-x86)")
    except subprocess.TimeoutExpired:
        raise TestSkipped(f"{QEMU} does not answer its monitor")
    if answer.returncode != 0:
        raise TestSkipped(f"{QEMU} cannot start a machine here: "
                          + answer.stderr.decode(errors="replace").strip())


def makeDisk(path: pathlib.Path, megabytes: int):
    with path.open("wb") as disk:
        disk.truncate(megabytes * 1024 * 1024)


STORM_START, STORM_STOP = "storm start", "storm stop"

# While the terminal UI runs, the guest asks on its console (one line each,
# in this order) for devices to be plugged into ports of the hub on port 4
# and taken out again: one, two at once, one while a flood of another
# subsystem's events runs; then for a storm of devices coming and going.
HOTPLUG_REQUESTS = [
    ("guest: hotplug: add", ["device_add usb-mouse,bus=xhci.0,port=4.2,id=hotplugged"]),
    ("guest: hotplug: remove", ["device_del hotplugged"]),
    ("guest: hotplug: add two", ["device_add usb-mouse,bus=xhci.0,port=4.2,id=firstOfTwo",
                                 "device_add usb-kbd,bus=xhci.0,port=4.4,id=secondOfTwo"]),
    ("guest: hotplug: remove two", ["device_del firstOfTwo", "device_del secondOfTwo"]),
    ("guest: hotplug: add in flood", ["device_add usb-mouse,bus=xhci.0,port=4.2,id=flooded"]),
    ("guest: hotplug: remove in flood", ["device_del flooded"]),
    ("guest: storm: start", STORM_START),
    ("guest: storm: stop", STORM_STOP),
]
# In a storm a device is added or one removed every 100 ms, each living for
# 100 ms, on two ports of the hub in turn.
STORM_STEP_SECONDS = 0.1
STORM_PORTS = ["4.6", "4.7"]


def openMonitor(monitorSocket: pathlib.Path) -> socket.socket:
    monitor = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    monitor.settimeout(10)
    monitor.connect(str(monitorSocket))
    monitor.recv(4096)  # the banner and the first prompt
    return monitor


def drain(monitor: socket.socket):
    monitor.setblocking(False)
    try:
        while monitor.recv(65536):
            pass
    except (BlockingIOError, InterruptedError):
        pass
    monitor.setblocking(True)
    monitor.settimeout(10)


def monitorCommands(monitorSocket: pathlib.Path, commands):
    with openMonitor(monitorSocket) as monitor:
        for command in commands:
            monitor.sendall(command.encode() + b"\n")
        time.sleep(0.2)
        drain(monitor)


def stormStep(monitor: socket.socket, step: int):
    if step % 2 == 0:
        port = STORM_PORTS[(step // 2) % len(STORM_PORTS)]
        command = f"device_add usb-mouse,bus=xhci.0,port={port},id=storm{step}"
    else:
        command = f"device_del storm{step - 1}"
    monitor.sendall(command.encode() + b"\n")
    drain(monitor)


def runWithHotplug(command, serialLog: pathlib.Path, monitorSocket: pathlib.Path, timeoutSeconds: int,
                   outputLog: pathlib.Path, requests: list):
    """Runs QEMU to its end, answering the guest's hot-plug requests. Its
    own output goes to outputLog: a pipe nobody reads while the guest runs
    fills up with QEMU's warnings, and QEMU, blocked writing, freezes the guest."""
    with outputLog.open("wb") as output:
        guest = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        try:
            answerHotplugRequests(guest, command, serialLog, monitorSocket, timeoutSeconds, requests)
        finally:
            if guest.poll() is None:
                guest.kill()
            guest.wait()
    return subprocess.CompletedProcess(command, guest.returncode, b"", outputLog.read_bytes())


def answerHotplugRequests(guest, command, serialLog: pathlib.Path, monitorSocket: pathlib.Path, timeoutSeconds: int,
                          requests: list):
    pending = list(requests)
    answeredLines = 0
    storm, stormSteps, nextStep = None, 0, 0.0
    deadline = time.monotonic() + timeoutSeconds
    while guest.poll() is None:
        if time.monotonic() > deadline:
            raise subprocess.TimeoutExpired(command, timeoutSeconds)
        lines = serialLog.read_text(errors="replace").splitlines() if serialLog.exists() else []
        for at in range(answeredLines, len(lines)):
            if not pending or not lines[at].strip().endswith(pending[0][0]):
                continue
            answeredLines = at + 1
            request = pending.pop(0)[1]
            if request == STORM_START:
                storm, stormSteps, nextStep = openMonitor(monitorSocket), 0, time.monotonic()
            elif request == STORM_STOP:
                storm.close()
                storm = None
            else:
                monitorCommands(monitorSocket, request)
        if storm is not None:
            while time.monotonic() >= nextStep:
                stormStep(storm, stormSteps)
                stormSteps += 1
                nextStep += STORM_STEP_SECONDS
        time.sleep(0.02 if storm is not None else 0.1)


def boot(kernel, initramfs: pathlib.Path, workDir: pathlib.Path, devices: list = None,
         deviceCount: int = TOPOLOGY_DEVICES, timeoutSeconds: int = BOOT_TIMEOUT_SECONDS,
         settleSeconds: int = 150, bootArguments: str = "", hotplugRequests: list = None) -> pathlib.Path:
    """Runs the guest once (with the test's topology unless devices gives
    other QEMU arguments, and the test's hot-plug requests unless
    hotplugRequests gives others); returns the folder holding what it wrote."""
    outDisk = workDir / "out.img"
    makeDisk(outDisk, 32)
    makeDisk(workDir / "stick.img", 4)
    makeDisk(workDir / "uas.img", 4)
    serialLog = workDir / "serial.log"
    serialLog.unlink(missing_ok=True)
    monitorSocket = workDir / "monitor.sock"
    command = [QEMU, "-machine", "q35,accel=tcg", "-cpu", "max", "-m", "1024", "-smp", "2",
               "-nodefaults", "-nic", "none", "-display", "none", "-no-reboot",
               "-serial", f"file:{serialLog}",
               "-kernel", str(kernel.image), "-initrd", str(initramfs),
               "-append", f"console=ttyS0,115200 panic=-1 rdinit=/init vorlank.devices={deviceCount} "
                          f"vorlank.settle={settleSeconds} {bootArguments}".rstrip(),
               "-drive", f"file={outDisk},format=raw,if=virtio",
               "-monitor", f"unix:{monitorSocket},server=on,wait=off"] + (devices or topology(workDir))
    (workDir / "qemu-command.txt").write_text(" ".join(command) + "\n")
    try:
        answer = runWithHotplug(command, serialLog, monitorSocket, timeoutSeconds, workDir / "qemu-output.txt",
                                HOTPLUG_REQUESTS if hotplugRequests is None else hotplugRequests)
    except subprocess.TimeoutExpired:
        raise TestFailure(f"the guest did not power off within {timeoutSeconds} s; "
                          f"its console: {serialTail(serialLog)}")
    if answer.returncode != 0:
        raise TestFailure(f"{QEMU} failed with status {answer.returncode}: "
                          + answer.stderr.decode(errors="replace").strip())
    return unpackResults(outDisk, workDir / "results", serialLog)


def serialTail(serialLog: pathlib.Path, lines: int = 30) -> str:
    if not serialLog.exists():
        return "(no console output)"
    return "\n" + "\n".join(serialLog.read_text(errors="replace").splitlines()[-lines:])


def unpackResults(outDisk: pathlib.Path, resultsDir: pathlib.Path, serialLog: pathlib.Path) -> pathlib.Path:
    if resultsDir.exists():
        for old in resultsDir.iterdir():
            old.unlink()
    resultsDir.mkdir(exist_ok=True)
    try:
        with tarfile.open(outDisk) as archive:
            for member in archive.getmembers():
                if member.isfile() and "/" not in member.name.removeprefix("./"):
                    with archive.extractfile(member) as source:
                        (resultsDir / pathlib.Path(member.name).name).write_bytes(source.read())
    except tarfile.TarError:
        raise TestFailure(f"the guest wrote no results; its console: {serialTail(serialLog)}")
    return resultsDir
