#!/usr/bin/env python3
"""Live test of the Linux port on a real kernel's USB stack in a QEMU guest.

Boots Debian's kernel with an initramfs of our own and an emulated USB
topology, runs vorlank-dump --json in the guest as root and as an ordinary
user and the terminal UI once as root, and checks the dumps against what
the guest's own sysfs and root's control requests said, and --tree and
--list against the guest's own lsusb -t and lsusb. Each dump's capture
is replayed on the host (with --dump) and must print that dump again.

Exit status: 0 passed, 1 failed, 77 skipped (QEMU cannot run here at all).
With --results DIR only the check runs, on results brought out earlier.
VORLANK_QEMU_FAULT=NAME breaks a dump before the check (see dump_faults).
"""

import argparse
import os
import pathlib
import sys
import time

from guest_tools import TestFailure, TestSkipped
import capture_check
import checks_check
import descriptors_check
import details_check
import dump_check
import dump_faults
import guest_image
import guest_machine
import guest_usbutils
import lsusb_check

SKIPPED = 77


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dump", type=pathlib.Path, help="vorlank-dump to run in the guest")
    parser.add_argument("--terminal", type=pathlib.Path, help="vorlank (the terminal UI)")
    parser.add_argument("--probe", type=pathlib.Path, help="usb-probe, the reference control requests")
    parser.add_argument("--tmux", type=pathlib.Path, default=pathlib.Path("/usr/bin/tmux"))
    parser.add_argument("--cache", type=pathlib.Path, help="folder for the kernel and the base image")
    parser.add_argument("--work", type=pathlib.Path, help="folder for this run")
    parser.add_argument("--results", type=pathlib.Path, help="only check these results")
    options = parser.parse_args()
    if not options.results and None in (options.dump, options.terminal, options.probe,
                                        options.cache, options.work):
        parser.error("a run needs --dump, --terminal, --probe, --cache and --work")
    return options


def bootAndCollect(options) -> pathlib.Path:
    guest_machine.checkQemuRuns()
    options.work.mkdir(parents=True, exist_ok=True)
    kernel = guest_image.kernelAndBase(options.cache)
    with guest_image.cacheLock(options.cache):
        usbutils = guest_usbutils.prepareUsbutils(options.cache)
    programs = {"vorlank-dump": options.dump, "vorlank": options.terminal,
                "usb-probe": options.probe, "tmux": options.tmux, "lsusb": guest_usbutils.lsusbOf(usbutils)}
    files = {"/etc/udev/hwdb.bin": guest_usbutils.hwdbOf(usbutils),
             "/etc/vorlank/usb-ids.txt": guest_usbutils.writeIdList(usbutils, options.work / "guest-usb-ids.txt")}
    initramfs = guest_image.buildInitramfs(kernel, programs, options.cache, options.work, files=files)
    started = time.monotonic()
    results = guest_machine.boot(kernel, initramfs, options.work)
    print(f"guest ran {time.monotonic() - started:.0f} s ({kernel.release}); results in {results}")
    return results


def faultsLetThrough(results: pathlib.Path):
    """A checker that passes a broken dump would pass a broken port too."""
    missed = []
    for name in dump_faults.FAULTS:
        if not dump_check.checkResults(results, dump_faults.breaker(name)):
            missed.append(f"the checker passed a dump broken by the fault {name!r}")
    if not details_check.checkDetails(results, details_check.slowerFirstDevice):
        missed.append("the details checker passed a device whose speed was changed")
    for name, plant in descriptors_check.FAULTS.items():
        if not descriptors_check.checkDescriptors(results, plant):
            missed.append(f"the descriptors checker passed decoded descriptors broken by the fault {name!r}")
    if not lsusb_check.checkResults(results, lsusb_check.slowerFirstDevice):
        missed.append("the lsusb checker passed a --tree whose first device's speed was changed")
    for name, plant in checks_check.FAULTS.items():
        if not checks_check.checkChecks(results, plant):
            missed.append(f"the checks checker passed findings broken by the fault {name!r}")
    return missed


def main() -> int:
    options = arguments()
    try:
        results = options.results or bootAndCollect(options)
        fault = os.environ.get("VORLANK_QEMU_FAULT")
        problems = dump_check.checkResults(results, dump_faults.breaker(fault) if fault else None)
        problems += details_check.checkDetails(results)
        problems += descriptors_check.checkDescriptors(results)
        problems += lsusb_check.checkResults(results)
        problems += checks_check.checkChecks(results)
        if options.dump:
            problems += capture_check.checkReplays(results, options.dump)
        if not problems and not fault:
            problems = faultsLetThrough(results)
    except TestSkipped as skipped:
        print(f"SKIPPED: {skipped}")
        return SKIPPED
    except TestFailure as failure:
        print(f"FAILED: {failure}")
        return 1
    for problem in problems:
        print(f"FAILED: {problem}")
    if problems:
        print(f"{len(problems)} problem(s); the guest's results are in {results}")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
