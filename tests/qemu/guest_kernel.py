"""Debian's kernel for the test guest, fetched once into the cache.

The package that linux-image-amd64 depends on is downloaded with
`apt-get download` and unpacked with `dpkg-deb -x`; it is never installed.
A kernel already in the cache is used as it is, so later runs need no
network at all.
"""

import pathlib
import subprocess

from guest_tools import TestFailure, run


class Kernel:
    def __init__(self, root: pathlib.Path, release: str):
        self.root = root          # the unpacked package
        self.release = release    # for example 6.1.0-59-amd64

    @property
    def image(self) -> pathlib.Path:
        return self.root / "boot" / f"vmlinuz-{self.release}"

    @property
    def modules(self) -> pathlib.Path:
        return self.root / "lib" / "modules" / self.release


def kernelPackageName() -> str:
    """The versioned image package behind Debian's linux-image-amd64."""
    for attempt in range(2):
        answer = subprocess.run(["apt-cache", "depends", "linux-image-amd64"],
                                capture_output=True, text=True)
        for line in answer.stdout.splitlines():
            words = line.split()
            if len(words) == 2 and words[0] == "Depends:" and words[1].startswith("linux-image-"):
                return words[1]
        if attempt == 0:
            # Fresh machines have no package lists yet.
            subprocess.run(["apt-get", "update", "-qq"], capture_output=True)
    raise TestFailure("apt-cache knows no kernel behind linux-image-amd64 "
                      "(run apt-get update as root)")


def cachedKernel(kernelsDir: pathlib.Path):
    for ready in sorted(kernelsDir.glob("*/unpacked.ok")):
        releases = sorted((ready.parent / "lib" / "modules").iterdir())
        if releases:
            return Kernel(ready.parent, releases[0].name)
    return None


def prepareKernel(cacheDir: pathlib.Path) -> Kernel:
    kernelsDir = cacheDir / "kernel"
    kernelsDir.mkdir(parents=True, exist_ok=True)
    kernel = cachedKernel(kernelsDir)
    if kernel:
        return kernel
    package = kernelPackageName()
    run(["apt-get", "download", package], cwd=kernelsDir, what=f"apt-get download {package}")
    debs = sorted(kernelsDir.glob(f"{package}_*.deb"))
    if not debs:
        raise TestFailure(f"apt-get download left no {package} package in {kernelsDir}")
    root = kernelsDir / package
    run(["dpkg-deb", "-x", str(debs[-1]), str(root)], what="dpkg-deb -x")
    release = package[len("linux-image-"):]
    kernel = Kernel(root, release)
    if not kernel.image.exists():
        raise TestFailure(f"{debs[-1].name} holds no {kernel.image.name}")
    # The package leaves modules.dep to the installer; busybox makes it.
    run(["busybox", "depmod", "-b", str(root), release], what="busybox depmod")
    (root / "unpacked.ok").write_text(debs[-1].name + "\n")
    debs[-1].unlink()
    return kernel
