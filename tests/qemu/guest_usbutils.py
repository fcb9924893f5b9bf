"""Debian's lsusb for the guest: the usbutils and udev packages unpacked
(never installed) into the cache, with the hardware database built from
udev's own files. The live test checks the details against its lsusb -t;
the live benchmark times it beside vorlank-dump."""

import pathlib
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
