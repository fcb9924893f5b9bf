"""Debian's lsusb for the guest: the usbutils and udev packages unpacked
(never installed) into the cache, with the hardware database built from
udev's own files. The live test checks the details against its lsusb -t
and the decoded descriptors against its lsusb -v; the live benchmark times
it beside vorlank-dump."""

import pathlib
import re
import shutil

from guest_tools import TestFailure, run


def prepareUsbutils(cacheDir: pathlib.Path) -> pathlib.Path:
    """The unpacked packages, downloaded once and kept in the cache."""
    root = cacheDir / "usbutils"
    ready = root / "unpacked.ok"
    if ready.exists():
        return root
    shutil.rmtree(root, ignore_errors=True)
    downloads = root / "downloads"
    downloads.mkdir(parents=True)
    for package in ("usbutils", "udev"):
        run(["apt-get", "download", package], cwd=downloads, what=f"apt-get download {package}")
    unpacked = root / "unpacked"
    for deb in sorted(downloads.glob("*.deb")):
        run(["dpkg-deb", "-x", str(deb), str(unpacked)], what=f"dpkg-deb -x {deb.name}")
    run([str(unpacked / "bin" / "systemd-hwdb"), f"--root={unpacked}", "update", "--usr"],
        what="systemd-hwdb update")
    if not lsusbOf(root).exists() or not hwdbOf(root).exists():
        raise TestFailure(f"the usbutils and udev packages in {downloads} hold no lsusb or no hwdb")
    ready.write_text(" ".join(deb.name for deb in sorted(downloads.glob("*.deb"))) + "\n")
    shutil.rmtree(downloads)
    return root


def lsusbOf(usbutils: pathlib.Path) -> pathlib.Path:
    return usbutils / "unpacked" / "usr" / "bin" / "lsusb"


def hwdbOf(usbutils: pathlib.Path) -> pathlib.Path:
    return usbutils / "unpacked" / "lib" / "udev" / "hwdb.bin"


# Debian's usb.ids (package usb.ids, scripts/install-deps.sh).
USB_IDS = pathlib.Path("/usr/share/misc/usb.ids")
HWDB_KEY = re.compile(r"^usb:v([0-9A-Fa-f]{4})(?:p([0-9A-Fa-f]{4}))?\*$|"
                      r"^usb:v\*p\*d\*dc([0-9A-Fa-f]{2})(?:dsc([0-9A-Fa-f]{2})(?:dp([0-9A-Fa-f]{2}))?)?\*$")


def hwdbNames(usbutils: pathlib.Path):
    """{(vendor, product) or ("C", class, subclass, protocol) with None for
    what the key leaves out: name} of udev's USB vendor and class files."""
    names = {}
    for source in ("20-usb-vendor-model.hwdb", "20-usb-classes.hwdb"):
        keys = []
        for line in (usbutils / "unpacked" / "lib" / "udev" / "hwdb.d" / source).read_text().splitlines():
            match = HWDB_KEY.match(line)
            if match:
                vendor, product, cls, sub, protocol = (int(part, 16) if part else None for part in match.groups())
                keys.append((vendor, product) if match.group(1) else ("C", cls, sub, protocol))
            elif line.startswith(" ID_") and "=" in line:
                for key in keys:
                    names[key] = line.split("=", 1)[1]
            elif not line.strip():
                keys = []
    return names


def idListText(usbutils: pathlib.Path) -> str:
    """The ID list the guest's decoded view reads: the names lsusb takes from
    udev's hardware database (vendors, products, classes) first, so that
    they are the ones found, then Debian's usb.ids for what lsusb names from
    tables of its own (HID items and usages, country codes, terminal types)."""
    if not USB_IDS.exists():
        raise TestFailure(f"{USB_IDS} is missing: install the package usb.ids (scripts/install-deps.sh)")
    names = hwdbNames(usbutils)
    # udev leaves out names such as "No Subclass": their lines stay, unnamed,
    # so that the protocols below still sit under the right subclass.
    for key in list(names):
        if key[0] == "C" and key[3] is not None:
            names.setdefault(key[:3] + (None,), "")
    lines = []
    def order(key):  # a line before its children
        return tuple(-1 if part is None else part for part in key[key[0] == "C":])

    for key in sorted((k for k in names if k[0] != "C"), key=order):
        vendor, product = key
        lines.append(f"{vendor:04x}  {names[key]}" if product is None else f"\t{product:04x}  {names[key]}")
    for key in sorted((k for k in names if k[0] == "C"), key=order):
        _, cls, sub, protocol = key
        lines.append(f"C {cls:02x}  {names[key]}" if sub is None else
                     f"\t{sub:02x}  {names[key]}" if protocol is None else f"\t\t{protocol:02x}  {names[key]}")
    return "\n".join(lines) + "\n" + USB_IDS.read_text(encoding="utf-8", errors="surrogateescape")


def writeIdList(usbutils: pathlib.Path, target: pathlib.Path) -> pathlib.Path:
    target.write_text(idListText(usbutils), encoding="utf-8", errors="surrogateescape")
    return target
